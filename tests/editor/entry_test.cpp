// The program entry: command line, start-up sequence and the exit item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/program_entry.h"
#include "tests/editor/entry_capture_test.h"
#include "toolkit/keyboard.h"

namespace {

// Plays the whole program through editor_main with scripted keys, then checks its return value,
// the globals it leaves and the screens recorded at each key wait. Keys have to be queued before
// run, because the call returns only after the exit item has been chosen.
class EntryTest : public CapturedScreenTest {
protected:
    // Taking words by value gives argv writable strings that live as long as the call. The closing
    // null entry is not counted in argc.
    int run(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        return editor_main(static_cast<int>(words.size()), argv.data());
    }
};

TEST_F(EntryTest, OnlyAnExactFirstWordQinitAllowsQuestionInit) {
    struct Case {
        std::vector<std::string> words;
        uint16_t allowed;
    };
    const std::vector<Case> cases = {
        {{"trivia-editor"}, 0},
        {{"trivia-editor", "qinit"}, 1},
        {{"trivia-editor", "qinit", "extra"}, 1},
        {{"trivia-editor", "QINIT"}, 0},
        {{"trivia-editor", "qinitx"}, 0},
        {{"trivia-editor", "qini"}, 0},
        {{"trivia-editor", "other", "qinit"}, 0},
    };
    for (const Case& c : cases) {
        // One test runs the program several times, so each case needs its own reset before its
        // keys are pushed.
        capture_reset();
        headless_push_keys({KEY_ENTER, KEY_LETTER_E, KEY_ENTER});
        EXPECT_EQ(run(c.words), 0) << c.words.back();
        EXPECT_EQ(question_init_allowed, c.allowed) << c.words.back();
        EXPECT_EQ(quit_requested, 1);
    }
}

TEST_F(EntryTest, TitleOnceWithHiddenCursorThenMenuWithNormalCursor) {
    // Six keys give six waits: title, menu before L, menu before Enter, notice, then the menu
    // twice more. Hence index 0 is the title and index 1 the first menu.
    headless_push_keys({KEY_SPACE, KEY_LETTER_L, KEY_ENTER, KEY_SPACE, KEY_LETTER_E, KEY_ENTER});
    EXPECT_EQ(run({"trivia-editor"}), 0);
    EXPECT_EQ(headless_keys_left(), 0u);
    ASSERT_GE(recorded_screens().size(), 4u);
    const SCREEN_SNAPSHOT& title = recorded_screens()[0];
    EXPECT_NE(title.find(" TRIVIA EDITOR "), -1);
    EXPECT_EQ(title.cursor.shape, CURSOR_HIDDEN);
    int titles = 0;
    for (const SCREEN_SNAPSHOT& s : recorded_screens()) titles += s.find(" TRIVIA EDITOR ") != -1;
    EXPECT_EQ(titles, 1);
    const SCREEN_SNAPSHOT& menu = recorded_screens()[1];
    EXPECT_NE(menu.find("Your Choice ??"), -1);
    EXPECT_EQ(menu.cursor.shape, 0x0607);
}

TEST_F(EntryTest, MenuComesBackWithFirstItemHighlightedAfterACommand) {
    headless_push_keys({KEY_SPACE, KEY_LETTER_L, KEY_ENTER, KEY_SPACE, KEY_LETTER_E, KEY_ENTER});
    run({"trivia-editor"});
    int notice = -1;
    for (size_t i = 0; i < recorded_screens().size(); ++i)
        if (recorded_screens()[i].find(" SORRY!! ") != -1) notice = static_cast<int>(i);
    ASSERT_GE(notice, 0);
    ASSERT_LT(static_cast<size_t>(notice + 1), recorded_screens().size());
    const SCREEN_SNAPSHOT& menu = recorded_screens()[static_cast<size_t>(notice + 1)];
    EXPECT_EQ(menu.attr_of("I)nitialize DATA Files"), 0x1F);
    // The library item was the one chosen, so it would carry 0x1F here if the menu remembered its
    // last position.
    EXPECT_EQ(menu.attr_of("L)ibrary - Modify/Add Info"), 0x17);
}

TEST_F(EntryTest, ExitItemClearsTheScreenAndEndsTheProgram) {
    headless_push_keys({KEY_ESC, KEY_LETTER_E, KEY_ESC});
    EXPECT_EQ(run({"trivia-editor"}), 0);
    EXPECT_EQ(quit_requested, 1);
    // No key wait follows the exit, so this reads the live display instead of a recording.
    for (int row = 0; row < 25; ++row) EXPECT_EQ(headless_row_text(row), std::string(80, ' ')) << row;
}

}  // namespace
