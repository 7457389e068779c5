/*
 * Drives the scrolling list control through list_proc messages and checks results, list members
 * and screen cells on the headless platform. A test builds its items, lets the fixture initialise
 * and draw the list, then sends movements directly or queues keys for MSG_RUN. The control works
 * on a pointer array owned by the fixture, so items must exist before the list is opened, and
 * rebuilt items must be assigned again and recounted. Movements, keys and first-letter searches
 * run as tables of parameterised cases.
 */
#include "toolkit/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_headless.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace {

// Items "item 00" .. "item NN", owned by the fixture.
struct ListFixture : ::testing::Test {
    // Owns the characters that items points to, so changing this vector makes the pointers stale
    // until point_items() runs again.
    std::vector<std::string> texts;
    std::vector<const char*> items;
    LISTCTL list{};

    void SetUp() override { headless_reset(); }

    // Numbers below 10 get a leading zero, so item 7 reads "item 07" and labels below 100 have
    // equal width, which keeps the expected screen text simple.
    void make_items(int count, const std::string& prefix = "item ") {
        texts.clear();
        for (int i = 0; i < count; ++i) texts.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
        point_items();
    }
    void make_items(const std::vector<std::string>& given) {
        texts = given;
        point_items();
    }
    // Runs after texts is complete, because a growing vector may move its strings and with them
    // the characters of short ones. The array itself may move too, so a list opened earlier needs
    // its items pointer set again.
    void point_items() {
        items.clear();
        for (const std::string& t : texts) items.push_back(t.c_str());
        // The null pointer ends the array. No count is handed to the control, which finds the
        // number of items from this end mark.
        items.push_back(nullptr);
    }
    // A list whose interior has `rows` rows and `width` columns, drawn at (2, 4).
    void open_list(int rows, int width = 30) {
        // Initialising overwrites the members with defaults, so tests set their own exit keys or
        // marks after open_list(), not before.
        list_proc(MSG_INIT, &list);
        list.attr = 0x4F;
        list.sel_attr = 0x1F;
        list.scroll_attr = 0x4E;
        list.top = 2;
        list.left = 4;
        // The frame takes one row and one column on each side. Ten rows give bottom 13 and
        // interior rows 3 to 12; the default width of 30 gives right 35 and interior columns 5 to
        // 34.
        list.bottom = static_cast<int16_t>(2 + rows + 1);
        list.right = static_cast<int16_t>(4 + width + 1);
        list.style = 0;
        list.items = items.data();
        // A failed ASSERT leaves this helper but not the test that called it, so the checks there
        // still run.
        ASSERT_EQ(list_proc(MSG_DRAW, &list), RESULT_NONE);
    }
    std::string row_cells(int row, int col, int count) { return headless_row_text(row).substr(col, count); }
};

struct MoveCase {
    const char* name;
    // The list size and the state before the message: number of items, visible rows, index of the
    // item in the top row and index of the selected item, both from 0.
    int count, rows, first, current;
    uint16_t message;
    int32_t argument;
    int16_t result;
    int16_t first_after, current_after;
};

class ListMoves : public ListFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ListMoves, MovesAndScrolls) {
    const MoveCase& c = GetParam();
    make_items(c.count);
    open_list(c.rows);
    // Stored directly after the draw, so a case can start from any scroll position without
    // depending on other movements.
    list.first = static_cast<int16_t>(c.first);
    list.current = static_cast<int16_t>(c.current);
    EXPECT_EQ(list_proc(c.message, &list, c.argument), c.result);
    EXPECT_EQ(list.first, c.first_after);
    EXPECT_EQ(list.current, c.current_after);
}

