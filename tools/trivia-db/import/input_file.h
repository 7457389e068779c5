#pragma once
// The rows of an import file, in either of its two shapes, read one at a
// time: a CSV row's values in the order of the header's columns, a JSON
// Lines row's members with their names.
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/formats/jsonl.h"
#include "tools/trivia-db/import/import_source.h"

enum class FILE_FORMAT { CSV, JSON_LINES };

// One row. The views stay valid until the next row is read.
struct INPUT_ROW {
    uint32_t line = 0;                     // line of the file on which the row starts, from 1
    std::vector<std::string_view> values;  // UTF-8
    std::vector<std::string_view> names;   // JSON Lines: of each value; CSV: empty, the header names them
    std::string fault;                     // why the row cannot be read; empty when it can
    // A CSV row whose field count differs from the header's: `values` are
    // its fields as read, kept to be written back for fixing.
    bool miscounted = false;
    std::string_view source;  // a row that cannot be read at all: its text as it stands
};

struct INPUT_FILE {
    IMPORT_SOURCE source;
    FILE_FORMAT format = FILE_FORMAT::CSV;
    // CSV: the column names of the header row and its line; JSON Lines has
    // no header, each row names its own columns.
    std::vector<std::string> header;
    uint32_t header_line = 0;
    char delimiter = ',';  // CSV
    CSV_READER csv;
    CSV_RECORD record;
    JSONL_MEMBERS members;
    uint32_t next_line = 1;  // JSON Lines: the line of the next byte
};

// Opens the file at `path` (standard input for "-") and reads it up to its
// first row: a UTF-8 byte order mark at the start is skipped; without
// `format`, a file whose first byte that is not blank is '{' is JSON Lines,
// any other CSV. CSV fields are separated by `delimiter`, or with 0 by the
// one csv_delimiter_of finds in the header line. Returns an empty string, or
// why the file as a whole cannot be read: the input cannot be read, a CSV
// file has no header row or a malformed one, or holds JSON Lines.
std::string open_input_file(const std::string& path, std::istream& standard_input, const FILE_FORMAT* format,
                            char delimiter, INPUT_FILE& file);

// Reads the next row. 1 with `row`, 0 at the end of the file, or -1 with
// why the rest of the file cannot be read in `fault` (as for
// source_read_more). Faults of single rows are left in the rows.
int read_input_row(INPUT_FILE& file, INPUT_ROW& row, std::string& fault);

// `text` in double quotes, every byte outside printable ASCII written as
// \xNN, so that names from an import file are safe to show on a terminal.
std::string quoted_for_message(std::string_view text);
