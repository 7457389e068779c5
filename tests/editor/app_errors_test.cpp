// The application's error table and show_app_error: every code with its
// message, the lookup through the message box, and the white-on-red box.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/app_errors.h"
#include "tests/forms/screen_probe.h"
#include "toolkit/keyboard.h"

namespace {

// gtest builds a new fixture for each test, but the screen, the key queue, the recorded screens
// and the installed error table are reached through free functions and outlive it, so SetUp puts
// them in a known state before each test.
class AppErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        screen_forget();
        record_screens();
        install_app_errors();
    }

    // Shows the box for a code and returns the first screen recorded while it was up. The snapshot
    // is returned by value, so a later call may clear the recording without touching it.
    SCREEN_SNAPSHOT shown(uint16_t code) {
        recorded_screens().clear();
        // The key is queued before the call because the box waits for one; nothing else could
        // supply it once show_app_error runs.
        headless_push_keys({KEY_ESC});
        show_app_error(code);
        // An empty queue proves that the box took its key. This has to be EXPECT: ASSERT returns
        // without a value, which a function returning a snapshot cannot do.
        EXPECT_EQ(headless_keys_left(), 0u);
        return recorded_screens().at(0);
    }
};

// Reads as many cells as the text has, from the column where centring on 80 columns puts it. A
// 25-character message starts at (80 - 25) / 2 = 27, the odd column falling to the right. Cells on
// either side are not looked at, so blank rows need their own check.
std::string centred(const SCREEN_SNAPSHOT& shot, int row, const std::string& text) {
    return cells(shot, row, (80 - static_cast<int>(text.size())) / 2, static_cast<int>(text.size()));
}

TEST_F(AppErrorsTest, TableHoldsEveryCodeInOrderWithItsMessage) {
    struct {
        uint16_t code;
        const char* text;
    } expected[] = {
        {257, "DataBase File CREATION Error"},
        {258, "Index File CREATION Error"},
        {259, "DataBase OPEN Failure"},
        {260, "DataBase UPDATE Error"},
        {261, nullptr},  // checked below: its fourth line is this program's own
        {262, "Error finding CONFIG record"},
        {263, "ERROR: USER DataBase Empty"},
        {264, "ERROR updating door config file"},
        {265, "ERROR: User DataBase Empty (report code:265)"},
        {266, "USER DataBase is in use\nby another program"},
        {267, "CONFIG DataBase is in use\nby another program"},
        {268, "QUESTION DataBase is in use\nby another program"},
        {269, "ADVANCED DataBase is in use\nby another program"},
        {270, "An unfinished change was UNDONE\n(the program had stopped during it)"},
        {271, "An unfinished change can NOT be\nundone here: the files are read-only"},
        {272, "Files changed after an unfinished\nchange - run:  trivia-db repair"},
        {273, "The record of an unfinished change\nis damaged - run:  trivia-db repair"},
        {301, "ERROR: Config DataBase Open FAILURE\n(report code:301)"},
        {500, "You have to have at LEAST a 5 character question!!"},
        {501, "You have to have at LEAST a 1 character answer!!"},
        {502, "ReTry Limit is 1 to 20.  Try again!"},
        {503, "Diffculty Level is 1 - 3 only!!"},
        {600, "ERROR - Question number is LARGER\nthen any question in DataBase"},
        {601, "ERROR Retrieving Question"},
        {602, "ERROR: Question NOT Found"},
        {603, "ERROR when modifying record"},
        {604, "Question numbers end at 89999999"},
        {605, "The question table is full"},
        {606, "Question %s already exists"},
        {650, "ERROR: User Record NOT Found"},
        {700, "ERROR: No Questions in DataBase"},
    };
    // Declared outside the loop because its final value is both the number of entries and the
    // index of the terminator, checked below.
    size_t i = 0;
    for (; app_error_table[i].code != 0; ++i) {
        // Stops before a table longer than the expected list reads past the end of that list; a
        // shorter table is caught by the count after the loop.
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(app_error_table[i].code, expected[i].code);
        if (expected[i].text != nullptr) {
            EXPECT_STREQ(app_error_table[i].text, expected[i].text);
        }
    }
    EXPECT_EQ(i, std::size(expected));
    EXPECT_EQ(app_error_table[i].text, nullptr);

    // Index 4 is code 261, the entry skipped above by its null text. Inserting an entry before it
    // shifts this index, and the one in the four-line test too.
    std::string add_error = app_error_table[4].text;
    const std::string start = "ERROR when adding question!!\n\nReport this problem\n";
    // Fatal on failure, since substr below throws when the text is shorter than the prefix.
    ASSERT_EQ(add_error.compare(0, start.size(), start), 0);
    std::string fourth = add_error.substr(start.size());
    EXPECT_FALSE(fourth.empty());
    // 40 is the width of the text area, columns 20 to 59, that the blank-row checks below read.
    EXPECT_LE(fourth.size(), 40u);
    EXPECT_EQ(fourth.find('\n'), std::string::npos);
}

