#pragma once
// Text-mode screen output: display detection, direct writes into text video
// memory, frames, dividers and shadows, saved rectangles, aligned printers and
// the hardware cursor with its stack.
//
// Coordinates are zero-based text cells; a rectangle is (top, left, bottom,
// right), inclusive. An attribute argument is a PC text attribute in its low
// byte (background high nibble, foreground low nibble, bit 7 blink). A cell
// offset is (row * columns + col) * 2 from the start of the active page.
// Nothing here can fail: writes past video memory are dropped by the platform.
#include <cstdint>

struct SCREEN_INFO {
    uint16_t mode;     // BIOS video mode
    uint16_t page;     // active display page; all output goes there
    uint16_t rows;     // text rows (25, or the BIOS count on EGA/VGA)
    uint16_t columns;  // text columns
    uint16_t segment;  // 0xB800 colour, 0xB000 monochrome; 0 until detected
};

// Frame styles index FRAME_CHARS and FRAME_TEES.
constexpr int FRAME_STYLE_COUNT = 13;
constexpr int FRAME_DOUBLE = 0;
constexpr int FRAME_SINGLE = 1;
constexpr int FRAME_BLANK = 5;
// Per style: top-left, top-right, bottom-right, bottom-left, top, bottom, right, left.
enum FRAME_PART { FRAME_TL, FRAME_TR, FRAME_BR, FRAME_BL, FRAME_TOP, FRAME_BOTTOM, FRAME_RIGHT, FRAME_LEFT };
// Per style: left tee, right tee, top tee, bottom tee.
enum FRAME_TEE { TEE_LEFT, TEE_RIGHT, TEE_TOP, TEE_BOTTOM };
extern const uint8_t FRAME_CHARS[FRAME_STYLE_COUNT][8];
extern const uint8_t FRAME_TEES[FRAME_STYLE_COUNT][4];

// Region state byte values for region_save_restore.
constexpr uint8_t REGION_SAVE_CLEAR = 0;   // save, then clear; becomes REGION_SAVED_CLEARED
constexpr uint8_t REGION_SAVED_CLEARED = 1;
constexpr uint8_t REGION_SAVE_ONLY = 0xFE;  // save untouched; becomes REGION_SAVED_ONLY
constexpr uint8_t REGION_SAVED_ONLY = 0xFF;

constexpr uint16_t CURSOR_HIDDEN = 0x2000;
constexpr int CURSOR_STACK_SIZE = 64;

// Detects the display on first use; later calls return the same record.
SCREEN_INFO* screen_init();
uint16_t screen_segment();

void clear_region(uint16_t attr, int top, int left, int bottom, int right);
// Saves or restores the rectangle as *state says (see the REGION_ values);
// buffer holds (right-left+1)*(bottom-top+1) cells of (character, attribute).
void region_save_restore(uint16_t attr, int top, int left, int bottom, int right, uint8_t* state,
                         uint8_t* buffer);

// Newlines move to the next row at the starting column; no clipping at the right edge.
void print_at(uint16_t attr, int row, int col, const char* text);
void repeat_char(uint16_t attr, int row, int col, int count, uint8_t ch);
// The cell offset of (row, col) on the active page.
int cell_offset(int row, int col);
void put_cell(uint16_t attr, int offset, uint8_t ch);
// Exactly count cells: the text, then blanks after its end.
void put_fixed(uint16_t attr, int offset, int count, const char* text);
void draw_run(uint16_t attr, int row, int col, int count, int vertical, uint8_t ch);
// (columns - length) / 2, truncated toward zero (may be negative).
int center_column(const char* text);

void draw_box(uint16_t attr, int style, int top, int left, int bottom, int right);
void draw_divider(uint16_t attr, int style, int top, int left, int bottom, int right);
// fill_attr 0 keeps the characters and darkens their attributes.
void draw_shadow(uint16_t fill_attr, int top, int left, int bottom, int right);

void print_field(uint16_t attr, int row, int col, int width, const char* text);
void print_right(uint16_t attr, int row, int col, const char* text);
void print_right_field(uint16_t attr, int row, int col, int width, const char* text);
void print_centered(uint16_t attr, int row, int centre, const char* text);
void print_centered_field(uint16_t attr, int row, int centre, int width, const char* text);

void cursor_normal();
void cursor_block();
void cursor_hide();
void set_cursor_shape(uint16_t shape);
uint16_t get_cursor_shape();
void set_cursor_pos(int row, int col);
int get_cursor_row();
int get_cursor_col();
// 0, or -1 when the stack is full (nothing stored).
int cursor_push();
// 0, or -1 when the stack is empty (cursor unchanged).
int cursor_pop();

// Forgets the detected display and empties the cursor stack, so that the next
// operation detects the display again (tests switch display modes).
void screen_forget();
