/*
 * Shows a form row's help and accepts field values; both hooks return 1 in every case, even for a
 * row without help text.
 */
#include "editor/form_hooks.h"

#include "editor/colours.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/window.h"

int16_t show_field_help(FORMFIELD* row) {
    if (row->help_text == nullptr) return 1;
    cursor_push();
    cursor_hide();
    notice_show(COLOUR_HELP, row->help_text);
    wait_key();
    notice_close();
    cursor_pop();
    return 1;
}

int16_t accept_field(FORMFIELD*) { return 1; }
