// The menu control. Items run down columns of `rows` items; `first` is the
// item at the top of the first visible column and the menu scrolls sideways
// by whole columns. Invariant after every move: current is on the page,
// first <= current < first + per_page.
#include "toolkit/menu.h"

#include <cstring>

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

// The 0 closes the list, so a new key must go before it.
const uint16_t MENU_DEFAULT_EXIT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_PAD_ENTER, KEY_ENTER, KEY_ESC, 0};

namespace {

// Shared by every menu; changed with MSG_SCROLL_CHARS.
uint8_t track_char = SCROLL_TRACK_CHAR;
uint8_t thumb_char = SCROLL_THUMB_CHAR;

int length_of(const char* text) { return static_cast<int>(std::strlen(text)); }

// Computes the grid that every move and draw relies on. It reads items without a null test, so the
// caller must make that test first.
void layout(MENUCTL* m) {
    int count = 0, longest = 0;
    for (; m->items[count] != nullptr; ++count)
        if (length_of(m->items[count]) > longest) longest = length_of(m->items[count]);
    m->count = static_cast<int16_t>(count);
    if (m->current >= m->count) m->current = m->first = 0;
    m->rows = static_cast<int16_t>(m->bottom - m->top - 1);
    // Rounds up so that a partly filled column counts: 25 items in 10 rows make 3 columns.
    m->total_columns = static_cast<int16_t>(m->rows > 0 ? (count + m->rows - 1) / m->rows : 0);
    const int inner = m->right - m->left - 1;
    // A fixed width is used as given unless it is 0; then one is computed here and kept by later
    // layouts. Without fixed_width it is worked out again on each layout.
    if (!(m->fixed_width && m->col_width != 0)) {
        // Widen past the longest item while that leaves no more cells unused at the right.
        int w = longest + 1;
        while (w < inner && inner % (w + 1) <= inner % w) ++w;
        // With 78 inner cells and a longest item of 13, w starts at 14 (8 cells unused), grows to
        // 15 (3 unused) and stops, as 16 would leave 14. That makes 5 columns.
        m->col_width = static_cast<int16_t>(w);
    }
    // An item too long for the frame gives 0 columns and so an empty page, a case go_to handles
    // apart.
    m->columns = static_cast<int16_t>(m->col_width > 0 ? inner / m->col_width : 0);
    m->per_page = static_cast<int16_t>(m->rows * m->columns);
}

bool has_scroll_bar(const MENUCTL* m) { return m->scroll && m->total_columns > m->columns; }

void draw_thumb(MENUCTL* m) {
    // Without items there is no position to show, and count is the divisor below.
    if (!has_scroll_bar(m) || m->count == 0) return;
    if (m->thumb >= 0) repeat_char(m->scroll_attr, m->bottom, m->thumb, 1, track_char);
    // Scales current to the cells between the arrows. With left 0, right 79 and 100 items, item 50
    // gives 2 + 76 * 50 / 100 = 40, and item 99 gives 77, just before the right arrow at 78.
    int col = m->left + 2 +
              static_cast<int>(static_cast<unsigned>(m->right - m->left - 3) * static_cast<unsigned>(m->current) /
                               static_cast<unsigned>(m->count));
    if (col > m->right - 2) col = m->right - 2;
    repeat_char(m->scroll_attr, m->bottom, col, 1, thumb_char);
    m->thumb = static_cast<int16_t>(col);
}

bool is_marked(const MENUCTL* m, int i) { return m->marks != nullptr && i < m->count && m->marks[i] == 1; }

// A mark takes precedence over the highlight, so a marked current item keeps mark_attr.
// move_within_page follows the same rule.
uint16_t item_attr(const MENUCTL* m, int i) {
    if (is_marked(m, i)) return m->mark_attr;
    return i == m->current ? m->sel_attr : m->attr;
}

struct CELL {
    int row;
    int col;
};

// Screen cell of item i, which must be on the page.
CELL item_cell(const MENUCTL* m, int i) {
    const int from_first = i - m->first;
    // Items run down before they run across: with 10 rows, the item 13 past first stands in the
    // fourth row of the second column. rows must not be 0 here.
    return {m->top + 1 + from_first % m->rows, m->left + 1 + (from_first / m->rows) * m->col_width};
}

void place_cursor(const MENUCTL* m) {
    if (m->rows <= 0 || m->current < m->first) return;
    const CELL c = item_cell(m, m->current);
    set_cursor_pos(c.row, c.col);
}

void draw_item(const MENUCTL* m, int i, uint16_t attr) {
    // Items off the page are skipped. This also rules out a page without rows before item_cell
    // divides by them. The index is not checked against count, so callers pass existing items.
    if (i < m->first || i >= m->first + m->per_page) return;
    const CELL c = item_cell(m, i);
    put_fixed(attr, cell_offset(c.row, c.col), m->col_width, m->items[i]);
}

// The moving variant (after a move, a scroll or a mark) also puts the
// cursor on the current item; a plain draw or redraw leaves it where it is.
void draw_items(MENUCTL* m, bool moving) {
    draw_thumb(m);
    int i = m->first;
    for (int c = 0; c < m->columns; ++c) {
        for (int r = 0; r < m->rows; ++r, ++i) {
            // Cells past the last item are painted as blanks, which wipes what an earlier page
            // showed there.
            const char* text = i < m->count ? m->items[i] : "";
            put_fixed(item_attr(m, i), cell_offset(m->top + 1 + r, m->left + 1 + c * m->col_width), m->col_width, text);
        }
    }
    if (moving) place_cursor(m);
}

// Repaints just the two items that change, since the page itself stays in place.
void move_within_page(MENUCTL* m, int target) {
    const int old = m->current;
    m->current = static_cast<int16_t>(target);
    // The old item is painted before the new one. If target is already current, the highlight is
    // taken off and put back; in the reverse order it would be lost.
    draw_item(m, old, is_marked(m, old) ? m->mark_attr : m->attr);
    // A marked target already shows mark_attr, so it needs no repaint.
    if (!is_marked(m, target)) draw_item(m, target, m->sel_attr);
    place_cursor(m);
    draw_thumb(m);
}

// Makes target current, scrolling by whole columns until it is on the page.
// A layout with no visible cell (rows or columns 0) puts target first.
void go_to(MENUCTL* m, int target) {
    // Must be tested first: with rows 0 the loops below would add or subtract nothing and never
    // end.
    if (m->per_page <= 0) {
        m->current = m->first = static_cast<int16_t>(target);
    } else if (target < m->first) {
        m->current = static_cast<int16_t>(target);
        while (target < m->first) m->first = static_cast<int16_t>(m->first - m->rows);
    } else if (target < m->first + m->per_page) {
        move_within_page(m, target);
        return;
    } else {
        // Scrolls no further than needed: with 10 rows, 3 columns and first 0, target 35 moves
        // first to 10, which shows items 10 to 39.
        m->current = static_cast<int16_t>(target);
        while (target >= m->first + m->per_page) m->first = static_cast<int16_t>(m->first + m->rows);
    }
    draw_items(m, true);
}

int16_t go_first(MENUCTL* m) {
    if (m->current == 0) return RESULT_AT_START;
    m->current = m->first = 0;
    draw_items(m, true);
    return RESULT_MOVED;
}

// Pages forward in whole pages, so the last page starts at a multiple of per_page.
int16_t go_last(MENUCTL* m) {
    if (m->current + 1 >= m->count) return RESULT_AT_END;
    // The steps start from the present first. With 100 items and 30 per page, first 0 ends at 90,
    // while first 10 ends at 70.
    if (m->per_page > 0)
        while (m->first + m->per_page < m->count) m->first = static_cast<int16_t>(m->first + m->per_page);
    m->current = static_cast<int16_t>(m->count - 1);
    draw_items(m, true);
    return RESULT_MOVED;
}

int16_t go_previous(MENUCTL* m) {
    if (m->current == 0) return RESULT_AT_START;
    go_to(m, m->current - 1);
    return RESULT_MOVED;
}

int16_t go_next(MENUCTL* m) {
    if (m->current + 1 >= m->count) return RESULT_AT_END;
    go_to(m, m->current + 1);
    return RESULT_MOVED;
}

int16_t go_right(MENUCTL* m) {
    int target = m->current + m->rows;
    // If the next column has no item in this row, the last item is taken: with 25 items in 10
    // rows, item 17 would lead to 27 and goes to 24 instead.
    if (target >= m->count) {
        if (m->current + 1 >= m->count) return RESULT_AT_END;
        target = m->count - 1;
    }
    go_to(m, target);
    return RESULT_MOVED;
}

int16_t go_left(MENUCTL* m) {
    // In the first column there is nothing to the left, so the move goes up to item 0; from there
    // it reports RESULT_AT_START.
    if (m->current < m->rows) {
        if (m->current == 0) return RESULT_AT_START;
        go_to(m, 0);
    } else {
        go_to(m, m->current - m->rows);
    }
    return RESULT_MOVED;
}

// Indexes are compared without sign, so a negative one is out of range.
int16_t select_item(MENUCTL* m, int32_t index) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m->count)) return RESULT_OUT_OF_RANGE;
    go_to(m, index);
    return RESULT_MOVED;
}

