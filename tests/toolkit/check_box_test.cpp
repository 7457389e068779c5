/*
 * Drives a check box through its message procedure on the headless screen. The fixture initialises
 * the control and then places it at row 4, column 10. Tests push a key, send MSG_RUN and compare
 * the result code, the stored state and the characters drawn.
 */
#include "toolkit/check_box.h"

#include <gtest/gtest.h>

#include "platform/platform_headless.h"
#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace {

constexpr uint16_t KEY_X = 0x2D78;

struct CheckBoxTest : ::testing::Test {
    CHECKCTL c{};

    void SetUp() override {
        headless_reset();
        check_proc(MSG_INIT, &c);
        // Attribute and label are set after MSG_INIT, which would otherwise put its defaults back
        // over them.
        c.attr = 0x1E;
        c.row = 4;
        c.col = 10;
        c.label = "Sound";
    }
};

TEST_F(CheckBoxTest, InitSetsTheDefaults) {
    CHECKCTL fresh;
    // A nonzero start shows that init really writes the field.
    fresh.checked = 1;
    check_proc(MSG_INIT, &fresh);
    EXPECT_EQ(fresh.attr, 0x07);
    EXPECT_EQ(fresh.checked, 0);
    EXPECT_EQ(fresh.label, nullptr);
    // The exit list is terminated by a 0 entry, which is compared as well.
    const uint16_t expected[] = {KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, KEY_PAD_ENTER, KEY_ENTER, 0};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(fresh.exit_keys[i], expected[i]);
}

TEST_F(CheckBoxTest, DrawShowsTheMarkAndTheLabel) {
    check_proc(MSG_DRAW, &c);
    // Three characters of mark, a space and five letters fill columns 10 to 18, so the mark itself
    // is at column 11.
    EXPECT_EQ(headless_row_text(4).substr(10, 9), "( ) Sound");
    EXPECT_EQ(headless_attr(4, 10), 0x1E);
    EXPECT_EQ(headless_attr(4, 18), 0x1E);
    c.checked = 1;
    check_proc(MSG_DRAW, &c);
    EXPECT_EQ(headless_row_text(4).substr(10, 9), "(\xFB) Sound");
}

TEST_F(CheckBoxTest, SpaceTogglesTheMark) {
    // One MSG_RUN handles one key and redraws, so no MSG_DRAW is needed before the screen is read.
    headless_push_keys({KEY_SPACE});
    EXPECT_EQ(check_proc(MSG_RUN, &c), RESULT_MOVED);
    EXPECT_EQ(c.checked, 1);
    EXPECT_EQ(headless_char(4, 11), 0xFB);
    EXPECT_EQ(get_cursor_row(), 4);
    EXPECT_EQ(get_cursor_col(), 11);

    headless_push_keys({KEY_SPACE});
    EXPECT_EQ(check_proc(MSG_RUN, &c), RESULT_MOVED);
    EXPECT_EQ(c.checked, 0);
    EXPECT_EQ(headless_char(4, 11), ' ');
}

TEST_F(CheckBoxTest, ExitAndUnhandledKeysKeepTheMark) {
    struct Case {
        uint16_t key;
        int16_t result;
    };
    const Case cases[] = {
        {KEY_TAB, RESULT_EXIT_KEY},  {KEY_SHIFT_TAB, RESULT_EXIT_KEY}, {KEY_ESC, RESULT_EXIT_KEY},
        {KEY_ENTER, RESULT_EXIT_KEY}, {KEY_PAD_ENTER, RESULT_EXIT_KEY}, {KEY_X, RESULT_UNHANDLED},
        {KEY_DOWN, RESULT_UNHANDLED}, {key_enhanced(KEY_UP), RESULT_UNHANDLED},
    };
    c.checked = 1;
    for (const Case& k : cases) {
        headless_push_keys({k.key});
        EXPECT_EQ(check_proc(MSG_RUN, &c), k.result) << std::hex << k.key;
        // The key is recorded for exit and unhandled keys alike, with its enhanced form kept.
        EXPECT_EQ(c.last_key, k.key);
        EXPECT_EQ(c.checked, 1);
        EXPECT_EQ(headless_char(4, 11), 0xFB);
    }
}

TEST_F(CheckBoxTest, ResetClearsTheLastKeyAndRestoresTheExitList) {
    c.last_key = KEY_X;
    c.exit_keys = nullptr;
    c.checked = 1;
    EXPECT_EQ(check_proc(MSG_RESET, &c), 0);
    EXPECT_EQ(c.last_key, 0);
    // Reset replaces a null list with the shared default array, hence the comparison by address.
    // The mark is the user's value and survives.
    EXPECT_EQ(c.exit_keys, CHECK_DEFAULT_EXIT_KEYS);
    EXPECT_EQ(c.checked, 1);
    EXPECT_EQ(check_proc(MSG_REDRAW, &c), 0);
}

}  // namespace
