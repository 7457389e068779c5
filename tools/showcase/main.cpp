// trivia-showcase: try the toolkit's controls in a terminal.
#include <cstdio>

#include "platform/platform_terminal.h"
#include "tools/showcase/showcase_form.h"

int main() {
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
