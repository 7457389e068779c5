#pragma once
// CSV (RFC 4180) read one record at a time from a file and written into an
// output buffer, as a small program would do it: fields separated by
// commas, records by CR LF, LF or CR, a field in double quotes may hold
// commas, line ends and doubled quotes. Empty lines are skipped; a UTF-8
// byte order mark at the start is dropped.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The longest record read; a longer one is refused.
constexpr size_t CSV_LONGEST_RECORD = size_t{1} << 20;

struct CSV_READER {
    std::FILE* file;
    std::vector<char> buffer = std::vector<char>(size_t{1} << 16);
    size_t at = 0;
    size_t end = 0;
    uint32_t line = 1;
    bool started = false;  // the byte order mark has been looked for
};

struct CSV_ROW {
    uint32_t line = 0;                // where the record starts, from 1
    std::vector<std::string> fields;  // reused from row to row
    size_t count = 0;                 // fields of this record
    std::string fault;                // why it is malformed; empty when it is sound
};

// Reads the next record into `row`; false at the end of the file. A
// malformed record comes with its fault, and reading goes on at the next
// line end.
bool csv_read(CSV_READER& reader, CSV_ROW& row);

// Appends one field of a record, after a comma unless it is the first; it
// is quoted when it holds a comma, a quote, a CR or an LF.
void csv_append_field(std::string& out, std::string_view field, bool first);
// Appends `fields` as one record ending with CR LF.
void csv_append(std::string& out, const std::vector<std::string>& fields);
