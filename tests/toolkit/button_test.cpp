/*
 * Drives a button through button_proc, one message at a time, on the headless platform, and reads
 * back the control's fields and the screen cells. SetUp initialises the control before giving it
 * colours, a frame and a label, since MSG_INIT overwrites such fields. For a run, the key is
 * queued first; button_proc stores it in last_key, and the control's exit_keys list decides the
 * result. Drawing follows the focused and framed fields.
 */
#include "toolkit/button.h"

#include <gtest/gtest.h>

#include "platform/platform_headless.h"
#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace {

// A key that is not in the default exit list, so a run ends with it unhandled.
constexpr uint16_t KEY_A = 0x1E41;

struct ButtonTest : ::testing::Test {
    BUTTONCTL b{};

    void SetUp() override {
        headless_reset();
        button_proc(MSG_INIT, &b);
        b.attr = 0x17;
        b.focus_attr = 0x1F;
        b.top = 10;
        b.left = 30;
        b.bottom = 12;
        b.right = 39;
        // The label lies on the middle row of a frame spanning rows 10 to 12 and columns 30 to 39;
        // "OK" fills columns 32 and 33.
        b.label_row = 11;
        b.label_col = 32;
        b.label = "OK";
        b.framed = 1;
    }
};

TEST_F(ButtonTest, InitSetsTheDefaults) {
    BUTTONCTL fresh;
    // Set to something other than the defaults, so the test sees MSG_INIT clear them.
    fresh.label = "x";
    fresh.focused = 1;
    button_proc(MSG_INIT, &fresh);
    EXPECT_EQ(fresh.attr, 0x07);
    EXPECT_EQ(fresh.focus_attr, 0x70);
    EXPECT_EQ(fresh.label, nullptr);
    EXPECT_EQ(fresh.focused, 0);
    EXPECT_EQ(fresh.exit_keys, BUTTON_DEFAULT_EXIT_KEYS);
    // The closing 0 is compared as well, since it ends the list.
    const uint16_t expected[] = {KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, KEY_TAB, KEY_SHIFT_TAB, 0};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(BUTTON_DEFAULT_EXIT_KEYS[i], expected[i]);
}

TEST_F(ButtonTest, RunResultDependsOnTheExitList) {
    struct Case {
        uint16_t key;
        int16_t result;
    };
    const Case cases[] = {
        {KEY_ENTER, RESULT_EXIT_KEY}, {KEY_PAD_ENTER, RESULT_EXIT_KEY}, {KEY_ESC, RESULT_EXIT_KEY},
        {KEY_TAB, RESULT_EXIT_KEY},   {KEY_SHIFT_TAB, RESULT_EXIT_KEY}, {KEY_A, RESULT_UNHANDLED},
        {KEY_DOWN, RESULT_UNHANDLED}, {KEY_SPACE, RESULT_UNHANDLED},
    };
    for (const Case& c : cases) {
        headless_push_keys({c.key});
        EXPECT_EQ(button_proc(MSG_RUN, &b), c.result) << std::hex << c.key;
        // The key is recorded whether or not it is an exit key, so the caller can act on an
        // unhandled one.
        EXPECT_EQ(b.last_key, c.key);
    }
}

TEST_F(ButtonTest, RunMarksTheFocusAndPlacesTheCursorInTheLabel) {
    headless_push_keys({KEY_A});
    button_proc(MSG_RUN, &b);
    EXPECT_EQ(b.focused, 1);
    EXPECT_EQ(get_cursor_row(), 11);
    EXPECT_EQ(get_cursor_col(), 34);
    // Still drawn as focused after the run: the container takes the mark away.
    EXPECT_EQ(headless_char(10, 30), 0xC9);
    EXPECT_EQ(headless_attr(11, 32), 0x1F);
}

TEST_F(ButtonTest, FocusedButtonHasADoubleFrameAndLosesItOnRedraw) {
    b.focused = 1;
    button_proc(MSG_DRAW, &b);
    EXPECT_EQ(headless_char(10, 30), 0xC9);
    EXPECT_EQ(headless_char(12, 39), 0xBC);
    EXPECT_EQ(headless_char(10, 35), 0xCD);
    EXPECT_EQ(headless_attr(10, 30), 0x1F);
    EXPECT_EQ(headless_char(11, 32), 'O');
    EXPECT_EQ(headless_attr(11, 33), 0x1F);

    // The screen is not cleared in between: the plain frame has to overwrite the focused one cell
    // by cell.
    b.focused = 0;
    button_proc(MSG_DRAW, &b);
    EXPECT_EQ(headless_char(10, 30), 0xDA);
    EXPECT_EQ(headless_char(12, 39), 0xD9);
    EXPECT_EQ(headless_char(11, 30), 0xB3);
    EXPECT_EQ(headless_attr(10, 30), 0x17);
    EXPECT_EQ(headless_attr(11, 32), 0x17);
}

TEST_F(ButtonTest, UnframedButtonDrawsOnlyItsLabel) {
    b.framed = 0;
    button_proc(MSG_DRAW, &b);
    EXPECT_EQ(headless_char(10, 30), ' ');
    // Columns 30 and 31, where the frame's edge would start, stay blank; the label keeps its
    // place.
    EXPECT_EQ(headless_row_text(11).substr(30, 4), "  OK");
}

TEST_F(ButtonTest, ResetClearsTheRunFieldsAndRestoresTheExitList) {
    b.focused = 1;
    b.last_key = KEY_A;
    // A missing list is replaced by the default one, while a list of the control's own, as below,
    // survives the reset.
    b.exit_keys = nullptr;
    EXPECT_EQ(button_proc(MSG_RESET, &b), 0);
    EXPECT_EQ(b.focused, 0);
    EXPECT_EQ(b.last_key, 0);
    EXPECT_EQ(b.exit_keys, BUTTON_DEFAULT_EXIT_KEYS);

    const uint16_t own[] = {KEY_F10, 0};
    b.exit_keys = own;
    button_proc(MSG_RESET, &b);
    EXPECT_EQ(b.exit_keys, own);
    // Enter is in the default list but not in this one, so the result shows which list the run
    // consulted.
    headless_push_keys({KEY_ENTER});
    EXPECT_EQ(button_proc(MSG_RUN, &b), RESULT_UNHANDLED);
}

TEST_F(ButtonTest, OtherMessagesAreIgnored) {
    for (uint16_t message : {MSG_REDRAW, MSG_FIRST, MSG_SELECT, uint16_t{20}}) {
        EXPECT_EQ(button_proc(message, &b), 0);
        // The label's first cell is still blank, so the message drew nothing there.
        EXPECT_EQ(headless_char(11, 32), ' ');
    }
}

}  // namespace
