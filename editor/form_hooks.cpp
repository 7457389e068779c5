/*
 * Shows help texts in a notice panel, either for a fixed time or until a key is pressed, saving
 * the cursor state beforehand and restoring it once the panel is closed.
 */
#include "editor/form_hooks.h"

#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/timing.h"
#include "toolkit/window.h"

namespace {

constexpr uint16_t HELP_ATTR = 0x20;

}  // namespace

int16_t help_not_done(FORMFIELD*) {
    cursor_push();
    cursor_hide();
    notice_show(HELP_ATTR, "Help Screen - Not done yet");
    delay_hundredths(200);
    notice_close();
    cursor_pop();
    return 1;
}

int16_t accept_field(FORMFIELD*) { return 1; }

void show_help_until_key(const char* text) {
    cursor_push();
    cursor_hide();
    notice_show(HELP_ATTR, text);
    wait_key();
    notice_close();
    cursor_pop();
}
