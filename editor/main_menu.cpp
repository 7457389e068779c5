// The main menu and its action table.
#include "editor/main_menu.h"

#include <cstring>

#include "editor/colours.h"
#include "editor/program_entry.h"
#include "editor/notices.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "editor/title.h"
#include "toolkit/screen.h"

// An item's position is its command number, from 0 for the initialisation to 11 for the exit.
// main_menu_choose returns it and main_menu_dispatch uses it as the index into main_menu_actions,
// so an item moved here must move there too.
const char* const main_menu_items[MAIN_MENU_ITEM_COUNT + 1] = {
    "I)nitialize DATA Files",
    "S)ysOp Game Configuration",
    "U)ser Information - Modify",
    "Q)uestions DB - Modify",
    "Q)uestions DB - Add",
    "Q)uestions DB - View",
    "A)dvanced DB - Modify",
    "A)dvanced DB - Add",
    "A)dvanced DB - View",
    "L)ibrary - Modify/Add Info",
    "C)atalog of Products",
    "E)xit to DOS - QUIT Program",
    nullptr,
};

MENUCTL main_menu;

namespace {

// The action table holds functions without parameters, so these four fix the mode of the two
// editors.
void modify_questions() { question_editor(QUESTION_MODIFY); }
void add_questions() { question_editor(QUESTION_ADD); }
void modify_advanced() { advanced_editor(QUESTION_MODIFY); }
void add_advanced() { advanced_editor(QUESTION_ADD); }

// Only sets the flag: main_menu_loop sees it once the dispatch has returned, and editor_main then
// returns 0.
void exit_to_dos() {
    clear_screen(COLOUR_SCREEN);
    quit_requested = 1;
}

// One action per item of main_menu_items, in the same order.
void (*const main_menu_actions[MAIN_MENU_ITEM_COUNT])() = {
    initialise_data_files, config_screen,   user_editor,  modify_questions,   add_questions,     question_viewer,
    modify_advanced,       add_advanced,    advanced_viewer, show_not_available, show_product_list, exit_to_dos,
};

}  // namespace

int main_menu_choose() {
    menu_proc(MSG_INIT, &main_menu);
    main_menu.attr = COLOUR_MENU;
    main_menu.sel_attr = COLOUR_MENU_SELECTED;
    main_menu.top = 5;
    main_menu.left = 25;
    main_menu.bottom = 19;
    main_menu.right = 55;
    main_menu.items = main_menu_items;
    main_menu.marks = nullptr;
    main_menu.title = "Your Choice ??";
    main_menu.title_attr = COLOUR_MENU_TITLE;
    print_centred(COLOUR_SCREEN_TEXT, 22, ownership_notice);
    print_centred(COLOUR_SCREEN_TEXT, 2, door_name);
    menu_proc(MSG_DRAW, &main_menu);
    // Every exit key carries out the highlighted item; no key leaves without a choice.
    for (;;) {
        const int16_t result = menu_proc(MSG_RUN, &main_menu);
        if (result == RESULT_EXIT_KEY) return main_menu.current;
        // A key the menu did not handle is tried as a hot letter, then the menu runs again.
        if (result == RESULT_UNHANDLED) menu_hot_letter(&main_menu);
    }
}

void main_menu_dispatch(int index) {
    // An index outside 0 to 11 does nothing, and the loop shows the menu again.
    if (index >= 0 && index < MAIN_MENU_ITEM_COUNT) main_menu_actions[index]();
}

void main_menu_loop() {
    while (!quit_requested) {
        // The initialisation compares this buffer with "YES" whether its prompt ended with Enter
        // or Esc, so a YES left from an earlier run could confirm the next one unasked.
        std::strcpy(confirm_answer, "NO");
        clear_screen(COLOUR_SCREEN);
        const int choice = main_menu_choose();
        set_cursor_pos(19, 0);
        main_menu_dispatch(choice);
    }
}
