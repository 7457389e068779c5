/*
 * Draws a check box and handles one key per MSG_RUN, so a caller sends that message repeatedly to
 * keep the box active. The record carries all state between calls.
 */
#include "toolkit/check_box.h"

#include "toolkit/check_mark.h"
#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

const uint16_t CHECK_DEFAULT_EXIT_KEYS[] = {KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, KEY_PAD_ENTER, KEY_ENTER, 0};

namespace {

void check_draw(const CHECKCTL* c) {
    draw_check_mark(c->attr, c->row, c->col, c->checked != 0);
    if (c->label != nullptr) print_at(c->attr, c->row, c->col + CHECK_LABEL_OFFSET, c->label);
}

int16_t check_run(CHECKCTL* c) {
    check_draw(c);
    set_cursor_pos(c->row, c->col + 1);
    uint16_t key = key_next();
    // The exit list is tested first, so a list that contains Space ends the run instead of
    // toggling.
    if (key_in_list(c->exit_keys, key)) {
        c->last_key = key;
        return RESULT_EXIT_KEY;
    }
    if (key == KEY_SPACE) {
        // Needs checked to be 0 or 1: 1 - 0 gives 1 and 1 - 1 gives 0.
        c->checked = static_cast<int16_t>(1 - c->checked);
        check_draw(c);
        return RESULT_MOVED;
    }
    c->last_key = key;
    check_draw(c);
    return RESULT_UNHANDLED;
}

}  // namespace

int16_t check_proc(uint16_t message, CHECKCTL* c) {
    switch (message) {
    case MSG_INIT:
        *c = CHECKCTL{};
        c->attr = default_attr_normal;
        c->exit_keys = CHECK_DEFAULT_EXIT_KEYS;
        return 0;
    case MSG_DRAW:
        check_draw(c);
        return 0;
    case MSG_RUN:
        return check_run(c);
    case MSG_RESET:
        c->last_key = 0;
        if (c->exit_keys == nullptr) c->exit_keys = CHECK_DEFAULT_EXIT_KEYS;
        return 0;
    default:
        return 0;
    }
}
