#pragma once
// Comma-separated values as RFC 4180 describes them: fields separated by
// commas, records by line ends, a field in double quotes may hold commas,
// line ends and doubled quotes. Semicolons or tabs may stand for the commas,
// as spreadsheets write them in many countries.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct CSV_RECORD {
    uint32_t line;                    // line of the file on which the record starts, from 1
    std::vector<std::string> fields;
    std::string fault;                // why the record is malformed; empty when it is sound
    std::string source = {};          // a malformed record: its text as it stands, without its line end
};

// The longest record csv_parse takes.
constexpr size_t CSV_MAX_RECORD_BYTES = size_t{1} << 20;

// Splits `text` into records. Lines end with CR LF, LF or CR; empty lines are
// skipped. A malformed record (or one longer than CSV_MAX_RECORD_BYTES) is
// returned with its fault and reading goes on at the next line end. Cannot
// fail.
std::vector<CSV_RECORD> csv_parse(std::string_view text, char delimiter = ',');

// Writes one record ending with CRLF; a field is quoted when it holds the
// delimiter, a quote, a CR or an LF.
void csv_write_record(std::ostream& out, const std::vector<std::string>& fields, char delimiter = ',');

// The delimiter of a file, told from its first line that is not empty: whichever of comma,
// semicolon and tab it holds most often outside quotes (a comma when none,
// or on a tie with it).
char csv_delimiter_of(std::string_view text);
