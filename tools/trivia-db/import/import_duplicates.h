#pragma once
// The rows of an import that hold a question the table holds already, or
// that an earlier row of the file holds: the same compared text
// (curate/question_text.h).
#include <cstdint>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tools/trivia-db/import/import_rows.h"

struct DUPLICATE_ROW {
    size_t record;   // index in PREPARED_ROWS::records
    uint32_t line;   // file line of its row
    std::string of;  // "question 12" (of the table) or "line 3" (of the file)
};

// The duplicates among the records of `prepared`, whose numbers have been
// checked (RECORD_FACTS::replaces set), in record order. A record that
// replaces a question is compared by the question lines it will leave (with
// `keep_left_out`, the stored lines its row does not give), and never with
// the question it replaces. A question of the table is named rather than an
// earlier row when both hold the text. One read of the table. 1, or -1 when
// it cannot be read (db_errno says why).
int find_import_duplicates(DBTABLE* table, DBINDEX* number_index, const PREPARED_ROWS& prepared, bool keep_left_out,
                           std::vector<DUPLICATE_ROW>& found);

// Takes the records of `duplicates` out of `prepared`, returning a refusal
// for each ("the same question as question 12"), in line order.
std::vector<REFUSAL> leave_out_duplicates(PREPARED_ROWS& prepared, const std::vector<DUPLICATE_ROW>& duplicates);

// "the same question as question 12".
std::string duplicate_text(const DUPLICATE_ROW& duplicate);
