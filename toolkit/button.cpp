/*
 * Implements the push button as one message procedure whose state lives in the caller's BUTTONCTL.
 * A run marks it focused, redraws it, blocks for one key and reports whether that key is in the
 * exit list. The focus mark stays set after the run until a reset or the container clears it.
 */
#include "toolkit/button.h"

#include "toolkit/control.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

const uint16_t BUTTON_DEFAULT_EXIT_KEYS[] = {KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, KEY_TAB, KEY_SHIFT_TAB, 0};

namespace {

void button_draw(const BUTTONCTL* b) {
    uint16_t attr = b->focused ? b->focus_attr : b->attr;
    int style = b->focused ? FRAME_DOUBLE : FRAME_SINGLE;
    if (b->framed) draw_box(attr, style, b->top, b->left, b->bottom, b->right);
    if (b->label != nullptr) print_at(attr, b->label_row, b->label_col, b->label);
}

int16_t button_run(BUTTONCTL* b) {
    b->focused = 1;
    button_draw(b);
    set_cursor_pos(b->label_row, b->label_col + 2);
    b->last_key = key_next();
    return key_in_list(b->exit_keys, b->last_key) ? RESULT_EXIT_KEY : RESULT_UNHANDLED;
}

}  // namespace

int16_t button_proc(uint16_t message, BUTTONCTL* b) {
    switch (message) {
    case MSG_INIT:
        *b = BUTTONCTL{};
        b->attr = default_attr_normal;
        b->focus_attr = default_attr_highlight;
        b->exit_keys = BUTTON_DEFAULT_EXIT_KEYS;
        return 0;
    case MSG_DRAW:
        button_draw(b);
        return 0;
    case MSG_RUN:
        return button_run(b);
    case MSG_RESET:
        b->last_key = 0;
        b->focused = 0;
        // Init already sets a list; this covers a null one, which button_run would otherwise pass
        // to key_in_list.
        if (b->exit_keys == nullptr) b->exit_keys = BUTTON_DEFAULT_EXIT_KEYS;
        return 0;
    default:
        return 0;
    }
}
