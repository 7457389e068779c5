/*
 * Draws and drives a scrolling list inside a frame, with list_proc as the entry point that hands
 * each message to a helper. A draw measures the items through recount before painting; moves and
 * redraws afterwards rely on the stored count, rows, width and longest, so a changed item array
 * needs a recount first. A move adjusts current and first together, then repaints the rows. run
 * handles a single key per call and leaves exit keys and unhandled keys in last_key, where
 * list_hot_letter picks up a letter. The track and thumb characters live outside the record.
 */
#include "toolkit/list.h"

#include <cstring>

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

const uint16_t LIST_DEFAULT_EXIT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_PAD_ENTER, KEY_ENTER, KEY_ESC, 0};

namespace {

// Shared by every list (message 104 changes them for all).
uint8_t list_track_char = SCROLL_TRACK_CHAR;
uint8_t list_thumb_char = SCROLL_THUMB_CHAR;

// Derives the sizes from the items and the rectangle. The frame takes one cell on each side, so
// top 0 and bottom 11 leave 10 rows. A null items pointer counts as an empty list.
void recount(LISTCTL* l) {
    int16_t count = 0;
    int16_t longest = 0;
    if (l->items != nullptr) {
        for (; l->items[count] != nullptr; ++count) {
            int16_t length = static_cast<int16_t>(strlen(l->items[count]));
            if (length > longest) longest = length;
        }
    }
    l->count = count;
    l->longest = longest;
    l->rows = static_cast<int16_t>(l->bottom - l->top - 1);
    l->width = static_cast<int16_t>(l->right - l->left - 1);
    // A list that has shrunk past the selection starts again at the top; otherwise the position is
    // kept.
    if (l->current >= l->count) l->current = l->first = 0;
}

// Places the thumb in proportion to current, between the arrows at top + 1 and bottom - 1. With
// top 0, bottom 11, 40 items and current 20, the row is 2 + 8 * 20 / 40 = 6.
void draw_vertical_thumb(LISTCTL* l) {
    if (l->rows >= l->count) return;
    int row = l->top + 2 + ((l->rows - 2) * l->current) / l->count;
    if (row == l->vthumb) return;
    // The old cell goes back to the track character; -1 means that no thumb is on the screen yet.
    if (l->vthumb >= 0) draw_run(l->scroll_attr, l->vthumb, l->right, 1, 0, list_track_char);
    if (row > l->bottom - 2) row = l->bottom - 2;
    draw_run(l->scroll_attr, row, l->right, 1, 0, list_thumb_char);
    l->vthumb = static_cast<int16_t>(row);
}

// The scale here is the scroll range, longest - width. With left 0, right 21 and a longest item of
// 30, hscroll 5 gives 2 + 18 * 5 / 10 = 11.
void draw_horizontal_thumb(LISTCTL* l) {
    if (l->width >= l->longest) return;
    int col = l->left + 2 + ((l->width - 2) * l->hscroll) / (l->longest - l->width);
    if (col == l->hthumb) return;
    if (l->hthumb >= 0) draw_run(l->scroll_attr, l->bottom, l->hthumb, 1, 0, list_track_char);
    // At full scroll the formula reaches the right arrow: hscroll 10 in the example above gives
    // 20, which is pulled back to 19.
    if (col > l->right - 2) col = l->right - 2;
    draw_run(l->scroll_attr, l->bottom, col, 1, 0, list_thumb_char);
    l->hthumb = static_cast<int16_t>(col);
}

void draw_thumbs(LISTCTL* l) {
    if (l->scroll == 0) return;
    draw_vertical_thumb(l);
    draw_horizontal_thumb(l);
}

void place_cursor(const LISTCTL* l) { set_cursor_pos(l->top + 1 + l->current - l->first, l->left + 1); }

// Every visible row: item text past its first hscroll characters, or blanks
// past the last item (never in sel_attr there).
void draw_items(LISTCTL* l, bool move_cursor) {
    draw_thumbs(l);
    if (move_cursor) place_cursor(l);
    for (int r = 0; r < l->rows; ++r) {
        int i = l->first + r;
        bool exists = i < l->count;
        uint16_t attr = (exists && i == l->current) ? l->sel_attr : l->attr;
        // A mark wins over the highlight: a marked current item is painted in mark_attr, not in
        // sel_attr.
        if (exists && l->marks != nullptr && l->marks[i] == 1) attr = l->mark_attr;
        const char* text = "";
        if (exists) {
            text = l->items[i];
            size_t length = strlen(text);
            // The skip is capped at the item's length, so a 4-character item under hscroll 10 ends
            // up at its NUL and prints as blanks instead of being read past its end.
            text += (static_cast<size_t>(l->hscroll) < length) ? l->hscroll : length;
        }
        print_field(attr, l->top + 1 + r, l->left + 1, l->width, text);
    }
}

int16_t draw_frame(LISTCTL* l) {
    // Forgotten before the frame is repainted: an old position equal to the new one would make the
    // thumb functions return without drawing.
    l->vthumb = l->hthumb = -1;
    if (l->items == nullptr) return RESULT_NO_ITEMS;
    recount(l);
    if (l->style >= 0) draw_box(l->attr, l->style, l->top, l->left, l->bottom, l->right);
    if (l->scroll != 0) {
        if (l->rows < l->count) {
            l->vbar = 1;
            draw_run(l->scroll_attr, l->top + 1, l->right, 1, 0, ARROW_UP_CHAR);
            draw_run(l->scroll_attr, l->bottom - 1, l->right, 1, 0, ARROW_DOWN_CHAR);
            // Fills the rows - 2 cells between the arrows. The thumbs must come after it, or the
            // track would cover them.
            draw_run(l->scroll_attr, l->top + 2, l->right, l->bottom - l->top - 3, 1, list_track_char);
        }
        if (l->width < l->longest) {
            l->hbar = 1;
            draw_run(l->scroll_attr, l->bottom, l->left + 1, 1, 0, ARROW_LEFT_CHAR);
            draw_run(l->scroll_attr, l->bottom, l->right - 1, 1, 0, ARROW_RIGHT_CHAR);
            draw_run(l->scroll_attr, l->bottom, l->left + 2, l->right - l->left - 3, 0, list_track_char);
        }
        draw_thumbs(l);
    }
    if (l->title != nullptr) {
        int length = static_cast<int>(strlen(l->title));
        // Half of the spare width goes before the title: width 20 and a title of 6 characters
        // start it 7 cells past left + 1.
        print_at(l->title_attr, l->top, l->left + 1 + (l->width - length) / 2, l->title);
    }
    return RESULT_NONE;
}

// Each movement redraws the items with the cursor on the current item.
int16_t moved(LISTCTL* l) {
    draw_items(l, true);
    return RESULT_MOVED;
}

int16_t move_first(LISTCTL* l) {
    if (l->current == 0) return RESULT_AT_START;
    l->current = l->first = 0;
    return moved(l);
}

int16_t move_last(LISTCTL* l) {
    if (l->count == 0 || l->current + 1 == l->count) return RESULT_AT_END;
    l->current = static_cast<int16_t>(l->count - 1);
    // Keeps the last page full: 25 items in 10 rows give first 15, while a list that fits stays at
    // 0.
    l->first = (l->count > l->rows) ? static_cast<int16_t>(l->count - l->rows) : 0;
    return moved(l);
}

int16_t move_up(LISTCTL* l) {
    if (l->current == 0) return RESULT_AT_START;
    --l->current;
    if (l->current < l->first) l->first = l->current;
    return moved(l);
}

int16_t move_down(LISTCTL* l) {
    if (l->current + 1 >= l->count) return RESULT_AT_END;
    ++l->current;
    // A single step leaves the visible rows by one at most, so shifting first by one is enough.
    if (l->current >= l->first + l->rows) ++l->first;
    return moved(l);
}

int16_t page_down(LISTCTL* l) {
    // Jumps to the last item when the next page would not be full. With 25 items in 10 rows, first
    // goes from 0 to 10, and the next call selects item 24 with first 15.
    if (l->count < l->first + 2 * l->rows) return move_last(l);
    l->first = static_cast<int16_t>(l->first + l->rows);
    l->current = l->first;
    return moved(l);
}

int16_t page_up(LISTCTL* l) {
    // With less than a page above, goes to item 0: in 10 rows, first 15 becomes 5, and the next
    // call ends at 0.
    if (l->first < l->rows) return move_first(l);
    l->first = static_cast<int16_t>(l->first - l->rows);
    l->current = l->first;
    return moved(l);
}

// The selected item lands on the bottom row when it was not visible.
int16_t select_item(LISTCTL* l, int32_t index) {
    if (index < 0 || index >= l->count) return RESULT_OUT_OF_RANGE;
    l->current = static_cast<int16_t>(index);
    if (index < l->first || index >= l->first + l->rows) {
        // Index 24 in 10 rows gives first 15. Near the start the result would be negative, so
        // index 3 gives first 0 and shows on the fourth row.
        int32_t first = index - l->rows + 1;
        l->first = static_cast<int16_t>(first > 0 ? first : 0);
    }
    return moved(l);
}

// Sideways scrolling redraws without moving the cursor.
int16_t scroll_left(LISTCTL* l) {
    if (l->hscroll == 0) return RESULT_AT_START;
    --l->hscroll;
    draw_items(l, false);
    return RESULT_MOVED;
}

int16_t scroll_right(LISTCTL* l) {
    // Stops once the end of the longest item is visible, which holds hscroll within the range that
    // the horizontal thumb is scaled by.
    if (l->hscroll + l->width >= l->longest) return RESULT_AT_END;
    ++l->hscroll;
    draw_items(l, false);
    return RESULT_MOVED;
}

int16_t unhandled(LISTCTL* l, uint16_t key) {
    l->last_key = key;
    return RESULT_UNHANDLED;
}

int16_t toggle_mark(LISTCTL* l, uint16_t key) {
    if (l->marks != nullptr && l->current < l->count) {
        l->marks[l->current] = l->marks[l->current] == 1 ? 0 : 1;
        draw_items(l, true);
    }
    // Space is reported as unhandled even after it toggled a mark, so the caller can still react
    // to it through last_key.
    return unhandled(l, key);
}

int16_t run(LISTCTL* l) {
    if (l->items == nullptr) return RESULT_NO_ITEMS;
    place_cursor(l);
    uint16_t key = key_next();
    // Exit keys are tested first and on the key as read, so a listed key ends the run even if the
    // switch below would move with it.
    if (key_in_list(l->exit_keys, key)) {
        l->last_key = key;
        return RESULT_EXIT_KEY;
    }
    switch (key_plain(key)) {
    case KEY_HOME:
    case KEY_CTRL_HOME: return move_first(l);
    case KEY_END:
    case KEY_CTRL_END: return move_last(l);
    case KEY_UP: return move_up(l);
    case KEY_DOWN: return move_down(l);
    case KEY_PGUP: return page_up(l);
    case KEY_PGDN: return page_down(l);
    case KEY_LEFT: return scroll_left(l);
    case KEY_RIGHT: return scroll_right(l);
    case KEY_SPACE: return toggle_mark(l, key);
    default: return unhandled(l, key);
    }
}

// The frame starts as the whole screen, its top and left being zeroed. items stays null, so draw
// and run answer RESULT_NO_ITEMS until the caller sets it.
void init(LISTCTL* l) {
    *l = LISTCTL{};
    SCREEN_INFO* screen = screen_init();
    l->attr = l->title_attr = default_attr_normal;
    l->sel_attr = l->scroll_attr = l->mark_attr = default_attr_highlight;
    l->bottom = static_cast<int16_t>(screen->rows - 1);
    l->right = static_cast<int16_t>(screen->columns - 1);
    l->style = 1;
    l->scroll = 1;
    l->exit_keys = LIST_DEFAULT_EXIT_KEYS;
    l->vthumb = l->hthumb = -1;
}

// Returns to the first item but keeps the items, marks, rectangle and colours. Nothing is
// repainted here.
void reset(LISTCTL* l) {
    l->first = l->current = l->hscroll = l->vbar = l->hbar = 0;
    l->last_key = 0;
    l->vthumb = l->hthumb = -1;
    if (l->exit_keys == nullptr) l->exit_keys = LIST_DEFAULT_EXIT_KEYS;
}

}  // namespace

