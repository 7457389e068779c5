// Windows: define, open, close and print inside.
#include "toolkit/window.h"

#include <cstring>
#include <new>

#include "toolkit/screen.h"

namespace {

// The rectangle a window covers on the screen: its frame, plus one row and
// one column of shadow.
struct COVERED {
    int bottom;
    int right;
};

// Open and close both take their rectangle from here, so the saved buffer and the restore agree in
// size; changing WINDOW_SHADOW in flags between the two calls would break that.
COVERED covered_area(const WINDOW* w) {
    const int extra = (w->flags & WINDOW_SHADOW) ? 1 : 0;
    return {w->bottom + extra, w->right + extra};
}

// Width of an aligned field at absolute column c, kept inside the frame.
int field_width(const WINDOW* w, int c, int width, int align) {
    // With right = 20, c = 15 and width = 10, 25 is not below 20, so the field shrinks to 5 and
    // ends at column 19, just inside the frame.
    if (align == ALIGN_LEFT) return c + width < w->right ? width : w->right - c;
    if (align == ALIGN_RIGHT) return c - width > w->left ? width : c - w->left;
    // A centred field is limited by the nearer frame side. With left = 10, right = 30, c = 14 and
    // width = 10, to_left is 4, so the field becomes 2 * (4 - 1) = 6.
    const int to_left = c - w->left;
    const int to_right = w->right - c;
    if (to_right > to_left) return to_left < width ? 2 * (to_left - 1) : width;
    return to_right < width ? 2 * (to_right - 1) : width;
}

void print_aligned_line(const WINDOW* w, int r, int c, int width, int align, const char* line) {
    const int field = field_width(w, c, width, align);
    switch (align) {
    case ALIGN_LEFT: print_field(w->attr, r, c, field, line); break;
    case ALIGN_RIGHT: print_right_field(w->attr, r, c, field, line); break;
    case ALIGN_CENTER: print_centered_field(w->attr, r, c, field, line); break;
    default: break;
    }
}

}  // namespace

// Call this only while the window is closed: the reset also drops the saved pointer without
// freeing it. The title is kept as a pointer and read again at open, so its text must live that
// long.
void window_define(WINDOW* w, uint16_t attr, uint16_t flags, int top, int left, int bottom, int right,
                   int style, uint16_t title_attr, const char* title) {
    *w = {};
    w->attr = attr;
    w->flags = flags;
    w->style = static_cast<int16_t>(style);
    w->top = static_cast<int16_t>(top);
    w->left = static_cast<int16_t>(left);
    w->bottom = static_cast<int16_t>(bottom);
    w->right = static_cast<int16_t>(right);
    w->title_attr = title_attr;
    w->title = title;
    w->inner_width = static_cast<int16_t>(right - left - 1);
    w->inner_height = static_cast<int16_t>(bottom - top - 1);
    w->half_width = static_cast<int16_t>(w->inner_width / 2);
    w->half_height = static_cast<int16_t>(w->inner_height / 2);
}

int window_open(WINDOW* w) {
    if (w->flags & WINDOW_SAVE) {
        const COVERED area = covered_area(w);
        // Both corners are inclusive and each cell takes two bytes. Rows 2-6 and columns 10-29
        // with a shadow cover 6 * 21 = 126 cells, or 252 bytes. Saving comes before the drawing
        // below, which overwrites these cells.
        const size_t cells = static_cast<size_t>(area.right - w->left + 1) * static_cast<size_t>(area.bottom - w->top + 1);
        w->saved = new (std::nothrow) uint8_t[cells * 2];
        if (w->saved == nullptr) return -1;
        uint8_t state = (w->flags & WINDOW_CLEAR) ? REGION_SAVE_CLEAR : REGION_SAVE_ONLY;
        region_save_restore(w->attr, w->top, w->left, area.bottom, area.right, &state, w->saved);
    }
    if (!(w->flags & WINDOW_FRAME)) w->style = FRAME_BLANK;
    // A window with none of these three flags draws no box, even with WINDOW_EXPLODE; a title is
    // still printed.
    if (w->flags & (WINDOW_FRAME | WINDOW_CLEAR | WINDOW_SHADOW))
        explode_box(w->attr, w->style, w->top, w->left, w->bottom, w->right, (w->flags & WINDOW_EXPLODE) != 0, 0,
                    (w->flags & WINDOW_SHADOW) != 0);
    if (w->title != nullptr)
        print_centered_field(w->title_attr, w->top, w->left + w->half_width, static_cast<int>(std::strlen(w->title)),
                             w->title);
    return 0;
}

// Without WINDOW_SAVE the area, shadow included, is filled with attr. With it, a null saved means
// there is nothing to put back, so closing a second time leaves the screen alone.
void window_close(WINDOW* w) {
    const COVERED area = covered_area(w);
    if (!(w->flags & WINDOW_SAVE)) {
        clear_region(w->attr, w->top, w->left, area.bottom, area.right);
    } else if (w->saved != nullptr) {
        if (w->flags & WINDOW_IMPLODE) {
            implode_box(w->attr, w->top, w->left, area.bottom, area.right, w->style, w->saved);
        } else {
            uint8_t state = REGION_SAVED_CLEARED;
            region_save_restore(w->attr, w->top, w->left, area.bottom, area.right, &state, w->saved);
        }
        delete[] w->saved;
    }
    w->saved = nullptr;
}

// Each pass prints one line and moves down a row until the text or the interior ends. Only the
// bottom and right limits are tested, so row and col must not be negative. An empty text still
// prints one empty field.
void window_print(WINDOW* w, int row, int col, int width, int align, const char* text) {
    int r = w->top + 1 + row;
    const int c = w->left + 1 + col;
    if (r >= w->bottom || c >= w->right) return;
    do {
        // Zeroed for every line because split_line writes no terminator.
        char line[SPLIT_LINE_BUFFER] = {};
        text = split_line(line, text);
        print_aligned_line(w, r, c, width, align, line);
        ++r;
    } while (r < w->bottom && *text != '\0');
}

const char* split_line(char* buffer, const char* text) {
    constexpr int LINE_COLUMNS = SPLIT_LINE_BUFFER - 1;
    constexpr int TAB_STOP = 4;
    int col = 0;
    for (;;) {
        const char ch = *text;
        if (ch == '\0') return text;
        ++text;
        if (ch == '\r') return *text == '\n' ? text + 1 : text;
        if (ch == '\n') return text;
        if (ch == '\t') {
            // A tab gives at least one space: after "ab" it writes two and stops at column 4, and
            // at column 4 it writes four.
            do buffer[col++] = ' ';
            while (col % TAB_STOP != 0 && col < LINE_COLUMNS);
        } else {
            buffer[col++] = ch;
        }
        // The last buffer byte stays zero as the terminator. Returning the end of the text also
        // ends window_print's loop, so later lines are dropped too.
        if (col >= LINE_COLUMNS) return text + std::strlen(text);
    }
}
