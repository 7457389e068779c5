// The trivia-editor program: runs the editor on the real terminal.
#include "editor/editor_main.h"
#include "platform/platform_terminal.h"

int main(int argc, char** argv) {
    terminal_set_short_view(EDITOR_SHORT_VIEW_FIRST_ROW);
    if (terminal_start() != 0) return 2;
    try {
        return editor_main(argc, argv);
    } catch (const PLATFORM_TERMINATION& termination) {
        // The terminal is restored by the exit path.
        return 128 + termination.signal_number;
    }
}
