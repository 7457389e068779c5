// "U)ser Information - Modify": one existing record of `userfile`, chosen by
// its number or from the list of players, edited in a twelve-row form and
// rewritten in place with F10. Users are never added or deleted here.
#include <string>

#include "editor/app_errors.h"
#include "editor/form_hooks.h"
#include "editor/notices.h"
#include "editor/question_numbers.h"
#include "editor/record_fields.h"
#include "editor/schemas.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "editor/user_list.h"
#include "forms/form.h"
#include "forms/text_prompt.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/window.h"

namespace {

constexpr uint16_t RECORD_BUFFER_SIZE = 200;

// One byte longer than each field's width.
char usernum[9];
char username[27];
char points[11];
char alias[21];
char user_prompt[21];
char xpertmode[4];
char hint[4];
char letter[4];
char question[9];
char xpertquest[9];
char libnum[9];
char date[9];

const FIELD_BINDING user_bindings[] = {
    {USER_USERNUM, usernum, 8},       {USER_USERNAME, username, 26}, {USER_POINTS, points, 10},
    {USER_ALIAS, alias, 20},          {USER_PROMPT, user_prompt, 20}, {USER_XPERTMODE, xpertmode, 3},
    {USER_HINT, hint, 3},             {USER_LETTER, letter, 3},       {USER_QUESTION, question, 8},
    {USER_XPERTQUEST, xpertquest, 8}, {USER_LIBNUM, libnum, 8},       {USER_DATE, date, 8},
};
constexpr int USER_BINDING_COUNT = sizeof user_bindings / sizeof user_bindings[0];

// Nothing is validated: every row accepts what is typed (1 any, 4 digits).
FORMFIELD user_form[] = {
    {7, 15, "   User Number:", 7, 31, usernum, 8, 4, help_not_done, accept_field},
    {8, 15, "     User Name:", 8, 31, username, 26, 1, help_not_done, accept_field},
    {10, 15, "        Points:", 10, 31, points, 10, 4, help_not_done, accept_field},
    {11, 15, "         Alias:", 11, 31, alias, 20, 1, help_not_done, accept_field},
    {12, 15, "Command Prompt:", 12, 31, user_prompt, 20, 1, help_not_done, accept_field},
    {13, 15, "    Xpert Mode:", 13, 31, xpertmode, 3, 1, help_not_done, accept_field},
    {14, 15, "          Hint:", 14, 31, hint, 3, 1, help_not_done, accept_field},
    {15, 15, "        Letter:", 15, 31, letter, 3, 1, help_not_done, accept_field},
    {16, 15, "    Question #:", 16, 31, question, 8, 4, help_not_done, accept_field},
    {17, 15, " Adv Question#:", 17, 31, xpertquest, 8, 4, help_not_done, accept_field},
    {18, 15, "  Library Card:", 18, 31, libnum, 8, 4, help_not_done, accept_field},
    {19, 15, "  Last Date On:           (example: 11/10/92)", 19, 31, date, 8, 1, help_not_done, accept_field},
};
constexpr int USER_FORM_ROWS = sizeof user_form / sizeof user_form[0];

// The date keeps its last value until a record is loaded.
void empty_buffers() {
    for (const FIELD_BINDING& b : user_bindings)
        if (b.buffer != date) b.buffer[0] = '\0';
}

void draw_number_screen() {
    clear_screen(0x07);
    explode_box(0x1F, 0, 3, 9, 20, 70, 1, 1, 0);
    print_centred(0x1F, 5, door_name);
    print_centred(0x1F, 6, ownership_notice);
    print_at(0x17, 8, 17, "Enter User Record Number:");
    print_at(0x17, 16, 15, "Information: This is provided to update/modify");
    print_at(0x17, 17, 15, "             user information.  NOT to add users.");
}

// Positions the index on the user whose usernum is exactly key (compared as
// text, so leading zeros count). 0 after error 650.
int find_user(DBTABLE* userfile, DBINDEX* index, const char* key) {
    if (find_exact(userfile, index, key)) return 1;
    show_app_error(ERR_USER_NOT_FOUND);
    return 0;
}

// Asks for a number or runs the list; 1 with the index on the chosen user, 0
// when the editor ends (any error has been shown).
int choose_user(DBTABLE* userfile, DBINDEX* index) {
    char number[9] = "00000000";
    draw_number_screen();
    // Enter and Esc both take what the prompt holds.
    text_prompt(0x17, "0 for LIST", 0x47, 8, 1, number);
    cursor_hide();
    if (number_from_text(number) != 0) return find_user(userfile, index, number);
    std::string key;
    USER_LIST_RESULT result = user_list_choose(userfile, index, &key);
    if (result != USER_LIST_CHOSEN) return 0;
    if (db_first_record(userfile, index) != 1) {
        show_app_error(ERR_USER_EMPTY);
        return 0;
    }
    return find_user(userfile, index, key.c_str());
}

// Loads the user under the index into the buffers. 0 when the record cannot
// be read whole: a form of empty buffers would overwrite it when saved.
int load_user(DBTABLE* userfile, DBINDEX* index, LOADED_RECORD* loaded) {
    char record[RECORD_BUFFER_SIZE];
    char* values[USERFILE_FIELD_COUNT + 1];
    if (read_current_record(userfile, index, record, RECORD_BUFFER_SIZE, values, USERFILE_FIELD_COUNT) != 1)
        return 0;
    load_bound_fields(loaded, values, USERFILE_FIELD_COUNT, user_bindings, USER_BINDING_COUNT);
    return 1;
}

void edit_user(DBTABLE* userfile, DBINDEX* index) {
    cursor_normal();
    LOADED_RECORD loaded;
    if (load_user(userfile, index, &loaded) != 1) {
        show_app_error(ERR_USER_NOT_FOUND);
        return;
    }
    draw_form_screen("User Record Update Screen");
    if (form_run(0x17, 0x5A, USER_FORM_ROWS, user_form, KEY_F10, KEY_F1) != 1) return;
    const char* values[USERFILE_FIELD_COUNT + 1];
    store_bound_fields(&loaded, user_bindings, USER_BINDING_COUNT, values, USERFILE_FIELD_COUNT);
    if (db_update_record(userfile, index, values) != 1) show_app_error(ERR_USER_EMPTY);
}

}  // namespace

void user_editor() {
    empty_buffers();
    DBINDEX* index = nullptr;
    DBTABLE* userfile = open_screen_table(userfile_schema.name, NUMBER_INDEX, &index);
    if (userfile == nullptr) return;
    if (db_first_record(userfile, index) != 1)
        show_app_error(ERR_USER_EMPTY);
    else if (choose_user(userfile, index) == 1)
        edit_user(userfile, index);
    db_close_table(userfile);
}
