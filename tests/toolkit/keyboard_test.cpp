// Keyboard, speaker and timing on the headless backend.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_clock.h"
#include "platform/platform_headless.h"
#include "platform/ports.h"
#include "toolkit/keyboard.h"
#include "toolkit/sound.h"
#include "toolkit/timing.h"

namespace {

// Gives each test a fresh backend; several tests count on an empty key queue and an elapsed time
// of zero.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { headless_reset(); }
};

TEST_F(KeyboardTest, KeyReadyWithNothingWaitingReturnsZeroAtOnce) {
    EXPECT_EQ(key_ready(), 0);
    // No time has passed on the simulated clock, so the call did not wait for a key.
    EXPECT_EQ(headless_elapsed_hundredths(), 0u);
}

TEST_F(KeyboardTest, KeyReadyPeeksWithoutRemoving) {
    headless_type_ahead({KEY_F1});
    EXPECT_EQ(key_ready(), KEY_F1);
    EXPECT_EQ(key_ready(), KEY_F1);
    EXPECT_EQ(key_read(), KEY_F1);
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(KeyboardTest, CtrlBreakWordIsNeverReported) {
    headless_type_ahead({0x0000, KEY_ESC});
    // The Ctrl-Break word is dropped and this call reports 0, although Esc waits behind it. A 0
    // therefore does not prove that the queue is empty.
    EXPECT_EQ(key_ready(), 0);
    EXPECT_EQ(key_ready(), KEY_ESC);

    // Esc is still queued, since key_ready did not remove it; the reads below must return it first
    // and then pass over both zero words.
    headless_type_ahead({0x0000, 0x0000, KEY_ENTER});
    EXPECT_EQ(key_read(), KEY_ESC);
    EXPECT_EQ(key_read(), KEY_ENTER);

    headless_push_keys({0x0000, KEY_TAB});
    EXPECT_EQ(wait_key(), KEY_TAB);
}

TEST_F(KeyboardTest, FlushDropsEveryWaitingKeyEvenBehindCtrlBreak) {
    // A flush that looped until key_ready gave 0 would stop at the middle word and leave KEY_DOWN
    // behind.
    headless_type_ahead({KEY_UP, 0x0000, KEY_DOWN});
    key_flush();
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(KeyboardTest, WaitKeyDiscardsTypeAheadAndReturnsTheNextKey) {
    // Type-ahead is already waiting when the call starts, while pushed keys arrive once the
    // program waits for one. Only the latter survive wait_key.
    headless_type_ahead({KEY_ESC, KEY_ENTER});
    headless_push_keys({KEY_F10});
    EXPECT_EQ(wait_key(), KEY_F10);
}

TEST_F(KeyboardTest, KeyNextWaitsForAScriptedKey) {
    headless_push_keys({KEY_PGDN, KEY_HOME});
    EXPECT_EQ(key_next(), KEY_PGDN);
    EXPECT_EQ(key_next(), KEY_HOME);
    // With the script used up, a wait throws instead of hanging the test.
    EXPECT_THROW(key_next(), HEADLESS_SCRIPT_EXHAUSTED);
}

// A paste reaches only key_next_or_paste; every other read drops it whole,
// as it drops a Ctrl-Break word.
TEST_F(KeyboardTest, PasteIsDroppedWholeByEveryReadButTheLineEditors) {
    headless_type_ahead({KEY_WORD_PASTE, KEY_ESC});
    EXPECT_EQ(key_ready(), 0);
    EXPECT_EQ(key_ready(), KEY_ESC);
    EXPECT_EQ(key_read(), KEY_ESC);

    struct Read {
        const char* name;
        uint16_t (*read)();
        uint16_t key;
    };
    const Read reads[] = {{"key_read", key_read, KEY_ENTER}, {"wait_key", wait_key, KEY_TAB}, {"key_next", key_next, KEY_PGDN}};
    for (const Read& r : reads) {
        // The paste is queued ahead of the key, so a read that let it through would return
        // KEY_WORD_PASTE.
        headless_push_paste("1 2 3");
        headless_push_keys({r.key});
        EXPECT_EQ(r.read(), r.key) << r.name;
    }

    headless_push_paste("typed in");
    headless_push_keys({KEY_HOME});
    // The word only announces the paste; the text itself is fetched with key_paste_text.
    EXPECT_EQ(key_next_or_paste(), KEY_WORD_PASTE);
    EXPECT_EQ(key_paste_text(), "typed in");
    EXPECT_EQ(key_next_or_paste(), KEY_HOME);
    EXPECT_EQ(headless_keys_left(), 0u);
}

// A key with no entry in the table comes back unchanged, so callers can pass any key through.
TEST_F(KeyboardTest, AltTranslateTable) {
    struct Case {
        uint16_t key;
        uint16_t expected;
    };
    const std::vector<Case> cases = {
        {0x1E00, 0xA0}, {0x1200, 0x82}, {0x1700, 0xA1}, {0x1800, 0xA2}, {0x1600, 0xA3}, {0x3100, 0xA4},
        {0x3200, 0xA5}, {0x2F00, 0x81}, {0x3000, 0x9A}, {0x7800, 0xAD}, {0x7900, 0xA8},
        {0x2000, 0x2000},  // Alt-D is not in the table
        {KEY_F1, KEY_F1},
    };
    for (const Case& c : cases) EXPECT_EQ(alt_translate(c.key), c.expected) << std::hex << c.key;
}

TEST_F(KeyboardTest, SpeakerGateBits) {
    // The two lowest bits are clear and some others set: switching on gives 0x4F, and switching
    // off must give back 0x4C with the other bits untouched.
    port_out(0x61, 0x4C);
    speaker_on();
    EXPECT_EQ(port_in(0x61), 0x4F);
    speaker_off();
    EXPECT_EQ(port_in(0x61), 0x4C);
}

TEST_F(KeyboardTest, SpeakerToneProgramsDivisorAndIgnoresTooLowFrequencies) {
    // The divisor is 1193280 / 200 = 5966, rounded down. It has to fit 16 bits: 18 Hz would need
    // 66293 and is ignored, 19 Hz needs 62804 and is the lowest that works.
    speaker_tone(200);
    ASSERT_FALSE(headless_speaker_log().empty());
    EXPECT_EQ(headless_speaker_log().back().divisor, 5966);
    const size_t events = headless_speaker_log().size();
    speaker_tone(18);
    EXPECT_EQ(headless_speaker_log().size(), events);
    speaker_tone(19);
    EXPECT_EQ(headless_speaker_log().back().divisor, 1193280 / 19);
}

TEST_F(KeyboardTest, BeepSoundsForItsDurationThenStops) {
    beep(1000, 50);
    const auto& log = headless_speaker_log();
    // Stops the test here if fewer than two events exist, as the index size - 2 would wrap around.
    ASSERT_GE(log.size(), 2u);
    const SPEAKER_EVENT& on = log[log.size() - 2];
    const SPEAKER_EVENT& off = log.back();
    EXPECT_TRUE(on.sounding);
    EXPECT_FALSE(off.sounding);
    EXPECT_EQ(off.divisor, 1193);
    EXPECT_GE(off.at_hundredths - on.at_hundredths, 50u);
    EXPECT_LT(off.at_hundredths - on.at_hundredths, 60u);
}

TEST_F(KeyboardTest, TickWaitEndsWhenTheTickCounterChanges) {
    const uint16_t before = bios_tick_word();
    tick_wait();
    EXPECT_NE(bios_tick_word(), before);
    // A tick lasts about 5.5 hundredths, so the wait may take no more than one.
    EXPECT_LE(headless_elapsed_hundredths(), 6u);
}

TEST_F(KeyboardTest, DelayHundredthsAcrossMidnight) {
    // Two seconds from 23:59:59.50 end at 00:00:01.50. The time of day falls back to 0 on the way,
    // so comparing it with a plain end time would not work.
    headless_set_clock(2026, 12, 31, 23, 59, 59, 50);
    delay_hundredths(200);
    const DOS_TIME t = dos_get_time();
    EXPECT_EQ(t.hours, 0);
    EXPECT_EQ(t.minutes, 0);
    EXPECT_EQ(t.seconds, 1);
    EXPECT_EQ(t.hundredths, 50);
}

TEST_F(KeyboardTest, DelayOfZeroReturnsAtOnce) {
    delay_hundredths(0);
    EXPECT_EQ(headless_elapsed_hundredths(), 0u);
}

}  // namespace
