// The menu control: layout, drawing, movement, paging, marks and hot letters.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/platform_headless.h"
#include "toolkit/keyboard.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"

namespace {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The display is reset before the cached screen information is dropped, so the next
        // drawing call detects the fresh display instead of keeping what an earlier test left
        // behind.
        headless_reset();
        screen_forget();
    }

    // `count` items "Item 01" ... inside the frame (top, left)-(bottom, right).
    MENUCTL make_menu(int count, int top, int left, int bottom, int right) {
        // Item texts carry their own index and start at "Item 00". The returned control points
        // into the two vectors of this fixture, so a second call leaves any earlier menu with
        // stale item pointers.
        texts.clear();
        for (int i = 0; i < count; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "Item %02d", i);
            texts.push_back(text);
        }
        // The pointers are gathered only after the last text is in place. Growing `texts` can move
        // its strings, which would leave a c_str() taken inside the first loop dangling.
        pointers.clear();
        for (const std::string& t : texts) pointers.push_back(t.c_str());
        // The null pointer ends the list; nothing else tells the menu how many items there are.
        // With count 0 it is the sole entry, which gives an empty menu rather than one without an
        // array.
        pointers.push_back(nullptr);
        MENUCTL m;
        menu_proc(MSG_INIT, &m);
        m.top = static_cast<int16_t>(top);
        m.left = static_cast<int16_t>(left);
        m.bottom = static_cast<int16_t>(bottom);
        m.right = static_cast<int16_t>(right);
        m.items = pointers.data();
        menu_proc(MSG_DRAW, &m);
        return m;
    }

    // Three columns of ten rows (items of 7 characters in 24 interior columns).
    MENUCTL three_columns(int count) { return make_menu(count, 0, 0, 11, 25); }

    // These vectors own the storage behind `items`, and `texts` also serves as the expected text
    // in the random key test.
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

// Three items begin with Q and three with A, which the hot letter test relies on. The longest text
// has 27 characters, and no item begins with X.
const char* const editor_items[] = {
    "I)nitialize DATA Files", "S)ysOp Game Configuration", "U)ser Information - Modify", "Q)uestions DB - Modify",
    "Q)uestions DB - Add",    "Q)uestions DB - View",      "A)dvanced DB - Modify",      "A)dvanced DB - Add",
    "A)dvanced DB - View",    "L)ibrary - Modify/Add Info", "C)atalog of Products",      "E)xit to DOS - QUIT Program",
    nullptr,
};

// The frame leaves 13 interior rows (6 to 18) and 29 interior columns (26 to 54) for 12 items, so
// everything fits in one column and row 18 stays blank. Normal, selected and title attributes all
// differ, so a test can tell from the attribute what was drawn in a cell.
MENUCTL editor_menu() {
    MENUCTL m;
    menu_proc(MSG_INIT, &m);
    m.attr = 0x17;
    m.sel_attr = 0x1F;
    m.top = 5;
    m.left = 25;
    m.bottom = 19;
    m.right = 55;
    m.items = editor_items;
    m.title = "Your Choice ??";
    m.title_attr = 0xFE;
    menu_proc(MSG_DRAW, &m);
    return m;
}

std::string slice(int row, int col, int count) { return headless_row_text(row).substr(col, count); }

TEST_F(MenuTest, InitFillsDefaults) {
    MENUCTL m;
    // A value other than the default is planted first, to show that MSG_INIT overwrites the field.
    m.current = 9;
    menu_proc(MSG_INIT, &m);
    EXPECT_EQ(m.attr, 0x07);
    EXPECT_EQ(m.title_attr, 0x07);
    EXPECT_EQ(m.sel_attr, 0x70);
    EXPECT_EQ(m.scroll_attr, 0x70);
    EXPECT_EQ(m.mark_attr, 0x70);
    EXPECT_EQ(m.bottom, 24);
    EXPECT_EQ(m.right, 79);
    EXPECT_EQ(m.style, 1);
    EXPECT_EQ(m.scroll, 1);
    EXPECT_EQ(m.thumb, -1);
    EXPECT_EQ(m.current, 0);
    EXPECT_EQ(m.items, nullptr);
    // The exit list is zero-terminated: five keys, then a 0 at index 5.
    const std::vector<uint16_t> keys(m.exit_keys, m.exit_keys + 5);
    EXPECT_EQ(keys, (std::vector<uint16_t>{KEY_SHIFT_TAB, KEY_TAB, KEY_PAD_ENTER, KEY_ENTER, KEY_ESC}));
    EXPECT_EQ(m.exit_keys[5], 0);
}

