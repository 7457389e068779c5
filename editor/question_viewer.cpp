// The question viewers: the operator types a number, sees the whole question
// read-only, presses a key and is offered "N", the next number, so that Enter
// pages through the questions in number order. 0 leaves.
#include <cstring>
#include <vector>

#include "editor/app_errors.h"
#include "editor/colours.h"
#include "editor/question_numbers.h"
#include "editor/question_tables.h"
#include "editor/screen_table.h"
#include "editor/screen_text.h"
#include "editor/screens.h"
#include "forms/text_prompt.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace {

constexpr uint16_t RECORD_BUFFER_SIZE = 600;
constexpr size_t KEY_TEXT_SIZE = 12;

struct VIEW_RUN {
    const QUESTION_TABLE* q;
    DBTABLE* table;
    DBINDEX* index;
    char record[RECORD_BUFFER_SIZE];
    std::vector<char*> values;
};

int read_question(VIEW_RUN* run) {
    run->values.assign(static_cast<size_t>(run->q->schema->field_count) + 1, nullptr);
    return read_current_record(run->table, run->index, run->record, RECORD_BUFFER_SIZE, run->values.data(),
                               run->q->schema->field_count);
}

const char* value_of(const VIEW_RUN* run, int field) {
    return field_or_empty(run->values.data(), run->q->schema->field_count, field);
}

// The number, the question lines, the answer and the hints, placed and
// coloured alike on both tables' screens.
const VIEW_ITEM shared_view[] = {
    {4, 30, COLOUR_VIEW_LABEL, "Question Number:", nullptr}, {4, 47, COLOUR_VIEW_NUMBER, nullptr, "Number"},
    {6, 10, COLOUR_VIEW_LABEL, "Question:", nullptr}, {6, 20, COLOUR_VIEW_QUESTION, nullptr, "Question1"},
    {7, 20, COLOUR_VIEW_QUESTION, nullptr, "Question2"}, {8, 20, COLOUR_VIEW_QUESTION, nullptr, "Question3"},
    {9, 20, COLOUR_VIEW_QUESTION, nullptr, "Question4"}, {10, 20, COLOUR_VIEW_QUESTION, nullptr, "Question5"},
    {12, 10, COLOUR_VIEW_LABEL, "  Answer:", nullptr}, {12, 20, COLOUR_VIEW_ANSWER, nullptr, "Answer1"},
    {14, 10, COLOUR_VIEW_LABEL, "    Hint:", nullptr}, {14, 20, COLOUR_VIEW_HINT, nullptr, "hint1"},
    {15, 20, COLOUR_VIEW_HINT, nullptr, "hint2"},
};

int field_position(const TABLE_SCHEMA* schema, const char* name) {
    for (int f = 0; f < schema->field_count; ++f)
        if (strcmp(schema->fields[f], name) == 0) return f;
    return -1;
}

void draw_items(const VIEW_RUN* run, const VIEW_ITEM* items, int count, const char* number) {
    for (int i = 0; i < count; ++i) {
        const VIEW_ITEM& item = items[i];
        const char* text = item.label;
        if (text == nullptr) {
            int field = field_position(run->q->schema, item.field);
            text = field == run->q->number_field ? number : value_of(run, field);
        }
        print_at(item.attr, item.row, item.col, text);
    }
}

// Every text goes to the screen with print_at, values exactly as stored:
// neither filled out nor cut.
void draw_question(const VIEW_RUN* run, int32_t visible_number) {
    clear_screen(COLOUR_VIEW_SCREEN);
    char number[KEY_TEXT_SIZE];
    number_to_text(visible_number, number, sizeof number);
    draw_items(run, shared_view, sizeof shared_view / sizeof shared_view[0], number);
    draw_items(run, run->q->view_items, run->q->view_item_count, number);
}

// Shows questions until the operator types 0 or an error ends the viewer.
void view_questions(VIEW_RUN* run, int32_t highest_shown) {
    char prompt[field_buffer_size(QUESTION_NUMBER_RULE)] = "0";
    int32_t shown = 0;  // the number of the question last shown
    for (;;) {
        clear_screen(COLOUR_VIEW_SCREEN);
        print_centred(COLOUR_VIEW_HEADING, 4, "VIEW QUESTION(s)");
        print_centred(COLOUR_VIEW_HEADING, 6, "Enter Question Number to View");
        print_centred(COLOUR_VIEW_HEADING, 18, "To QUIT enter 0 and press ENTER");
        text_prompt(COLOUR_VIEW_PROMPT_BOX, "Question Number:", COLOUR_PROMPT_FIELD, QUESTION_NUMBER_RULE.width,
                    QUESTION_NUMBER_RULE.char_class, prompt);
        // Only the first character is tested: "07" also leaves.
        if (prompt[0] == '0') return;
        int32_t wanted = (prompt[0] == 'N' || prompt[0] == 'n') ? shown + 1 : number_from_text(prompt);
        if (wanted > HIGHEST_QUESTION_NUMBER) {
            show_app_error(ERR_NUMBER_LIMIT);
            return;
        }
        if (wanted > highest_shown) {
            show_app_error(ERR_NUMBER_TOO_LARGE);
            return;
        }
        char key_text[KEY_TEXT_SIZE];
        number_to_text(stored_question_number(wanted), key_text, sizeof key_text);
        if (!find_exact(run->table, run->index, key_text)) {
            show_app_error(ERR_QUESTION_NOT_FOUND);
            return;
        }
        if (read_question(run) != 1) {
            show_app_error(ERR_QUESTION_READ);
            return;
        }
        shown = shown_question_number(number_from_text(value_of(run, run->q->number_field)));
        cursor_push();
        cursor_hide();
        draw_question(run, shown);
        wait_key();
        cursor_pop();
        strcpy(prompt, "N");
    }
}

}  // namespace

void run_question_viewer(const QUESTION_TABLE& q) {
    VIEW_RUN run{&q, nullptr, nullptr, {}, {}};
    run.table = open_screen_table(q.schema->name, NUMBER_INDEX, &run.index, SCREEN_READS);
    if (run.table == nullptr) return;
    int last = move_to_last_record(run.table, run.index);
    if (last == 0) {
        show_app_error(ERR_NO_QUESTIONS);
    } else if (last != 1) {
        // Without the highest number no question could be checked against it.
        show_app_error_detail(ERR_QUESTION_READ, repair_advice(q.schema->name));
    } else if (read_question(&run) != 1) {
        show_app_error(ERR_QUESTION_READ);
    } else {
        view_questions(&run, shown_question_number(number_from_text(value_of(&run, q.number_field))));
    }
    db_close_table(run.table);
}

void question_viewer() { run_question_viewer(qvx_table); }
