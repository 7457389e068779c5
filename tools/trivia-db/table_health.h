#pragma once
// Whether a table is sound: the table store's check of its files, the data
// file's field names against the schema of one of the four tables, and, for
// the question tables, the numbers that more than one question holds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tablestore/db.h"

enum class HEALTH { SOUND, DAMAGED, UNCHECKED };

struct TABLE_HEALTH {
    HEALTH state;
    std::string problem;  // DAMAGED: the first problem found; UNCHECKED: why the check could not run
    // Shared question numbers (the editor allows them): at most
    // LISTED_AT_MOST, then a count of the others.
    std::vector<std::string> warnings;
};

// Checks the open table `name`. Reads only.
TABLE_HEALTH check_table_health(DBTABLE* table, const std::string& name);

// The health of a table that could not be opened, from db_errno: a data
// file whose header cannot be read is damaged, every other failure leaves
// the table unchecked.
TABLE_HEALTH unopened_table_health(const std::string& name);

// "sound", "damaged: PROBLEM; run: trivia-db repair NAME" or "cannot be
// checked: WHY".
std::string health_text(const TABLE_HEALTH& health, const std::string& name);

// Why the data file's field names are not those of the schema of `name`;
// empty when they are, or when `name` is none of the four tables.
std::string field_name_problem(const std::string& name, const std::vector<std::string>& field_names);

// Each stored question number that more than one record holds, with the
// positions of those records, in number order. 1, or -1 when a record cannot
// be read (db_errno says why).
using SHARED_NUMBERS = std::vector<std::pair<std::string, std::vector<uint32_t>>>;
int shared_numbers(DBTABLE* table, SHARED_NUMBERS& shared);

// "question 12 is held by 2 questions (at offsets 1040 and 2210)".
std::string shared_number_text(const std::string& stored, const std::vector<uint32_t>& positions);