// Paging moves first by the number of rows and selects the new top item. Near an end it goes to
// the outermost item instead: from first 10, a page down would pass the last possible first, 25 -
// 10 = 15, so item 24 is selected. Selecting a hidden item puts it on the bottom row, 15 - 10 + 1
// = 6, but never scrolls above 0, as with item 3.
const MoveCase move_cases[] = {
    {"page_down_by_rows", 25, 10, 0, 0, MSG_PAGE_DOWN, 0, RESULT_MOVED, 10, 10},
    {"page_down_near_end_jumps_last", 25, 10, 10, 10, MSG_PAGE_DOWN, 0, RESULT_MOVED, 15, 24},
    {"page_down_on_last", 25, 10, 15, 24, MSG_PAGE_DOWN, 0, RESULT_AT_END, 15, 24},
    {"page_up_short_goes_first", 25, 10, 5, 7, MSG_PAGE_UP, 0, RESULT_MOVED, 0, 0},
    {"page_up_by_rows", 25, 10, 15, 15, MSG_PAGE_UP, 0, RESULT_MOVED, 5, 5},
    {"page_up_at_first", 25, 10, 0, 0, MSG_PAGE_UP, 0, RESULT_AT_START, 0, 0},
    {"select_above_lands_bottom_row", 25, 10, 20, 20, MSG_SELECT, 15, RESULT_MOVED, 6, 15},
    {"select_near_top_clamps", 25, 10, 20, 20, MSG_SELECT, 3, RESULT_MOVED, 0, 3},
    {"select_visible_keeps_first", 25, 10, 5, 5, MSG_SELECT, 12, RESULT_MOVED, 5, 12},
    {"select_past_end", 25, 10, 0, 0, MSG_SELECT, 25, RESULT_OUT_OF_RANGE, 0, 0},
    {"down_on_bottom_row_scrolls_one", 25, 10, 0, 9, MSG_NEXT, 0, RESULT_MOVED, 1, 10},
    {"up_on_top_row_scrolls_one", 25, 10, 10, 10, MSG_PREVIOUS, 0, RESULT_MOVED, 9, 9},
    {"up_at_first_item", 25, 10, 0, 0, MSG_PREVIOUS, 0, RESULT_AT_START, 0, 0},
    {"down_at_last_item", 25, 10, 15, 24, MSG_NEXT, 0, RESULT_AT_END, 15, 24},
    {"first_at_first", 25, 10, 0, 0, MSG_FIRST, 0, RESULT_AT_START, 0, 0},
    {"first_from_middle", 25, 10, 8, 12, MSG_FIRST, 0, RESULT_MOVED, 0, 0},
    {"last_from_start", 25, 10, 0, 0, MSG_LAST, 0, RESULT_MOVED, 15, 24},
    {"last_short_list", 4, 10, 0, 1, MSG_LAST, 0, RESULT_MOVED, 0, 3},
    {"last_empty_list", 0, 10, 0, 0, MSG_LAST, 0, RESULT_AT_END, 0, 0},
};

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ListMoves, ::testing::ValuesIn(move_cases),
                         [](const ::testing::TestParamInfo<MoveCase>& case_info) { return case_info.param.name; });

// Movements and run put the hardware cursor on the current item; draw and
// redraw leave it where it is.
TEST_F(ListFixture, CursorStandsOnTheCurrentItem) {
    make_items(25);
    set_cursor_pos(0, 0);
    open_list(10);
    EXPECT_EQ(get_cursor_row(), 0);
    // Item 12 lands on the bottom row: first 3, row top + 1 + 12 - 3.
    list_proc(MSG_SELECT, &list, 12);
    EXPECT_EQ(get_cursor_row(), 12);
    EXPECT_EQ(get_cursor_col(), 5);
    list_proc(MSG_PREVIOUS, &list);
    EXPECT_EQ(get_cursor_row(), 11);
    set_cursor_pos(0, 0);
    list_proc(MSG_REDRAW, &list);
    EXPECT_EQ(get_cursor_row(), 0);
    EXPECT_EQ(get_cursor_col(), 0);
    // F1 does not move the selection, so the cursor returning to row 11 comes from the run itself.
    headless_push_keys({KEY_F1});
    list_proc(MSG_RUN, &list);
    EXPECT_EQ(get_cursor_row(), 11);
    EXPECT_EQ(get_cursor_col(), 5);
}

TEST_F(ListFixture, DrawsFrameTitleItemsAndBlankRowsPastTheEnd) {
    make_items(3);
    // Set up by hand rather than with open_list(), because the title and the selected item must be
    // in place before the first draw.
    list_proc(MSG_INIT, &list);
    list.attr = 0x4F;
    list.sel_attr = 0x1F;
    list.top = 2;
    list.left = 4;
    list.bottom = 8;
    list.right = 20;
    list.style = 0;
    list.title = "[ T ]";
    list.title_attr = 0x5F;
    list.items = items.data();
    list.current = 1;
    ASSERT_EQ(list_proc(MSG_DRAW, &list), RESULT_NONE);
    EXPECT_EQ(headless_char(2, 4), 0xC9);
    EXPECT_EQ(headless_char(8, 20), 0xBC);
    // Title centred in the top frame row: left + 1 + (15 - 5) / 2.
    EXPECT_EQ(row_cells(2, 10, 5), "[ T ]");
    EXPECT_EQ(headless_attr(2, 10), 0x5F);
    EXPECT_EQ(row_cells(3, 5, 15), "item 00        ");
    EXPECT_EQ(headless_attr(3, 5), 0x4F);
    EXPECT_EQ(headless_attr(4, 5), 0x1F);
    // Column 19 is the last interior column, well past the text, so the selection colour has to
    // fill the whole row.
    EXPECT_EQ(headless_attr(4, 19), 0x1F);
    for (int row = 6; row <= 7; ++row) {
        EXPECT_EQ(row_cells(row, 5, 15), std::string(15, ' '));
        EXPECT_EQ(headless_attr(row, 5), 0x4F);
    }
    // Everything fits: no scroll bars.
    EXPECT_EQ(list.vbar, 0);
    EXPECT_EQ(list.hbar, 0);
    // The plain frame character remains where a vertical scroll bar would have drawn its upper
    // arrow.
    EXPECT_EQ(headless_char(3, 20), 0xBA);
}

