// The trivia-editor program: runs the editor on the real terminal.
#include "editor/program_entry.h"
#include "platform/terminal/platform_terminal.h"
#include "platform/files/termination.h"
#include "tablestore/db.h"

int main(int argc, char** argv) {
    terminal_set_short_view(EDITOR_SHORT_VIEW_FIRST_ROW);
    ignore_file_size_signal();
    if (terminal_start() != 0) return 2;
    try {
        return editor_main(argc, argv);
    } catch (const PLATFORM_TERMINATION& termination) {
        // A change that was running is undone rather than kept half made;
        // the exit path then closes the tables and restores the terminal.
        db_rollback_all();
        return 128 + termination.signal_number;
    }
}
