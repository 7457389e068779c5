// trivia-showcase: try the toolkit's controls in a terminal.
#include <cstdio>

#include "platform/terminal/platform_terminal.h"
#include "tools/showcase/showcase_form.h"

int main() {
    // The title stands on row 0 and row 24 stays empty: a 24-row terminal shows rows 0 to 23.
    terminal_set_short_view(0);
    if (terminal_start() != 0) return 2;
    int status = 0;
    try {
        showcase_run();
    } catch (const PLATFORM_TERMINATION&) {
        status = 1;
    }
    terminal_stop();
    return status;
}