TEST_F(MenuTest, ResetClearsRunFieldsAndRestoresExitKeys) {
    MENUCTL m = three_columns(45);
    // Selecting item 35 scrolls the page and moves the thumb, so first, current and thumb hold
    // non-default values before the reset.
    menu_proc(MSG_SELECT, &m, 35);
    m.exit_keys = nullptr;
    m.last_key = KEY_ESC;
    menu_proc(MSG_RESET, &m);
    EXPECT_EQ(m.current, 0);
    EXPECT_EQ(m.first, 0);
    EXPECT_EQ(m.last_key, 0);
    EXPECT_EQ(m.thumb, -1);
    // The pointer itself is compared, so the reset must point back at the shared default list and
    // not merely at equal keys.
    EXPECT_EQ(m.exit_keys, MENU_DEFAULT_EXIT_KEYS);
}

TEST_F(MenuTest, EditorMenuLayoutAndDrawing) {
    MENUCTL m = editor_menu();
    EXPECT_EQ(m.count, 12);
    EXPECT_EQ(m.rows, 13);
    EXPECT_EQ(m.col_width, 29);
    EXPECT_EQ(m.columns, 1);
    EXPECT_EQ(m.per_page, 13);
    EXPECT_EQ(m.total_columns, 1);
    // The 14-character title is centred over the 29 interior columns: 7 columns remain before it,
    // so it starts at 26 + 7 = 33.
    EXPECT_EQ(slice(5, 33, 14), "Your Choice ??");
    EXPECT_EQ(headless_attr(5, 33), 0xFE);
    EXPECT_EQ(headless_char(5, 25), 0xDA);
    EXPECT_EQ(slice(6, 26, 29), "I)nitialize DATA Files       ");
    EXPECT_EQ(headless_attr(6, 26), 0x1F);
    EXPECT_EQ(headless_attr(7, 26), 0x17);
    EXPECT_EQ(slice(17, 26, 27), "E)xit to DOS - QUIT Program");
    // Twelve items fill rows 6 to 17. The thirteenth interior row must be blanked across its full
    // width.
    EXPECT_EQ(slice(18, 26, 29), std::string(29, ' '));
    // Drawing leaves the cursor alone; the run step puts it on the current item.
    EXPECT_EQ(get_cursor_row(), 0);
    EXPECT_EQ(get_cursor_col(), 0);
    menu_proc(MSG_REDRAW, &m);
    EXPECT_EQ(get_cursor_row(), 0);
    // F1 means nothing to the menu, so the run returns after this one key without moving, and the
    // cursor position seen afterwards comes from the run step alone.
    headless_push_keys({KEY_F1});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_UNHANDLED);
    EXPECT_EQ(get_cursor_row(), 6);
    EXPECT_EQ(get_cursor_col(), 26);
}

TEST_F(MenuTest, ScrollingMovesPlaceTheCursorOnTheCurrentItem) {
    MENUCTL m = three_columns(45);
    set_cursor_pos(0, 0);
    // Item 35 lies in column 3, counted from 0, while the page shows columns 0 to 2. Scrolling one
    // column makes first 10; the item then sits in slot 25, which is row 5 of the third visible
    // column, at screen column 1 + 2 * 8 = 17.
    EXPECT_EQ(menu_proc(MSG_SELECT, &m, 35), RESULT_MOVED);
    EXPECT_EQ(m.first, 10);
    EXPECT_EQ(get_cursor_row(), 1 + 5);
    EXPECT_EQ(get_cursor_col(), 1 + 2 * m.col_width);
}

// The longest text has 10 characters and the interior is 30 - 0 - 1 = 29 columns wide. Width 14
// uses 28 of them in two columns and leaves 1 over; width 15 would leave 14 over and room for just
// one column.
TEST_F(MenuTest, ColumnWidthGrowsWhileLeftoverShrinks) {
    const char* items[] = {"abcdefghij", "b", "c", nullptr};
    MENUCTL m;
    menu_proc(MSG_INIT, &m);
    m.right = 30;
    m.items = items;
    menu_proc(MSG_DRAW, &m);
    EXPECT_EQ(m.col_width, 14);
    EXPECT_EQ(m.columns, 2);
    // With fixed_width set, the layout step must take col_width as given and derive only the
    // column count: 29 / 20 = 1.
    m.fixed_width = 1;
    m.col_width = 20;
    menu_proc(MSG_DRAW_FRAME, &m);
    EXPECT_EQ(m.col_width, 20);
    EXPECT_EQ(m.columns, 1);
}

