/*
 * Pins down how prepared keys reach a program through the BIOS keyboard calls. Keys come from two
 * places: a type-ahead buffer that is ready at once, and a script that is drawn on when a read
 * finds the buffer empty or when polls are repeated with platform_idle in between. Each test
 * starts from headless_reset, since script and buffer persist from call to call.
 */
#include "platform/bios_clock.h"
#include "platform/bios_keyboard.h"
#include "platform/platform_headless.h"

#include <gtest/gtest.h>

TEST(HeadlessKeys, ReadTypesScriptedKeysInOrder) {
    headless_reset();
    headless_push_keys({0x011B, 0x4400});
    EXPECT_EQ(headless_keys_left(), 2u);
    EXPECT_EQ(bios_key_read(), 0x011B);
    EXPECT_EQ(bios_key_read(), 0x4400);
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST(HeadlessKeys, PollWithoutIdleTypesNothing) {
    headless_reset();
    headless_push_keys({0x1C0D});
    uint16_t key = 0;
    EXPECT_FALSE(bios_key_status(&key));
    // Without a platform_idle between the polls, the second one must not draw on the script
    // either.
    EXPECT_FALSE(bios_key_status(&key));
    EXPECT_EQ(headless_keys_left(), 1u);
}

TEST(HeadlessKeys, PollingLoopGetsTheNextKey) {
    headless_reset();
    headless_push_keys({0x3B00});
    uint16_t key = 0;
    int polls = 0;
    // The first poll finds nothing, one idle passes and the second poll delivers the key, hence
    // one pass.
    while (!bios_key_status(&key)) {
        platform_idle();
        ++polls;
    }
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(key, 0x3B00);
    // Status leaves the key in the buffer.
    EXPECT_TRUE(bios_key_status(&key));
    EXPECT_EQ(bios_key_read(), 0x3B00);
}

TEST(HeadlessKeys, FlushAfterDelayDropsOnlyTypedKeys) {
    headless_reset();
    headless_type_ahead({0x1E61, 0x3062});
    headless_push_keys({0x1C0D});
    // Idling before the first poll must not bring in the script key, or the flush loop would drop
    // three keys instead of two.
    for (int i = 0; i < 200; ++i) platform_idle();
    uint16_t key = 0;
    int dropped = 0;
    while (bios_key_status(&key)) {
        bios_key_read();
        ++dropped;
    }
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(bios_key_read(), 0x1C0D);
}

TEST(HeadlessKeys, TypeAheadComesBeforeTheScript) {
    headless_reset();
    headless_push_keys({0x4800});
    headless_type_ahead({0x5000});
    uint16_t key = 0;
    EXPECT_TRUE(bios_key_status(&key));
    EXPECT_EQ(key, 0x5000);
    EXPECT_EQ(bios_key_read(), 0x5000);
    EXPECT_EQ(bios_key_read(), 0x4800);
}

TEST(HeadlessKeys, CtrlBreakWordIsDeliveredAsIs) {
    headless_reset();
    headless_push_keys({0x0000});
    EXPECT_EQ(bios_key_read(), 0x0000);
}

TEST(HeadlessKeys, ExhaustedScriptThrowsFromReadAndFromPollingLoop) {
    headless_reset();
    EXPECT_THROW(bios_key_read(), HEADLESS_SCRIPT_EXHAUSTED);
    uint16_t key = 0;
    // The first empty poll just reports no key; the next one after an idle throws, which ends a
    // loop that would otherwise wait forever.
    EXPECT_FALSE(bios_key_status(&key));
    platform_idle();
    try {
        bios_key_status(&key);
        FAIL() << "a polling loop with an empty script must not spin";
    } catch (const HEADLESS_SCRIPT_EXHAUSTED& e) {
        EXPECT_NE(std::string(e.what()).find("bios_key_status"), std::string::npos);
    }
}

TEST(HeadlessKeys, TextUsesUsScanCodes) {
    struct Case {
        std::string text;
        uint16_t key;
    };
    // The high byte is the scan code, the low byte the character: a and A share 0x1E and differ in
    // 0x61 and 0x41. Byte 0x82 gets scan code 0.
    const Case cases[] = {
        {"a", 0x1E61}, {"A", 0x1E41}, {"z", 0x2C7A}, {"1", 0x0231}, {"0", 0x0B30}, {"!", 0x0221},
        {" ", 0x3920}, {"-", 0x0C2D}, {"_", 0x0C5F}, {"=", 0x0D3D}, {"/", 0x352F}, {"?", 0x353F},
        {"~", 0x297E}, {"\r", 0x1C0D}, {"\t", 0x0F09}, {"\b", 0x0E08}, {"\x1b", 0x011B}, {"\x01", 0x1E01},
        {"\x1a", 0x2C1A}, {"\x82", 0x0082},
    };
    for (const Case& c : cases) {
        headless_reset();
        headless_push_text(c.text);
        EXPECT_EQ(bios_key_read(), c.key) << "text byte 0x" << std::hex << (unsigned)(uint8_t)c.text[0];
    }
}

TEST(HeadlessKeys, ResetEmptiesScriptAndBuffer) {
    headless_reset();
    headless_push_text("abc");
    headless_type_ahead({0x011B});
    headless_reset();
    EXPECT_EQ(headless_keys_left(), 0u);
}
