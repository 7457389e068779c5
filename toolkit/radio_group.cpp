/*
 * Draws a group of options and moves the choice among them, one key at a time, by passing each
 * message to setup, drawing or running. The caller owns the table and the record; the record
 * carries all state between messages, so init must come before the first draw or run. A run
 * handles a single key and returns, so the caller runs it again for the next one.
 */
#include "toolkit/radio_group.h"

#include "toolkit/check_mark.h"
#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

const uint16_t RADIO_DEFAULT_EXIT_KEYS[] = {KEY_TAB, KEY_SHIFT_TAB, KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, 0};

namespace {

int16_t count_options(const RADIOITEM* options) {
    int16_t n = 0;
    while (options[n].label != nullptr) ++n;
    return n;
}

int16_t radio_draw(const RADIOITEM* options, RADIOCTL* r) {
    if (r->caption != nullptr) print_at(r->attr, r->caption_row, r->caption_col, r->caption);
    int16_t i = 0;
    for (; options[i].label != nullptr; ++i) {
        const RADIOITEM& option = options[i];
        draw_check_mark(r->attr, option.row, option.col, i == r->selected);
        print_at(r->attr, option.row, option.col + CHECK_LABEL_OFFSET, option.label);
    }
    // Stored for radio_run, which wraps the choice and checks the cursor against this count.
    r->count = i;
    return i;
}

// -1 for the option before, 1 for the one after, 0 for any other key.
int choice_step(uint16_t key) {
    switch (key) {
    case KEY_UP:
    case key_enhanced(KEY_UP):
    case KEY_LEFT:
    case key_enhanced(KEY_LEFT):
        return -1;
    case KEY_RIGHT:
    case key_enhanced(KEY_RIGHT):
    case KEY_DOWN:
    case key_enhanced(KEY_DOWN):
        return 1;
    default:
        return 0;
    }
}

void place_cursor(const RADIOITEM* options, const RADIOCTL* r) {
    if (r->selected >= 0 && r->selected < r->count)
        set_cursor_pos(options[r->selected].row, options[r->selected].col + 1);
}

// A group that was never drawn counts its options first. The cursor is only
// placed on an option that exists, and a group without options hands the
// arrows back like any other key.
int16_t radio_run(const RADIOITEM* options, RADIOCTL* r) {
    if (r->count == 0) r->count = count_options(options);
    place_cursor(options, r);
    uint16_t key = key_next();
    if (key_in_list(r->exit_keys, key)) {
        r->last_key = key;
        return RESULT_EXIT_KEY;
    }
    int step = choice_step(key);
    // Both ways of handing a key back store it in last_key; a move leaves last_key as it was.
    if (step == 0 || r->count == 0) {
        r->last_key = key;
        return RESULT_UNHANDLED;
    }
    // With three options, Down from 2 gives 3 and wraps to 0, and Up from 0 gives -1 and wraps to
    // 2.
    int a = r->selected + step;
    if (a < 0) a = r->count - 1;
    if (a >= r->count) a = 0;
    r->selected = static_cast<int16_t>(a);
    radio_draw(options, r);
    place_cursor(options, r);
    return RESULT_MOVED;
}

}  // namespace

int16_t radio_proc(uint16_t message, const RADIOITEM* options, RADIOCTL* r) {
    switch (message) {
    // Init wipes the whole record, so the caption, its position and the choice must be set after
    // it.
    case MSG_INIT:
        *r = RADIOCTL{};
        r->attr = default_attr_normal;
        r->exit_keys = RADIO_DEFAULT_EXIT_KEYS;
        return 0;
    case MSG_DRAW:
        return radio_draw(options, r);
    case MSG_RUN:
        return radio_run(options, r);
    case MSG_RESET:
        r->last_key = 0;
        if (r->exit_keys == nullptr) r->exit_keys = RADIO_DEFAULT_EXIT_KEYS;
        return 0;
    default:
        return 0;
    }
}
