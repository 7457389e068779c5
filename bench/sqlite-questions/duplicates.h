#pragma once
// The duplicate check of trivia-db's import, as a small program does it:
// the hash of the compared text (tools/trivia-db/curate/question_text.h) of
// every question of the table, and of each row, which duplicates a question
// when the table or an earlier row has its hash.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/trivia-db/curate/question_text.h"

struct DUPLICATES {
    QUESTION_LINES lines;
    std::unordered_set<uint64_t> in_table;
    std::unordered_map<uint64_t, uint32_t> first_line;  // of each row's text
    size_t found = 0;
    std::string text;
    std::vector<const char*> values;
};

// Reads the compared texts of the table's questions. False when the table
// cannot be read.
bool read_table_texts(sqlite3* db, DUPLICATES& duplicates);

// Counts the row as a duplicate when the table or an earlier row holds its
// text. `values`: one per question table field, in table order.
void count_duplicate(DUPLICATES& duplicates, const std::vector<std::string>& values, uint32_t line);