TEST_F(MenuTest, MovementResultsAtTheEndsOfASingleColumn) {
    struct Case {
        int start;
        uint16_t message;
        int16_t result;
        int current;
    };
    // Moves that cannot go further report the end they hit and leave the item alone, even for
    // MSG_FIRST on item 0 and MSG_LAST on item 11. Each row uses a fresh menu, so no position
    // carries over.
    const std::vector<Case> cases = {
        {11, MSG_NEXT, RESULT_AT_END, 11},  {0, MSG_PREVIOUS, RESULT_AT_START, 0}, {0, MSG_FIRST, RESULT_AT_START, 0},
        {11, MSG_LAST, RESULT_AT_END, 11},  {5, MSG_NEXT, RESULT_MOVED, 6},       {5, MSG_PREVIOUS, RESULT_MOVED, 4},
        {5, MSG_FIRST, RESULT_MOVED, 0},    {5, MSG_LAST, RESULT_MOVED, 11},
    };
    for (const Case& c : cases) {
        MENUCTL m = editor_menu();
        menu_proc(MSG_SELECT, &m, c.start);
        EXPECT_EQ(menu_proc(c.message, &m), c.result) << c.start << " msg " << c.message;
        EXPECT_EQ(m.current, c.current) << c.start << " msg " << c.message;
    }
}

// A move inside the page repaints two items: row 6 goes back to the normal attribute, row 7 takes
// the selected one, and the cursor follows to row 7.
TEST_F(MenuTest, MovingWithinThePageRedrawsOldAndNewItems) {
    MENUCTL m = editor_menu();
    menu_proc(MSG_NEXT, &m);
    EXPECT_EQ(headless_attr(6, 26), 0x17);
    EXPECT_EQ(headless_attr(7, 26), 0x1F);
    EXPECT_EQ(get_cursor_row(), 7);
}

TEST_F(MenuTest, ThreeColumnRightAndLeftMoves) {
    struct Case {
        int first;
        int current;
        uint16_t key;
        int16_t result;
        int new_current;
        int new_first;
    };
    // Left and Right move by one column, which is 10 items, and clamp to the list: 43 + 10 becomes
    // 44, the last item, and 5 - 10 becomes 0. The page scrolls only when the target is outside
    // it, so 25 to 35 changes first from 0 to 10. Enhanced key codes act like the plain ones.
    const std::vector<Case> cases = {
        {0, 25, KEY_RIGHT, RESULT_MOVED, 35, 10},
        {20, 43, KEY_RIGHT, RESULT_MOVED, 44, 20},
        {20, 44, KEY_RIGHT, RESULT_AT_END, 44, 20},
        {0, 5, KEY_LEFT, RESULT_MOVED, 0, 0},
        {0, 0, KEY_LEFT, RESULT_AT_START, 0, 0},
        {10, 12, KEY_LEFT, RESULT_MOVED, 2, 0},
        {0, 15, key_enhanced(KEY_LEFT), RESULT_MOVED, 5, 0},
    };
    for (const Case& c : cases) {
        MENUCTL m = three_columns(45);
        ASSERT_EQ(m.rows, 10);
        ASSERT_EQ(m.columns, 3);
        // Setting both fields directly skips the scrolling of MSG_SELECT, so a case must supply a
        // matching pair: first is a multiple of the 10 rows, and current lies within the 30 items
        // from there.
        m.first = static_cast<int16_t>(c.first);
        m.current = static_cast<int16_t>(c.current);
        headless_push_keys({c.key});
        EXPECT_EQ(menu_proc(MSG_RUN, &m), c.result) << "from " << c.current;
        EXPECT_EQ(m.current, c.new_current) << "from " << c.current;
        EXPECT_EQ(m.first, c.new_first) << "from " << c.current;
    }
}