// Selects the first item after the page, and go_to scrolls only until it shows. With 10 rows, 3
// columns and first 0, item 30 becomes current at the top of the last column, with first 10.
int16_t page_down(MENUCTL* m) {
    const int16_t result = select_item(m, m->first + m->per_page);
    return result == RESULT_OUT_OF_RANGE ? go_last(m) : result;
}

// Here the selected item becomes first: with 30 per page, first 40 leads to item 10 at the top
// left. A negative index is refused by select_item and turns into a move to item 0.
int16_t page_up(MENUCTL* m) {
    const int16_t result = select_item(m, m->first - m->per_page);
    return result == RESULT_OUT_OF_RANGE ? go_first(m) : result;
}

void clear_interior(const MENUCTL* m) { clear_region(m->attr, m->top + 1, m->left + 1, m->bottom - 1, m->right - 1); }

int16_t draw_frame(MENUCTL* m) {
    // The frame is about to cover the old thumb, so draw_thumb must not put a track character back
    // at its former place.
    m->thumb = -1;
    if (m->items == nullptr) return RESULT_NO_ITEMS;
    // Has to run before has_scroll_bar, which compares the column counts computed here.
    layout(m);
    if (m->style >= 0) draw_box(m->attr, m->style, m->top, m->left, m->bottom, m->right);
    if (has_scroll_bar(m)) {
        repeat_char(m->scroll_attr, m->bottom, m->left + 1, 1, ARROW_LEFT_CHAR);
        repeat_char(m->scroll_attr, m->bottom, m->right - 1, 1, ARROW_RIGHT_CHAR);
        repeat_char(m->scroll_attr, m->bottom, m->left + 2, m->right - m->left - 3, track_char);
        draw_thumb(m);
    }
    if (m->title != nullptr)
        print_at(m->title_attr, m->top, m->left + 1 + (m->right - m->left - 1 - length_of(m->title)) / 2, m->title);
    return RESULT_NONE;
}

