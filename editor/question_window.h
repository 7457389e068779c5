#pragma once
// Windows of a question table in "Number" order, for the question list: a
// few rows read through the index at a time, so that a list over any number
// of questions opens at once, and the search over the whole table.
//
// A row is known by its place in the index: its key (the stored number) and
// how many records with the same key come before it, because several
// questions may share a number. Places are ordered as the index orders them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/question_tables.h"
#include "schema/schemas.h"
#include "tablestore/db.h"

struct LISTED_QUESTION {
    std::string key;     // the stored number, as the record holds it
    uint16_t duplicate;  // records with the same key before this one in the index
    std::string line;    // the first question line, as stored
};

// The table and its "Number" index, with the schema that names its fields.
struct QUESTION_SOURCE {
    const TABLE_SCHEMA* schema;
    int16_t number_field;
    int16_t line_field;  // question line 1
    DBTABLE* table;
    DBINDEX* index;
};

// The source of q's table, open as table with its "Number" index.
QUESTION_SOURCE question_source(const QUESTION_TABLE& q, DBTABLE* table, DBINDEX* index);

using QUESTION_ROWS = std::vector<LISTED_QUESTION>;

// Each fills rows (emptied first) and returns 1, or -1 when the index or a
// record cannot be read. They move the index's cursor.
// The first count questions.
int first_questions(const QUESTION_SOURCE& source, size_t count, QUESTION_ROWS* rows);
// The last count questions.
int last_questions(const QUESTION_SOURCE& source, size_t count, QUESTION_ROWS* rows);
// Up to count questions from the place of row on (row first when it is
// still there).
int questions_from(const QUESTION_SOURCE& source, const LISTED_QUESTION& row, size_t count, QUESTION_ROWS* rows);
// Up to count questions after row.
int questions_after(const QUESTION_SOURCE& source, const LISTED_QUESTION& row, size_t count, QUESTION_ROWS* rows);
// Up to count questions before the place of row, nearest last.
int questions_before(const QUESTION_SOURCE& source, const LISTED_QUESTION& row, size_t count, QUESTION_ROWS* rows);

// Puts the index on row's record: 1; 0 when no record with row's key, place
// and first line is there any more; -1 when the index cannot be read.
int move_to_question(const QUESTION_SOURCE& source, const LISTED_QUESTION& row);

// The first question after from in number order, going on from the first
// question after the last and ending with from itself, whose text contains
// wanted (question_search.h): 1 with *found set, 0 when none does, -1 when
// the table cannot be read. *wrapped tells whether the question found lies
// at or before from: the search went past the last question to find it.
int find_question(const QUESTION_SOURCE& source, const LISTED_QUESTION& from, std::string_view wanted,
                  LISTED_QUESTION* found, bool* wrapped);

// The first number from `from` on that no question holds: 1 with *number
// set (above HIGHEST_QUESTION_NUMBER when every number from `from` on is
// taken), -1 when the index cannot be read. Numbers as shown; it moves the
// index's cursor.
int first_free_number(const QUESTION_SOURCE& source, int32_t from, int32_t* number);

// Deletes row's record, as one transaction: 1; 0 when it is no longer
// there; -1 when the deletion failed (and nothing was changed).
int delete_listed_question(const QUESTION_SOURCE& source, const LISTED_QUESTION& row);
