// Screen output primitives on the headless display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bios_video.h"
#include "platform/platform_headless.h"
#include "toolkit/screen.h"

namespace {

class ScreenTest : public ::testing::Test {
protected:
    // Screen information is cached after first use. Dropping it lets a test choose a video mode
    // first and have it detected by its first output call.
    void SetUp() override {
        headless_reset();
        screen_forget();
    }
};

// Packs a cell with the attribute in the high byte and the character in the low byte, so a blank
// in attribute 7 reads 0x0720.
uint16_t cell(int row, int col) { return static_cast<uint16_t>(headless_attr(row, col) << 8 | headless_char(row, col)); }

std::string row_slice(int row, int col, int count) { return headless_row_text(row).substr(col, count); }

TEST_F(ScreenTest, DetectsColourTextModeOnFirstUse) {
    const SCREEN_INFO* info = screen_init();
    EXPECT_EQ(info->segment, 0xB800);
    EXPECT_EQ(info->columns, 80);
    EXPECT_EQ(info->rows, 25);
    EXPECT_EQ(info->page, 0);
    EXPECT_EQ(screen_segment(), 0xB800);
}

TEST_F(ScreenTest, MonochromeAdapterUsesSegmentB000AndUnderlineLines11To12) {
    // The mode must be set before the first output, since that is when the adapter is detected and
    // the segment chosen.
    headless_set_video_mode(7, 80, false);
    print_at(0x07, 0, 0, "M");
    EXPECT_EQ(screen_segment(), 0xB000);
    EXPECT_EQ(video_peek(0xB000, 0), 'M');
    EXPECT_EQ(video_peek(0xB800, 0), 0x20);
    cursor_normal();
    EXPECT_EQ(get_cursor_shape(), 0x0B0C);
    cursor_block();
    EXPECT_EQ(get_cursor_shape(), 0x010C);
}

TEST_F(ScreenTest, FortyColumnModeAddressesEightyBytesPerRow) {
    headless_set_video_mode(1, 40, false);
    repeat_char(0x07, 1, 2, 1, 'X');
    EXPECT_EQ(video_peek(0xB800, 1 * 80 + 2 * 2), 'X');
    // put_cell takes a byte offset, not a row and column: (2 * 40 + 3) * 2 = 166, the same as 2
    // rows of 80 bytes plus 3 cells of 2. The character is at that byte and the attribute at the
    // next.
    put_cell(0x1E, (2 * 40 + 3) * 2, 'Y');
    EXPECT_EQ(video_peek(0xB800, 2 * 80 + 3 * 2), 'Y');
    EXPECT_EQ(video_peek(0xB800, 2 * 80 + 3 * 2 + 1), 0x1E);
}

TEST_F(ScreenTest, OutputGoesToTheActivePage) {
    struct Case {
        uint8_t mode;
        uint8_t columns;
        uint32_t page_bytes;
    };
    // A page takes more than its visible cells: 80 * 25 * 2 = 4000 bytes lie in a page of 4096,
    // and 40 * 25 * 2 = 2000 in one of 2048. Page 1 starts at that distance.
    for (const Case c : std::vector<Case>{{3, 80, 4096}, {1, 40, 2048}}) {
        headless_reset();
        headless_set_video_mode(c.mode, c.columns, false);
        bios_set_active_page(1);
        // The active page is part of the cached information, so it has to be forgotten after the
        // page change.
        screen_forget();
        EXPECT_EQ(screen_init()->page, 1);
        print_at(0x07, 0, 0, "P");
        EXPECT_EQ(video_peek(0xB800, c.page_bytes), 'P') << int(c.columns);
        EXPECT_EQ(video_peek(0xB800, 0), 0x20) << int(c.columns);
    }
}

TEST_F(ScreenTest, EgaOrVgaTakesRowsFromTheBiosDataArea) {
    headless_set_video_mode(3, 80, true);
    EXPECT_EQ(screen_init()->rows, 25);
}

TEST_F(ScreenTest, ClearRegionWholeScreenFillsBlankAttribute7) {
    print_at(0x4F, 3, 3, "dirt");
    // Both corners are inclusive, so 24 and 79 reach the last row and column of the 80 by 25
    // screen.
    clear_region(7, 0, 0, 24, 79);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) ASSERT_EQ(cell(row, col), 0x0720) << row << "," << col;
}

TEST_F(ScreenTest, ClearRegionOfInvertedRectangleWritesNothing) {
    // The first call has its bottom above its top, the second its right edge left of its left
    // edge. Neither may touch even the starting corner.
    clear_region(0x1F, 5, 5, 4, 10);
    clear_region(0x1F, 5, 5, 6, 4);
    EXPECT_EQ(cell(5, 5), 0x0720);
    EXPECT_EQ(cell(4, 5), 0x0720);
}

