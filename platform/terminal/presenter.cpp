/*
 * Compares the visible cells with the copy kept in the state and appends escape sequences for the
 * differences, then settles the cursor. The state mirrors the terminal's cells, attribute and
 * cursor, so bytes appended here must reach the terminal in order; if they are lost, the mirror
 * stays wrong until presenter_invalidate forces a repaint.
 */
#include "platform/terminal/presenter.h"
#include "platform/cp437.h"

#include <algorithm>

// SGR colour numbers in the CGA order of the attribute's colour bits.
static constexpr int CGA_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// For 0x1E the foreground is 90 + 3 = 93 (bright yellow) and the background 40 + 4 = 44 (blue).
static int foreground_code(uint8_t attr) { return ((attr & 0x08) ? 90 : 30) + CGA_TO_ANSI[attr & 0x07]; }
static int background_code(uint8_t attr) { return 40 + CGA_TO_ANSI[(attr >> 4) & 0x07]; }

static void append_number(std::string* out, int value) { *out += std::to_string(value); }

void presenter_invalidate(PRESENTER_STATE* state) {
    state->valid = false;
    state->notice_shown = false;
    state->attr_known = false;
    // No cell has position -1, so the next move_to has to take the absolute form.
    state->row = state->col = -1;
    state->cursor = PRESENTER_CURSOR_UNKNOWN;
}

// Shape 0x0607 spans two lines and gives an underline, 0x0007 spans eight and gives a block. An
// end above the start also gives an underline.
PRESENTER_CURSOR presenter_cursor_kind(uint16_t shape) {
    uint8_t start = static_cast<uint8_t>(shape >> 8), end = static_cast<uint8_t>(shape & 0xFF);
    if (start & 0x20) return PRESENTER_CURSOR_HIDDEN;
    start &= 0x1F;
    end &= 0x1F;
    return (end >= start && end - start >= 4) ? PRESENTER_CURSOR_BLOCK : PRESENTER_CURSOR_UNDERLINE;
}

// Only the parts of the attribute that differ from the terminal's are sent.
static void set_attr(PRESENTER_STATE* state, uint8_t attr, std::string* out) {
    if (state->attr_known && state->attr == attr) return;
    std::string params;
    auto add = [&params](int code) {
        if (!params.empty()) params += ';';
        params += std::to_string(code);
    };
    // With the old attribute unknown, the leading 0 resets the terminal first, so a leftover blink
    // cannot survive.
    if (!state->attr_known) {
        add(0);
        if (attr & 0x80) add(5);
        add(foreground_code(attr));
        add(background_code(attr));
    } else {
        uint8_t old = state->attr;
        // The three masks cover all eight bits, so differing attributes add at least one code; an
        // empty list would act as a full reset. From 0x07 to 0x17 only 44 is sent.
        if ((old ^ attr) & 0x80) add((attr & 0x80) ? 5 : 25);
        if ((old ^ attr) & 0x0F) add(foreground_code(attr));
        if ((old ^ attr) & 0x70) add(background_code(attr));
    }
    *out += "\x1b[" + params + "m";
    state->attr = attr;
    state->attr_known = true;
}

// Moves the terminal's cursor with the shortest sequence known here. After
// the last column the cursor may sit in the terminal's pending-wrap state;
// col == columns records that, and only CR LF or an absolute move leave it.
static void move_to(PRESENTER_STATE* state, int row, int col, int columns, std::string* out) {
    if (state->row == row && state->col == col) return;
    // Forward moves within a row are relative: column 5 to 8 sends a count of 3, and a single step
    // leaves the count out.
    if (state->row == row && state->col >= 0 && state->col < col && col < columns) {
        *out += "\x1b[";
        if (col - state->col > 1) append_number(out, col - state->col);
        *out += 'C';
    } else if (state->row + 1 == row && state->col == columns && col == 0) {
        *out += "\r\n";
    } else {
        *out += "\x1b[";
        // The terminal counts from 1, and a missing column means the first, so row 4, column 0 is
        // sent as just 5.
        append_number(out, row + 1);
        if (col > 0) {
            *out += ';';
            append_number(out, col + 1);
        }
        *out += 'H';
    }
    state->row = row;
    state->col = col;
}

