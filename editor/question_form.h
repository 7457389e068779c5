#pragma once
// The question buffers, forms and hooks shared by the standard and the
// advanced question editors.
#include <cstdint>

#include "forms/form.h"

// Texts of the question being edited, each one byte longer than its field,
// except number: it holds the visible number (width 8) while the form runs
// and the stored number, which may have nine digits, while a record is
// written.
struct QUESTION_BUFFERS {
    char number[12];
    char line[5][61];
    char answer[61];
    char hint[2][61];
    char retry[3];
    char difficulty[2];
    char keyword[6][13];
};

// Shared by both editors and outliving them: a form left with Esc leaves its
// texts for the next add-mode form of either editor.
extern QUESTION_BUFFERS question_buffers;

// Set by a failing validate hook or an empty question or answer: a pass whose
// flag is set saves nothing. Every validate hook sets or clears it, so the
// last one that ran decides.
extern uint16_t entry_invalid;

constexpr uint16_t QUESTION_NUMBER_WIDTH = 8;
constexpr int QUESTION_FORM_ROWS = 17;
constexpr int ADVANCED_FORM_ROWS = 15;
// Number, question lines, answer, hints, retry limit, difficulty, key words.
extern FORMFIELD question_form[QUESTION_FORM_ROWS];
// The first nine rows of question_form, then the key words one row higher.
extern FORMFIELD advanced_form[ADVANCED_FORM_ROWS];

// Empties the question lines, answer, retry and difficulty; fills the hint
// lines with 59 blanks and the key words with 12 blanks; leaves the number.
void clear_question_form();

// Validate hooks: each accepts (returns 1) and records its verdict in
// entry_invalid, showing the error when the value is refused.
int16_t validate_question(FORMFIELD* row);    // line 1 of at least 5 characters, else 500
int16_t validate_answer(FORMFIELD* row);      // a non-empty answer, else 501
int16_t validate_retry(FORMFIELD* row);       // 1 to 20, else 502
int16_t validate_difficulty(FORMFIELD* row);  // 1 to 3, else 503

int16_t help_question_lines(FORMFIELD* row);
int16_t help_answer(FORMFIELD* row);
int16_t help_retry(FORMFIELD* row);
int16_t help_difficulty(FORMFIELD* row);