int16_t list_proc(uint16_t message, LISTCTL* l, int32_t a, int32_t b) {
    switch (message) {
    case MSG_INIT: init(l); return RESULT_NONE;
    case MSG_DRAW: {
        int16_t result = draw_frame(l);
        if (result == RESULT_NONE) draw_items(l, false);
        return result;
    }
    case MSG_REDRAW: draw_items(l, false); return RESULT_NONE;
    case MSG_RUN: return run(l);
    case MSG_DRAW_FRAME: return draw_frame(l);
    case MSG_FIRST: return move_first(l);
    case MSG_LAST: return move_last(l);
    case MSG_PREVIOUS: return move_up(l);
    case MSG_NEXT: return move_down(l);
    case MSG_SELECT: return select_item(l, a);
    case MSG_CLEAR:
        clear_region(l->attr, l->top + 1, l->left + 1, l->bottom - 1, l->right - 1);
        return RESULT_NONE;
    // Repaints the rows only; the frame, title and scroll bar tracks stay as last drawn.
    case MSG_LIST_RECOUNT:
        recount(l);
        draw_items(l, false);
        return RESULT_NONE;
    case MSG_PAGE_UP: return page_up(l);
    case MSG_PAGE_DOWN: return page_down(l);
    case MSG_RESET: reset(l); return RESULT_NONE;
    case MSG_SCROLL_CHARS:
        list_track_char = static_cast<uint8_t>(a);
        list_thumb_char = static_cast<uint8_t>(b);
        return RESULT_NONE;
    default: return RESULT_NONE;
    }
}

// Works on the last_key that run left behind. Moves go through list_proc, so they scroll and
// repaint like any other.
int list_hot_letter(LISTCTL* l) {
    if (l->items == nullptr || l->current >= l->count) return -1;
    int index = 0;
    switch (hot_letter_move(l->items, l->count, l->current, key_char(l->last_key), &index)) {
    case HOT_LETTER_NEXT: list_proc(MSG_NEXT, l); return 0;
    case HOT_LETTER_SELECT: list_proc(MSG_SELECT, l, index); return 0;
    case HOT_LETTER_NONE: break;
    }
    return -1;
}