static void show_notice(const PRESENTER_SCREEN* screen, PRESENTER_STATE* state, std::string* out) {
    if (state->notice_shown) return;
    // Must come before notice_shown is set, since it clears that flag. It also makes the first
    // frame after enlarging a full repaint.
    presenter_invalidate(state);
    std::string notice = PRESENTER_ENLARGE_NOTICE;
    if (screen->terminal_columns > 0 && notice.size() > static_cast<size_t>(screen->terminal_columns))
        notice.resize(screen->terminal_columns);
    *out += "\x1b[0m\x1b[2J\x1b[H\x1b[?25l" + notice;
    state->notice_shown = true;
    state->cursor = PRESENTER_CURSOR_HIDDEN;
}

static void update_cursor(const PRESENTER_SCREEN* screen, PRESENTER_STATE* state, std::string* out) {
    PRESENTER_CURSOR wanted = presenter_cursor_kind(screen->cursor_shape);
    bool on_screen = screen->cursor_row >= 0 && screen->cursor_row < screen->rows && screen->cursor_col >= 0 &&
                     screen->cursor_col < screen->columns;
    if (!on_screen) wanted = PRESENTER_CURSOR_HIDDEN;
    if (wanted == PRESENTER_CURSOR_HIDDEN) {
        if (state->cursor != PRESENTER_CURSOR_HIDDEN) *out += "\x1b[?25l";
        state->cursor = wanted;
        return;
    }
    // Drawing cells moves the terminal's cursor, so the position is put right even when the kind
    // has not changed.
    move_to(state, screen->cursor_row, screen->cursor_col, screen->columns, out);
    if (state->cursor == wanted) return;
    *out += wanted == PRESENTER_CURSOR_BLOCK ? "\x1b[2 q" : "\x1b[4 q";
    if (state->cursor == PRESENTER_CURSOR_HIDDEN || state->cursor == PRESENTER_CURSOR_UNKNOWN) *out += "\x1b[?25h";
    state->cursor = wanted;
}

PRESENTER_VIEW presenter_view(const PRESENTER_SCREEN* screen) {
    if (screen->terminal_columns < screen->columns || screen->terminal_rows < screen->rows - 1)
        return PRESENTER_VIEW{false, 0, 0};
    if (screen->terminal_rows >= screen->rows) return PRESENTER_VIEW{true, 0, screen->rows};
    // With 25 rows on a 24-row terminal, first row 1 shows rows 1 to 24; at 23 rows the notice
    // appears instead.
    return PRESENTER_VIEW{true, std::clamp(screen->short_view_first_row, 0, 1), screen->rows - 1};
}

void presenter_frame(const PRESENTER_SCREEN* screen, PRESENTER_STATE* state, std::string* out) {
    PRESENTER_VIEW view = presenter_view(screen);
    if (!view.fits) {
        show_notice(screen, state, out);
        return;
    }
    // The rows of the view as a screen of their own, the cursor with them.
    PRESENTER_SCREEN visible = *screen;
    visible.cells += static_cast<size_t>(view.first_row) * screen->columns * 2;
    visible.rows = view.rows;
    // With first_row 1, a cursor on row 0 becomes -1, which update_cursor takes as off screen and
    // hides.
    visible.cursor_row -= view.first_row;
    size_t bytes = static_cast<size_t>(visible.rows) * visible.columns * 2;
    bool repaint = !state->valid || state->shown.size() != bytes || state->shown_columns != visible.columns ||
                   state->shown_first_row != view.first_row;
    if (repaint) {
        *out += "\x1b[0m\x1b[2J";
        // The reset just sent undid the colours, but erasing does not move the cursor, so row and
        // col remain valid.
        state->attr_known = false;
        state->shown.assign(visible.cells, visible.cells + bytes);
        state->shown_columns = visible.columns;
        state->shown_first_row = view.first_row;
        state->notice_shown = false;
        state->valid = true;
    }
    for (int row = 0; row < visible.rows; ++row) {
        for (int col = 0; col < visible.columns; ++col) {
            size_t at = (static_cast<size_t>(row) * visible.columns + col) * 2;
            uint8_t ch = visible.cells[at], attr = visible.cells[at + 1];
            if (!repaint && state->shown[at] == ch && state->shown[at + 1] == attr) continue;
            move_to(state, row, col, visible.columns, out);
            set_attr(state, attr, out);
            *out += cp437_glyph_utf8(ch);
            state->shown[at] = ch;
            state->shown[at + 1] = attr;
            // Printing advances the terminal's cursor by one; after the last cell col equals
            // columns, the pending-wrap mark that move_to looks for.
            ++state->col;
        }
    }
    update_cursor(&visible, state, out);
}
