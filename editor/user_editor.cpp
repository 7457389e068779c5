// "U)ser Information - Modify": one existing record of `userfile`, chosen by
// its number or from the list of players, edited in a twelve-row form and
// rewritten in place with F10. Users are never added or deleted here.
#include <string>

#include "editor/app_errors.h"
#include "editor/bound_form.h"
#include "editor/colours.h"
#include "editor/form_hooks.h"
#include "editor/notices.h"
#include "editor/question_numbers.h"
#include "editor/record_fields.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "editor/user_list.h"
#include "forms/form.h"
#include "forms/text_prompt.h"
#include "schema/schemas.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/window.h"

namespace {

constexpr uint16_t RECORD_BUFFER_SIZE = 200;

constexpr const FIELD_RULE* rules = userfile_rules;

char usernum[field_buffer_size(rules[USER_USERNUM])];
char username[field_buffer_size(rules[USER_USERNAME])];
char points[field_buffer_size(rules[USER_POINTS])];
char alias[field_buffer_size(rules[USER_ALIAS])];
char user_prompt[field_buffer_size(rules[USER_PROMPT])];
char xpertmode[field_buffer_size(rules[USER_XPERTMODE])];
char hint[field_buffer_size(rules[USER_HINT])];
char letter[field_buffer_size(rules[USER_LETTER])];
char question[field_buffer_size(rules[USER_QUESTION])];
char xpertquest[field_buffer_size(rules[USER_XPERTQUEST])];
char libnum[field_buffer_size(rules[USER_LIBNUM])];
char date[field_buffer_size(rules[USER_DATE])];

const FIELD_BINDING user_bindings[] = {
    bind_field(rules, USER_USERNUM, usernum),       bind_field(rules, USER_USERNAME, username),
    bind_field(rules, USER_POINTS, points),         bind_field(rules, USER_ALIAS, alias),
    bind_field(rules, USER_PROMPT, user_prompt),    bind_field(rules, USER_XPERTMODE, xpertmode),
    bind_field(rules, USER_HINT, hint),             bind_field(rules, USER_LETTER, letter),
    bind_field(rules, USER_QUESTION, question),     bind_field(rules, USER_XPERTQUEST, xpertquest),
    bind_field(rules, USER_LIBNUM, libnum),         bind_field(rules, USER_DATE, date),
};
constexpr int USER_BINDING_COUNT = sizeof user_bindings / sizeof user_bindings[0];

// One row per binding, in the same order. Nothing is validated: every row
// accepts what is typed.
const ROW_LAYOUT user_layout[USER_BINDING_COUNT] = {
    {7, 15, "   User Number:", 7, 31, {"User number", "", "Changed, it renumbers the player"}, accept_field},
    {8, 15, "     User Name:", 8, 31, {"User name"}, accept_field},
    {10, 15, "        Points:", 10, 31, {"Points"}, accept_field},
    {11, 15, "         Alias:", 11, 31, {"Alias"}, accept_field},
    {12, 15, "Command Prompt:", 12, 31, {"Command prompt"}, accept_field},
    {13, 15, "    Xpert Mode:", 13, 31, {"Xpert mode"}, accept_field},
    {14, 15, "          Hint:", 14, 31, {"Hint"}, accept_field},
    {15, 15, "        Letter:", 15, 31, {"Letter"}, accept_field},
    {16, 15, "    Question #:", 16, 31, {"Question number"}, accept_field},
    {17, 15, " Adv Question#:", 17, 31, {"Advanced question"}, accept_field},
    {18, 15, "  Library Card:", 18, 31, {"Library card"}, accept_field},
    {19, 15, "  Last Date On:           (example: 11/10/92)", 19, 31, {"Last date on", "", "Shaped like 11/10/92"},
     accept_field},
};

// The date keeps its last value until a record is loaded.
void empty_buffers() {
    for (const FIELD_BINDING& b : user_bindings)
        if (b.buffer != date) b.buffer[0] = '\0';
}

void draw_number_screen() {
    clear_screen(COLOUR_SCREEN);
    explode_box(COLOUR_USER_BOX, FRAME_DOUBLE, 3, 9, 20, 70, 1, 1, 0);
    print_centred(COLOUR_USER_BOX, 5, door_name);
    print_centred(COLOUR_USER_BOX, 6, ownership_notice);
    print_at(COLOUR_USER_BOX_TEXT, 8, 17, "Enter User Record Number:");
    print_at(COLOUR_USER_BOX_TEXT, 16, 15, "Information: This is provided to update/modify");
    print_at(COLOUR_USER_BOX_TEXT, 17, 15, "             user information.  NOT to add users.");
}

// Positions the index on the user whose usernum is exactly key (compared as
// text, so leading zeros count). 0 after error 650.
int find_user(DBTABLE* userfile, DBINDEX* index, const char* key) {
    if (find_exact(userfile, index, key)) return 1;
    show_app_error(ERR_USER_NOT_FOUND);
    return 0;
}

// Asks for a number or runs the list; 1 with the index on the chosen user, 0
// when the editor ends (after Esc at the prompt, or after an error has been
// shown).
int choose_user(DBTABLE* userfile, DBINDEX* index) {
    // As wide as a user number; any character may be typed.
    char number[field_buffer_size(rules[USER_USERNUM])] = "00000000";
    draw_number_screen();
    // Esc returns to the main menu.
    const int typed = text_prompt(COLOUR_PROMPT_BOX, "0 for LIST", COLOUR_PROMPT_FIELD, rules[USER_USERNUM].width,
                                  FIELD_TEXT, number);
    cursor_hide();
    if (typed == -1) return 0;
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
    FORMFIELD user_form[USER_BINDING_COUNT];
    build_bound_form(user_layout, user_bindings, USER_BINDING_COUNT, rules, user_form);
    if (form_run(COLOUR_FORM_LABEL, COLOUR_FORM_FIELD, USER_BINDING_COUNT, user_form, KEY_F10, KEY_F1) != 1) return;
    const char* values[USERFILE_FIELD_COUNT + 1];
    store_bound_fields(&loaded, user_bindings, USER_BINDING_COUNT, values, USERFILE_FIELD_COUNT);
    if (!update_as_one_change(userfile, index, values)) show_app_error_detail(ERR_USER_EMPTY, change_failure_text());
}

}  // namespace

void user_editor() {
    empty_buffers();
    DBINDEX* index = nullptr;
    DBTABLE* userfile = open_screen_table(userfile_schema.name, NUMBER_INDEX, &index, SCREEN_WRITES);
    if (userfile == nullptr) return;
    if (db_first_record(userfile, index) != 1)
        show_app_error(ERR_USER_EMPTY);
    else if (choose_user(userfile, index) == 1)
        edit_user(userfile, index);
    db_close_table(userfile);
}
