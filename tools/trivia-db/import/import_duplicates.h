#pragma once
// The rows of an import that hold a question the table holds already, or
// that an earlier row of the file holds: the same compared text
// (curate/question_text.h), told by its 64-bit hash.
//
// The table's questions are read once, before the rows, and kept as their
// hashes with their numbers; each row's hash is kept with its line. That is
// 12 bytes per question of the table and about 18 per row, never the texts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tools/trivia-db/curate/question_text.h"
#include "tools/trivia-db/import/import_rows.h"
#include "tools/trivia-db/import/line_map.h"

// A question of the table: the hash of its compared text and its stored
// number, as the value of its digits or, with ODD_NUMBER, as an index into
// DUPLICATE_CHECK::odd_numbers for a stored text that is no such number.
struct TABLE_TEXT {
    uint32_t hash_high;
    uint32_t hash_low;
    uint32_t number;
};
constexpr uint32_t ODD_NUMBER = 0x80000000u;

struct DUPLICATE_CHECK {
    int number_field;  // -1: the table has no question numbers, and nothing is compared
    QUESTION_LINES lines;
    // By the top byte of the hash, each part sorted by hash and then in
    // number order, so that the lowest number of a text comes first.
    std::array<std::vector<TABLE_TEXT>, 256> table_texts;
    std::vector<std::string> odd_numbers;
    // The largest value among the stored numbers that are plain digits: no
    // question of the table holds the number of a row above it.
    uint32_t largest_number = 0;
    LINE_MAP<2> file_texts;  // the first line of each text among the records so far
    std::string text;        // the compared text of the record being looked at
};

// Reads the compared texts of the table's questions, and their largest
// number. 1, or -1 when the table cannot be read (db_errno says why).
int start_duplicate_check(DBTABLE* table, DUPLICATE_CHECK& check);

// What duplicate_of looks up for a record: the hash of its compared text,
// its line, and the question it replaces, if any.
struct RECORD_TEXT {
    uint64_t hash;
    uint32_t line;
    bool replaces;
    uint32_t replaced;  // the value of its number's digits, when it replaces
};

// The compared text of a record whose number has been checked
// (IMPORT_RECORD::replaces set); false for a record without one, which
// duplicates nothing. `values`: the record's values as the table will hold
// them (a record that replaces a question and keeps what its row leaves out
// has that question's lines where the row gives none). What duplicate_of
// will look at is fetched into the cache meanwhile.
bool record_text_of(DUPLICATE_CHECK& check, const IMPORT_RECORD& record, const std::string_view* values,
                    RECORD_TEXT& text);

// What the record duplicates: "question 12" (the lowest number of the
// table's questions with its text, the question it replaces left aside)
// rather than "line 3" (the first earlier record with its text), or "" for
// nothing. Every record with a text is passed here in line order,
// duplicates too, so that each text's first line is known.
std::string duplicate_of(DUPLICATE_CHECK& check, const RECORD_TEXT& text);

// "the same question as question 12".
std::string duplicate_text(const std::string& of);
