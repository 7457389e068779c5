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

// As the standard screen without difficulty and retries; the key words
// stand on rows 17 and 19.
const VIEW_ITEM advanced_view[] = {
    {4, 30, 0x0F, "Question Number:", 0},  {4, 47, 0x8C, nullptr, ADV_NUMBER},
    {6, 10, 0x0F, "Question:", 0},         {6, 20, 0x05, nullptr, ADV_QUESTION1},
    {7, 20, 0x05, nullptr, ADV_QUESTION2}, {8, 20, 0x05, nullptr, ADV_QUESTION3},
    {9, 20, 0x05, nullptr, ADV_QUESTION4}, {10, 20, 0x05, nullptr, ADV_QUESTION5},
    {12, 10, 0x0F, "  Answer:", 0},        {12, 20, 0x0E, nullptr, ADV_ANSWER1},
    {14, 10, 0x0F, "    Hint:", 0},        {14, 20, 0x09, nullptr, ADV_HINT1},
    {15, 20, 0x09, nullptr, ADV_HINT2},    {17, 10, 0x0F, "Keywords:", 0},
    {17, 20, 0x06, nullptr, ADV_KEYW1},    {17, 35, 0x06, nullptr, ADV_KEYW2},
    {17, 50, 0x06, nullptr, ADV_KEYW3},    {19, 20, 0x06, nullptr, ADV_KEYW4},
    {19, 35, 0x06, nullptr, ADV_KEYW5},    {19, 50, 0x06, nullptr, ADV_KEYW6},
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
    advanced_view,
    sizeof advanced_view / sizeof advanced_view[0],
};

void advanced_editor(int mode) { run_question_editor(advanced_table, mode); }

void advanced_viewer() { run_question_viewer(advanced_table); }
