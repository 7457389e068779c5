// Windows, box animations and the notice panel on the headless display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_headless.h"
#include "toolkit/screen.h"
#include "toolkit/window.h"

namespace {

// The five flags together make window_open save what it covers, so that window_close can put it
// back after the frame, shadow and animation.
constexpr uint16_t MAIN_FLAGS = WINDOW_SAVE | WINDOW_FRAME | WINDOW_EXPLODE | WINDOW_IMPLODE | WINDOW_SHADOW;

class WindowTest : public ::testing::Test {
protected:
    // The display and the screen code keep state outside the fixture, so both are put back before
    // each test. Tests that expect blank cells, attribute 0x07 or zero elapsed time depend on
    // this.
    void SetUp() override {
        headless_reset();
        screen_forget();
    }
};

// Every cell of the screen as attribute * 256 + character.
std::vector<uint16_t> snapshot() {
    // Cells are stored row by row, so the cell at row and col sits at index row * 80 + col: row
    // 20, column 12 is entry 1612.
    std::vector<uint16_t> cells;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            cells.push_back(static_cast<uint16_t>(headless_attr(row, col) << 8 | headless_char(row, col)));
    return cells;
}

// A screen where every cell differs from its neighbours.
void paint_pattern() {
    // A step right adds 1 to the attribute and a step down adds 7, so cells (0,1) and (1,0) share
    // a character but differ in attribute. The mask keeps the attribute below 0x80, and the
    // characters run from '!' (33) to 122, so no cell is blank.
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            repeat_char(static_cast<uint16_t>((row * 7 + col) & 0x7F), row, col, 1, static_cast<uint8_t>('!' + (row + col) % 90));
}

// A count past the end of the row is shortened by substr, but a col beyond the row text throws.
std::string slice(int row, int col, int count) { return headless_row_text(row).substr(col, count); }

// The editor's main window frame, drawn without saving or animation.
WINDOW open_framed_main_window() {
    // The corners are row 3, column 10 and row 19, column 73, so inner row 0, column 0 is screen
    // cell (4,11). The tests below add that offset to get from window to screen positions.
    WINDOW w;
    window_define(&w, 0x17, WINDOW_FRAME, 3, 10, 19, 73, 3, 0x74, nullptr);
    window_open(&w);
    return w;
}

TEST_F(WindowTest, DefineComputesInnerSizes) {
    WINDOW w;
    window_define(&w, 0x17, MAIN_FLAGS, 3, 10, 19, 73, 3, 0x74, " T ");
    // The frame takes one cell on each side: 73 - 10 - 1 = 62 and 19 - 3 - 1 = 15. The halves are
    // rounded down, so 15 gives 7. Defining a window saves nothing yet, hence the null pointer.
    EXPECT_EQ(w.inner_width, 62);
    EXPECT_EQ(w.inner_height, 15);
    EXPECT_EQ(w.half_width, 31);
    EXPECT_EQ(w.half_height, 7);
    EXPECT_EQ(w.saved, nullptr);
}

TEST_F(WindowTest, SaveOnlyWindowDrawsNothingAndRestoresOnClose) {
    paint_pattern();
    const std::vector<uint16_t> before = snapshot();
    WINDOW w;
    window_define(&w, 0x4F, WINDOW_SAVE, 5, 5, 10, 30, 0, 0, nullptr);
    ASSERT_EQ(window_open(&w), 0);
    EXPECT_NE(w.saved, nullptr);
    EXPECT_EQ(snapshot(), before);
    // The scribble covers row 6, columns 6 to 15, inside the window, so the saved copy must undo
    // it on close.
    repeat_char(0x07, 6, 6, 10, 'x');
    window_close(&w);
    EXPECT_EQ(w.saved, nullptr);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WindowTest, ShadowedWindowRestoresShadowColumnAndRow) {
    paint_pattern();
    const std::vector<uint16_t> before = snapshot();
    WINDOW w;
    // The shadow falls outside the box, so the saved region has to be larger than the window
    // itself. Comparing the whole screen after closing catches a shadow cell left behind.
    window_define(&w, 0x17, WINDOW_SAVE | WINDOW_SHADOW, 5, 10, 8, 20, 1, 0, nullptr);
    window_open(&w);
    EXPECT_NE(snapshot(), before);
    window_close(&w);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WindowTest, WithoutFrameFlagStyleBecomesBlank) {
    WINDOW w;
    window_define(&w, 0x1F, WINDOW_SAVE | WINDOW_CLEAR, 2, 2, 6, 12, 0, 0, nullptr);
    window_open(&w);
    // The style is settled by window_open: without WINDOW_FRAME the edge cells are blanks in the
    // window's attribute, right into both corners.
    EXPECT_EQ(w.style, FRAME_BLANK);
    EXPECT_EQ(headless_char(2, 2), ' ');
    EXPECT_EQ(headless_attr(2, 2), 0x1F);
    EXPECT_EQ(headless_attr(6, 12), 0x1F);
    window_close(&w);
    EXPECT_EQ(headless_attr(2, 2), 0x07);
}

TEST_F(WindowTest, UnsavedWindowIsClearedAwayIncludingShadow) {
    paint_pattern();
    WINDOW w;
    window_define(&w, 0x30, WINDOW_FRAME | WINDOW_SHADOW, 5, 10, 8, 20, 1, 0, nullptr);
    window_open(&w);
    EXPECT_EQ(headless_char(5, 10), 0xDA);
    window_close(&w);
    // With no saved copy, closing fills the area with the window's own attribute. The box ends at
    // row 8, column 20, and the shadow adds one row and one column, so the loops run to 9 and 21.
    for (int row = 5; row <= 9; ++row)
        for (int col = 10; col <= 21; ++col) ASSERT_EQ(headless_attr(row, col), 0x30) << row << "," << col;
    // Row 10 lies just below the shadow and must keep its pattern attribute, (10 * 7 + 10) & 0x7F
    // = 0x50.
    EXPECT_NE(headless_attr(10, 10), 0x30);
}

TEST_F(WindowTest, TitleIsCentredOnTopFrameLine) {
    WINDOW w;
    window_define(&w, 0x17, WINDOW_FRAME, 3, 10, 19, 73, 3, 0x74, " TRIVIA EDITOR ");
    window_open(&w);
    // The frame line has 62 cells between its corners, columns 11 to 72. The 15 characters of the
    // title leave 47, split as 23 on the left and 24 on the right, so the title starts at column
    // 34.
    EXPECT_EQ(slice(3, 34, 15), " TRIVIA EDITOR ");
    EXPECT_EQ(headless_attr(3, 34), 0x74);
    EXPECT_EQ(headless_char(3, 33), 0xCD);
    EXPECT_EQ(headless_attr(3, 33), 0x17);
}

TEST_F(WindowTest, MainWindowOpensFramedWithShadowAndClosesWithoutTrace) {
    paint_pattern();
    const std::vector<uint16_t> before = snapshot();
    WINDOW w;
    window_define(&w, 0x17, MAIN_FLAGS, 3, 10, 19, 73, 3, 0x74, nullptr);
    window_open(&w);
    EXPECT_EQ(headless_char(3, 10), 0xD5);
    EXPECT_EQ(headless_char(19, 73), 0xBE);
    EXPECT_EQ(headless_attr(10, 40), 0x17);
    // A shadow cell keeps its place but has its colours inverted with the bright and blink bits
    // dropped. The pattern attribute here is (20 * 7 + 12) & 0x7F = 0x18, which masks to 0x10 and
    // inverts to 0x67.
    EXPECT_EQ(headless_attr(20, 12), (before[20 * 80 + 12] >> 8 & 0x77) ^ 0x77);
    window_close(&w);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WindowTest, CentredPrintBlanksSixtyCellFieldOfMainWindow) {
    WINDOW w = open_framed_main_window();
    // The marks fill the whole inner width of screen row 5, which is inner row 1, to show which
    // cells the print blanks.
    repeat_char(0x07, 5, 11, 62, '#');
    // The centre is screen column 11 + 31 = 42, so four characters start at 40. The field asked
    // for is 62 wide, yet only columns 12 to 71 are blanked, which leaves one mark at each end.
    window_print(&w, 1, w.half_width, w.inner_width, ALIGN_CENTER, "abcd");
    EXPECT_EQ(slice(5, 11, 1), "#");
    EXPECT_EQ(slice(5, 12, 28), std::string(28, ' '));
    EXPECT_EQ(slice(5, 40, 4), "abcd");
    EXPECT_EQ(slice(5, 44, 28), std::string(28, ' '));
    EXPECT_EQ(slice(5, 72, 1), "#");
}

TEST_F(WindowTest, RightAlignedLinesEndTwoCellsLeftOfFrame) {
    WINDOW w = open_framed_main_window();
    // The column given is where the last character goes: inner column 60 is screen column 71,
    // followed by one blank and the frame at 73. Each line of the text is aligned by itself.
    window_print(&w, 2, w.inner_width - 2, w.inner_width, ALIGN_RIGHT, "one\nlonger two");
    EXPECT_EQ(slice(6, 68, 6), " one \xB3");
    EXPECT_EQ(slice(7, 61, 13), " longer two \xB3");
}

TEST_F(WindowTest, LeftAlignedPrintIsClippedAtTheFrame) {
    WINDOW w;
    window_define(&w, 0x17, WINDOW_FRAME, 0, 0, 4, 9, 1, 0, nullptr);
    window_open(&w);
    // Inner column 2 is screen column 3 and the interior ends at column 8, so six of the ten
    // characters fit, although the field is given as 20 wide.
    window_print(&w, 0, 2, 20, ALIGN_LEFT, "abcdefghij");
    EXPECT_EQ(slice(1, 0, 10), "\xB3  abcdef\xB3");
}

TEST_F(WindowTest, TextPastTheBottomFrameIsDroppedAndOutsideInteriorPrintsNothing) {
    WINDOW w = open_framed_main_window();
    // Inner row 14 is the last of 15, screen row 18. The second line would fall on the frame and
    // the third below it, and neither may be drawn.
    window_print(&w, 14, 0, 10, ALIGN_LEFT, "last\nframe\nbelow");
    EXPECT_EQ(slice(18, 11, 4), "last");
    EXPECT_EQ(headless_char(19, 11), 0xCD);
    EXPECT_EQ(headless_char(20, 11), ' ');
    const std::vector<uint16_t> before = snapshot();
    // Row 15 and column 62 are each one past the interior, and the third call passes 7 as its
    // alignment. None of the three may change a cell.
    window_print(&w, 15, 0, 10, ALIGN_LEFT, "x");
    window_print(&w, 0, 62, 10, ALIGN_LEFT, "x");
    window_print(&w, 0, 0, 10, 7, "x");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WindowTest, SplitLineCases) {
    struct Case {
        const char* text;
        const char* line;
        const char* rest;
    };
    const std::string long_line(85, 'x');
    // Tabs move to the next multiple of four columns, so one after "ab" gives two blanks and one
    // after "abcd" gives four. A carriage return, a line feed or the pair of them ends a line
    // once.
    const std::vector<Case> cases = {
        {"ab\tc", "ab  c", ""},
        {"abcd\te", "abcd    e", ""},
        {"\tz", "    z", ""},
        {"one\ntwo", "one", "two"},
        {"one\r\ntwo", "one", "two"},
        {"one\rtwo", "one", "two"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char buffer[SPLIT_LINE_BUFFER] = {};
        EXPECT_STREQ(split_line(buffer, c.text), c.rest) << c.text;
        EXPECT_STREQ(buffer, c.line) << c.text;
    }
    // Of the 85 characters the buffer keeps 80. The returned pointer then stands at a terminator,
    // so "next" is not handed on as another line.
    const std::string over = long_line + "\nnext";
    char buffer[SPLIT_LINE_BUFFER] = {};
    const char* rest = split_line(buffer, over.c_str());
    EXPECT_EQ(std::string(buffer), std::string(80, 'x'));
    EXPECT_EQ(*rest, '\0');
    // Thirty tabs would expand to 120 columns, so the limit of 80 has to hold for expanded blanks
    // as well as for copied characters.
    const std::string tabs(30, '\t');
    char tab_buffer[SPLIT_LINE_BUFFER] = {};
    split_line(tab_buffer, tabs.c_str());
    EXPECT_EQ(std::string(tab_buffer), std::string(80, ' '));
}

TEST_F(WindowTest, ExplodeWithoutAnimationDrawsFinalBoxAtOnce) {
    explode_box(0x1F, 0, 3, 9, 20, 70, 0, 0, 1);
    // No simulated time may pass, as the final box is drawn without steps. The shadow cells go
    // from the blank screen's 0x07 to 0x70.
    EXPECT_EQ(headless_elapsed_hundredths(), 0u);
    EXPECT_EQ(headless_char(3, 9), 0xC9);
    EXPECT_EQ(headless_char(20, 70), 0xBC);
    EXPECT_EQ(headless_attr(10, 30), 0x1F);
    EXPECT_EQ(headless_attr(21, 11), 0x70);
    EXPECT_EQ(headless_attr(21, 12), 0x70);
}

TEST_F(WindowTest, ExplodeWithSoundRisesBy200HzPerStepAndEndsSilent) {
    explode_box(0x17, 3, 3, 10, 19, 73, 1, 1, 0);
    std::vector<uint16_t> divisors;
    // Silent events are skipped and repeats of one divisor in a row count once, so the list holds
    // one entry for each pitch.
    for (const SPEAKER_EVENT& e : headless_speaker_log())
        if (e.sounding && (divisors.empty() || divisors.back() != e.divisor)) divisors.push_back(e.divisor);
    std::vector<uint16_t> expected;
    // The divisor is the clock divided by the frequency, rounded down: 5966 for 200 Hz down to 745
    // for 1600 Hz, eight steps in all.
    for (uint32_t f = 200; f <= 1600; f += 200) expected.push_back(static_cast<uint16_t>(1193280 / f));
    EXPECT_EQ(divisors, expected);
    EXPECT_FALSE(headless_speaker_log().back().sounding);
    EXPECT_EQ(headless_char(3, 10), 0xD5);
}

TEST_F(WindowTest, ImplodeRestoresEveryShape) {
    struct Case {
        int top, left, bottom, right;
    };
    // The shapes include a wide box, a tall narrow one, a square, a single row and a pair of
    // columns, so the two directions run out of cells at different times.
    const std::vector<Case> cases = {{3, 10, 20, 74}, {2, 30, 22, 36}, {5, 5, 9, 9}, {4, 4, 4, 40}, {1, 70, 23, 71}};
    for (const Case& c : cases) {
        headless_reset();
        paint_pattern();
        const std::vector<uint16_t> before = snapshot();
        // Each cell takes two bytes, character and attribute: the single row of 37 cells needs 74.
        std::vector<uint8_t> saved(static_cast<size_t>((c.right - c.left + 1) * (c.bottom - c.top + 1) * 2));
        uint8_t state = REGION_SAVE_CLEAR;
        // This call saves the region and clears it, so the final comparison passes only if
        // implode_box puts every cell back from the saved bytes.
        region_save_restore(0x1F, c.top, c.left, c.bottom, c.right, &state, saved.data());
        implode_box(0x1F, c.top, c.left, c.bottom, c.right, 1, saved.data());
        EXPECT_EQ(snapshot(), before) << c.top << "," << c.left << "," << c.bottom << "," << c.right;
    }
}

TEST_F(WindowTest, NoticeRowsByLineCount) {
    struct Case {
        const char* text;
        std::vector<int> rows;
    };
    // The panel has inner rows 7 to 11. Up to three lines are spread with a blank row between them
    // around row 9, while four lines are set close together from row 7.
    const std::vector<Case> cases = {
        {"one", {9}},
        {"one\ntwo", {8, 10}},
        {"a\nb\nc", {7, 9, 11}},
        {"a\nb\nc\nd", {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        // The notice is not closed between cases, so each text must also wipe the rows of the one
        // before.
        notice_show(0x20, c.text);
        std::vector<int> rows;
        for (int row = 7; row <= 11; ++row)
            if (slice(row, 20, 40) != std::string(40, ' ')) rows.push_back(row);
        EXPECT_EQ(rows, c.rows) << c.text;
    }
    notice_close();
}

TEST_F(WindowTest, NoticePanelIsCentredDoubleFramedAndRestored) {
    paint_pattern();
    const std::vector<uint16_t> before = snapshot();
    notice_show(0x20, "Help text");
    EXPECT_EQ(headless_char(6, 19), 0xC9);
    EXPECT_EQ(headless_char(12, 60), 0xBC);
    EXPECT_EQ(slice(9, 35, 9), "Help text");
    EXPECT_EQ(headless_attr(9, 35), 0x20);
    notice_show(0x20, "Other");
    // The new text is shorter than "Help text", so the full 40 cells are compared to catch
    // leftover letters. Five characters leave 35 blanks, 17 before and 18 after.
    EXPECT_EQ(slice(9, 20, 40), std::string(17, ' ') + "Other" + std::string(18, ' '));
    // Closing must bring back the screen from before the first notice, not the first panel, and a
    // second close must change nothing.
    notice_close();
    EXPECT_EQ(snapshot(), before);
    notice_close();
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
