#include "editor/form_hooks.h"

#include "editor/colours.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/timing.h"
#include "toolkit/window.h"

int16_t help_not_done(FORMFIELD*) {
    cursor_push();
    cursor_hide();
    notice_show(COLOUR_HELP, "Help Screen - Not done yet");
    delay_hundredths(200);
    notice_close();
    cursor_pop();
    return 1;
}

int16_t accept_field(FORMFIELD*) { return 1; }

void show_help_until_key(const char* text) {
    cursor_push();
    cursor_hide();
    notice_show(COLOUR_HELP, text);
    wait_key();
    notice_close();
    cursor_pop();
}
