#pragma once
// The list of a question table's questions for the modify screens: number
// and first question line in number order, one window of rows at a time,
// with a search line and deletion.
#include "editor/question_tables.h"
#include "editor/question_window.h"
#include "tablestore/db.h"

enum QUESTION_LIST_RESULT {
    QUESTION_LIST_CHOSEN,  // Enter on a question: the index is on its record
    QUESTION_LIST_LEFT,    // Esc, or the last question was deleted: back to the prompt
    QUESTION_LIST_EMPTY,   // the table holds no question; nothing was shown
    QUESTION_LIST_FAILED,  // an error has been shown; the editor ends
};

// Runs the list over the table's "Number" index. It opens with the
// highlight on *row when that names a question (a key), else on the first
// question; when a question is chosen, *row is its row.
QUESTION_LIST_RESULT question_list_choose(const QUESTION_TABLE& q, DBTABLE* table, DBINDEX* index,
                                          LISTED_QUESTION* row);
