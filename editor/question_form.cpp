#include "editor/question_form.h"

#include "editor/app_errors.h"
#include "editor/colours.h"
#include "editor/form_hooks.h"
#include "editor/question_numbers.h"
#include "forms/form_status.h"

QUESTION_BUFFERS question_buffers;

namespace {

QUESTION_BUFFERS& q = question_buffers;

// Only faults within FIELD_VALUE_FAULTS count; any other bit that field_faults sets is masked off
// and does not refuse the value.
bool refused(const FIELD_RULE& rule, const char* value) { return (field_faults(rule, value) & FIELD_VALUE_FAULTS) != 0; }

// The row that both question forms leave free above the ownership notice.
constexpr int REFUSAL_ROW = 23;

// Accepts (the focus always moves on), telling the operator on the status
// row when value breaks rule: a box waiting for a key would take the next
// typed character from the field.
int16_t verdict(const FIELD_RULE& rule, const char* value) {
    if (refused(rule, value)) form_status_show(COLOUR_ERROR, REFUSAL_ROW, app_error_text(rule.message));
    return 1;
}

// The row of key word k (0-5) in a form whose key words start on first_row:
// three to a row, the second row's first label padded to line up with the
// first's.
constexpr ROW_LAYOUT keyword_layout(int k, int first_row) {
    constexpr const char* labels[6] = {"Key Words - 1:", "2:", "3:", "            4:", "5:", "6:"};
    constexpr int16_t label_cols[3] = {5, 32, 47};
    constexpr int16_t field_cols[3] = {19, 34, 49};
    int16_t row = static_cast<int16_t>(first_row + k / 3);
    return {row, label_cols[k % 3], labels[k], row, field_cols[k % 3], {"Key word"}, accept_field};
}

constexpr FIELD_HELP line_help = {"Question line", "", "Five lines; a word flows on to the next"};
constexpr FIELD_HELP hint_help = {"Hint", "", "Two lines; a word flows on to the next"};

// Question lines 1 to 5, answer and hints: alike in both forms. The five
// lines are one text, and so are the two hints: what runs past the end of
// one goes on in the next.
constexpr ROW_LAYOUT text_rows[8] = {
    {6, 5, "Question:", 6, 14, {"Question line 1", "", "Five lines; a word flows on to the next"}, validate_question,
     true},
    {7, 5, "        :", 7, 14, line_help, accept_field, true},
    {8, 5, "        :", 8, 14, line_help, accept_field, true},
    {9, 5, "        :", 9, 14, line_help, accept_field, true},
    {10, 5, "        :", 10, 14, line_help, accept_field},
    {12, 7, "Answer:", 12, 14, {"Answer"}, validate_answer},
    {14, 9, "Hint:", 14, 14, hint_help, accept_field, true},
    {15, 9, "    :", 15, 14, hint_help, accept_field},
};

}  // namespace

const ROW_LAYOUT number_row_layout = {4,  10, "Question Number :           F1 = Help   F10 = Save", 4, 27,
                                      {"Question number", "", "Empty or 0: leave without saving"}, accept_field};

const ROW_LAYOUT qvx_row_layouts[16] = {
    text_rows[0],
    text_rows[1],
    text_rows[2],
    text_rows[3],
    text_rows[4],
    text_rows[5],
    text_rows[6],
    text_rows[7],
    {17, 5, "ReTry Limit:    (# of times a user has to answer 1-20)", 17, 18,
     {"Retry limit", "tries", "How often a player may answer"}, validate_retry},
    {19, 5, "Difficulty :    (1=HARD, 2=Medium, 3=Easy)", 19, 18, {"Difficulty", "", "1 hard, 2 medium, 3 easy"},
     validate_difficulty},
    keyword_layout(0, 21),
    keyword_layout(1, 21),
    keyword_layout(2, 21),
    keyword_layout(3, 21),
    keyword_layout(4, 21),
    keyword_layout(5, 21),
};

// With no retry and difficulty rows, the key words start on row 18 here instead of 21.
const ROW_LAYOUT advanced_row_layouts[14] = {
    text_rows[0],          text_rows[1],          text_rows[2],          text_rows[3],          text_rows[4],
    text_rows[5],          text_rows[6],          text_rows[7],          keyword_layout(0, 18), keyword_layout(1, 18),
    keyword_layout(2, 18), keyword_layout(3, 18), keyword_layout(4, 18), keyword_layout(5, 18),
};

// edit_pass calls this after a save so that the next question starts blank; it leaves the number
// alone because each pass writes that anew.
void clear_question_form() {
    for (char* line : q.line) line[0] = '\0';
    q.answer[0] = '\0';
    q.retry[0] = '\0';
    q.difficulty[0] = '\0';
    for (char* hint : q.hint) hint[0] = '\0';
    for (char* keyword : q.keyword) keyword[0] = '\0';
}

int16_t check_question_form(FORMFIELD* table, int16_t row_count, const void* context) {
    const FIELD_RULE* const* rules = static_cast<const FIELD_RULE* const*>(context);
    if (row_count == 0 || number_from_text(table[0].buffer) == 0) return -1;
    // Row i is tested with rules[i], so context needs at least row_count entries in form order.
    // Stopping at the first refusal shows one error at a time; -1 means that no row was refused.
    for (int16_t row = 0; row < row_count; ++row) {
        if (!refused(*rules[row], table[row].buffer)) continue;
        show_app_error(rules[row]->message);
        return row;
    }
    return -1;
}

// The hooks read the shared buffers, not the row they are given, so they suit only forms built on
// question_buffers.
int16_t validate_question(FORMFIELD*) { return verdict(FIRST_LINE_RULE, q.line[0]); }

int16_t validate_answer(FORMFIELD*) { return verdict(ANSWER_RULE, q.answer); }

int16_t validate_retry(FORMFIELD*) { return verdict(RETRY_RULE, q.retry); }

int16_t validate_difficulty(FORMFIELD*) { return verdict(DIFFICULTY_RULE, q.difficulty); }