TEST_F(ScreenTest, PrintAtContinuesNewlineOnNextRowAtStartColumn) {
    // A newline returns to the starting column 10 and not to column 0, and it leaves no character
    // of its own behind.
    print_at(0x1F, 5, 10, "AB\nCD");
    EXPECT_EQ(row_slice(5, 10, 3), "AB ");
    EXPECT_EQ(row_slice(6, 10, 3), "CD ");
    EXPECT_EQ(headless_attr(6, 11), 0x1F);
}

TEST_F(ScreenTest, PrintAtPastRightEdgeWrapsToNextRow) {
    // Running over the edge differs from a newline: the text goes on at column 0 of the next row,
    // not at the starting column.
    print_at(0x07, 0, 78, "WXYZ");
    EXPECT_EQ(row_slice(0, 78, 2), "WX");
    EXPECT_EQ(row_slice(1, 0, 2), "YZ");
}

TEST_F(ScreenTest, CenterColumnTruncatesTowardZero) {
    struct Case {
        size_t length;
        int expected;
    };
    // The column is (80 - length) / 2 rounded toward zero. Length 27 gives 26.5, hence 26; length
    // 83 gives -1.5, hence -1, where rounding down would give -2. Overlong text can thus yield a
    // negative column.
    for (const Case c : std::vector<Case>{{0, 40}, {1, 39}, {27, 26}, {80, 0}, {81, 0}, {83, -1}}) {
        const std::string text(c.length, 'x');
        EXPECT_EQ(center_column(text.c_str()), c.expected) << "length " << c.length;
    }
}

TEST_F(ScreenTest, PutFixedPadsWithBlanksAndCutsAtCount) {
    print_at(0x07, 0, 0, "##########");
    // The calls build on each other. "abc" padded to 6 cells leaves the last '#' cells alone,
    // "xyz" cut to 2 replaces just "ab", and a count of 0 writes nothing.
    put_fixed(0x70, 0, 6, "abc");
    EXPECT_EQ(row_slice(0, 0, 8), "abc   ##");
    put_fixed(0x70, 0, 2, "xyz");
    EXPECT_EQ(row_slice(0, 0, 4), "xyc ");
    put_fixed(0x70, 0, 0, "q");
    EXPECT_EQ(headless_char(0, 0), 'x');
}

TEST_F(ScreenTest, DrawRunHorizontalAndVertical) {
    // The fifth argument picks the direction, 0 for across and 1 for down, and the count of 3
    // includes the starting cell.
    draw_run(0x07, 2, 2, 3, 0, '-');
    draw_run(0x07, 4, 2, 3, 1, '|');
    EXPECT_EQ(row_slice(2, 2, 4), "--- ");
    for (int row = 4; row < 7; ++row) EXPECT_EQ(headless_char(row, 2), '|');
    EXPECT_EQ(headless_char(7, 2), ' ');
}

TEST_F(ScreenTest, PrintRightEndsOnColumn) {
    // The given column is the last one written: three characters ending on 10 start at 10 - 3 + 1
    // = 8.
    print_right(0x07, 3, 10, "abc");
    EXPECT_EQ(row_slice(3, 7, 5), " abc ");
}

TEST_F(ScreenTest, PrintRightFieldCutsLongTextAndLeavesCallerTextUnchanged) {
    // A writable array is used on purpose: cutting the text by writing a terminator into it would
    // show in the comparison below.
    char text[] = "ABCDEFG";
    print_right_field(0x07, 0, 20, 5, text);
    EXPECT_EQ(row_slice(0, 15, 7), " ABCDE ");
    EXPECT_STREQ(text, "ABCDEFG");
}

TEST_F(ScreenTest, AlignedFieldsOverAFilledRow) {
    struct Case {
        const char* name;
        void (*print)();
        int col;
        const char* expected;
    };
    // In the expected strings '#' marks cells outside the field. A centred field of 10 at column
    // 40 covers 35 to 44, with "abc" from 39. At the left edge the two kinds differ: a right field
    // ending on column 2 shrinks from 5 cells to 3, while a centred one moves to column 0 and
    // keeps its 10.
    const std::vector<Case> cases = {
        {"right field, short text", [] { print_right_field(0x1F, 0, 20, 5, "AB"); }, 15, "#   AB#"},
        {"right field near the left edge", [] { print_right_field(0x1F, 0, 2, 5, "A"); }, 0, "  A#"},
        {"centred field, short text", [] { print_centered_field(0x1F, 0, 40, 10, "abc"); }, 34, "#    abc   #"},
        {"centred field, long text", [] { print_centered_field(0x1F, 0, 40, 4, "abcdefgh"); }, 37, "#abcd#"},
        {"centred field near the left edge", [] { print_centered_field(0x1F, 0, 1, 10, "abcdef"); }, 0, "abcdef    #"},
        {"centred field, exact width", [] { print_centered_field(0x1F, 0, 40, 4, "abcd"); }, 37, "#abcd#"},
    };
    for (const Case& c : cases) {
        repeat_char(0x07, 0, 0, 80, '#');
        c.print();
        const std::string expected = c.expected;
        EXPECT_EQ(row_slice(0, c.col, static_cast<int>(expected.size())), expected) << c.name;
        // The padding must carry the field's attribute too, and the '#' cells must keep theirs.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(headless_attr(0, c.col + static_cast<int>(i)), expected[i] == '#' ? 0x07 : 0x1F) << c.name << " " << i;
    }
}

