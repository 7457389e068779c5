#pragma once
// The state behind the BIOS video services, shared by the services, the
// headless backend (which resets and inspects it) and the terminal presenter
// (which shows the active page).
#include <cstdint>

constexpr int VIDEO_PAGES = 8;
constexpr int VIDEO_ROWS = 25;

struct VIDEO_STATE {
    uint8_t mode;
    uint8_t columns;
    uint8_t page;
    bool ega_or_vga;
    uint16_t cursor_shape;
    uint8_t cursor_row[VIDEO_PAGES];
    uint8_t cursor_col[VIDEO_PAGES];
};

VIDEO_STATE* video_state();
// The VIDEO_MEMORY_BYTES bytes behind a text segment; null for any other segment.
uint8_t* video_memory(uint16_t segment);
// Mode 3, 80 columns, page 0, EGA/VGA present, cursor 0,0 with shape 0x0607
// on every page, and both segments blank (0x0720 in every cell).
void video_reset();

// The segment the adapter shows: monochrome for modes 7 and 15.
uint16_t video_active_segment();
// Byte offset of the active page within video memory, and bytes per row.
uint32_t video_page_offset();
uint32_t video_row_bytes();