// An empty menu has no current item to mark, hence the count test. Any value other than 1 counts
// as unmarked and becomes 1.
void toggle_mark(MENUCTL* m) {
    if (m->marks == nullptr || m->count == 0) return;
    m->marks[m->current] = m->marks[m->current] == 1 ? 0 : 1;
    draw_items(m, true);
}

int16_t run(MENUCTL* m) {
    if (m->items == nullptr) return RESULT_NO_ITEMS;
    place_cursor(m);
    const uint16_t key = key_next();
    // The exit list comes before the movement keys, so a key in it ends the run even if it would
    // otherwise move.
    if (key_in_list(m->exit_keys, key)) {
        m->last_key = key;
        return RESULT_EXIT_KEY;
    }
    switch (key_plain(key)) {
    case KEY_HOME:
    case KEY_CTRL_HOME: return go_first(m);
    case KEY_END:
    case KEY_CTRL_END: return go_last(m);
    case KEY_UP: return go_previous(m);
    case KEY_DOWN: return go_next(m);
    case KEY_LEFT: return go_left(m);
    case KEY_RIGHT: return go_right(m);
    case KEY_PGUP: return page_up(m);
    case KEY_PGDN: return page_down(m);
    default: break;
    }
    // Space toggles the mark and is still returned as unhandled. Letters take the same way out,
    // which leaves them in last_key for menu_hot_letter.
    if (key == KEY_SPACE) toggle_mark(m);
    m->last_key = key;
    return RESULT_UNHANDLED;
}