TEST_F(ScreenTest, PrintCenteredStartsAtColumnZeroAtTheLeastAndHonoursZeroWidth) {
    // Eight characters centred on column 2 would start at 2 - 4 = -2, so the start is raised to 0.
    print_centered(0x07, 1, 2, "abcdefgh");
    EXPECT_EQ(row_slice(1, 0, 8), "abcdefgh");
    print_centered_field(0x07, 2, 40, 0, "x");
    print_field(0x07, 3, 0, 0, "x");
    EXPECT_EQ(headless_row_text(2), std::string(80, ' '));
    EXPECT_EQ(headless_row_text(3), std::string(80, ' '));
}

TEST_F(ScreenTest, SaveClearThenRestoreGivesBackExactCells) {
    for (int row = 2; row <= 4; ++row) print_at(static_cast<uint16_t>(0x10 + row), row, 3, "hello");
    // Three rows of five cells at two bytes each, 30 bytes in total. The caller provides the
    // buffer and must keep it until the restore.
    std::vector<uint8_t> buffer(3 * 5 * 2);
    uint8_t state = REGION_SAVE_CLEAR;
    region_save_restore(0x4F, 2, 3, 4, 7, &state, buffer.data());
    EXPECT_EQ(state, 1);
    EXPECT_EQ(cell(3, 4), 0x4F20);
    EXPECT_EQ(buffer[0], 'h');
    EXPECT_EQ(buffer[1], 0x12);
    // The call is the same as before; the state byte alone decides between saving and restoring.
    // It was 1 after the save and returns to 0, ready for another round.
    region_save_restore(0x4F, 2, 3, 4, 7, &state, buffer.data());
    EXPECT_EQ(state, 0);
    EXPECT_EQ(row_slice(3, 3, 5), "hello");
    EXPECT_EQ(headless_attr(4, 7), 0x14);
}

TEST_F(ScreenTest, RegionStateByteTable) {
    struct Case {
        uint8_t before;
        uint8_t after;
        bool cleared;
    };
    // Saving raises the state by one, and the starting value also decides whether the region is
    // cleared: 0 and 7 clear it, 0xFE leaves the text standing.
    for (const Case c : std::vector<Case>{{0, 1, true}, {0xFE, 0xFF, false}, {7, 8, true}}) {
        headless_reset();
        print_at(0x07, 1, 1, "ab");
        uint8_t buffer[4];
        uint8_t state = c.before;
        region_save_restore(0x30, 1, 1, 1, 2, &state, buffer);
        EXPECT_EQ(state, c.after) << int(c.before);
        EXPECT_EQ(headless_char(1, 1), c.cleared ? ' ' : 'a') << int(c.before);
    }
    // The buffer is filled by hand, so "xy" can reach the screen only through the restore.
    uint8_t buffer[4] = {'x', 0x07, 'y', 0x07};
    uint8_t state = REGION_SAVED_ONLY;
    region_save_restore(0x30, 1, 1, 1, 2, &state, buffer);
    EXPECT_EQ(state, REGION_SAVE_ONLY);
    EXPECT_EQ(row_slice(1, 1, 2), "xy");
}

