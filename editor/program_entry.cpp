// The program entry: command line, start-up screen and the main loop.
#include "editor/program_entry.h"

#include <cstring>

#include "editor/app_errors.h"
#include "editor/colours.h"
#include "editor/main_menu.h"
#include "editor/screen_text.h"
#include "editor/title.h"
#include "platform/files/dos_file.h"
#include "toolkit/screen.h"

uint16_t quit_requested = 0;
uint16_t question_init_allowed = 0;
// Holds "YES" and its terminator, matching the prompt's width of 3.
char confirm_answer[4] = "NO";

int editor_main(int argc, char** argv) {
    dos_set_cache_bytes(EDITOR_PAGE_CACHE_BYTES);
    quit_requested = 0;
    // The comparison is exact and looks at the first word only: "QINIT", or "qinit" as the second
    // word, leaves the question tables protected.
    question_init_allowed = (argc > 1 && std::strcmp(argv[1], "qinit") == 0) ? 1 : 0;
    install_app_errors();
    cursor_hide();
    clear_screen(COLOUR_SCREEN);
    show_title();
    cursor_normal();
    // Returns once a command has set quit_requested.
    main_menu_loop();
    return 0;
}
