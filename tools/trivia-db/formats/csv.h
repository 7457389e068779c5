#pragma once
// Comma-separated values as RFC 4180 describes them: fields separated by
// commas, records by line ends, a field in double quotes may hold commas,
// line ends and doubled quotes.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct CSV_RECORD {
    uint32_t line;                    // line of the file on which the record starts, from 1
    std::vector<std::string> fields;
    std::string fault;                // why the record is malformed; empty when it is sound
};

// The longest record csv_parse takes.
constexpr size_t CSV_MAX_RECORD_BYTES = size_t{1} << 20;

// Splits `text` into records. Lines end with CR LF, LF or CR; empty lines are
// skipped. A malformed record (or one longer than CSV_MAX_RECORD_BYTES) is
// returned with its fault and reading goes on at the next line end. Cannot
// fail.
std::vector<CSV_RECORD> csv_parse(std::string_view text);

// Writes one record ending with CRLF; a field is quoted when it holds a
// comma, a quote, a CR or an LF.
void csv_write_record(std::ostream& out, const std::vector<std::string>& fields);