TEST_F(MenuTest, EndJumpsByWholePages) {
    // End keeps adding a page of 30 to first until item 69 is visible: 0, 30, 60 in one case and
    // 10, 40 in the other. The resulting page therefore depends on where the scrolling began, and
    // starting from 60 it shows a single filled column.
    for (const auto& [first, expected_first] : std::vector<std::pair<int, int>>{{0, 60}, {10, 40}}) {
        MENUCTL m = three_columns(70);
        ASSERT_EQ(m.per_page, 30);
        m.first = static_cast<int16_t>(first);
        m.current = static_cast<int16_t>(first);
        headless_push_keys({KEY_END});
        EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_MOVED);
        EXPECT_EQ(m.current, 69);
        EXPECT_EQ(m.first, expected_first);
    }
}

TEST_F(MenuTest, PagingForwardAndBack) {
    MENUCTL m = three_columns(70);
    headless_push_keys({KEY_PGDN});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_MOVED);
    // Page Down moves the current item by 30, but the view scrolls just far enough to show it.
    // Item 30 is in column 3, so first becomes 10 and not 30.
    EXPECT_EQ(m.current, 30);
    EXPECT_EQ(m.first, 10);
    headless_push_keys({KEY_PGUP});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_MOVED);
    EXPECT_EQ(m.current, 0);
    EXPECT_EQ(m.first, 0);
    headless_push_keys({KEY_PGUP});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_AT_START);
    menu_proc(MSG_SELECT, &m, 65);
    // Two keys are queued and each run takes one. The first clamps 65 + 30 to item 69; the second
    // finds the last item already current and reports the end.
    headless_push_keys({key_enhanced(KEY_PGDN), KEY_PGDN});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_MOVED);
    EXPECT_EQ(m.current, 69);
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_AT_END);
}

TEST_F(MenuTest, SelectScrollsByColumnsAndRejectsOutOfRange) {
    MENUCTL m = three_columns(70);
    // Item 55 is in column 5, which becomes the rightmost of three visible columns, so first is
    // column 3, or item 30. Going back to item 3 makes its own column the leftmost.
    EXPECT_EQ(menu_proc(MSG_SELECT, &m, 55), RESULT_MOVED);
    EXPECT_EQ(m.first, 30);
    EXPECT_EQ(menu_proc(MSG_SELECT, &m, 3), RESULT_MOVED);
    EXPECT_EQ(m.first, 0);
    // Item numbers run from 0 to count - 1. A rejected number must leave the current item as it
    // was, here 3.
    EXPECT_EQ(menu_proc(MSG_SELECT, &m, 70), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(menu_proc(MSG_SELECT, &m, -1), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m.current, 3);
}

TEST_F(MenuTest, ScrollBarAppearsWhenColumnsDoNotFit) {
    // At 10 rows, 45 items need 5 columns and only 3 fit, so a bar appears on the bottom frame
    // row. The arrows take columns 1 and 24, which leaves 22 track cells, columns 2 to 23.
    MENUCTL m = three_columns(45);
    EXPECT_EQ(m.total_columns, 5);
    EXPECT_EQ(headless_char(11, 1), 0x1B);
    EXPECT_EQ(headless_char(11, 24), 0x1A);
    EXPECT_EQ(headless_char(11, 2), 0xDB);
    EXPECT_EQ(m.thumb, 2);
    menu_proc(MSG_SELECT, &m, 44);
    // The thumb offset is cells * current / count in whole numbers: 22 * 44 / 45 = 21, giving
    // column 23, the last track cell before the right arrow.
    EXPECT_EQ(m.thumb, 2 + 22 * 44 / 45);
    EXPECT_EQ(headless_char(11, 2), 0xB0);
    EXPECT_EQ(headless_char(11, m.thumb), 0xDB);
    MENUCTL single = editor_menu();
    // A thumb of -1 means that no scroll bar is shown, as here where one column holds all items.
    EXPECT_EQ(single.thumb, -1);
}

TEST_F(MenuTest, ScrollCharactersAreSharedByEveryMenu) {
    // No control is passed because the characters belong to the menu code as a whole. The first
    // argument is the track, the second the thumb.
    menu_proc(MSG_SCROLL_CHARS, nullptr, '.', '#');
    three_columns(45);
    EXPECT_EQ(headless_char(11, 2), '#');
    EXPECT_EQ(headless_char(11, 3), '.');
    // The defaults go back in place for later tests. The checks above are EXPECT and not ASSERT,
    // so this line is reached even when one of them fails.
    menu_proc(MSG_SCROLL_CHARS, nullptr, SCROLL_TRACK_CHAR, SCROLL_THUMB_CHAR);
}

TEST_F(MenuTest, ExitKeysEndTheRun) {
    for (uint16_t key : {KEY_SHIFT_TAB, KEY_TAB, KEY_PAD_ENTER, KEY_ENTER, KEY_ESC}) {
        MENUCTL m = editor_menu();
        headless_push_keys({key});
        EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_EXIT_KEY) << std::hex << key;
        EXPECT_EQ(m.last_key, key);
    }
}

