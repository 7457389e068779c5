/*
 * Drives the radio group control through radio_proc and checks its results, fields, screen cells
 * and cursor. The option list is passed with every call, while the control structure keeps the
 * choice, the option count, the last key and the exit keys. The fixture initialises a control on a
 * fresh display; a test then usually draws it, queues a key and sends MSG_RUN, which handles one
 * key and returns.
 */
#include "toolkit/radio_group.h"

#include <gtest/gtest.h>

#include "platform/platform_headless.h"
#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace {

// Scan code 0x2D with the character 'x', a key the group does not use.
constexpr uint16_t KEY_X = 0x2D78;

// Row and column locate the opening bracket, so the mark sits one column further right, in column
// 13. The entry with a null text ends the list.
const RADIOITEM OPTIONS[] = {
    {6, 12, "Easy"},
    {7, 12, "Normal"},
    {8, 12, "Hard"},
    {0, 0, nullptr},
};

struct RadioGroupTest : ::testing::Test {
    RADIOCTL r{};

    void SetUp() override {
        headless_reset();
        // Initialisation comes first because it resets the attribute and the caption, which would
        // undo the settings below.
        radio_proc(MSG_INIT, OPTIONS, &r);
        r.attr = 0x1B;
        r.caption_row = 5;
        r.caption_col = 10;
        r.caption = "Level";
    }

    // Reads the three mark cells from top to bottom, so a wrong extra mark shows up as well as a
    // missing one.
    std::string marks() {
        std::string s;
        for (int row = 6; row <= 8; ++row) s += static_cast<char>(headless_char(row, 13));
        return s;
    }
};

TEST_F(RadioGroupTest, InitSetsTheDefaults) {
    RADIOCTL fresh;
    fresh.selected = 2;
    radio_proc(MSG_INIT, OPTIONS, &fresh);
    EXPECT_EQ(fresh.attr, 0x07);
    EXPECT_EQ(fresh.selected, 0);
    EXPECT_EQ(fresh.count, 0);
    EXPECT_EQ(fresh.caption, nullptr);
    const uint16_t expected[] = {KEY_TAB, KEY_SHIFT_TAB, KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, 0};
    // The loop also covers the closing 0, without which the exit list would have no end.
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(fresh.exit_keys[i], expected[i]);
}

TEST_F(RadioGroupTest, DrawShowsCaptionOptionsAndCountsThem) {
    r.selected = 1;
    // Drawing counts the options up to the null text; it returns that number and stores it in the
    // control.
    EXPECT_EQ(radio_proc(MSG_DRAW, OPTIONS, &r), 3);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(headless_row_text(5).substr(10, 5), "Level");
    EXPECT_EQ(headless_row_text(6).substr(12, 8), "( ) Easy");
    EXPECT_EQ(headless_row_text(7).substr(12, 10), "(\xFB) Normal");
    EXPECT_EQ(headless_row_text(8).substr(12, 8), "( ) Hard");
    EXPECT_EQ(headless_attr(7, 16), 0x1B);
    EXPECT_EQ(headless_attr(5, 10), 0x1B);
}

TEST_F(RadioGroupTest, ArrowsMoveTheChoiceAndWrap) {
    struct Case {
        int16_t from;
        uint16_t key;
        int16_t to;
    };
    // Down and Right step forward, Up and Left step back, and both wrap: 2 goes to 0 and 0 goes to
    // 2. Enhanced codes behave the same.
    const Case cases[] = {
        {2, KEY_DOWN, 0}, {0, KEY_UP, 2},   {1, KEY_RIGHT, 2}, {1, KEY_LEFT, 0},
        {2, key_enhanced(KEY_RIGHT), 0},     {0, key_enhanced(KEY_LEFT), 2},
        {0, key_enhanced(KEY_DOWN), 1},      {1, key_enhanced(KEY_UP), 0},
    };
    for (const Case& c : cases) {
        r.selected = c.from;
        // Redrawing after the choice is set by hand brings the screen in line, so the run starts
        // with the mark in the right place.
        radio_proc(MSG_DRAW, OPTIONS, &r);
        headless_push_keys({c.key});
        EXPECT_EQ(radio_proc(MSG_RUN, OPTIONS, &r), RESULT_MOVED) << c.from << " " << std::hex << c.key;
        EXPECT_EQ(r.selected, c.to);
        std::string expected = "   ";
        expected[c.to] = '\xFB';
        EXPECT_EQ(marks(), expected);
        EXPECT_EQ(get_cursor_row(), OPTIONS[c.to].row);
        EXPECT_EQ(get_cursor_col(), 13);
    }
}

