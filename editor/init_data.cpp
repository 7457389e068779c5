// "I)nitialize DATA Files": after a YES, creates `userfile` and `config`
// empty with their indexes and the default configuration record, and, when
// the program was started with `qinit`, both question tables too.
#include <cstring>
#include <vector>

#include "editor/app_errors.h"
#include "editor/colours.h"
#include "editor/main_window.h"
#include "editor/program_entry.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "forms/text_prompt.h"
#include "platform/files/dos_file.h"
#include "schema/field_rules.h"
#include "schema/schemas_create.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/timing.h"
#include "toolkit/window.h"

namespace {

void define_init_window(WINDOW* w, const char* title) {
    define_main_window(w, COLOUR_WINDOW, COLOUR_WARNING_TITLE, title);
}

// Asks for YES; true when the answer field holds exactly "YES", whether the
// prompt ended with Enter or Esc.
bool confirmed() {
    WINDOW warning;
    define_init_window(&warning, " WARNING!! ");
    window_open(&warning);
    print_centred_in(&warning, 3, "You are about to initialize the");
    print_centred_in(&warning, 5, "PROGRAM DATA FILES!!");
    print_centred_in(&warning, 10, "Are you sure you want to do this??");
    print_centred_in(&warning, 12, "Type the word YES if you wish to continue");
    print_centred_in(&warning, 13, "or press ENTER to return to the menu.");
    text_prompt(COLOUR_PROMPT_BOX, "YES/NO", COLOUR_PROMPT_FIELD, 3, FIELD_LETTERS_CAPITALS, confirm_answer);
    window_close(&warning);
    return strcmp(confirm_answer, "YES") == 0;
}

// The tables this run has created, all closed when it ends however it ends,
// so that the next command can open them.
struct INIT_RUN {
    std::vector<DBTABLE*> created;
};

// Creates one table, with its first record when given one, as one
// transaction: a failure leaves the table's files as they were. False after
// its error has been shown.
bool create(INIT_RUN* run, const TABLE_SCHEMA& schema, const char* const* first_record) {
    DBTABLE* table = nullptr;
    dos_error_clear();
    SCHEMA_CREATE_RESULT result = create_schema_table(schema, &table);
    if (table != nullptr) run->created.push_back(table);
    // A configuration without its default record would say "Done!" and then
    // fail in the configuration screen: the record is part of the step.
    if (result == SCHEMA_CREATED && first_record != nullptr && db_add_record(table, nullptr, first_record) != 1)
        result = SCHEMA_TABLE_FAILED;
    if (result == SCHEMA_CREATED && db_commit(table) != 1) result = SCHEMA_TABLE_FAILED;
    if (result != SCHEMA_CREATED && table != nullptr) db_rollback(table);
    if (result == SCHEMA_TABLE_FAILED) show_app_error_detail(ERR_TABLE_CREATE, change_failure_text());
    if (result == SCHEMA_INDEX_FAILED) show_app_error_detail(ERR_INDEX_CREATE, change_failure_text());
    return result == SCHEMA_CREATED;
}

// Creates the tables, printing each step; false after a failure was shown.
bool create_tables(INIT_RUN* run, WINDOW* progress) {
    if (!create(run, userfile_schema, nullptr)) return false;
    print_centred_in(progress, 3, "User DataBase File Done!");
    if (!create(run, config_schema, default_config_values)) return false;
    print_centred_in(progress, 5, "Config File w/defaults Done!");
    const char* questions_line = "Question File(s) Initialization Protected!";
    if (question_init_allowed == 1) {
        if (!create(run, qvx_schema, nullptr) || !create(run, advanced_schema, nullptr)) return false;
        questions_line = "Question File(s) Done!";
    }
    print_centred_in(progress, 7, questions_line);
    delay_hundredths(200);
    print_centred_in(progress, 9, "Computer Library DataBase File Done!");
    print_centred_in(progress, 11, "Files are EMPTY, You now need to input info!!");
    print_centred_in(progress, 13, "---[ Press ANY Key ]---");
    return true;
}

}  // namespace

void initialise_data_files() {
    clear_screen(COLOUR_SCREEN);
    if (!confirmed()) return;
    WINDOW progress;
    define_init_window(&progress, " INITIALIZING ");
    cursor_push();
    cursor_hide();
    window_open(&progress);
    print_centred_in(&progress, 1, "Please Wait!!!");
    INIT_RUN run;
    if (create_tables(&run, &progress)) wait_key();
    window_close(&progress);
    cursor_pop();
    for (DBTABLE* table : run.created) db_close_table(table);
}