TEST_F(ListFixture, VerticalScrollBarAndThumbFollowTheSelection) {
    make_items(25);
    open_list(10);
    EXPECT_EQ(list.vbar, 1);
    EXPECT_EQ(headless_char(3, 35), 0x18);
    EXPECT_EQ(headless_char(12, 35), 0x19);
    EXPECT_EQ(headless_attr(3, 35), 0x4E);
    // Track from top + 2 for bottom - top - 3 cells, thumb on its first cell.
    EXPECT_EQ(list.vthumb, 4);
    EXPECT_EQ(headless_char(4, 35), 0xDB);
    for (int row = 5; row <= 11; ++row) EXPECT_EQ(headless_char(row, 35), 0xB0) << row;
    list_proc(MSG_LAST, &list);
    // top + 2 + (8 * 24) / 25.
    EXPECT_EQ(list.vthumb, 11);
    EXPECT_EQ(headless_char(11, 35), 0xDB);
    EXPECT_EQ(headless_char(4, 35), 0xB0);
    EXPECT_EQ(row_cells(12, 5, 7), "item 24");
    EXPECT_EQ(headless_attr(12, 5), 0x1F);
}

TEST_F(ListFixture, RightScrollsEveryItemOneCharacterUntilTheLongestEnds) {
    std::string wide(60, 'x');
    // A running alphabet makes a shift by one character visible; a row of equal letters would look
    // the same at any scroll position.
    for (int i = 0; i < 60; ++i) wide[i] = static_cast<char>('A' + i % 26);
    make_items({wide, "short"});
    open_list(5, 40);
    EXPECT_EQ(list.hbar, 1);
    EXPECT_EQ(headless_char(8, 5), 0x1B);
    EXPECT_EQ(headless_char(8, 44), 0x1A);
    EXPECT_EQ(list.hthumb, 6);
    // Sixty characters in forty columns allow 20 steps. The 21st key must be refused, and each run
    // consumes one key.
    std::vector<uint16_t> keys(21, KEY_RIGHT);
    headless_push_keys(keys);
    for (int step = 1; step <= 20; ++step) {
        ASSERT_EQ(list_proc(MSG_RUN, &list), RESULT_MOVED) << step;
        EXPECT_EQ(list.hscroll, step);
    }
    EXPECT_EQ(list_proc(MSG_RUN, &list), RESULT_AT_END);
    EXPECT_EQ(row_cells(3, 5, 40), wide.substr(20, 40));
    // The shorter item is scrolled past its end: blank.
    EXPECT_EQ(row_cells(4, 5, 40), std::string(40, ' '));
    // left + 2 + (38 * 20) / 20, clamped to right - 2.
    EXPECT_EQ(list.hthumb, 43);
    EXPECT_EQ(headless_char(8, 43), 0xDB);
    EXPECT_EQ(headless_char(8, 6), 0xB0);
    headless_push_keys({key_enhanced(KEY_LEFT)});
    EXPECT_EQ(list_proc(MSG_RUN, &list), RESULT_MOVED);
    EXPECT_EQ(list.hscroll, 19);
}

struct KeyCase {
    const char* name;
    uint16_t key;
    int16_t result;
    int16_t current_after;
    // Zero when the list acted on the key itself, even if it could not move, as with Left at
    // column zero. Exit keys and unhandled keys are left here for the caller.
    uint16_t last_key;
};

