#pragma once
// The frame builder of the terminal: turns the active video page into the
// bytes that bring a terminal from what it shows to what video memory holds.
// Pure: it writes into a string, so it is tested and measured without a terminal.
//
// Cells changed since the previous frame are sent, each as its Unicode glyph
// (never a raw byte), with SGR colours (PC attribute: foreground 0-15 as SGR
// 30-37/90-97, background 0-7 as 40-47, bit 7 as blink). The attribute and
// the position of the terminal's cursor are remembered, so runs of cells need
// no repeated codes. The cursor is hidden, a block or an underline as its
// shape word says.
//
// A terminal one row shorter than the screen (24 rows for 25) shows all but
// one row: the rows from short_view_first_row on, each one row higher, and
// the cursor moved by the same offset (hidden when it stands on the row left
// out). A terminal smaller still gets PRESENTER_ENLARGE_NOTICE instead.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* PRESENTER_ENLARGE_NOTICE = "Please enlarge the terminal to 80x24";

struct PRESENTER_SCREEN {
    const uint8_t* cells;  // rows x columns cells, character then attribute, row after row
    int rows;
    int columns;
    int cursor_row;
    int cursor_col;
    uint16_t cursor_shape;
    int terminal_rows;
    int terminal_columns;
    int short_view_first_row;  // 0 or 1 (other values are taken as the nearer): the row a terminal one row short shows first
};

// The rows of the screen that its terminal shows.
struct PRESENTER_VIEW {
    bool fits;  // false: the terminal is too small and gets the notice
    int first_row;
    int rows;
};
PRESENTER_VIEW presenter_view(const PRESENTER_SCREEN* screen);

enum PRESENTER_CURSOR { PRESENTER_CURSOR_UNKNOWN, PRESENTER_CURSOR_HIDDEN, PRESENTER_CURSOR_BLOCK, PRESENTER_CURSOR_UNDERLINE };

// What the terminal shows, as far as the frames sent so far tell.
struct PRESENTER_STATE {
    bool valid = false;  // false: the next frame clears and repaints everything
    bool notice_shown = false;
    std::vector<uint8_t> shown;  // the cells on the terminal
    int shown_columns = 0;
    int shown_first_row = 0;     // the screen row on the terminal's first row
    bool attr_known = false;
    uint8_t attr = 0;
    int row = -1;  // the terminal's cursor; -1 when unknown
    int col = -1;
    PRESENTER_CURSOR cursor = PRESENTER_CURSOR_UNKNOWN;
};

// The terminal's contents are unknown (start, resize): repaint on the next frame.
void presenter_invalidate(PRESENTER_STATE* state);
// Appends to `out` the bytes of the next frame and updates `state`. Nothing
// is appended when nothing changed. A terminal too small for the view gets
// PRESENTER_ENLARGE_NOTICE once, until it is large enough again.
void presenter_frame(const PRESENTER_SCREEN* screen, PRESENTER_STATE* state, std::string* out);
// The cursor the shape word asks for: bit 5 of the start line hides it; a
// shape covering five scan lines or more is a block, anything less an underline.
PRESENTER_CURSOR presenter_cursor_kind(uint16_t shape);
