/*
 * Writes to the emulated timer and speaker ports must show up in the headless speaker log, one
 * event per real change of divisor or sounding state. The ports, the log and the clock are shared
 * by all tests, so each begins with headless_reset. Time moves only through platform_idle, a
 * hundredth of a second per call.
 */
#include "platform/bios_clock.h"
#include "platform/platform_headless.h"
#include "platform/ports.h"

#include <gtest/gtest.h>

static void program_divisor(uint16_t divisor) {
    // 0xB6 selects channel 2 with low byte first, then high: 5966 is 0x174E, sent as 0x4E and
    // 0x17.
    port_out(0x43, 0xB6);
    port_out(0x42, static_cast<uint8_t>(divisor));
    port_out(0x42, static_cast<uint8_t>(divisor >> 8));
}

TEST(Ports, SpeakerLogRecordsEveryChangeWithItsTime) {
    headless_reset();
    program_divisor(5966);
    port_out(0x61, port_in(0x61) | 0x03);
    platform_idle();
    platform_idle();
    program_divisor(2983);
    program_divisor(2983);  // the same divisor again is no change
    platform_idle();
    port_out(0x61, port_in(0x61) & 0xFC);
    const std::vector<SPEAKER_EVENT>& log = headless_speaker_log();
    // A half-written divisor is not logged, or there would be more than four events.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].at_hundredths, 0u);
    EXPECT_FALSE(log[0].sounding);
    EXPECT_EQ(log[0].divisor, 5966);
    EXPECT_TRUE(log[1].sounding);
    EXPECT_EQ(log[1].divisor, 5966);
    EXPECT_EQ(log[2].at_hundredths, 2u);
    EXPECT_TRUE(log[2].sounding);
    EXPECT_EQ(log[2].divisor, 2983);
    EXPECT_EQ(log[3].at_hundredths, 3u);
    EXPECT_FALSE(log[3].sounding);
}

TEST(Ports, SoundingNeedsBothGateAndDataBits) {
    headless_reset();
    port_out(0x61, 0x01);
    port_out(0x61, 0x02);
    EXPECT_TRUE(headless_speaker_log().empty());
    // 0x4B has bits 0 and 1 set among others, and the whole byte must read back.
    port_out(0x61, 0x4B);
    ASSERT_EQ(headless_speaker_log().size(), 1u);
    EXPECT_TRUE(headless_speaker_log()[0].sounding);
    EXPECT_EQ(port_in(0x61), 0x4B);
}

TEST(Ports, OneByteAccessModesAndOtherPorts) {
    headless_reset();
    port_out(0x43, 0x96);  // channel 2, low byte only
    port_out(0x42, 0x40);
    port_out(0x43, 0xA6);  // channel 2, high byte only
    port_out(0x42, 0x12);
    port_out(0x43, 0x36);  // channel 0: not the speaker
    port_out(0x42, 0x99);  // still high byte only for channel 2
    port_out(0x80, 0xFF);
    const std::vector<SPEAKER_EVENT>& log = headless_speaker_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].divisor, 0x0040);
    // The byte not written counts as zero: 0x1200, not 0x1240.
    EXPECT_EQ(log[1].divisor, 0x1200);
    EXPECT_EQ(log[2].divisor, 0x9900);
    EXPECT_EQ(port_in(0x80), 0);
    EXPECT_EQ(port_in(0x42), 0);
}

TEST(Ports, ResetSilencesTheSpeaker) {
    headless_reset();
    port_out(0x61, 0x03);
    headless_reset();
    EXPECT_EQ(port_in(0x61), 0);
    EXPECT_TRUE(headless_speaker_log().empty());
}
