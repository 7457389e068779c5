// The main menu: items, screen, exit keys, hot letters and the main loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/program_entry.h"
#include "editor/main_menu.h"
#include "editor/notices.h"
#include "tests/editor/entry_capture_test.h"
#include "toolkit/keyboard.h"

namespace {

// Calls the menu functions directly, without title or command line, so the scripted keys start at
// the menu itself. Results are item indexes counted from 0 in the order of main_menu_items, which
// ties the expected numbers in these tests to that order.
class MainMenuTest : public CapturedScreenTest {};

TEST_F(MainMenuTest, TwelveItemsInOrder) {
    const std::vector<std::string> expected = {
        "I)nitialize DATA Files", "S)ysOp Game Configuration", "U)ser Information - Modify", "Q)uestions DB - Modify",
        "Q)uestions DB - Add",    "Q)uestions DB - View",      "A)dvanced DB - Modify",      "A)dvanced DB - Add",
        "A)dvanced DB - View",    "L)ibrary - Modify/Add Info", "C)atalog of Products",      "E)xit to DOS - QUIT Program",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(main_menu_items[i], expected[i]) << i;
    EXPECT_EQ(main_menu_items[MAIN_MENU_ITEM_COUNT], nullptr);
}

TEST_F(MainMenuTest, MenuScreenLayout) {
    headless_push_keys({KEY_ENTER});
    EXPECT_EQ(main_menu_choose(), 0);
    ASSERT_EQ(recorded_screens().size(), 1u);
    const SCREEN_SNAPSHOT& s = recorded_screens()[0];
    EXPECT_EQ(s.find(door_name), 2);
    // The division rounds down, so a name of odd length sits half a column left of centre: 21
    // characters would start at column 29.
    EXPECT_EQ(s.rows[2].find(door_name), static_cast<size_t>((80 - std::strlen(door_name)) / 2));
    EXPECT_EQ(s.attr_of(door_name), 0x0F);
    EXPECT_EQ(s.find(ownership_notice), 22);
    EXPECT_EQ(s.attr_of(ownership_notice), 0x0F);
    EXPECT_EQ(s.rows[5].substr(25, 31), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4Your Choice ??\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    // The heading starts at column 33: the frame begins at 25, and a corner and seven line
    // characters come first.
    EXPECT_EQ(s.attrs[5][33], 0xFE);
    for (int i = 0; i < MAIN_MENU_ITEM_COUNT; ++i) EXPECT_EQ(s.find(main_menu_items[i]), 6 + i) << i;
    EXPECT_EQ(s.attr_of("I)nitialize DATA Files"), 0x1F);
    EXPECT_EQ(s.attr_of("S)ysOp Game Configuration"), 0x17);
    EXPECT_EQ(s.rows[19].substr(25, 31), "\xC0" + std::string(29, '\xC4') + "\xD9");
}

TEST_F(MainMenuTest, EveryExitKeyChoosesTheHighlightedItem) {
    for (uint16_t key : {KEY_ENTER, KEY_PAD_ENTER, KEY_TAB, KEY_SHIFT_TAB, KEY_ESC}) {
        capture_reset();
        // Down moves the highlight from 0 to 1, so a result of 1 shows that the key, Esc included,
        // returns the highlighted item and not a fixed value.
        headless_push_keys({KEY_DOWN, key});
        EXPECT_EQ(main_menu_choose(), 1) << std::hex << key;
    }
}

TEST_F(MainMenuTest, HighlightStartsOnFirstItemEveryTime) {
    headless_push_keys({KEY_DOWN, KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(main_menu_choose(), 2);
    // There is no reset between the two calls, so the 0 comes from main_menu_choose starting
    // afresh.
    headless_push_keys({KEY_ENTER});
    EXPECT_EQ(main_menu_choose(), 0);
}

TEST_F(MainMenuTest, RepeatedQWalksTheQuestionItemsAndStops) {
    // The question items have indexes 3, 4 and 5. The first three presses go 0, 3, 4, 5; the
    // fourth stays on 5 instead of wrapping round to 3.
    headless_push_keys({KEY_LETTER_Q, KEY_LETTER_Q, KEY_LETTER_Q, KEY_LETTER_Q, KEY_ENTER});
    EXPECT_EQ(main_menu_choose(), 5);
    ASSERT_EQ(recorded_screens().size(), 5u);
    const char* highlighted[] = {"I)nitialize DATA Files", "Q)uestions DB - Modify", "Q)uestions DB - Add",
                                 "Q)uestions DB - View", "Q)uestions DB - View"};
    // Screen i is recorded before key i is read, so it shows the effect of the i keys before it.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(recorded_screens()[i].attr_of(highlighted[i]), 0x1F) << i;
}

TEST_F(MainMenuTest, LoopResetsConfirmAnswerAndEndsOnExitItem) {
    // Both globals start at the opposite of the expected result, so values left by an earlier test
    // cannot make the checks pass.
    std::strcpy(confirm_answer, "YES");
    quit_requested = 0;
    headless_push_keys({KEY_LETTER_E, KEY_ENTER});
    main_menu_loop();
    EXPECT_STREQ(confirm_answer, "NO");
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(get_cursor_row(), 19);
    EXPECT_EQ(get_cursor_col(), 0);
}

}  // namespace