class ListKeys : public ListFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ListKeys, RunHandlesOneKey) {
    const KeyCase& c = GetParam();
    make_items(25);
    open_list(10);
    // Starting at item 5 leaves room both ways, so up, down, paging and the jumps to the ends give
    // different positions.
    list_proc(MSG_SELECT, &list, 5);
    headless_push_keys({c.key});
    EXPECT_EQ(list_proc(MSG_RUN, &list), c.result);
    EXPECT_EQ(list.current, c.current_after);
    EXPECT_EQ(list.last_key, c.last_key);
}

const KeyCase key_cases[] = {
    {"down", KEY_DOWN, RESULT_MOVED, 6, 0},
    {"down_enhanced", key_enhanced(KEY_DOWN), RESULT_MOVED, 6, 0},
    {"up", KEY_UP, RESULT_MOVED, 4, 0},
    {"home", KEY_HOME, RESULT_MOVED, 0, 0},
    {"ctrl_home", KEY_CTRL_HOME, RESULT_MOVED, 0, 0},
    {"end", KEY_END, RESULT_MOVED, 24, 0},
    {"ctrl_end", KEY_CTRL_END, RESULT_MOVED, 24, 0},
    {"pgdn", KEY_PGDN, RESULT_MOVED, 10, 0},
    {"pgup_enhanced", key_enhanced(KEY_PGUP), RESULT_MOVED, 0, 0},
    {"left_at_column_zero", KEY_LEFT, RESULT_AT_START, 5, 0},
    {"enter_exits", KEY_ENTER, RESULT_EXIT_KEY, 5, KEY_ENTER},
    {"esc_exits", KEY_ESC, RESULT_EXIT_KEY, 5, KEY_ESC},
    {"tab_exits", KEY_TAB, RESULT_EXIT_KEY, 5, KEY_TAB},
    {"pad_enter_exits", KEY_PAD_ENTER, RESULT_EXIT_KEY, 5, KEY_PAD_ENTER},
    {"letter_unhandled", 0x1E61, RESULT_UNHANDLED, 5, 0x1E61},
    {"space_without_marks", KEY_SPACE, RESULT_UNHANDLED, 5, KEY_SPACE},
    {"f1_unhandled", KEY_F1, RESULT_UNHANDLED, 5, KEY_F1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListKeys, ::testing::ValuesIn(key_cases),
                         [](const ::testing::TestParamInfo<KeyCase>& case_info) { return case_info.param.name; });

TEST_F(ListFixture, OwnExitKeysReplaceTheDefaults) {
    static const uint16_t keys[] = {KEY_ESC, KEY_ENTER, 0};
    make_items(3);
    open_list(5);
    // Tab ends a run with the default keys but is missing from this zero-terminated list, so it
    // comes back as unhandled, still reported in last_key.
    list.exit_keys = keys;
    headless_push_keys({KEY_TAB});
    EXPECT_EQ(list_proc(MSG_RUN, &list), RESULT_UNHANDLED);
    EXPECT_EQ(list.last_key, KEY_TAB);
}

TEST_F(ListFixture, SpaceTogglesTheMarkOfTheCurrentItem) {
    // One byte per item, at the same index as the item; 1 means marked. Without such an array the
    // space key changes nothing.
    uint8_t marks[3] = {0, 0, 0};
    make_items(3);
    open_list(5);
    list.marks = marks;
    list.mark_attr = 0x2E;
    list_proc(MSG_NEXT, &list);
    headless_push_keys({KEY_SPACE, KEY_SPACE});
    // The run reports the space as unhandled although it has toggled the mark, so a caller cannot
    // take that result to mean that nothing changed.
    EXPECT_EQ(list_proc(MSG_RUN, &list), RESULT_UNHANDLED);
    EXPECT_EQ(marks[1], 1);
    // Item 1 is selected and marked at once, and the mark colour wins; after the second space the
    // selection colour returns.
    EXPECT_EQ(headless_attr(4, 5), 0x2E);
    EXPECT_EQ(list_proc(MSG_RUN, &list), RESULT_UNHANDLED);
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(headless_attr(4, 5), 0x1F);
}

TEST_F(ListFixture, WithoutAnItemArrayDrawAndRunReportNoItems) {
    list_proc(MSG_INIT, &list);
    EXPECT_EQ(list_proc(MSG_DRAW, &list), RESULT_NO_ITEMS);
    EXPECT_EQ(list_proc(MSG_DRAW_FRAME, &list), RESULT_NO_ITEMS);
    EXPECT_EQ(list_proc(MSG_RUN, &list), RESULT_NO_ITEMS);
    // Movements answer as they would for an empty list; drawing and running are the messages that
    // report RESULT_NO_ITEMS.
    EXPECT_EQ(list_proc(MSG_NEXT, &list), RESULT_AT_END);
    EXPECT_EQ(list_proc(MSG_SELECT, &list, 0), RESULT_OUT_OF_RANGE);
}

TEST_F(ListFixture, InitFillsTheDefaultsAndResetClearsTheRunTimeFields) {
    list_proc(MSG_INIT, &list);
    EXPECT_EQ(list.attr, 0x07);
    EXPECT_EQ(list.sel_attr, 0x70);
    EXPECT_EQ(list.bottom, 24);
    EXPECT_EQ(list.right, 79);
    EXPECT_EQ(list.style, 1);
    EXPECT_EQ(list.scroll, 1);
    // Minus one is not a screen position: no thumb has been placed yet. A draw with a scroll bar
    // replaces it with a row or column.
    EXPECT_EQ(list.vthumb, -1);
    EXPECT_EQ(list.hthumb, -1);
    EXPECT_EQ(list.exit_keys, LIST_DEFAULT_EXIT_KEYS);
    make_items(25);
    open_list(10);
    // Moves first to 15 and current to 24, so the zeros expected after the reset cannot be left
    // over from the start.
    list_proc(MSG_LAST, &list);
    list.exit_keys = nullptr;
    list_proc(MSG_RESET, &list);
    EXPECT_EQ(list.first, 0);
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(list.vthumb, -1);
    EXPECT_EQ(list.exit_keys, LIST_DEFAULT_EXIT_KEYS);
}

TEST_F(ListFixture, RecountAfterTheItemsChangeRedrawsAndKeepsTheSelectionInRange) {
    make_items(25);
    open_list(10);
    list_proc(MSG_LAST, &list);
    make_items(3);
    // Rebuilding the items made the old pointers stale, so the new array is assigned before the
    // control gets its next message. The old selection, 24, is outside three items, and the
    // recount goes back to item 0 rather than to the last one.
    list.items = items.data();
    list_proc(MSG_LIST_RECOUNT, &list);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(list.first, 0);
    EXPECT_EQ(row_cells(3, 5, 7), "item 00");
    EXPECT_EQ(row_cells(6, 5, 7), "       ");
}

TEST_F(ListFixture, ScrollCharactersAreSharedByEveryList) {
    make_items(25);
    // Sent before open_list(), whose MSG_INIT does not undo it, which shows that the characters
    // are kept outside the single control.
    list_proc(MSG_SCROLL_CHARS, &list, '.', '#');
    open_list(10);
    EXPECT_EQ(headless_char(4, 35), '#');
    EXPECT_EQ(headless_char(5, 35), '.');
    // Puts the standard characters back, since other tests in the same process compare the track
    // and thumb with them.
    list_proc(MSG_SCROLL_CHARS, &list, SCROLL_TRACK_CHAR, SCROLL_THUMB_CHAR);
}

struct HotCase {
    const char* name;
    int16_t current;
    uint16_t key;
    int result;
    int16_t current_after;
};

class ListHotLetter : public ListFixture, public ::testing::WithParamInterface<HotCase> {};

TEST_P(ListHotLetter, MovesLikeTheMenu) {
    const HotCase& c = GetParam();
    make_items({"Apple", "avocado", "Banana", "apricot", "Cherry"});
    open_list(10);
    list_proc(MSG_SELECT, &list, c.current);
    // MSG_RUN leaves an unhandled letter in last_key, and list_hot_letter() picks it up from
    // there. The low byte is the letter, and its case is ignored.
    list.last_key = c.key;
    EXPECT_EQ(list_hot_letter(&list), c.result);
    EXPECT_EQ(list.current, c.current_after);
}

// If the selected item already starts with the letter, only the next item is tried: from "avocado"
// the neighbour is "Banana", so the result is -1 although "apricot" follows later. Otherwise the
// search starts at item 0, so 'a' from "Banana" finds "Apple". A result of -1 leaves the selection
// alone.
const HotCase hot_cases[] = {
    {"same_letter_walks_to_next", 0, 0x1E61, 0, 1},
    {"same_letter_stops_at_run_end", 1, 0x1E41, -1, 1},
    {"other_letter_selects_first_match", 4, 0x3062, 0, 2},
    {"search_starts_at_item_zero", 2, 0x1E61, 0, 0},
    {"same_letter_on_last_item", 4, 0x2E63, -1, 4},
    {"no_match", 0, 0x2C7A, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListHotLetter, ::testing::ValuesIn(hot_cases),
                         [](const ::testing::TestParamInfo<HotCase>& case_info) { return case_info.param.name; });

}  // namespace
