// Frames, dividers and shadows.
#include "toolkit/screen.h"
#include "toolkit/screen_video.h"

// Rows are indexed by style and columns by FRAME_PART, so the order of both must be kept.
const uint8_t FRAME_CHARS[FRAME_STYLE_COUNT][8] = {
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xCD, 0xBA, 0xBA},  // 0 double
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xC4, 0xB3, 0xB3},  // 1 single
    {0xD6, 0xB7, 0xBD, 0xD3, 0xC4, 0xC4, 0xBA, 0xBA},  // 2 double sides, single top and bottom
    {0xD5, 0xB8, 0xBE, 0xD4, 0xCD, 0xCD, 0xB3, 0xB3},  // 3 single sides, double top and bottom
    {0xD5, 0xB8, 0xD9, 0xC0, 0xCD, 0xC4, 0xB3, 0xB3},  // 4 double top, single sides and bottom
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 5 blank
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB},  // 6 solid, half blocks top and bottom
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // 7 light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // 8 medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // 9 dark shade
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // 10 solid
    {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A},  // 11 asterisks
    {0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2D, 0x7C, 0x7C},  // 12 ASCII
};

// Styles follow the order of FRAME_CHARS, four to a line: 0 to 3, 4 to 7, 8 to 11, then 12. Both
// tables must grow together.
const uint8_t FRAME_TEES[FRAME_STYLE_COUNT][4] = {
    {0xCC, 0xB9, 0xCB, 0xCA}, {0xC3, 0xB4, 0xC2, 0xC1}, {0xC7, 0xB6, 0xD2, 0xD0}, {0xC6, 0xB5, 0xD1, 0xCF},
    {0xC3, 0xB4, 0xD1, 0xC1}, {0x20, 0x20, 0x20, 0x20}, {0xDB, 0xDB, 0xDB, 0xDB}, {0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1}, {0xB2, 0xB2, 0xB2, 0xB2}, {0xDB, 0xDB, 0xDB, 0xDB}, {0x2A, 0x2A, 0x2A, 0x2A},
    {0x2B, 0x2B, 0x2B, 0x2B},
};

namespace {

// A style outside the table draws nothing rather than reading past it.
bool valid_style(int style) { return style >= 0 && style < FRAME_STYLE_COUNT; }

void put_char(uint16_t attr, int row, int col, uint8_t ch) { repeat_char(attr, row, col, 1, ch); }

// Darkens a cell for a shadow: blink and intensity off, colours inverted.
void shade_cell(uint16_t fill_attr, int row, int col) {
    // A fill attribute replaces the character with a blank, so the old cell need not be read.
    if (fill_attr != 0) {
        put_char(fill_attr, row, col, ' ');
        return;
    }
    uint8_t cell[2];
    const int32_t address = cell_address(row, col);
    load_cells(address, cell, 1);
    // Attribute 0x1F is masked to 0x17 and becomes 0x60. Shading that cell again would turn it
    // back to 0x17, so a shadow must touch each cell just once.
    cell[1] = static_cast<uint8_t>((cell[1] & 0x77) ^ 0x77);
    store_cells(address, cell, 1);
}

}  // namespace

void draw_box(uint16_t attr, int style, int top, int left, int bottom, int right) {
    if (!valid_style(style)) return;
    const uint8_t* f = FRAME_CHARS[style];
    put_char(attr, top, left, f[FRAME_TL]);
    put_char(attr, bottom, left, f[FRAME_BL]);
    put_char(attr, top, right, f[FRAME_TR]);
    put_char(attr, bottom, right, f[FRAME_BR]);
    // The corners are already drawn, so the sides cover only the rows strictly between them.
    for (int row = top + 1; row < bottom; ++row) {
        put_char(attr, row, left, f[FRAME_LEFT]);
        put_char(attr, row, right, f[FRAME_RIGHT]);
    }
    // With left 2 and right 9, six cells from column 3 to 8 join the corners.
    if (right - left > 1) {
        repeat_char(attr, top, left + 1, right - left - 1, f[FRAME_TOP]);
        repeat_char(attr, bottom, left + 1, right - left - 1, f[FRAME_BOTTOM]);
    }
}

void draw_divider(uint16_t attr, int style, int top, int left, int bottom, int right) {
    if (!valid_style(style)) return;
    const uint8_t* tees = FRAME_TEES[style];
    // Equal rows select a horizontal divider, even for a single cell. Its line uses the bottom
    // edge character, which matters for styles whose top and bottom differ.
    if (top == bottom) {
        put_char(attr, top, left, tees[TEE_LEFT]);
        put_char(attr, top, right, tees[TEE_RIGHT]);
        repeat_char(attr, top, left + 1, right - left - 1, FRAME_CHARS[style][FRAME_BOTTOM]);
        return;
    }
    put_char(attr, top, left, tees[TEE_TOP]);
    put_char(attr, bottom, left, tees[TEE_BOTTOM]);
    // A vertical divider stands in column left and ignores right. Adjacent rows give a length of
    // 0, and only the two tees appear.
    draw_run(attr, top + 1, left, bottom - top - 1, 1, FRAME_CHARS[style][FRAME_LEFT]);
}

void draw_shadow(uint16_t fill_attr, int top, int left, int bottom, int right) {
    if (bottom < top || right < left) return;
    // For a box from row 2, column 4 to row 5, column 10, this darkens column 11 in rows 3 to 6,
    // including the corner.
    for (int row = top + 1; row <= bottom + 1; ++row) shade_cell(fill_attr, row, right + 1);
    // The same box gets row 6, columns 6 to 10, here. Stopping at right keeps the corner from
    // being shaded twice.
    for (int col = left + 2; col <= right; ++col) shade_cell(fill_attr, bottom + 1, col);
}
