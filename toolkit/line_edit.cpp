// The line editor's control procedure: its messages, the drawing of the
// field, the run loop and the key handling shared by run and MSG_EDIT_KEY.
#include <cstring>

#include "toolkit/keyboard.h"
#include "toolkit/line_edit_ops.h"
#include "toolkit/screen.h"

const uint16_t EDIT_DEFAULT_EXIT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, 0};

const char EDIT_CONTROL_CHARACTERS[] =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
    "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F";

namespace {

// The text of every line editor that does not bring its own buffer.
char builtin_buffer[41];

void init(EDITCTL* e) {
    *e = EDITCTL{};
    e->prompt_attr = default_attr_normal;
    e->attr = default_attr_highlight;
    e->width = 40;
    e->max_len = 40;
    e->char_class = CLASS_ANY;
    e->buffer = builtin_buffer;
    e->exit_keys = EDIT_DEFAULT_EXIT_KEYS;
    e->insert = 1;
    e->insert_cursor = CURSOR_INDEX_BLOCK;
    e->over_cursor = CURSOR_INDEX_UNDERLINE;
}

void reset(EDITCTL* e) {
    if (e->exit_keys == nullptr) e->exit_keys = EDIT_DEFAULT_EXIT_KEYS;
    e->mark_start = e->mark_end = e->last_key = e->pos = e->scroll = e->modified = 0;
}

void set_shape(uint16_t index) {
    if (index == CURSOR_INDEX_HIDDEN) cursor_hide();
    else if (index == CURSOR_INDEX_UNDERLINE) cursor_normal();
    else if (index == CURSOR_INDEX_BLOCK) cursor_block();
}

void set_mode_shape(const EDITCTL* e) { set_shape(e->insert == 1 ? e->insert_cursor : e->over_cursor); }

void place_cursor(const EDITCTL* e) { set_cursor_pos(e->row, e->col + e->pos - e->scroll); }

// The field is written cell by cell, never through print_at, so that a
// newline character in the text cannot move the output to another row.
// Cells past the text's end show the character 0, which displays as a blank.
void draw_field(EDITCTL* e) {
    edit_terminate(e);
    const char* visible = e->buffer + e->scroll;
    size_t length = std::strlen(visible);
    int offset = cell_offset(e->row, e->col);
    if (length <= e->width && e->mark_attr == 0) {
        put_fixed(e->attr, offset, e->width, visible);
        return;
    }
    for (int i = 0; i < e->width; ++i) {
        int index = e->scroll + i;
        uint8_t c = static_cast<size_t>(i) < length ? static_cast<uint8_t>(visible[i]) : 0;
        bool marked = e->mark_attr != 0 && e->mark_start <= index && index <= e->mark_end;
        put_cell(marked ? e->mark_attr : e->attr, offset + i * 2, c);
    }
}

void draw(EDITCTL* e) {
    if (e->prompt != nullptr) print_at(e->prompt_attr, e->prompt_row, e->prompt_col, e->prompt);
    draw_field(e);
}

int16_t apply_key(EDITCTL* e, uint16_t key) {
    if (key == KEY_WORD_PASTE) return edit_paste(e, key_paste_text());
    if (key == KEY_BACKSPACE) {
        if (edit_left(e) != RESULT_NONE) return RESULT_AT_START;
        edit_delete(e);
        return RESULT_NONE;
    }
    if (key_is(key, KEY_HOME)) {
        e->pos = e->scroll = 0;
        return RESULT_NONE;
    }
    if (key_is(key, KEY_LEFT)) return edit_left(e);
    if (key_is(key, KEY_RIGHT)) return edit_right(e);
    if (key_is(key, KEY_END)) {
        edit_end(e);
        return RESULT_NONE;
    }
    if (key_is(key, KEY_INS)) {
        e->insert = static_cast<uint16_t>(1 - e->insert);
        set_mode_shape(e);
        return RESULT_NONE;
    }
    if (key_is(key, KEY_DEL)) return edit_delete(e);
    if (key_is(key, KEY_CTRL_LEFT)) {
        edit_word_left(e);
        return RESULT_NONE;
    }
    if (key_is(key, KEY_CTRL_RIGHT)) {
        edit_word_right(e);
        return RESULT_NONE;
    }
    if (key == KEY_CTRL_Y) {
        edit_clear(e);
        return RESULT_NONE;
    }
    return edit_insert_char(e, key);
}

// The key handling of run and MSG_EDIT_KEY: the key's action, then the
// redraw; a quiet action that moved the cursor or the view reports 8.
int16_t handle_key(EDITCTL* e, uint16_t key) {
    uint16_t pos = e->pos;
    uint16_t scroll = e->scroll;
    // The key that ends the run is the last one handled (apply_key puts 0
    // there for a character the class refuses).
    e->last_key = key;
    int16_t result = apply_key(e, key);
    draw(e);
    place_cursor(e);
    if (result == RESULT_NONE && (e->pos != pos || e->scroll != scroll)) result = RESULT_MOVED;
    return result;
}

// Run's first steps: the mode's cursor shape, off a literal, the cursor in place.
void ready(EDITCTL* e) {
    set_mode_shape(e);
    if (edit_is_literal(e, e->pos)) edit_right(e);
    place_cursor(e);
}

int16_t run(EDITCTL* e) {
    ready(e);
    for (;;) {
        uint16_t key = key_next_or_paste();
        if (key_in_list(e->exit_keys, key)) {
            e->last_key = key;
            draw_field(e);
            return RESULT_EXIT_KEY;
        }
        int16_t result = handle_key(e, key);
        if (result != RESULT_NONE) return result;
    }
}

}  // namespace

uint16_t edit_next_key(EDITCTL* e) {
    edit_terminate(e);
    ready(e);
    return key_next_or_paste();
}

bool edit_key_types(const EDITCTL* e, uint16_t key) {
    if (key == KEY_WORD_PASTE) return true;
    if (key_in_list(e->exit_keys, key) || key == KEY_CTRL_Y) return false;
    return edit_typed_char(e, key) != 0;
}

int16_t edit_proc(uint16_t message, EDITCTL* e, int32_t argument) {
    if (message == MSG_INIT) {
        init(e);
        return RESULT_NONE;
    }
    if (message == MSG_RESET) {
        reset(e);
        return RESULT_NONE;
    }
    edit_terminate(e);
    uint16_t key = static_cast<uint16_t>(argument);
    switch (message) {
    case MSG_DRAW: draw(e); return RESULT_NONE;
    case MSG_REDRAW: draw_field(e); return RESULT_NONE;
    case MSG_RUN: return run(e);
    case MSG_EDIT_KEY:
        if (key_in_list(e->exit_keys, key)) {
            e->last_key = key;
            return RESULT_EXIT_KEY;
        }
        return handle_key(e, key);
    case MSG_EDIT_CHAR: return edit_insert_char(e, key);
    case MSG_FIRST: e->pos = e->scroll = 0; return RESULT_NONE;
    case MSG_LAST: edit_end(e); return RESULT_NONE;
    case MSG_PREVIOUS: return edit_right(e);
    case MSG_NEXT: return edit_left(e);
    case MSG_SELECT: return edit_set_pos(e, argument);
    case MSG_CLEAR: return edit_open_gap(e);
    case MSG_EDIT_DELETE: return edit_delete(e);
    case MSG_EDIT_ERASE: std::memset(e->buffer, 0, e->max_len + 1u); return RESULT_NONE;
    default: return RESULT_NONE;
    }
}