TEST_F(MenuTest, UnhandledKeysAndSpaceWithoutMarks) {
    MENUCTL m = editor_menu();
    // The high byte of a key is its scan code and the low byte its character, so 0x4737 is scan
    // code 0x47 with the character '7'. Taken for Home, it would return RESULT_AT_START on item 0
    // instead of RESULT_UNHANDLED.
    headless_push_keys({KEY_SPACE, KEY_F1, 0x4737});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_UNHANDLED);
    EXPECT_EQ(m.last_key, 0x3920);
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_UNHANDLED);
    EXPECT_EQ(m.last_key, KEY_F1);
    // Keypad 7 shares Home's scan code but types a digit.
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_UNHANDLED);
    EXPECT_EQ(m.current, 0);
}

TEST_F(MenuTest, SpaceTogglesMarkOfCurrentItem) {
    // The caller owns the mark array and provides one byte per item. It must be at least as long
    // as the item list.
    uint8_t marks[12] = {};
    MENUCTL m = editor_menu();
    m.marks = marks;
    m.mark_attr = 0x4E;
    menu_proc(MSG_SELECT, &m, 2);
    // Item 2 is on row 8. Space flips its mark yet still returns RESULT_UNHANDLED. The mark
    // attribute 0x4E wins over the selected one while the item is current and stays when Down
    // leaves it; once unmarked, the item shows 0x1F again.
    headless_push_keys({KEY_SPACE, KEY_DOWN, KEY_UP, KEY_SPACE});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_UNHANDLED);
    EXPECT_EQ(marks[2], 1);
    EXPECT_EQ(headless_attr(8, 26), 0x4E);
    menu_proc(MSG_RUN, &m);
    EXPECT_EQ(headless_attr(8, 26), 0x4E);
    menu_proc(MSG_RUN, &m);
    EXPECT_EQ(headless_attr(8, 26), 0x4E);
    menu_proc(MSG_RUN, &m);
    EXPECT_EQ(marks[2], 0);
    EXPECT_EQ(headless_attr(8, 26), 0x1F);
}

// A null `items` pointer is refused with its own result before anything is drawn, so even the
// frame corner at (0, 0) stays blank.
TEST_F(MenuTest, MenuWithoutItemArrayDrawsNothing) {
    MENUCTL m;
    menu_proc(MSG_INIT, &m);
    EXPECT_EQ(menu_proc(MSG_DRAW, &m), RESULT_NO_ITEMS);
    EXPECT_EQ(menu_proc(MSG_DRAW_FRAME, &m), RESULT_NO_ITEMS);
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_NO_ITEMS);
    EXPECT_EQ(menu_proc(MSG_REDRAW, &m), RESULT_NO_ITEMS);
    EXPECT_EQ(menu_hot_letter(&m), -1);
    EXPECT_EQ(headless_char(0, 0), ' ');
}

TEST_F(MenuTest, EmptyItemArrayReportsEndsForEveryMove) {
    // Here the array exists but holds only the terminator. Moves then report the end that lies in
    // their direction, and current stays 0 although there is no item 0.
    MENUCTL m = make_menu(0, 2, 2, 8, 20);
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(menu_proc(MSG_NEXT, &m), RESULT_AT_END);
    EXPECT_EQ(menu_proc(MSG_LAST, &m), RESULT_AT_END);
    EXPECT_EQ(menu_proc(MSG_PREVIOUS, &m), RESULT_AT_START);
    EXPECT_EQ(menu_proc(MSG_FIRST, &m), RESULT_AT_START);
    headless_push_keys({KEY_RIGHT, KEY_LEFT, KEY_PGDN, KEY_PGUP});
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_AT_END);
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_AT_START);
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_AT_END);
    EXPECT_EQ(menu_proc(MSG_RUN, &m), RESULT_AT_START);
    EXPECT_EQ(m.current, 0);
}

