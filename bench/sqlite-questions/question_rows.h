#pragma once
// The rows of a question file, checked by the rules trivia-db's import
// checks them by: columns named after fields of the question table (in any
// case), each once; as many fields in a row as in the header; UTF-8 text of
// characters that code page 437 has, no control codes; the width, capitals,
// length and range rules of the question form; a question number left empty
// for the next one above the highest, or given. Values are kept as the
// question table stores them: code page 437, the number biased.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/sqlite-questions/csv_stream.h"

// The question table field of each header column; the fault when a column
// is unknown or given twice, else empty.
std::string map_columns(const CSV_ROW& header, std::vector<int>& field_of_column);

// Checks `row` and fills `values` (one per question table field, in table
// order). `highest` is the highest question number stored or given so far;
// a number the row takes raises it. Returns the row's faults joined by
// "; ", empty when it is sound.
std::string check_row(const CSV_ROW& row, const std::vector<int>& field_of_column, int64_t& highest,
                      std::vector<std::string>& values);

// Appends the UTF-8 text of code page 437 bytes, each byte the glyph the PC
// shows for it.
void append_utf8(std::string& out, std::string_view cp437);
