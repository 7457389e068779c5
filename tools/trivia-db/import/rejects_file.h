#pragma once
// The rejects file of import --rejects: the refused rows of an import file,
// each with why it was refused, in the file's own shape, so that it can be
// fixed and imported again as it is (the import leaves its `reason` column
// alone).
#include <string>
#include <vector>

#include "tools/trivia-db/import/import_rows.h"
#include "tools/trivia-db/import/input_file.h"

// Writes the rows of `file` that `refusals` name to `path`, in file order,
// each with a last column `reason`: "line 12: Question1 must have at least 5
// characters".
//
// CSV: the header's columns (an old `reason` column left out) and `reason`,
// with the file's delimiter. A row that could not be split into the
// header's columns keeps the fields it has, or its text as it stands in the
// first column.
// JSON Lines: each row as an object of its members (an old "reason" left
// out) and "reason"; a line that could not be read as an object gives
// "reason" alone, with the line's text after the fault.
//
// Returns "" or why the file cannot be written ("rejects.csv: permission
// denied").
std::string write_rejects_file(const std::string& path, const INPUT_FILE& file, FILE_FORMAT format,
                               const std::vector<REFUSAL>& refusals);
