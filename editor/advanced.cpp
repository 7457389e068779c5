// The advanced question table `advanced`: the standard editor and viewer over
// a table without retry limit and difficulty, with its own field order (line
// 4 is stored before line 3) and the key words one row higher.
#include "editor/question_form.h"
#include "editor/question_tables.h"
#include "editor/screens.h"

namespace {

QUESTION_BUFFERS& q = question_buffers;

const FIELD_BINDING advanced_bindings[] = {
    {ADV_QUESTION1, q.line[0], 60}, {ADV_QUESTION2, q.line[1], 60}, {ADV_QUESTION3, q.line[2], 60},
    {ADV_QUESTION4, q.line[3], 60}, {ADV_QUESTION5, q.line[4], 60}, {ADV_ANSWER1, q.answer, 60},
    {ADV_HINT1, q.hint[0], 60},     {ADV_HINT2, q.hint[1], 60},     {ADV_KEYW1, q.keyword[0], 12},
    {ADV_KEYW2, q.keyword[1], 12},  {ADV_KEYW3, q.keyword[2], 12},  {ADV_KEYW4, q.keyword[3], 12},
    {ADV_KEYW5, q.keyword[4], 12},  {ADV_KEYW6, q.keyword[5], 12},
};

const VIEW_LABEL advanced_labels[] = {
    {4, 30, "Question Number:"}, {6, 10, "Question:"},  {12, 10, "  Answer:"},
    {14, 10, "    Hint:"},       {17, 10, "Keywords:"},
};

const VIEW_VALUE advanced_values[] = {
    {6, 20, 0x05, ADV_QUESTION1, 60}, {7, 20, 0x05, ADV_QUESTION2, 60}, {8, 20, 0x05, ADV_QUESTION3, 60},
    {9, 20, 0x05, ADV_QUESTION4, 60}, {10, 20, 0x05, ADV_QUESTION5, 60}, {12, 20, 0x0E, ADV_ANSWER1, 60},
    {14, 20, 0x09, ADV_HINT1, 60},    {15, 20, 0x09, ADV_HINT2, 60},     {17, 20, 0x06, ADV_KEYW1, 12},
    {17, 35, 0x06, ADV_KEYW2, 12},    {17, 50, 0x06, ADV_KEYW3, 12},     {19, 20, 0x06, ADV_KEYW4, 12},
    {19, 35, 0x06, ADV_KEYW5, 12},    {19, 50, 0x06, ADV_KEYW6, 12},
};

}  // namespace

const QUESTION_TABLE advanced_table = {
    &advanced_schema,
    ADV_NUMBER,
    advanced_bindings,
    sizeof advanced_bindings / sizeof advanced_bindings[0],
    advanced_form,
    ADVANCED_FORM_ROWS,
    "To VIEW questions please utilize the View Questions Command",
    "To QUIT.   No Save - Press ESC",
    advanced_labels,
    sizeof advanced_labels / sizeof advanced_labels[0],
    advanced_values,
    sizeof advanced_values / sizeof advanced_values[0],
};

void advanced_editor(int mode) { run_question_editor(advanced_table, mode); }

void advanced_viewer() { run_question_viewer(advanced_table); }
