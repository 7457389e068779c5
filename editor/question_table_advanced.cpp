// The advanced question table `advanced`: the standard editor and viewer over
// a table without retry limit and difficulty, with its own field order (line
// 4 is stored before line 3) and the key words one row higher.
#include "editor/colours.h"
#include "editor/question_form.h"
#include "editor/question_tables.h"
#include "editor/screens.h"

namespace {

QUESTION_BUFFERS& q = question_buffers;

constexpr const FIELD_RULE* rules = advanced_rules;

const FIELD_BINDING advanced_bindings[] = {
    bind_field(rules, ADV_QUESTION1, q.line[0]), bind_field(rules, ADV_QUESTION2, q.line[1]),
    bind_field(rules, ADV_QUESTION3, q.line[2]), bind_field(rules, ADV_QUESTION4, q.line[3]),
    bind_field(rules, ADV_QUESTION5, q.line[4]), bind_field(rules, ADV_ANSWER1, q.answer),
    bind_field(rules, ADV_HINT1, q.hint[0]),     bind_field(rules, ADV_HINT2, q.hint[1]),
    bind_field(rules, ADV_KEYW1, q.keyword[0]),  bind_field(rules, ADV_KEYW2, q.keyword[1]),
    bind_field(rules, ADV_KEYW3, q.keyword[2]),  bind_field(rules, ADV_KEYW4, q.keyword[3]),
    bind_field(rules, ADV_KEYW5, q.keyword[4]),  bind_field(rules, ADV_KEYW6, q.keyword[5]),
};
static_assert(sizeof advanced_bindings / sizeof advanced_bindings[0] ==
              sizeof advanced_row_layouts / sizeof advanced_row_layouts[0]);

// No difficulty and retries; the key words stand on rows 17 and 19.
const VIEW_ITEM advanced_view[] = {
    {17, 10, COLOUR_VIEW_LABEL, "Keywords:", nullptr}, {17, 20, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw1"},
    {17, 35, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw2"}, {17, 50, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw3"},
    {19, 20, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw4"}, {19, 35, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw5"},
    {19, 50, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw6"},
};

}  // namespace

const QUESTION_TABLE advanced_table = {
    &advanced_schema,
    ADV_NUMBER,
    ADV_QUESTION1,
    advanced_bindings,
    sizeof advanced_bindings / sizeof advanced_bindings[0],
    advanced_row_layouts,
    "To VIEW questions please utilize the View Questions Command",
    "To QUIT.   No Save - Press ESC",
    advanced_view,
    sizeof advanced_view / sizeof advanced_view[0],
};

void advanced_editor(QUESTION_MODE mode) { run_question_editor(advanced_table, mode); }

void advanced_viewer() { run_question_viewer(advanced_table); }