TEST_F(ScreenTest, DrawBoxSingleFrameCornersAndEdges) {
    draw_box(0x17, FRAME_SINGLE, 2, 3, 5, 8);
    EXPECT_EQ(row_slice(2, 3, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(row_slice(3, 3, 6), "\xB3    \xB3");
    EXPECT_EQ(row_slice(5, 3, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(headless_attr(4, 8), 0x17);
}

TEST_F(ScreenTest, DrawBoxStylesUseTheirCorners) {
    struct Case {
        int style;
        const char* top_row;
        const char* bottom_row;
    };
    // Top and bottom are checked separately because a style may use different characters for them:
    // styles 3 and 4 share a top row but not a bottom row. A 3 by 3 box is the smallest that shows
    // both corners and an edge.
    const std::vector<Case> cases = {
        {0, "\xC9\xCD\xBB", "\xC8\xCD\xBC"}, {2, "\xD6\xC4\xB7", "\xD3\xC4\xBD"}, {3, "\xD5\xCD\xB8", "\xD4\xCD\xBE"},
        {4, "\xD5\xCD\xB8", "\xC0\xC4\xD9"}, {6, "\xDB\xDF\xDB", "\xDB\xDC\xDB"}, {12, "+-+", "+-+"},
    };
    for (const Case& c : cases) {
        draw_box(0x07, c.style, 0, 0, 2, 2);
        EXPECT_EQ(row_slice(0, 0, 3), c.top_row) << "style " << c.style;
        EXPECT_EQ(row_slice(2, 0, 3), c.bottom_row) << "style " << c.style;
    }
}

TEST_F(ScreenTest, DrawBoxWithStyleOutsideTableDrawsNothing) {
    // Both sides of the style range are tried, just below 0 and just above 12, the highest style
    // drawn in these tests.
    draw_box(0x07, 13, 0, 0, 2, 2);
    draw_box(0x07, -1, 0, 0, 2, 2);
    EXPECT_EQ(row_slice(0, 0, 3), "   ");
}

TEST_F(ScreenTest, DividersHorizontalAndVertical) {
    // Equal top and bottom rows make a horizontal divider. Otherwise it runs down the left column
    // and the right value is not used, which is why 99 does no harm in the second call.
    draw_divider(0x07, FRAME_DOUBLE, 3, 0, 3, 4);
    EXPECT_EQ(row_slice(3, 0, 5), "\xCC\xCD\xCD\xCD\xB9");
    draw_divider(0x07, FRAME_SINGLE, 5, 10, 8, 99);
    EXPECT_EQ(headless_char(5, 10), 0xC2);
    EXPECT_EQ(headless_char(6, 10), 0xB3);
    EXPECT_EQ(headless_char(7, 10), 0xB3);
    EXPECT_EQ(headless_char(8, 10), 0xC1);
}

TEST_F(ScreenTest, ShadowCoversRightColumnAndBottomRow) {
    clear_region(0x17, 0, 0, 24, 79);
    draw_shadow(0, 5, 10, 8, 20);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            // For a box over rows 5 to 8 and columns 10 to 20, the shadow falls on column 21 from
            // row 6 to 9 and on row 9 from column 12, two to the right of the box edge.
            const bool right_part = col == 21 && row >= 6 && row <= 9;
            const bool bottom_part = row == 9 && col >= 12 && col <= 20;
            ASSERT_EQ(headless_attr(row, col), (right_part || bottom_part) ? 0x60 : 0x17) << row << "," << col;
        }
    }
}

TEST_F(ScreenTest, ShadowKeepsCharactersOrFillsWithBlanks) {
    print_at(0x8F, 6, 21, "S");
    // Attribute 0 keeps the characters and derives the colour from the cell, here 0x8F to 0x70.
    // Any other value, such as 0x40 below, overwrites the cell with a blank in that attribute.
    draw_shadow(0, 5, 10, 8, 20);
    EXPECT_EQ(headless_char(6, 21), 'S');
    EXPECT_EQ(headless_attr(6, 21), 0x70);
    draw_shadow(0x40, 5, 10, 8, 20);
    EXPECT_EQ(cell(6, 21), 0x4020);
}

TEST_F(ScreenTest, CursorShapesAndPosition) {
    cursor_normal();
    EXPECT_EQ(get_cursor_shape(), 0x0607);
    cursor_block();
    EXPECT_EQ(get_cursor_shape(), 0x0107);
    cursor_hide();
    EXPECT_EQ(get_cursor_shape(), 0x2000);
    set_cursor_pos(19, 7);
    EXPECT_EQ(get_cursor_row(), 19);
    EXPECT_EQ(get_cursor_col(), 7);
}

TEST_F(ScreenTest, CursorStackHolds64AndPopsInReverse) {
    for (int i = 0; i < CURSOR_STACK_SIZE; ++i) {
        // Rows wrap at 25 while the column and shape equal i, so each saved entry is distinct and
        // a wrong pop order is noticed.
        set_cursor_pos(i % 25, i);
        set_cursor_shape(static_cast<uint16_t>(i));
        ASSERT_EQ(cursor_push(), 0) << i;
    }
    // This position was never pushed. If the refused push overwrote the top entry, the first pop
    // would give (24, 79) instead of (13, 63).
    set_cursor_pos(24, 79);
    EXPECT_EQ(cursor_push(), -1);
    for (int i = CURSOR_STACK_SIZE - 1; i >= 0; --i) {
        ASSERT_EQ(cursor_pop(), 0);
        ASSERT_EQ(get_cursor_row(), i % 25);
        ASSERT_EQ(get_cursor_col(), i);
        ASSERT_EQ(get_cursor_shape(), i);
    }
    // Popping an empty stack fails and must leave the cursor where it is.
    set_cursor_pos(3, 4);
    EXPECT_EQ(cursor_pop(), -1);
    EXPECT_EQ(get_cursor_row(), 3);
}

}  // namespace
