#pragma once
// The rows of an import file, in either of its two shapes, as pairs of
// column name and UTF-8 value.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class FILE_FORMAT { CSV, JSON_LINES };

struct INPUT_ROW {
    uint32_t line;  // line of the file on which the row starts, from 1
    std::vector<std::pair<std::string, std::string>> cells;
    std::string fault;  // why the row cannot be read; empty when it can
    // What is kept of a row that cannot be read, to be written back for
    // fixing: the fields of a CSV row whose count differs from the header's,
    // else its text as it stands.
    std::vector<std::string> fields_as_read = {};
    std::string source = {};
};

struct INPUT_FILE {
    // CSV: the column names of the header row and its line; JSON Lines has
    // no header, each row names its own columns.
    std::vector<std::string> header;
    uint32_t header_line;
    std::vector<INPUT_ROW> rows;
    char delimiter = ',';  // CSV
};

// JSON_LINES when the first byte of `text` that is not blank (after a UTF-8
// byte order mark) is '{', else CSV.
FILE_FORMAT format_of_text(std::string_view text);

// Splits the text of an import file into rows; a UTF-8 byte order mark at
// the start is skipped. CSV fields are separated by `delimiter`, or with 0
// by the one csv_delimiter_of finds in the header line. Returns an empty
// string, or why the file as a whole cannot be read (a CSV file without a
// header row, or with a malformed one, or one that holds JSON Lines).
// Faults of single rows are left in the rows.
std::string read_input_file(std::string_view text, FILE_FORMAT format, INPUT_FILE& file, char delimiter = 0);

// `text` in double quotes, every byte outside printable ASCII written as
// \xNN, so that names from an import file are safe to show on a terminal.
std::string quoted_for_message(std::string_view text);
