// The message box: text lookup in both tables, the row layout of one to four
// lines, the frame and attribute, and the exact restore of screen and cursor.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "forms/message_box.h"
#include "tests/forms/screen_probe.h"
#include "toolkit/keyboard.h"

namespace {

// Rows are in no particular order, and the row with the null text ends the table. Its code 0 is no
// entry: looking up 0 shows "Unknown Error # 0". The text of code 41 has 41 characters, one more
// than the 40 interior columns, to force a split.
const ERROR_MESSAGE test_table[] = {
    {601, "ERROR Retrieving Question"},
    {600, "ERROR - Question number is LARGER\nthen any question in DataBase"},
    {261, "ERROR when adding question!!\n\nReport this problem\nSupport line"},
    {41, "12345678901234567890123456789012345678901"},
    {5000, "one\ntwo\nthree\nfour\nfive"},
    {0, nullptr},
};

const char PROMPT[] = "Press any key to continue...";

class MessageBoxTest : public ::testing::Test {
protected:
    // The table and attribute are set again for each test because some tests replace them.
    void SetUp() override {
        headless_reset();
        screen_forget();
        record_screens();
        set_app_error_table(test_table);
        set_message_attr(0x70);
    }

    // Shows code, answers with one key and returns the screen the box showed.
    SCREEN_SNAPSHOT shown(int code) {
        // The key is queued first because show_message waits for one before it returns.
        headless_push_keys({KEY_ENTER});
        show_message(code);
        // One box records one screen, so a test that calls this twice must clear
        // recorded_screens() in between. The check is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(recorded_screens().size(), 1u);
        return recorded_screens().back();
    }
};

// The start column rounds down: 18 characters start at column 31, and 19 at (80 - 19) / 2 = 30.
std::string centred_on(const SCREEN_SNAPSHOT& shot, int row, const std::string& text) {
    return cells(shot, row, (80 - static_cast<int>(text.size())) / 2, static_cast<int>(text.size()));
}

TEST_F(MessageBoxTest, LayoutOfOneToFourLines) {
    struct {
        int code;
        std::map<int, std::string> lines;  // row -> text; every other interior row is blank
        // Row 10 under a single line, row 11 under two or more.
        int prompt_row;
    } cases[] = {
        {601, {{8, "ERROR Retrieving Question"}}, 10},
        {600, {{7, "ERROR - Question number is LARGER"}, {9, "then any question in DataBase"}}, 11},
        {261, {{7, "ERROR when adding question!!"}, {9, "Report this problem"}, {10, "Support line"}}, 11},
        {41, {{7, "1234567890123456789012345678901234567890"}, {9, "1"}}, 11},
        {5000, {{7, "one"}, {8, "two"}, {9, "three"}, {10, "four"}}, 11},  // a fifth line is not shown
        {-1, {{8, "DOS Critical Error"}}, 10},
        {0xFFFF, {{8, "DOS Critical Error"}}, 10},
        {2, {{8, "File not found"}}, 10},
        {999, {{8, "Unknown Error # 999"}}, 10},
        {0, {{8, "Unknown Error # 0"}}, 10},
        {-7, {{8, "Unknown Error # -7"}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        recorded_screens().clear();
        SCREEN_SNAPSHOT shot = shown(c.code);
        for (int row = 7; row <= 11; ++row) {
            // Offsets count from column 20, the first interior column. A text of 25 characters
            // starts at screen column 27, so at offset 7; the 28-character prompt starts at offset
            // 6. The arithmetic is unsigned, so an expected text must not exceed 40 characters or
            // the offset wraps.
            std::string expected(40, ' ');
            auto line = c.lines.find(row);
            if (line != c.lines.end()) expected.replace((80 - line->second.size()) / 2 - 20, line->second.size(), line->second);
            if (row == c.prompt_row) expected.replace((80 - (sizeof PROMPT - 1)) / 2 - 20, sizeof PROMPT - 1, PROMPT);
            EXPECT_EQ(cells(shot, row, 20, 40), expected) << "row " << row;
        }
    }
}

TEST_F(MessageBoxTest, NoApplicationTableSearchesTheDosTable) {
    // Code 601 is in test_table, so its "Unknown Error" text shows that the table is no longer
    // searched.
    set_app_error_table(nullptr);
    EXPECT_EQ(centred_on(shown(-1), 8, "DOS Critical Error"), "DOS Critical Error");
    recorded_screens().clear();
    EXPECT_EQ(centred_on(shown(601), 8, "Unknown Error # 601"), "Unknown Error # 601");
}

TEST_F(MessageBoxTest, DoubleFrameInTheMessageAttribute) {
    set_message_attr(0x4F);
    SCREEN_SNAPSHOT shot = shown(601);
    // These are code page 437 double-line characters. The cast matters where char is signed, since
    // 0xC9 would otherwise compare as a negative number.
    EXPECT_EQ(static_cast<uint8_t>(shot.row(6)[19]), 0xC9);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(6)[60]), 0xBB);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(12)[19]), 0xC8);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(12)[60]), 0xBC);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(9)[19]), 0xBA);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(6)[40]), 0xCD);
    // ASSERT stops at the first wrong cell instead of reporting up to 294 of them.
    for (int row = 6; row <= 12; ++row)
        for (int col = 19; col <= 60; ++col) ASSERT_EQ(shot.attr(row, col), 0x4F) << row << "," << col;
    EXPECT_EQ(shot.attr(6, 18), 0x07);
    EXPECT_EQ(shot.attr(13, 19), 0x07);
    EXPECT_EQ(shot.cursor.shape, 0x2000);
}

TEST_F(MessageBoxTest, RestoresScreenAndCursorExactly) {
    fill_pattern();
    SCREEN_SNAPSHOT before = screen_snapshot();
    shown(600);
    EXPECT_TRUE(screen_snapshot() == before);
    // The state byte is back at "save": a second box saves and restores again.
    recorded_screens().clear();
    shown(601);
    EXPECT_TRUE(screen_snapshot() == before);
}

TEST_F(MessageBoxTest, KeysTypedBeforeTheBoxAreDiscarded) {
    // The low byte of each key is its character, here a and b.
    headless_type_ahead({0x1E61, 0x3062});
    headless_push_keys({KEY_ENTER});
    show_message(601);
    // Had a typed key ended the box, the scripted Enter would still be waiting.
    EXPECT_EQ(headless_keys_left(), 0u);
}

TEST_F(MessageBoxTest, NarrowScreenUsesColumnsOneTo38) {
    // The mode changes after SetUp, so the screen is forgotten and recording started again for the
    // 40-column layout.
    headless_set_video_mode(1, 40, true);
    screen_forget();
    record_screens();
    SCREEN_SNAPSHOT shot = shown(601);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(6)[1]), 0xC9);
    EXPECT_EQ(static_cast<uint8_t>(shot.row(6)[38]), 0xBB);
}

}  // namespace
