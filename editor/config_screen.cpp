// "S)ysOp Game Configuration": the one record of `config` in a ten-row form,
// rewritten in place when the form is left with F10.
#include "editor/app_errors.h"
#include "editor/bound_form.h"
#include "editor/colours.h"
#include "editor/form_hooks.h"
#include "editor/record_fields.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "forms/form.h"
#include "schema/schemas.h"
#include "toolkit/keyboard.h"

namespace {

// Room for the whole record while load_config reads it. A record that cannot be read whole makes
// the load fail, and the screen then ends with an error instead of opening the form.
constexpr uint16_t RECORD_BUFFER_SIZE = 200;

// Being constexpr, this lets the buffer sizes below be computed at compile time: a width changed
// in a rule resizes its buffer with it.
constexpr const FIELD_RULE* rules = config_rules;

char bbs[field_buffer_size(rules[CONFIG_BBS])];
char sysop[field_buffer_size(rules[CONFIG_SYSOP])];
char lomess[field_buffer_size(rules[CONFIG_LOMESS])];
char time_limit[field_buffer_size(rules[CONFIG_TIME])];
char example[field_buffer_size(rules[CONFIG_EXAMPLE])];
char local_monitor[field_buffer_size(rules[CONFIG_LOCALM])];
char local_beeps[field_buffer_size(rules[CONFIG_LOCALB])];
char pt_hard[field_buffer_size(rules[CONFIG_PT_HARD])];
char pt_med[field_buffer_size(rules[CONFIG_PT_MED])];
char pt_easy[field_buffer_size(rules[CONFIG_PT_EASY])];

// The order here is the order of the form's rows. build_bound_form joins binding i to
// config_layout[i] by position alone, so swapping two entries in one table only would put a label
// beside another field's value.
const FIELD_BINDING config_bindings[] = {
    bind_field(rules, CONFIG_BBS, bbs),
    bind_field(rules, CONFIG_SYSOP, sysop),
    bind_field(rules, CONFIG_LOMESS, lomess),
    bind_field(rules, CONFIG_TIME, time_limit),
    bind_field(rules, CONFIG_EXAMPLE, example),
    bind_field(rules, CONFIG_LOCALM, local_monitor),
    bind_field(rules, CONFIG_LOCALB, local_beeps),
    bind_field(rules, CONFIG_PT_HARD, pt_hard),
    bind_field(rules, CONFIG_PT_MED, pt_med),
    bind_field(rules, CONFIG_PT_EASY, pt_easy),
};
// Also the size of config_layout and of the form. A binding added without its layout row still
// compiles, and leaves a zeroed last row with a null label and no validate hook.
constexpr int CONFIG_BINDING_COUNT = sizeof config_bindings / sizeof config_bindings[0];

// One row per binding, in the same order. The ranges in the hints are the
// door's advice; no row enforces them.
const ROW_LAYOUT config_layout[CONFIG_BINDING_COUNT] = {
    {7, 15, " BBS Name:", 7, 26, {"BBS name"}, accept_field},
    {8, 15, "    SysOp:", 8, 26, {"SysOp"}, accept_field},
    {10, 15, "   LogOff:", 10, 26, {"LogOff message"}, accept_field},
    {12, 15, "     Time:    (Time Limit PER Question 1-10 min)", 12, 26,
     {"Time", "", "Minutes per question, 1 to 10"}, accept_field},
    {13, 15, "Questions:    (How Many Questions 1-10)", 13, 26, {"Questions", "", "How many questions, 1 to 10"},
     accept_field},
    {14, 15, "  Local M:    (Local Monitor On/Off)", 14, 26, {"Local monitor", "", "ON or OFF"}, accept_field},
    {15, 15, "  Local B:    (Local Beeps On/Off)", 15, 26, {"Local beeps", "", "ON or OFF"}, accept_field},
    {17, 15, "PT - Hard:    (Point Value for HARD Questions)", 17, 26, {"Hard points"}, accept_field},
    {18, 15, "PT -  Med:    (Point Value for Medium Questions)", 18, 26, {"Medium points"},
     accept_field},
    {19, 15, "PT - Easy:    (Point Value for Easy Questions)", 19, 26, {"Easy points"}, accept_field},
};

// The buffers outlive a visit to the screen, so text from an earlier visit is emptied before the
// next load.
void empty_buffers() {
    for (const FIELD_BINDING& b : config_bindings) b.buffer[0] = '\0';
}

// Loads the configuration record into the buffers; 0 when there is none or
// it cannot be read whole (then nothing would be safe to write back).
int load_config(DBTABLE* config, DBINDEX* index, LOADED_RECORD* loaded) {
    // The configuration is the first record in index order; later records are not looked at.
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
    DBTABLE* config = open_screen_table(config_schema.name, BBS_INDEX, &index, SCREEN_WRITES);
    if (config == nullptr) return;
    // Carries the record as read from load_config to store_bound_fields, which makes the values to
    // write from it and the edited buffers.
    LOADED_RECORD loaded;
    if (load_config(config, index, &loaded) != 1) {
        show_app_error(ERR_CONFIG_FIND);
        db_close_table(config);
        return;
    }
    draw_form_screen("SysOp Configuration Screen");
    FORMFIELD config_form[CONFIG_BINDING_COUNT];
    build_bound_form(config_layout, config_bindings, CONFIG_BINDING_COUNT, rules, config_form);
    // Only a result of 1 leads to a write. After any other result the typed text stays in the
    // buffers until empty_buffers drops it on the next visit.
    if (form_run(COLOUR_FORM_LABEL, COLOUR_FORM_FIELD, CONFIG_BINDING_COUNT, config_form, KEY_F10, KEY_F1) == 1) {
        const char* values[CONFIG_FIELD_COUNT + 1];
        store_bound_fields(&loaded, config_bindings, CONFIG_BINDING_COUNT, values, CONFIG_FIELD_COUNT);
        // The update rewrites the record under the index cursor. That is still the one load_config
        // found, because neither hook of the form touches the table.
        if (!update_as_one_change(config, index, values)) show_app_error_detail(ERR_USER_EMPTY, change_failure_text());
    }
    db_close_table(config);
}