// menu_hot_letter takes the character from last_key, ignores case and searches only the items
// after the current one. From item 1, 'q' finds 3, then 4, and 'Q' finds 5. The next 'q' returns
// -1 and stays on 5, so the search does not wrap.
TEST_F(MenuTest, HotLetterWalksThroughItemsSharingTheLetter) {
    MENUCTL m = editor_menu();
    menu_proc(MSG_SELECT, &m, 1);
    struct Step {
        uint16_t key;
        int result;
        int current;
    };
    const std::vector<Step> steps = {
        {0x1071, 0, 3}, {0x1071, 0, 4}, {0x1051, 0, 5}, {0x1071, -1, 5}, {0x1E61, 0, 6}, {0x2D78, -1, 6}, {0x1265, 0, 11},
        {0x1265, -1, 11},
    };
    for (const Step& s : steps) {
        m.last_key = s.key;
        EXPECT_EQ(menu_hot_letter(&m), s.result) << std::hex << s.key;
        EXPECT_EQ(m.current, s.current) << std::hex << s.key;
    }
}

TEST_F(MenuTest, RandomKeysKeepTheCurrentItemHighlightedOnThePage) {
    // The generator is defined by the standard and used without a distribution, so a fixed seed
    // yields the same menus and keys everywhere. The seed, round and step in a failure message are
    // enough to replay it.
    const uint32_t seed = 20261218;
    std::mt19937 random(seed);
    const uint16_t keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN, KEY_CTRL_HOME,
                             KEY_CTRL_END};
    for (int round = 0; round < 40; ++round) {
        const int count = static_cast<int>(random() % 80) + 1;
        const int rows = static_cast<int>(random() % 12) + 1;
        // Width runs from 9 to 58, and the interior is one less. The smallest interior of 8
        // columns still holds the 7-character texts that are compared below.
        const int width = 9 + static_cast<int>(random() % 50);
        headless_reset();
        MENUCTL m = make_menu(count, 1, 2, 2 + rows, 2 + width);
        for (int step = 0; step < 60; ++step) {
            const uint16_t key = keys[random() % (sizeof keys / sizeof keys[0])];
            headless_push_keys({key});
            const int16_t result = menu_proc(MSG_RUN, &m);
            ASSERT_TRUE(result == RESULT_MOVED || result == RESULT_AT_END || result == RESULT_AT_START)
                << "seed " << seed << " round " << round << " step " << step;
            ASSERT_GE(m.current, 0) << "seed " << seed << " round " << round;
            ASSERT_LT(m.current, m.count) << "seed " << seed << " round " << round;
            // Central rule of the menu: whatever the key, first <= current < first + per_page, so
            // the current item is on the visible page.
            ASSERT_LE(m.first, m.current) << "seed " << seed << " round " << round << " step " << step;
            ASSERT_LT(m.current, m.first + m.per_page) << "seed " << seed << " round " << round << " step " << step;
            // Slots fill downwards, then to the right. With 10 rows, first 10 and current 35, the
            // slot is 25: interior row 5 in visible column 2.
            const int row = m.top + 1 + (m.current - m.first) % m.rows;
            const int col = m.left + 1 + (m.current - m.first) / m.rows * m.col_width;
            ASSERT_EQ(slice(row, col, 7), texts[static_cast<size_t>(m.current)]) << "seed " << seed << " round " << round;
            ASSERT_EQ(headless_attr(row, col), m.sel_attr) << "seed " << seed << " round " << round;
            ASSERT_EQ(get_cursor_row(), row) << "seed " << seed << " round " << round;
            ASSERT_EQ(get_cursor_col(), col) << "seed " << seed << " round " << round;
            // The whole page is checked, including slots beyond the last item, so a highlight left
            // behind by an earlier move or drawn on an empty slot is caught.
            for (int slot = 0; slot < m.per_page; ++slot) {
                const bool is_current = m.first + slot == m.current;
                ASSERT_EQ(headless_attr(m.top + 1 + slot % m.rows, m.left + 1 + slot / m.rows * m.col_width) == m.sel_attr,
                          is_current)
                    << "seed " << seed << " round " << round << " step " << step << " slot " << slot;
            }
        }
    }
}

}  // namespace
