// The standard question table `qvx` for the question editor and viewer.
#include "editor/question_form.h"
#include "editor/question_tables.h"

namespace {

QUESTION_BUFFERS& q = question_buffers;

const FIELD_BINDING qvx_bindings[] = {
    {QVX_QUESTION1, q.line[0], 60}, {QVX_QUESTION2, q.line[1], 60}, {QVX_QUESTION3, q.line[2], 60},
    {QVX_QUESTION4, q.line[3], 60}, {QVX_QUESTION5, q.line[4], 60}, {QVX_ANSWER1, q.answer, 60},
    {QVX_HINT1, q.hint[0], 60},     {QVX_HINT2, q.hint[1], 60},     {QVX_RETRIES, q.retry, 2},
    {QVX_DIFFLEVEL, q.difficulty, 1}, {QVX_KEYW1, q.keyword[0], 12}, {QVX_KEYW2, q.keyword[1], 12},
    {QVX_KEYW3, q.keyword[2], 12},  {QVX_KEYW4, q.keyword[3], 12},  {QVX_KEYW5, q.keyword[4], 12},
    {QVX_KEYW6, q.keyword[5], 12},
};

const VIEW_LABEL qvx_labels[] = {
    {4, 30, "Question Number:"}, {6, 10, "Question:"}, {12, 10, "  Answer:"}, {14, 10, "    Hint:"},
    {17, 8, "Difficulty:"},      {17, 40, "Retries:"}, {19, 10, "Keywords:"},
};

const VIEW_VALUE qvx_values[] = {
    {6, 20, 0x05, QVX_QUESTION1, 60}, {7, 20, 0x05, QVX_QUESTION2, 60}, {8, 20, 0x05, QVX_QUESTION3, 60},
    {9, 20, 0x05, QVX_QUESTION4, 60}, {10, 20, 0x05, QVX_QUESTION5, 60}, {12, 20, 0x0E, QVX_ANSWER1, 60},
    {14, 20, 0x09, QVX_HINT1, 60},    {15, 20, 0x09, QVX_HINT2, 60},     {17, 22, 0x0A, QVX_DIFFLEVEL, 1},
    {17, 49, 0x0A, QVX_RETRIES, 2},   {19, 20, 0x06, QVX_KEYW1, 12},     {19, 35, 0x06, QVX_KEYW2, 12},
    {19, 50, 0x06, QVX_KEYW3, 12},    {20, 20, 0x06, QVX_KEYW4, 12},     {20, 35, 0x06, QVX_KEYW5, 12},
    {20, 50, 0x06, QVX_KEYW6, 12},
};

}  // namespace

const QUESTION_TABLE qvx_table = {
    &qvx_schema,
    QVX_NUMBER,
    qvx_bindings,
    sizeof qvx_bindings / sizeof qvx_bindings[0],
    question_form,
    QUESTION_FORM_ROWS,
    "To VIEW questions please utilize the V)iew Questions Command",
    "To QUIT.  No Save - Press ESC",
    qvx_labels,
    sizeof qvx_labels / sizeof qvx_labels[0],
    qvx_values,
    sizeof qvx_values / sizeof qvx_values[0],
};