// Sets up an empty menu over the whole screen. count stays 0 until a draw lays the items out, so
// moves sent before that find nothing to move to.
void init(MENUCTL* m) {
    const SCREEN_INFO* screen = screen_init();
    *m = {};
    m->attr = m->title_attr = default_attr_normal;
    m->sel_attr = m->scroll_attr = m->mark_attr = default_attr_highlight;
    m->bottom = static_cast<int16_t>(screen->rows - 1);
    m->right = static_cast<int16_t>(screen->columns - 1);
    m->style = FRAME_SINGLE;
    m->scroll = 1;
    m->exit_keys = MENU_DEFAULT_EXIT_KEYS;
    m->thumb = -1;
}

// Keeps the items, marks, colours and column width, and repaints nothing.
void reset(MENUCTL* m) {
    m->current = m->first = 0;
    m->last_key = 0;
    m->thumb = -1;
    if (m->exit_keys == nullptr) m->exit_keys = MENU_DEFAULT_EXIT_KEYS;
}

}  // namespace

int16_t menu_proc(uint16_t message, MENUCTL* m, int32_t a, int32_t b) {
    switch (message) {
    case MSG_INIT: init(m); return RESULT_NONE;
    case MSG_DRAW: {
        const int16_t result = draw_frame(m);
        if (result != RESULT_NONE) return result;
        // The columns may not fill the frame: 5 columns of 15 in 78 cells leave 3 that draw_items
        // does not paint.
        clear_interior(m);
        draw_items(m, false);
        return RESULT_NONE;
    }
    case MSG_REDRAW:
        if (m->items == nullptr) return RESULT_NO_ITEMS;
        // Uses the layout of the last draw; a changed item array needs MSG_DRAW or MSG_DRAW_FRAME
        // to be counted again.
        draw_items(m, false);
        return RESULT_NONE;
    case MSG_RUN: return run(m);
    case MSG_DRAW_FRAME: return draw_frame(m);
    case MSG_FIRST: return go_first(m);
    case MSG_LAST: return go_last(m);
    case MSG_PREVIOUS: return go_previous(m);
    case MSG_NEXT: return go_next(m);
    case MSG_SELECT: return select_item(m, a);
    case MSG_CLEAR: clear_interior(m); return RESULT_NONE;
    case MSG_RESET: reset(m); return RESULT_NONE;
    case MSG_SCROLL_CHARS:
        track_char = static_cast<uint8_t>(a);
        thumb_char = static_cast<uint8_t>(b);
        return RESULT_NONE;
    default: return RESULT_NONE;
    }
}

// Meant to follow a run that returned RESULT_UNHANDLED, since it reads the key from last_key. The
// move goes through menu_proc and so scrolls and repaints as usual.
int menu_hot_letter(MENUCTL* m) {
    if (m->items == nullptr || m->count == 0) return -1;
    int index = 0;
    switch (hot_letter_move(m->items, m->count, m->current, key_char(m->last_key), &index)) {
    case HOT_LETTER_NEXT: menu_proc(MSG_NEXT, m); return 0;
    case HOT_LETTER_SELECT: menu_proc(MSG_SELECT, m, index); return 0;
    case HOT_LETTER_NONE: break;
    }
    return -1;
}
