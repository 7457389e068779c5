#pragma once
// The question buffers, form rows and hooks shared by the standard and the
// advanced question editors.
#include <cstdint>

#include "editor/bound_form.h"
#include "forms/form.h"
#include "schema/schemas.h"

// Texts of the question being edited, each sized from its field's rule. The
// number holds the number as shown; the stored form is built when a record
// is written.
struct QUESTION_BUFFERS {
    char number[field_buffer_size(QUESTION_NUMBER_RULE)];
    char line[5][field_buffer_size(LINE_RULE)];
    char answer[field_buffer_size(ANSWER_RULE)];
    char hint[2][field_buffer_size(HINT_RULE)];
    char retry[field_buffer_size(RETRY_RULE)];
    char difficulty[field_buffer_size(DIFFICULTY_RULE)];
    char keyword[6][field_buffer_size(KEY_WORD_RULE)];
};
static_assert(FIRST_LINE_RULE.width == LINE_RULE.width, "line 1 shares the buffers of the other lines");

// Shared by both editors and outliving them: a form left with Esc leaves its
// texts for the next add-mode form of either editor.
extern QUESTION_BUFFERS question_buffers;

// The first row of both question forms: the number.
extern const ROW_LAYOUT number_row_layout;
// The rows after the number, in the order of each table's bindings: question
// lines 1 to 5, answer, hint lines, then for `qvx` the retry limit and the
// difficulty, and the key words (one row higher up in the advanced form).
extern const ROW_LAYOUT qvx_row_layouts[16];
extern const ROW_LAYOUT advanced_row_layouts[14];

// Empties every text of the question but the number.
void clear_question_form();

// The check of a question form on the save key (FORM_CHECK): every row's
// value against its rule, as trivia-db's import checks it. context is the
// rule of each row (const FIELD_RULE* const*), the number's first. A number
// of 0 or none saves nothing and ends the editor, so it needs no check.
int16_t check_question_form(FORMFIELD* table, int16_t row_count, const void* context);

// Validate hooks, run when their field is left: each shows the rule's error
// on the form's status row (forms/form_status.h) when the value is refused
// and lets the focus move on all the same; the save key checks every field
// again and stops the save with a message box.
int16_t validate_question(FORMFIELD* row);    // line 1 of at least 5 characters, else 500
int16_t validate_answer(FORMFIELD* row);      // a non-empty answer, else 501
int16_t validate_retry(FORMFIELD* row);       // 1 to 20, else 502
int16_t validate_difficulty(FORMFIELD* row);  // 1 to 3, else 503

