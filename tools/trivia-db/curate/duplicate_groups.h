#pragma once
// Questions that are there more than once: groups of questions whose
// compared texts (question_text.h) are equal, within one question table or
// across both.
#include <cstdint>
#include <string>
#include <vector>

#include "tablestore/db.h"

// A value that occurs more than once, and how often.
struct REPEATED_VALUE {
    uint64_t value;
    uint64_t count;
};

// The values that occur more than once in `values`, in ascending order.
// Sorts `values`. Cannot fail.
std::vector<REPEATED_VALUE> repeated_values(std::vector<uint64_t>& values);

// A question table open for the search.
struct SEARCHED_TABLE {
    DBTABLE* table;
    std::string name;
};

struct DUPLICATE_MEMBER {
    size_t table;            // index among the searched tables
    std::string stored;      // its stored number
    std::string first_line;  // code page 437
};

// Two or more questions, in the order of the searched tables and, within a
// table, of their stored numbers.
struct DUPLICATE_GROUP {
    std::vector<DUPLICATE_MEMBER> members;
};

// The groups of the tables, in the order of their first members. Each table
// is read twice in data file order: first for the hash of every question,
// then for the questions whose hash another question shares, whose texts
// are compared. Memory: 8 bytes per question, and the questions of the
// shared hashes. Questions of punctuation alone are never grouped. 1, or -1
// when a record cannot be read (db_errno says why).
int find_duplicate_groups(const std::vector<SEARCHED_TABLE>& tables, std::vector<DUPLICATE_GROUP>& groups);
