#pragma once
// Comma-separated values as RFC 4180 describes them: fields separated by
// commas, records by line ends, a field in double quotes may hold commas,
// line ends and doubled quotes. Semicolons or tabs may stand for the commas,
// as spreadsheets write them in many countries.
//
// Records are read one at a time from text that may be only the start of a
// file: a record that runs past the end of the text asks for more, so that
// a file of any size is read through a buffer of a few megabytes.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The longest record csv_next_record takes.
constexpr size_t CSV_MAX_RECORD_BYTES = size_t{1} << 20;

// One record. The views point into the text given to csv_next_record, or
// into the reader (a field with doubled quotes); they stay valid until the
// next call or until the text changes.
struct CSV_RECORD {
    uint32_t line = 0;                     // line of the file on which the record starts, from 1
    std::vector<std::string_view> fields;
    std::string fault;                     // why the record is malformed; empty when it is sound
    std::string_view source;               // a malformed record: its text as it stands, without its line end
};

// Where reading stands between records.
struct CSV_READER {
    char delimiter = ',';
    uint32_t line = 1;  // line of the next byte to read
    // Bytes that stop a field without quotes: the delimiter, a quote, CR, LF.
    std::array<bool, 256> stops{};
    std::string unquoted;  // the fields with doubled quotes of the record being read
};

CSV_READER csv_reader(char delimiter);

enum class CSV_READ {
    READ,    // `record` holds the next record
    MORE,    // the record goes on past the end of the text: call again with more of it
    END,     // the text is whole and holds no further record
};

// Reads the record that starts at text[at] (after any empty lines, which are
// skipped), advancing `at` past it and its line end. `whole`: the text is
// the rest of the file; without it a record that reaches the end of the text
// gives MORE, with `at` and the reader past the empty lines only, and is
// read again from there once the text holds more. A malformed record (or one
// longer than CSV_MAX_RECORD_BYTES) comes with its fault, and reading goes
// on at the next line end; its text, to that line end, needs at most
// CSV_MAX_RECORD_BYTES plus one line. Lines end with CR LF, LF or CR.
CSV_READ csv_next_record(CSV_READER& reader, std::string_view text, bool whole, size_t& at, CSV_RECORD& record);

// Writes one record ending with CRLF; a field is quoted when it holds the
// delimiter, a quote, a CR or an LF.
void csv_write_record(std::ostream& out, const std::vector<std::string>& fields, char delimiter = ',');

// The delimiter of a file, told from its first line that is not empty:
// whichever of comma, semicolon and tab it holds most often outside quotes
// (a comma when none, or on a tie with it).
char csv_delimiter_of(std::string_view text);
