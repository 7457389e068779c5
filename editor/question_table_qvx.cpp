// The standard question table `qvx` for the question editor and viewer.
#include "editor/colours.h"
#include "editor/question_form.h"
#include "editor/question_tables.h"

namespace {

// The advanced table binds these same buffers, so loading a record through either table overwrites
// what the other left there.
QUESTION_BUFFERS& q = question_buffers;

constexpr const FIELD_RULE* rules = qvx_rules;

// Binding order is form order: entry i is edited on row i of the layouts, so retries and
// difficulty come between the hints and the key words.
const FIELD_BINDING qvx_bindings[] = {
    bind_field(rules, QVX_QUESTION1, q.line[0]), bind_field(rules, QVX_QUESTION2, q.line[1]),
    bind_field(rules, QVX_QUESTION3, q.line[2]), bind_field(rules, QVX_QUESTION4, q.line[3]),
    bind_field(rules, QVX_QUESTION5, q.line[4]), bind_field(rules, QVX_ANSWER1, q.answer),
    bind_field(rules, QVX_HINT1, q.hint[0]),     bind_field(rules, QVX_HINT2, q.hint[1]),
    bind_field(rules, QVX_RETRIES, q.retry),     bind_field(rules, QVX_DIFFLEVEL, q.difficulty),
    bind_field(rules, QVX_KEYW1, q.keyword[0]),  bind_field(rules, QVX_KEYW2, q.keyword[1]),
    bind_field(rules, QVX_KEYW3, q.keyword[2]),  bind_field(rules, QVX_KEYW4, q.keyword[3]),
    bind_field(rules, QVX_KEYW5, q.keyword[4]),  bind_field(rules, QVX_KEYW6, q.keyword[5]),
};
// Only the counts are compared; swapping two entries in one array still compiles but pairs a
// buffer with another field's row.
static_assert(sizeof qvx_bindings / sizeof qvx_bindings[0] == sizeof qvx_row_layouts / sizeof qvx_row_layouts[0]);

// Field names are matched with strcmp, case included; a name the schema lacks draws as empty text,
// not as an error.
const VIEW_ITEM qvx_view[] = {
    {17, 8, COLOUR_VIEW_LABEL, "Difficulty:", nullptr}, {17, 22, COLOUR_VIEW_RATING, nullptr, "difflevel"},
    {17, 40, COLOUR_VIEW_LABEL, "Retries:", nullptr}, {17, 49, COLOUR_VIEW_RATING, nullptr, "retries"},
    {19, 10, COLOUR_VIEW_LABEL, "Keywords:", nullptr}, {19, 20, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw1"},
    {19, 35, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw2"}, {19, 50, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw3"},
    {20, 20, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw4"}, {20, 35, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw5"},
    {20, 50, COLOUR_VIEW_KEY_WORDS, nullptr, "keyw6"},
};

}  // namespace

// Initialisers are positional and must follow QUESTION_TABLE's member order; the header's extern
// declaration gives this const object external linkage.
const QUESTION_TABLE qvx_table = {
    &qvx_schema,
    QVX_NUMBER,
    QVX_QUESTION1,
    qvx_bindings,
    sizeof qvx_bindings / sizeof qvx_bindings[0],
    qvx_row_layouts,
    "To VIEW questions please utilize the V)iew Questions Command",
    "To QUIT.  No Save - Press ESC",
    qvx_view,
    sizeof qvx_view / sizeof qvx_view[0],
};
