// "S)ysOp Game Configuration": the one record of `config` in a ten-row form,
// rewritten in place when the form is left with F10.
#include "editor/app_errors.h"
#include "editor/form_hooks.h"
#include "editor/record_fields.h"
#include "editor/schemas.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "forms/form.h"
#include "toolkit/keyboard.h"

namespace {

constexpr uint16_t RECORD_BUFFER_SIZE = 200;

// One byte longer than each field's width.
char bbs[30];
char sysop[27];
char lomess[41];
char time_limit[3];
char example[3];
char local_monitor[4];
char local_beeps[4];
char pt_hard[4];
char pt_med[4];
char pt_easy[4];

const FIELD_BINDING config_bindings[] = {
    {CONFIG_BBS, bbs, 29},
    {CONFIG_SYSOP, sysop, 26},
    {CONFIG_LOMESS, lomess, 40},
    {CONFIG_TIME, time_limit, 2},
    {CONFIG_EXAMPLE, example, 2},
    {CONFIG_LOCALM, local_monitor, 3},
    {CONFIG_LOCALB, local_beeps, 3},
    {CONFIG_PT_HARD, pt_hard, 3},
    {CONFIG_PT_MED, pt_med, 3},
    {CONFIG_PT_EASY, pt_easy, 3},
};
constexpr int CONFIG_BINDING_COUNT = sizeof config_bindings / sizeof config_bindings[0];

// Classes: 1 any character, 4 digits, 10 letters in capitals. The ranges in
// the hints are the door's advice; no row enforces them.
FORMFIELD config_form[] = {
    {7, 15, " BBS Name:", 7, 26, bbs, 29, 1, help_not_done, accept_field},
    {8, 15, "    SysOp:", 8, 26, sysop, 26, 1, help_not_done, accept_field},
    {10, 15, "   LogOff:", 10, 26, lomess, 40, 1, help_not_done, accept_field},
    {12, 15, "     Time:    (Time Limit PER Question 1-10 min)", 12, 26, time_limit, 2, 4, help_not_done,
     accept_field},
    {13, 15, "Questions:    (How Many Questions 1-10)", 13, 26, example, 2, 4, help_not_done, accept_field},
    {14, 15, "  Local M:    (Local Monitor On/Off)", 14, 26, local_monitor, 3, 10, help_not_done, accept_field},
    {15, 15, "  Local B:    (Local Beeps On/Off)", 15, 26, local_beeps, 3, 10, help_not_done, accept_field},
    {17, 15, "PT - Hard:    (Point Value for HARD Questions)", 17, 26, pt_hard, 3, 4, help_not_done,
     accept_field},
    {18, 15, "PT -  Med:    (Point Value for Medium Questions)", 18, 26, pt_med, 3, 4, help_not_done,
     accept_field},
    {19, 15, "PT - Easy:    (Point Value for Easy Questions)", 19, 26, pt_easy, 3, 4, help_not_done,
     accept_field},
};
constexpr int CONFIG_FORM_ROWS = sizeof config_form / sizeof config_form[0];

void empty_buffers() {
    for (const FIELD_BINDING& b : config_bindings) b.buffer[0] = '\0';
}

// Loads the configuration record into the buffers; 0 when there is none or
// it cannot be read whole (then nothing would be safe to write back).
int load_config(DBTABLE* config, DBINDEX* index, LOADED_RECORD* loaded) {
    if (db_first_record(config, index) != 1) return 0;
    char record[RECORD_BUFFER_SIZE];
    char* values[CONFIG_FIELD_COUNT + 1];
    if (read_current_record(config, index, record, RECORD_BUFFER_SIZE, values, CONFIG_FIELD_COUNT) != 1) return 0;
    load_bound_fields(loaded, values, CONFIG_FIELD_COUNT, config_bindings, CONFIG_BINDING_COUNT);
    return 1;
}

}  // namespace

void config_screen() {
    empty_buffers();
    DBINDEX* index = nullptr;
    DBTABLE* config = open_screen_table(config_schema.name, BBS_INDEX, &index);
    if (config == nullptr) return;
    LOADED_RECORD loaded;
    if (load_config(config, index, &loaded) != 1) {
        show_app_error(ERR_CONFIG_FIND);
        db_close_table(config);
        return;
    }
    draw_form_screen("SysOp Configuration Screen");
    if (form_run(0x17, 0x5A, CONFIG_FORM_ROWS, config_form, KEY_F10, KEY_F1) == 1) {
        const char* values[CONFIG_FIELD_COUNT + 1];
        store_bound_fields(&loaded, config_bindings, CONFIG_BINDING_COUNT, values, CONFIG_FIELD_COUNT);
        if (db_update_record(config, index, values) != 1) show_app_error(ERR_USER_EMPTY);
    }
    db_close_table(config);
}
