// The program's fixed texts and the "not available" notice.
#include "editor/notices.h"

#include "editor/colours.h"
#include "editor/main_window.h"
#include "editor/screen_text.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

const char* const door_name = "Quorvane Series Trivia Door";
const char* const ownership_notice = "(C) 1994 Quorvane Door Works - All Rights Reserved";

// Needs nothing from its caller and leaves no state behind; main_menu_loop clears the screen and
// draws the menu again afterwards.
void show_not_available() {
    struct NOTICE_LINE {
        int row;
        const char* text;
    };
    // Rows count within the window's interior, not on the screen; the gaps in the numbers are the
    // blank lines between the paragraphs.
    static const NOTICE_LINE lines[] = {
        {3, "This Function is not TOTALLY complete"},
        {4, "or has simply NOT been made available"},
        {5, "for this release.  Not all functions"},
        {10, "Watch for the RELEASE Program SOON!"},
        {11, "Programs will be updated frequently."},
        {13, "- Press any key to continue -"},
    };
    clear_screen(COLOUR_SCREEN);
    WINDOW notice;
    define_main_window(&notice, COLOUR_NOTICE, COLOUR_NOTICE_TITLE, " SORRY!! ");
    // The cursor's state is saved before it is hidden, and restored last, after the window has
    // closed.
    cursor_push();
    cursor_hide();
    window_open(&notice);
    for (const NOTICE_LINE& line : lines) print_centred_in(&notice, line.row, line.text);
    wait_key();
    window_close(&notice);
    cursor_pop();
}
