#pragma once
// Writing a table's records as CSV or JSON Lines, as export and find give
// them: text in UTF-8, question numbers without their bias, the columns
// chosen and ordered.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tools/trivia-db/import/input_file.h"

// One column of the written records.
struct OUTPUT_COLUMN {
    std::string name;         // UTF-8, as the CSV header and the JSON keys give it
    std::vector<int> fields;  // table positions: one field, or the lines of a joined column
    bool number;              // the question number: written without its bias
};

// The columns `names` of the table `table_name` with these fields, in that
// order, names compared without regard to case; a question table also has
// the joined columns Question and Hint. Without names: the columns of
// reader_order for a question table (`joined`: with Question and Hint for
// their lines), every field in table order for the others. Returns "" or
// why a name cannot be written ("qvx has no column colour").
std::string output_columns(const std::string& table_name, const std::vector<std::string>& table_fields, bool joined,
                           const std::vector<std::string>& names, std::vector<OUTPUT_COLUMN>& columns);

// Whether a record (its stored values in table field order) is written.
using RECORD_FILTER = std::function<bool(const char* const* values)>;

// Writes the records that `wanted` lets through (all of them when it is
// empty), a CSV header first: in the order of `order`, a named index of the
// table, or in data file order when it is null. EXIT_OK, or EXIT_FAILED
// when a record cannot be read (said on `err`).
int write_records(DBTABLE* table, const std::string& name, FILE_FORMAT format,
                  const std::vector<OUTPUT_COLUMN>& columns, DBINDEX* order, std::ostream& out, std::ostream& err,
                  const RECORD_FILTER& wanted);
