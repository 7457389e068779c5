#pragma once
// The rejects file of import --rejects: the refused rows of an import file,
// each with why it was refused, in the file's own shape, so that it can be
// fixed and imported again as it is (the import leaves its `reason` column
// alone). Rows are written as the import refuses them, in file order.
#include <fstream>
#include <string>
#include <vector>

#include "tools/trivia-db/import/input_file.h"

struct REJECTS_FILE {
    std::string path;
    std::ofstream out;
    FILE_FORMAT format;
    char delimiter;                    // CSV: the file's own
    std::vector<bool> reason_columns;  // CSV: per header column, it is a `reason` column (left out)
    size_t kept_columns;               // CSV: the header's columns that are written, at least 1
    int error = 0;  // of the first write that failed
    std::vector<std::string> names;  // of the row being written
    std::vector<std::string> values;
};

// Creates (or empties) the file at `path` for the rows of `file`; a CSV
// file gets the header's columns (an old `reason` column left out) and
// `reason`, with the file's delimiter. Returns "" or why the file cannot be
// written ("rejects.csv: permission denied").
std::string open_rejects_file(const std::string& path, const INPUT_FILE& file, REJECTS_FILE& rejects);

// Writes a refused row with its reason "line 12: Question1 must have at
// least 5 characters" as a last column `reason`.
//
// CSV: a row that could not be split into the header's columns keeps the
// fields it has, or its text as it stands in the first column.
// JSON Lines: each row as an object of its members (an old "reason" left
// out) and "reason"; a line that could not be read as an object gives
// "reason" alone, with the line's text after the fault.
void write_reject(REJECTS_FILE& rejects, const INPUT_ROW& row, const std::string& reason);

// Ends the file. Returns "" or why it could not be written whole.
std::string close_rejects_file(REJECTS_FILE& rejects);