TEST_F(RadioGroupTest, ExitAndUnhandledKeysKeepTheChoice) {
    struct Case {
        uint16_t key;
        int16_t result;
    };
    const Case cases[] = {
        {KEY_TAB, RESULT_EXIT_KEY},   {KEY_SHIFT_TAB, RESULT_EXIT_KEY}, {KEY_ESC, RESULT_EXIT_KEY},
        {KEY_ENTER, RESULT_EXIT_KEY}, {KEY_PAD_ENTER, RESULT_EXIT_KEY}, {KEY_SPACE, RESULT_UNHANDLED},
        {KEY_X, RESULT_UNHANDLED},    {KEY_PGDN, RESULT_UNHANDLED},
    };
    r.selected = 1;
    radio_proc(MSG_DRAW, OPTIONS, &r);
    // One control serves all cases, because neither an exit key nor an unhandled one may move the
    // choice. Both kinds are stored in last_key for the caller.
    for (const Case& c : cases) {
        headless_push_keys({c.key});
        EXPECT_EQ(radio_proc(MSG_RUN, OPTIONS, &r), c.result) << std::hex << c.key;
        EXPECT_EQ(r.last_key, c.key);
        EXPECT_EQ(r.selected, 1);
        EXPECT_EQ(get_cursor_row(), 7);
        EXPECT_EQ(get_cursor_col(), 13);
    }
}

TEST_F(RadioGroupTest, AGroupNeverDrawnCountsItsOptionsBeforeRunning) {
    r.selected = 2;
    headless_push_keys({KEY_DOWN});
    // Wrapping from 2 to 0 needs the count of 3, which MSG_INIT leaves at 0, so the run must
    // obtain it without a prior draw.
    EXPECT_EQ(radio_proc(MSG_RUN, OPTIONS, &r), RESULT_MOVED);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.selected, 0);
}

TEST_F(RadioGroupTest, AGroupWithoutOptionsHandsTheArrowsBack) {
    const RADIOITEM none[] = {{0, 0, nullptr}};
    EXPECT_EQ(radio_proc(MSG_DRAW, none, &r), 0);
    headless_push_keys({KEY_DOWN});
    // With no options there is nowhere to move, so the arrow is returned as unhandled and the
    // choice stays 0.
    EXPECT_EQ(radio_proc(MSG_RUN, none, &r), RESULT_UNHANDLED);
    EXPECT_EQ(r.last_key, KEY_DOWN);
    EXPECT_EQ(r.selected, 0);
}

TEST_F(RadioGroupTest, ResetClearsTheLastKeyAndRestoresTheExitList) {
    r.last_key = KEY_X;
    r.exit_keys = nullptr;
    r.selected = 2;
    EXPECT_EQ(radio_proc(MSG_RESET, OPTIONS, &r), 0);
    EXPECT_EQ(r.last_key, 0);
    EXPECT_EQ(r.exit_keys, RADIO_DEFAULT_EXIT_KEYS);
    // A reset keeps the user's choice, unlike MSG_INIT, which sets it to 0.
    EXPECT_EQ(r.selected, 2);
    EXPECT_EQ(radio_proc(MSG_CLEAR, OPTIONS, &r), 0);
}

}  // namespace
