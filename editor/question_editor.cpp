// The question editors: add mode offers the next free number and loops, one
// question per pass, until Esc; modify mode asks for a number, loads that
// question into the same form, saves it once and returns.
#include <cstring>
#include <string>
#include <vector>

#include "editor/app_errors.h"
#include "editor/notices.h"
#include "editor/question_form.h"
#include "editor/question_numbers.h"
#include "editor/question_tables.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "forms/text_prompt.h"
#include "toolkit/keyboard.h"

namespace {

constexpr uint16_t RECORD_BUFFER_SIZE = 600;
constexpr int32_t FIRST_STORED_NUMBER = QUESTION_NUMBER_BIAS + 1;
// Room for a stored number of nine digits or a sign, beyond the prompt's
// eight-digit field.
constexpr size_t KEY_TEXT_SIZE = 12;

// The number being worked on: visible while the form runs, stored (biased)
// from the save step to the next pass.
int32_t current_number = 0;

struct EDIT_RUN {
    const QUESTION_TABLE* q;
    DBTABLE* table;
    DBINDEX* index;
    int mode;
    int32_t next_number;  // stored number the next added question gets
    char prompt[9];       // the "Question Number:" prompt, "1" at every start
    LOADED_RECORD loaded; // the question loaded in modify mode
    // The number field as the loaded question showed it, and the stored
    // number it came from: left unchanged, the stored text is written back.
    std::string shown_number;
    std::string stored_number_text;
    bool number_kept;
};

// Reads the record under the index into record; 0 when it does not fit.
int read_question(EDIT_RUN* run, char* record, std::vector<char*>* values) {
    values->assign(static_cast<size_t>(run->q->schema->field_count) + 1, nullptr);
    return read_current_record(run->table, run->index, record, RECORD_BUFFER_SIZE, values->data(),
                               run->q->schema->field_count);
}

int32_t stored_number(const EDIT_RUN* run, const std::vector<char*>& values) {
    return number_from_text(field_or_empty(values.data(), run->q->schema->field_count, run->q->number_field));
}

// The stored number after the highest one in the table, 10000001 for an
// empty table. 0 when the last question cannot be found or read: no number
// would be safe to offer.
int find_next_number(EDIT_RUN* run) {
    run->next_number = FIRST_STORED_NUMBER;
    int last = move_to_last_record(run->table, run->index);
    if (last == 0) return 1;
    char record[RECORD_BUFFER_SIZE];
    std::vector<char*> values;
    if (last != 1 || read_question(run, record, &values) != 1) return 0;
    int32_t n = stored_number(run, values);
    run->next_number = (n == 0) ? FIRST_STORED_NUMBER : n + 1;
    return 1;
}

// Modify mode: asks for a number and loads that question into the buffers.
// 0 after an error has been shown.
int load_question_to_modify(EDIT_RUN* run) {
    clear_screen(0x1F);
    print_centred(0x1F, 5, "Which Question do you wish to modify ??");
    print_centred(0x1F, 18, run->q->view_hint);
    // Enter and Esc both take what the prompt holds.
    text_prompt(0xB0, "Question Number:", 0x47, 8, 4, run->prompt);
    int32_t wanted = number_from_text(run->prompt) + QUESTION_NUMBER_BIAS;
    if (wanted > run->next_number - 1) {
        show_app_error(ERR_NUMBER_TOO_LARGE);
        return 0;
    }
    char key_text[KEY_TEXT_SIZE];
    number_to_text(wanted, key_text, sizeof key_text);
    if (!find_exact(run->table, run->index, key_text)) {
        show_app_error(ERR_QUESTION_NOT_FOUND);
        return 0;
    }
    char record[RECORD_BUFFER_SIZE];
    std::vector<char*> values;
    if (read_question(run, record, &values) != 1) {
        show_app_error(ERR_QUESTION_READ);
        return 0;
    }
    current_number = stored_number(run, values) - QUESTION_NUMBER_BIAS;
    number_to_text(current_number, question_buffers.number, sizeof question_buffers.number);
    run->shown_number.assign(question_buffers.number, strnlen(question_buffers.number, QUESTION_NUMBER_WIDTH));
    run->stored_number_text =
        field_or_empty(values.data(), run->q->schema->field_count, run->q->number_field);
    load_bound_fields(&run->loaded, values.data(), run->q->schema->field_count, run->q->bindings,
                      run->q->binding_count);
    return 1;
}

void draw_form_headings(const EDIT_RUN* run) {
    clear_screen(0x1F);
    print_centred(0x1F, 1, run->mode == 1 ? "MODE: Modify Questions" : "MODE: Add Questions");
    print_centred(0x1F, 2, run->q->quit_hint);
    print_centred(0x1F, 24, ownership_notice);
}

// Writes the question of the buffers; 0 when the editor must end after an
// error that has been shown.
int save_question(EDIT_RUN* run) {
    int field_count = run->q->schema->field_count;
    std::vector<const char*> values(static_cast<size_t>(field_count) + 1, nullptr);
    store_bound_fields(&run->loaded, run->q->bindings, run->q->binding_count, values.data(), field_count);
    values[static_cast<size_t>(run->q->number_field)] =
        run->number_kept ? run->stored_number_text.c_str() : question_buffers.number;
    if (run->mode == 1) {
        if (db_update_record(run->table, run->index, values.data()) != 1) {
            show_app_error(ERR_QUESTION_UPDATE);
            return 0;
        }
    } else if (db_add_record(run->table, nullptr, values.data()) != 1) {
        show_app_error(ERR_QUESTION_ADD);
        // The editor ends after this pass, as in modify mode.
        run->mode = 1;
    }
    ++current_number;
    return 1;
}

// One pass over the form. 0 when the editor ends.
int edit_pass(EDIT_RUN* run) {
    current_number -= QUESTION_NUMBER_BIAS;
    number_to_text(current_number, question_buffers.number, sizeof question_buffers.number);
    run->loaded.values.clear();
    run->number_kept = false;
    if (run->mode == 1 && load_question_to_modify(run) != 1) return 0;
    draw_form_headings(run);
    if (form_run(0x17, 0x5A, run->q->form_rows, run->q->form, KEY_F10, KEY_F1) == -1) return 0;
    run->number_kept = !run->loaded.values.empty() && run->shown_number == question_buffers.number;
    current_number = number_from_text(question_buffers.number);
    if (current_number > 0) {
        current_number += QUESTION_NUMBER_BIAS;
        number_to_text(current_number, question_buffers.number, sizeof question_buffers.number);
    }
    // Only the fields that were left or saved in were validated.
    if (question_buffers.line[0][0] == '\0' || question_buffers.answer[0] == '\0') entry_invalid = 1;
    if (current_number > 0 && entry_invalid == 0 && save_question(run) != 1) return 0;
    clear_question_form();
    return (current_number != 0 && run->mode == 0) ? 1 : 0;
}

}  // namespace

void run_question_editor(const QUESTION_TABLE& q, int mode) {
    entry_invalid = 0;
    current_number = 0;
    EDIT_RUN run{&q, nullptr, nullptr, mode, 0, "1", {}, {}, {}, false};
    run.table = open_screen_table(q.schema->name, NUMBER_INDEX, &run.index);
    if (run.table == nullptr) return;
    if (find_next_number(&run) != 1) {
        show_app_error(ERR_QUESTION_READ);
    } else {
        current_number = run.next_number;
        while (edit_pass(&run) == 1) {
        }
    }
    db_close_table(run.table);
}

void question_editor(int mode) { run_question_editor(qvx_table, mode); }