TEST_F(AppErrorsTest, OneLineMessageInWhiteOnRed) {
    SCREEN_SNAPSHOT shot = shown(ERR_QUESTION_READ);
    EXPECT_EQ(centred(shot, 8, "ERROR Retrieving Question"), "ERROR Retrieving Question");
    EXPECT_EQ(centred(shot, 10, "Press any key to continue..."), "Press any key to continue...");
    // Attribute 0x4F is background 4 (red) with foreground 15 (bright white). The other two probes
    // lie one column outside the text area, at opposite corners, so the colour must cover more
    // than the message.
    EXPECT_EQ(shot.attr(8, 30), 0x4F);
    EXPECT_EQ(shot.attr(6, 19), 0x4F);
    EXPECT_EQ(shot.attr(12, 60), 0x4F);
}

TEST_F(AppErrorsTest, TwoLineMessage) {
    SCREEN_SNAPSHOT shot = shown(ERR_NUMBER_TOO_LARGE);
    EXPECT_EQ(centred(shot, 7, "ERROR - Question number is LARGER"), "ERROR - Question number is LARGER");
    EXPECT_EQ(centred(shot, 9, "then any question in DataBase"), "then any question in DataBase");
    EXPECT_EQ(centred(shot, 11, "Press any key to continue..."), "Press any key to continue...");
    // Two lines are set with a blank row between them, on rows 7 and 9, which moves the prompt
    // from row 10 to 11.
    EXPECT_EQ(cells(shot, 8, 20, 40), std::string(40, ' '));
}

// Four lines take consecutive rows 7 to 10, so the empty second line of the text is itself the
// blank row 8.
TEST_F(AppErrorsTest, FourLineMessageWithAnEmptySecondLine) {
    SCREEN_SNAPSHOT shot = shown(ERR_QUESTION_ADD);
    EXPECT_EQ(centred(shot, 7, "ERROR when adding question!!"), "ERROR when adding question!!");
    EXPECT_EQ(cells(shot, 8, 20, 40), std::string(40, ' '));
    EXPECT_EQ(centred(shot, 9, "Report this problem"), "Report this problem");
    std::string fourth = std::string(app_error_table[4].text).substr(std::strlen("ERROR when adding question!!\n\nReport this problem\n"));
    EXPECT_EQ(centred(shot, 10, fourth), fourth);
    EXPECT_EQ(centred(shot, 11, "Press any key to continue..."), "Press any key to continue...");
}

// A failed save names the file and the reason, a damaged table what to run:
// one more row under the message, or in its empty row.
TEST_F(AppErrorsTest, DetailRowUnderTheMessageOrInItsEmptyRow) {
    // Only the rows listed are compared. A one-line message with a detail is laid out like a
    // two-line one (7, 9, prompt 11), while an empty detail leaves the plain layout (8, 10).
    struct Case {
        uint16_t code;
        const char* detail;
        std::vector<std::pair<int, std::string>> rows;  // row, centred text
    };
    const Case cases[] = {
        {ERR_QUESTION_UPDATE, "QVX.DB: no space left on device",
         {{7, "ERROR when modifying record"}, {9, "QVX.DB: no space left on device"},
          {11, "Press any key to continue..."}}},
        {ERR_TABLE_OPEN, "Run: trivia-db repair qvx",
         {{7, "DataBase OPEN Failure"}, {9, "Run: trivia-db repair qvx"}}},
        {ERR_QUESTION_ADD, "ADVANCED.IDX: input/output error",
         {{7, "ERROR when adding question!!"}, {8, "ADVANCED.IDX: input/output error"},
          {9, "Report this problem"}, {11, "Press any key to continue..."}}},
        {ERR_QUESTION_READ, "", {{8, "ERROR Retrieving Question"}, {10, "Press any key to continue..."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        recorded_screens().clear();
        headless_push_keys({KEY_ESC});
        show_app_error_detail(c.code, c.detail);
        ASSERT_EQ(headless_keys_left(), 0u);
        // A reference into the recording, valid until the next round clears it.
        const SCREEN_SNAPSHOT& shot = recorded_screens().at(0);
        for (const auto& [row, text] : c.rows) EXPECT_EQ(centred(shot, row, text), text) << row;
        EXPECT_EQ(shot.attr(7, 30), 0x4F);
    }
}

TEST_F(AppErrorsTest, NumberTakenNamesTheNumber) {
    recorded_screens().clear();
    headless_push_keys({KEY_ESC});
    // The argument takes the place of the %s in the table's text.
    show_app_error_about(ERR_NUMBER_TAKEN, "17");
    EXPECT_EQ(centred(recorded_screens().at(0), 8, "Question 17 already exists"), "Question 17 already exists");
}

// Neither code is in the application's table: 2 still gets a message of its own, and 1234 gets the
// general text with its number filled in.
TEST_F(AppErrorsTest, CodesOutsideTheTableFallThrough) {
    EXPECT_EQ(centred(shown(2), 8, "File not found"), "File not found");
    EXPECT_EQ(centred(shown(1234), 8, "Unknown Error # 1234"), "Unknown Error # 1234");
}

TEST_F(AppErrorsTest, ScreenAndCursorComeBack) {
    // On a blank screen, a box that merely erased itself would pass; the pattern makes any cell
    // not put back show up in the comparison.
    fill_pattern();
    SCREEN_SNAPSHOT before = screen_snapshot();
    shown(ERR_RETRY_RANGE);
    EXPECT_TRUE(screen_snapshot() == before);
}

}  // namespace
