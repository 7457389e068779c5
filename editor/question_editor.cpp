// The question editors: add mode offers the next free number and loops, one
// question per pass, until Esc; modify mode asks for a number, loads that
// question into the same form, saves it once and returns.
#include <cstring>
#include <string>
#include <vector>

#include "editor/app_errors.h"
#include "editor/colours.h"
#include "editor/notices.h"
#include "editor/question_form.h"
#include "editor/question_list.h"
#include "editor/question_numbers.h"
#include "editor/question_tables.h"
#include "editor/question_window.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "forms/text_prompt.h"
#include "toolkit/keyboard.h"

namespace {

constexpr uint16_t RECORD_BUFFER_SIZE = 600;
// Room for a stored number of nine digits or a sign.
constexpr size_t NUMBER_TEXT_SIZE = 12;

// One run of the editor over a table; what is not given stands as here at
// the start.
struct EDIT_RUN {
    const QUESTION_TABLE* q = nullptr;
    DBTABLE* table = nullptr;
    DBINDEX* index = nullptr;
    QUESTION_MODE mode = QUESTION_ADD;
    bool last_pass = false;  // a failed add ends the editor after its pass
    // Numbers as the operator sees them; records hold them converted by
    // stored_question_number and shown_question_number, nowhere else.
    int32_t highest_shown = 0;  // the highest number in the table at the start, 0 when empty
    int32_t shown_number = 0;   // the number of this pass
    char prompt[field_buffer_size(QUESTION_NUMBER_RULE)] = "1";  // the "Question Number:" prompt
    std::vector<FORMFIELD> form = {};
    std::vector<const FIELD_RULE*> row_rules = {};  // the rule of each row of form
    LOADED_RECORD loaded = {};  // the question loaded in modify mode
    // The number field as the loaded question showed it, and the stored
    // number it came from: left unchanged, the stored text is written back.
    std::string loaded_shown_text = {};
    std::string loaded_stored_text = {};
    bool number_kept = false;
    // Where the loaded question stands in the index: a check on the save key
    // moves the cursor, and the update rewrites the record under it.
    LISTED_QUESTION loaded_place = {};
    // The loaded question was opened from the list: Esc in its form goes
    // back to the list, on its row.
    bool from_list = false;
};

// The form: the number row, then one row per binding of the table; and the
// rule of each row, for the check on the save key.
void build_question_form(EDIT_RUN* run) {
    const QUESTION_TABLE& q = *run->q;
    run->form.resize(static_cast<size_t>(q.binding_count) + 1);
    run->form[0] = rule_form_row(number_row_layout, question_buffers.number, QUESTION_NUMBER_RULE);
    build_bound_form(q.layouts, q.bindings, q.binding_count, q.schema->rules, &run->form[1]);
    run->row_rules = {&QUESTION_NUMBER_RULE};
    for (int i = 0; i < q.binding_count; ++i) run->row_rules.push_back(&q.schema->rules[q.bindings[i].field]);
}

// Reads the record under the index into record; 0 when it does not fit.
int read_question(EDIT_RUN* run, char* record, std::vector<char*>* values) {
    values->assign(static_cast<size_t>(run->q->schema->field_count) + 1, nullptr);
    return read_current_record(run->table, run->index, record, RECORD_BUFFER_SIZE, values->data(),
                               run->q->schema->field_count);
}

const char* stored_number_text(const EDIT_RUN* run, const std::vector<char*>& values) {
    return field_or_empty(values.data(), run->q->schema->field_count, run->q->number_field);
}

// The number shown for a record; a record without a stored number counts
// as 0.
int32_t shown_number_of(const EDIT_RUN* run, const std::vector<char*>& values) {
    int32_t stored = number_from_text(stored_number_text(run, values));
    return stored == 0 ? 0 : shown_question_number(stored);
}

// The highest number in the table, 0 for an empty table. When the last
// question cannot be found or read no number would be safe to offer: its
// error is shown and the result is 0.
int find_highest_number(EDIT_RUN* run) {
    run->highest_shown = 0;
    int last = move_to_last_record(run->table, run->index);
    if (last == 0) return 1;
    if (last != 1) {
        show_app_error_detail(ERR_QUESTION_READ, repair_advice(run->q->schema->name));
        return 0;
    }
    char record[RECORD_BUFFER_SIZE];
    std::vector<char*> values;
    if (read_question(run, record, &values) != 1) {
        show_app_error(ERR_QUESTION_READ);
        return 0;
    }
    run->highest_shown = shown_number_of(run, values);
    return 1;
}

void draw_prompt_screen(const EDIT_RUN* run) {
    clear_screen(COLOUR_QUESTION_SCREEN);
    print_centred(COLOUR_HEADING, 5, "Which Question do you wish to modify ??");
    print_centred(COLOUR_HEADING, 7, "Enter 0 for a LIST of the questions: find, open or delete");
    print_centred(COLOUR_HEADING, 18, run->q->view_hint);
}

// What the list ended with, for choose_question: 1 a question was chosen,
// 0 the editor ends, 2 back to the prompt.
int list_questions(EDIT_RUN* run) {
    const QUESTION_LIST_RESULT listed = question_list_choose(*run->q, run->table, run->index, &run->loaded_place);
    run->from_list = listed == QUESTION_LIST_CHOSEN;
    if (listed == QUESTION_LIST_CHOSEN) return 1;
    if (listed == QUESTION_LIST_LEFT) return 2;
    if (listed == QUESTION_LIST_EMPTY) show_app_error(ERR_NO_QUESTIONS);
    return 0;
}

// Modify mode: asks for a number, or runs the list when it is 0, until the
// index is on the question to modify: 1. 0 when the editor ends: after Esc
// at the prompt, or after an error has been shown. A question left with Esc
// after it was opened from the list brings the list back first.
int choose_question(EDIT_RUN* run) {
    if (run->from_list) {
        const int listed = list_questions(run);
        if (listed != 2) return listed;
    }
    for (;;) {
        draw_prompt_screen(run);
        if (text_prompt(COLOUR_NUMBER_PROMPT_BOX, "Question Number:", COLOUR_PROMPT_FIELD, QUESTION_NUMBER_RULE.width,
                        QUESTION_NUMBER_RULE.char_class, run->prompt) == -1)
            return 0;
        const int32_t wanted = number_from_text(run->prompt);
        if (wanted == 0) {
            run->loaded_place = {};
            const int listed = list_questions(run);
            if (listed == 2) continue;
            return listed;
        }
        if (wanted > HIGHEST_QUESTION_NUMBER) {
            show_app_error(ERR_NUMBER_LIMIT);
            return 0;
        }
        if (wanted > run->highest_shown) {
            show_app_error(ERR_NUMBER_TOO_LARGE);
            return 0;
        }
        char key_text[NUMBER_TEXT_SIZE];
        number_to_text(stored_question_number(wanted), key_text, sizeof key_text);
        // The first question of that number.
        run->loaded_place = {.key = key_text, .duplicate = 0, .line = ""};
        if (find_exact(run->table, run->index, key_text)) return 1;
        show_app_error(ERR_QUESTION_NOT_FOUND);
        return 0;
    }
}

// Modify mode: loads the question under the index into the buffers. 0 after
// an error has been shown.
int load_question_to_modify(EDIT_RUN* run) {
    if (choose_question(run) != 1) return 0;
    char record[RECORD_BUFFER_SIZE];
    std::vector<char*> values;
    if (read_question(run, record, &values) != 1) {
        show_app_error(ERR_QUESTION_READ);
        return 0;
    }
    run->shown_number = shown_question_number(number_from_text(stored_number_text(run, values)));
    number_to_text(run->shown_number, question_buffers.number, sizeof question_buffers.number);
    run->loaded_shown_text = question_buffers.number;
    run->loaded_stored_text = stored_number_text(run, values);
    run->loaded_place.line = field_or_empty(values.data(), run->q->schema->field_count, run->q->line_field);
    load_bound_fields(&run->loaded, values.data(), run->q->schema->field_count, run->q->bindings,
                      run->q->binding_count);
    return 1;
}

// On the save key, a number that another question holds: refused with its
// message (true). Modify mode keeps the question's own number, however it
// is written.
bool number_refused(const EDIT_RUN* run) {
    const int32_t shown = number_from_text(question_buffers.number);
    if (shown <= 0) return false;
    const int32_t stored = stored_question_number(shown);
    const bool modifying = run->mode == QUESTION_MODIFY;
    if (modifying && stored == number_from_text(run->loaded_stored_text.c_str())) return false;
    char key_text[NUMBER_TEXT_SIZE];
    number_to_text(stored, key_text, sizeof key_text);
    const bool taken = find_exact(run->table, run->index, key_text);
    if (modifying && move_to_question(question_source(*run->q, run->table, run->index), run->loaded_place) != 1) {
        show_app_error(ERR_QUESTION_READ);
        return true;
    }
    if (taken) show_app_error_about(ERR_NUMBER_TAKEN, std::to_string(shown));
    return taken;
}

// The check of the save key (FORM_CHECK, context the EDIT_RUN): every row
// against its rule, then the number.
int16_t check_question_save(FORMFIELD* table, int16_t row_count, const void* context) {
    const EDIT_RUN* run = static_cast<const EDIT_RUN*>(context);
    const int16_t refused = check_question_form(table, row_count, run->row_rules.data());
    if (refused >= 0) return refused;
    return number_refused(run) ? 0 : -1;
}

void draw_form_headings(const EDIT_RUN* run) {
    clear_screen(COLOUR_QUESTION_SCREEN);
    print_centred(COLOUR_HEADING, 1, run->mode == QUESTION_MODIFY ? "MODE: Modify Questions" : "MODE: Add Questions");
    print_centred(COLOUR_HEADING, 2, run->q->quit_hint);
    print_centred(COLOUR_HEADING, 24, ownership_notice);
}

// Writes the question of the buffers under the pass's number; 0 when the
// editor must end after an error that has been shown.
int save_question(EDIT_RUN* run) {
    int field_count = run->q->schema->field_count;
    std::vector<const char*> values(static_cast<size_t>(field_count) + 1, nullptr);
    store_bound_fields(&run->loaded, run->q->bindings, run->q->binding_count, values.data(), field_count);
    char stored_text[NUMBER_TEXT_SIZE];
    number_to_text(stored_question_number(run->shown_number), stored_text, sizeof stored_text);
    values[static_cast<size_t>(run->q->number_field)] =
        run->number_kept ? run->loaded_stored_text.c_str() : stored_text;
    if (run->mode == QUESTION_MODIFY) {
        if (!update_as_one_change(run->table, run->index, values.data())) {
            show_app_error_detail(ERR_QUESTION_UPDATE, change_failure_text());
            return 0;
        }
    } else if (!add_as_one_change(run->table, values.data())) {
        show_app_error_detail(ERR_QUESTION_ADD, change_failure_text());
        run->last_pass = true;
    }
    return 1;
}

// Add mode: the number the next pass offers, the first free one after the
// number just saved. 0 after an error has been shown.
int offer_next_number(EDIT_RUN* run) {
    int32_t next = 0;
    if (first_free_number(question_source(*run->q, run->table, run->index), run->shown_number + 1, &next) != 1) {
        show_app_error_detail(ERR_QUESTION_READ, repair_advice(run->q->schema->name));
        return 0;
    }
    run->shown_number = next;
    return 1;
}

// One pass over the form. 0 when the editor ends.
int edit_pass(EDIT_RUN* run) {
    if (run->mode == QUESTION_ADD && run->shown_number > HIGHEST_QUESTION_NUMBER) {
        show_app_error(ERR_TABLE_FULL);
        return 0;
    }
    number_to_text(run->shown_number, question_buffers.number, sizeof question_buffers.number);
    run->loaded.values.clear();
    run->number_kept = false;
    if (run->mode == QUESTION_MODIFY && load_question_to_modify(run) != 1) return 0;
    draw_form_headings(run);
    // The check keeps the form open, with everything typed, until every
    // value passes its rule.
    if (form_run(COLOUR_FORM_LABEL, COLOUR_FORM_FIELD, static_cast<int>(run->form.size()), run->form.data(), KEY_F10,
                 KEY_F1, check_question_save, run) == -1)
        return run->mode == QUESTION_MODIFY && run->from_list ? 1 : 0;
    run->number_kept = !run->loaded.values.empty() && run->loaded_shown_text == question_buffers.number;
    // Clearing the number (or typing 0) ends the editor without saving.
    run->shown_number = number_from_text(question_buffers.number);
    if (run->shown_number == 0) return 0;
    if (save_question(run) != 1) return 0;
    clear_question_form();
    if (run->mode == QUESTION_MODIFY || run->last_pass) return 0;
    return offer_next_number(run);
}

}  // namespace

void run_question_editor(const QUESTION_TABLE& q, QUESTION_MODE mode) {
    EDIT_RUN run{.q = &q, .mode = mode};
    build_question_form(&run);
    run.table = open_screen_table(q.schema->name, NUMBER_INDEX, &run.index, SCREEN_WRITES);
    if (run.table == nullptr) return;
    if (find_highest_number(&run) == 1) {
        run.shown_number = run.highest_shown + 1;
        while (edit_pass(&run) == 1) {
        }
    }
    db_close_table(run.table);
}

void question_editor(QUESTION_MODE mode) { run_question_editor(qvx_table, mode); }
