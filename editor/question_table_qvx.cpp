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

// Labels in bright white, then each value in its own colour, row by row.
const VIEW_ITEM qvx_view[] = {
    {4, 30, 0x0F, "Question Number:", 0},   {4, 47, 0x8C, nullptr, QVX_NUMBER},
    {6, 10, 0x0F, "Question:", 0},          {6, 20, 0x05, nullptr, QVX_QUESTION1},
    {7, 20, 0x05, nullptr, QVX_QUESTION2},  {8, 20, 0x05, nullptr, QVX_QUESTION3},
    {9, 20, 0x05, nullptr, QVX_QUESTION4},  {10, 20, 0x05, nullptr, QVX_QUESTION5},
    {12, 10, 0x0F, "  Answer:", 0},         {12, 20, 0x0E, nullptr, QVX_ANSWER1},
    {14, 10, 0x0F, "    Hint:", 0},         {14, 20, 0x09, nullptr, QVX_HINT1},
    {15, 20, 0x09, nullptr, QVX_HINT2},     {17, 8, 0x0F, "Difficulty:", 0},
    {17, 22, 0x0A, nullptr, QVX_DIFFLEVEL}, {17, 40, 0x0F, "Retries:", 0},
    {17, 49, 0x0A, nullptr, QVX_RETRIES},   {19, 10, 0x0F, "Keywords:", 0},
    {19, 20, 0x06, nullptr, QVX_KEYW1},     {19, 35, 0x06, nullptr, QVX_KEYW2},
    {19, 50, 0x06, nullptr, QVX_KEYW3},     {20, 20, 0x06, nullptr, QVX_KEYW4},
    {20, 35, 0x06, nullptr, QVX_KEYW5},     {20, 50, 0x06, nullptr, QVX_KEYW6},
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
    qvx_view,
    sizeof qvx_view / sizeof qvx_view[0],
};
