/*
 * The emulated text-mode video memory and BIOS video calls are checked against what the headless
 * screen then shows. Tests write through video_poke, video_write or video_fill_words and read back
 * either the raw bytes or the cells of the active page. Memory, mode, page and cursors are shared
 * state, so each test starts with headless_reset.
 */
#include "platform/bios_video.h"
#include "platform/platform_headless.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Video, ResetGivesTheColourTextScreen) {
    headless_reset();
    BIOS_VIDEO_MODE mode = bios_get_video_mode();
    EXPECT_EQ(mode.mode, 3);
    EXPECT_EQ(mode.columns, 80);
    EXPECT_EQ(mode.page, 0);
    EXPECT_EQ(bios_display_combination(), 0x1A);
    // An unchanged 0x10 is how the BIOS call reports that there is no EGA.
    EXPECT_NE(bios_ega_information(0x10), 0x10);
    // This byte holds the last row number, so 24 stands for 25 rows.
    EXPECT_EQ(bios_data_byte(0x84), 24);
    BIOS_CURSOR cursor = bios_get_cursor(0);
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.col, 0);
    EXPECT_EQ(cursor.shape, 0x0607);
    for (uint32_t offset = 0; offset < VIDEO_MEMORY_BYTES; offset += 2) {
        ASSERT_EQ(video_peek(VIDEO_SEGMENT_COLOR, offset), 0x20);
        ASSERT_EQ(video_peek(VIDEO_SEGMENT_COLOR, offset + 1), 0x07);
    }
    EXPECT_EQ(headless_row_text(24), std::string(80, ' '));
}

TEST(Video, WritesPastTheEndAreClipped) {
    headless_reset();
    const uint8_t bytes[4] = {'A', 0x1F, 'B', 0x1F};
    video_write(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 2, bytes, 4);
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 2), 'A');
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 1), 0x1F);
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES), 0);
    video_poke(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES, 'X');
    video_poke(VIDEO_SEGMENT_COLOR, 0xFFFFFFFF, 'X');
    // Starts at an odd offset with a count whose byte length overflows 32 bits. The last three
    // bytes become 41, 70, 41, and the second half of the last word is cut off.
    video_fill_words(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 3, 0x7041, 0xFFFFFFFF);
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 3), 'A');
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 2), 0x70);
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 1), 'A');
    // Filled with 0xEE so that zeros stored past the end can be told from bytes left untouched.
    std::vector<uint8_t> read(6, 0xEE);
    video_read(VIDEO_SEGMENT_COLOR, VIDEO_MEMORY_BYTES - 2, read.data(), 6);
    EXPECT_EQ(read, (std::vector<uint8_t>{0x70, 'A', 0, 0, 0, 0}));
    // Offset plus length wraps round to 4 in 32 bits; the read must give zeros, not the start of
    // memory.
    video_read(VIDEO_SEGMENT_COLOR, 0xFFFFFFFE, read.data(), 6);
    EXPECT_EQ(read, std::vector<uint8_t>(6, 0));
}

TEST(Video, FillWordsStoresCharacterThenAttribute) {
    headless_reset();
    // Row 2, column 10 at 160 bytes a row. The low byte 0x2A is the '*', the high byte 0x1F its
    // attribute.
    video_fill_words(VIDEO_SEGMENT_COLOR, 160 * 2 + 10 * 2, 0x1F2A, 3);
    EXPECT_EQ(headless_row_text(2).substr(9, 5), " *** ");
    EXPECT_EQ(headless_attr(2, 10), 0x1F);
    EXPECT_EQ(headless_attr(2, 13), 0x07);
}

TEST(Video, SegmentsAreSeparateAndOthersIgnored) {
    headless_reset();
    video_poke(VIDEO_SEGMENT_MONO, 0, 'M');
    video_poke(0xA000, 0, 'X');
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_MONO, 0), 'M');
    EXPECT_EQ(video_peek(VIDEO_SEGMENT_COLOR, 0), ' ');
    EXPECT_EQ(video_peek(0xA000, 0), 0);
    EXPECT_EQ(headless_char(0, 0), ' ');
    // Mode 7 displays the mono segment, so the 'M' poked earlier appears.
    headless_set_video_mode(7, 80, false);
    EXPECT_EQ(headless_char(0, 0), 'M');
    EXPECT_EQ(bios_get_video_mode().mode, 7);
    EXPECT_EQ(bios_display_combination(), 0);
    EXPECT_EQ(bios_ega_information(0x10), 0x10);
}

TEST(Video, ActivePageAndFortyColumnLayout) {
    headless_reset();
    // Page 1 starts at 4096 with 80 columns; 160 + 2 more is row 1, column 1.
    video_poke(VIDEO_SEGMENT_COLOR, 4096 + 160 + 2, 'P');
    bios_set_active_page(1);
    EXPECT_EQ(headless_char(1, 1), 'P');
    bios_set_active_page(8);  // no such page
    EXPECT_EQ(bios_get_video_mode().page, 1);
    headless_set_video_mode(1, 40, true);
    // With 40 columns a page takes 2048 bytes and a row 80. Page 1 is still active after the mode
    // change.
    video_poke(VIDEO_SEGMENT_COLOR, 2048 + 80 + 2, 'Q');
    EXPECT_EQ(headless_char(1, 1), 'Q');
    EXPECT_EQ(headless_row_text(0).size(), 40u);
    EXPECT_EQ(headless_char(0, 40), 0);
    EXPECT_EQ(headless_char(25, 0), 0);
}

TEST(Video, CursorIsKeptPerPage) {
    headless_reset();
    bios_set_cursor_position(0, 5, 10);
    bios_set_cursor_position(3, 7, 70);
    bios_set_cursor_position(8, 1, 1);
    // The shape is set once for all pages, unlike the position; page 8 does not exist, so its
    // position is ignored.
    bios_set_cursor_shape(0x2000);
    EXPECT_EQ(bios_get_cursor(0).row, 5);
    EXPECT_EQ(bios_get_cursor(0).col, 10);
    EXPECT_EQ(bios_get_cursor(3).row, 7);
    EXPECT_EQ(bios_get_cursor(3).col, 70);
    EXPECT_EQ(bios_get_cursor(3).shape, 0x2000);
}
