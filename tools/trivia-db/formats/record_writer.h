#pragma once
// Writing a table's records as CSV or JSON Lines, as export and find give
// them: text in UTF-8, question numbers without their bias.
#include <functional>
#include <ostream>
#include <string>

#include "tablestore/db.h"
#include "tools/trivia-db/import/input_file.h"

// Whether a record (its stored values in table field order) is written.
using RECORD_FILTER = std::function<bool(const char* const* values)>;

// Writes the records in data file order that `wanted` lets through (all of
// them when it is empty), a CSV header first. EXIT_OK, or EXIT_FAILED when a
// record cannot be read (said on `err`).
int write_records(DBTABLE* table, const std::string& name, FILE_FORMAT format, std::ostream& out,
                  std::ostream& err, const RECORD_FILTER& wanted);
