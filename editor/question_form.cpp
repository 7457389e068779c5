#include "editor/question_form.h"

#include <cstring>

#include "editor/app_errors.h"
#include "editor/form_hooks.h"
#include "editor/question_numbers.h"

QUESTION_BUFFERS question_buffers;
uint16_t entry_invalid = 0;

namespace {

QUESTION_BUFFERS& q = question_buffers;

// Classes: 1 any character, 4 digits, 9 any character with letters in capitals.
constexpr uint16_t ANY = 1;
constexpr uint16_t DIGITS = 4;
constexpr uint16_t CAPITALS = 9;

int16_t verdict(bool accepted, uint16_t error) {
    if (accepted) {
        entry_invalid = 0;
    } else {
        show_app_error(error);
        entry_invalid = 1;
    }
    return 1;
}

// The text converted as the door converts it: atol, taken as 16 bits.
int16_t text_as_int16(const char* text) { return static_cast<int16_t>(number_from_text(text)); }

void fill_blanks(char* buffer, size_t count) {
    memset(buffer, ' ', count);
    buffer[count] = '\0';
}

// The form row of key word k (0-5) in a form whose key words start on
// first_row: three to a row, the second row's first label padded to line up
// with the first's.
FORMFIELD keyword_row(int k, int first_row) {
    static const char* const labels[6] = {"Key Words - 1:", "2:", "3:", "            4:", "5:", "6:"};
    static const int16_t label_cols[3] = {5, 32, 47};
    static const int16_t field_cols[3] = {19, 34, 49};
    int16_t row = static_cast<int16_t>(first_row + k / 3);
    return {row,           label_cols[k % 3], labels[k], row, field_cols[k % 3], q.keyword[k], 12, CAPITALS,
            help_not_done, accept_field};
}

}  // namespace

FORMFIELD question_form[QUESTION_FORM_ROWS] = {
    {4, 10, "Question Number :           F1 = Help   F10 = Save", 4, 27, q.number, QUESTION_NUMBER_WIDTH,
     DIGITS, help_not_done, accept_field},
    {6, 5, "Question:", 6, 14, q.line[0], 60, ANY, help_question_lines, validate_question},
    {7, 5, "        :", 7, 14, q.line[1], 60, ANY, help_question_lines, accept_field},
    {8, 5, "        :", 8, 14, q.line[2], 60, ANY, help_question_lines, accept_field},
    {9, 5, "        :", 9, 14, q.line[3], 60, ANY, help_question_lines, accept_field},
    {10, 5, "        :", 10, 14, q.line[4], 60, ANY, help_not_done, accept_field},
    {12, 7, "Answer:", 12, 14, q.answer, 60, CAPITALS, help_answer, validate_answer},
    {14, 9, "Hint:", 14, 14, q.hint[0], 60, ANY, help_not_done, accept_field},
    {15, 9, "    :", 15, 14, q.hint[1], 60, ANY, help_not_done, accept_field},
    {17, 5, "ReTry Limit:    (# of times a user has to answer 1-20)", 17, 18, q.retry, 2, DIGITS, help_retry,
     validate_retry},
    {19, 5, "Difficulty :    (1=HARD, 2=Medium, 3=Easy)", 19, 18, q.difficulty, 1, DIGITS, help_difficulty,
     validate_difficulty},
    keyword_row(0, 21), keyword_row(1, 21), keyword_row(2, 21),
    keyword_row(3, 21), keyword_row(4, 21), keyword_row(5, 21),
};

FORMFIELD advanced_form[ADVANCED_FORM_ROWS] = {
    question_form[0],
    question_form[1],
    question_form[2],
    question_form[3],
    question_form[4],
    question_form[5],
    question_form[6],
    question_form[7],
    question_form[8],
    keyword_row(0, 18), keyword_row(1, 18), keyword_row(2, 18),
    keyword_row(3, 18), keyword_row(4, 18), keyword_row(5, 18),
};

void clear_question_form() {
    for (char* line : q.line) line[0] = '\0';
    q.answer[0] = '\0';
    q.retry[0] = '\0';
    q.difficulty[0] = '\0';
    for (char* hint : q.hint) fill_blanks(hint, 59);
    for (char* keyword : q.keyword) fill_blanks(keyword, 12);
}

int16_t validate_question(FORMFIELD*) { return verdict(strlen(q.line[0]) >= 5, ERR_QUESTION_SHORT); }

int16_t validate_answer(FORMFIELD*) { return verdict(q.answer[0] != '\0', ERR_ANSWER_EMPTY); }

int16_t validate_retry(FORMFIELD*) {
    int16_t retry = text_as_int16(q.retry);
    return verdict(retry >= 1 && retry <= 20, ERR_RETRY_RANGE);
}

int16_t validate_difficulty(FORMFIELD*) {
    int16_t difficulty = text_as_int16(q.difficulty);
    return verdict(difficulty >= 1 && difficulty <= 3, ERR_DIFFICULTY_RANGE);
}

int16_t help_question_lines(FORMFIELD*) {
    show_help_until_key("You may enter up to 60 characters\nper line 5 line max\n\n- Press any key -");
    return 1;
}

int16_t help_answer(FORMFIELD*) {
    show_help_until_key("You may enter up to 60 characters\nper line 1 line max\n\n- Press any key -");
    return 1;
}

int16_t help_retry(FORMFIELD*) {
    show_help_until_key(
        "How many times does a user get\nto answer the question\n\nValid values are 1 to 20\n\n- Press any key -");
    return 1;
}

int16_t help_difficulty(FORMFIELD*) {
    show_help_until_key("Difficulty Level:\n1 = HARD\n2 = Medium\n3 = Easy\n- Press any key -");
    return 1;
}
