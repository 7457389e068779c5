#pragma once
// Text video memory and the BIOS video services of a PC, kept in memory.
//
// Video memory is a byte array behind each text segment (0xB800 colour,
// 0xB000 monochrome): eight 4 KiB pages of 80x25 cells, each cell the
// character (code page 437) then the attribute. Every access is bounded by
// the array: bytes at or past VIDEO_MEMORY_BYTES are not written and read
// as 0, so a write that runs past the end is clipped there.
#include <cstdint>

constexpr uint16_t VIDEO_SEGMENT_COLOR = 0xB800;
constexpr uint16_t VIDEO_SEGMENT_MONO = 0xB000;
constexpr uint32_t VIDEO_MEMORY_BYTES = 0x8000;

uint8_t video_peek(uint16_t segment, uint32_t offset);
void video_poke(uint16_t segment, uint32_t offset, uint8_t value);
void video_read(uint16_t segment, uint32_t offset, uint8_t* bytes, uint32_t count);
void video_write(uint16_t segment, uint32_t offset, const uint8_t* bytes, uint32_t count);
// Block word store: `count` cells of `word` (character low byte, attribute high).
void video_fill_words(uint16_t segment, uint32_t offset, uint16_t word, uint32_t count);

// Video service 0Fh: current mode, columns and active page.
struct BIOS_VIDEO_MODE {
    uint8_t mode;
    uint8_t columns;
    uint8_t page;
};
BIOS_VIDEO_MODE bios_get_video_mode();
// Video service 05h: select the active display page.
void bios_set_active_page(uint8_t page);
// Video service 1Ah with AL = 0: the AL it returns (0x1A when a VGA is present).
uint8_t bios_display_combination();
// Video service 12h: the BL it returns for a call with BL = `bl` (changed when an EGA is present).
uint8_t bios_ega_information(uint8_t bl);
// A byte of the BIOS data area at 0040:offset (0x84 holds the text rows minus one).
uint8_t bios_data_byte(uint16_t offset);

// Video services 01h, 02h and 03h. The shape word holds the start scan line in
// the high byte and the end scan line in the low byte; 0x2000 hides the cursor.
struct BIOS_CURSOR {
    uint8_t row;
    uint8_t col;
    uint16_t shape;
};
void bios_set_cursor_shape(uint16_t shape);
void bios_set_cursor_position(uint8_t page, uint8_t row, uint8_t col);
BIOS_CURSOR bios_get_cursor(uint8_t page);
