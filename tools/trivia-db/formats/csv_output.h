#pragma once
// CSV written as fast as the disk takes it: records are formatted straight
// into one output buffer, stored code page 437 text turned into UTF-8 byte
// by byte through the glyph table, and the buffer handed to the stream in
// large pieces. Nothing is allocated per field or per record: each field
// makes sure of room for its longest form once, then is written without
// further checks. The quoting rules are csv_write_record's
// (csv.h): a field is quoted when it holds the delimiter, a quote, a CR or an
// LF, and a quote inside is doubled.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct CSV_OUTPUT {
    std::ostream& out;
    char delimiter = ',';
    std::vector<char> buffer = {};  // its first `used` bytes wait for the stream
    size_t used = 0;
    bool field_written = false;  // a field of the record being written came before
};

// Makes room for a record of stored text of at most `stored_bytes` bytes in
// `columns` fields, so that csv_output_cp437 writes its fields unchecked.
void csv_output_begin_record(CSV_OUTPUT& output, size_t stored_bytes, size_t columns);
// Appends a field of stored text (the code page 437 bytes of a C string,
// as a record's values are read) as its glyphs in UTF-8. Control codes come
// out as their screen glyphs, so the only bytes that need quotes are the
// delimiter and the quote. The text is read sixteen bytes at a time: at
// least fifteen readable bytes must follow its NUL (table_access.h pads the record
// buffers so), and its record's room must have been made by
// csv_output_begin_record.
constexpr size_t CSV_OUTPUT_OVERREAD = 15;
void csv_output_cp437(CSV_OUTPUT& output, const char* stored);
// Appends a field of UTF-8 text as it stands.
void csv_output_utf8(CSV_OUTPUT& output, std::string_view text);
// Appends a field holding a number in decimal.
void csv_output_number(CSV_OUTPUT& output, int64_t number);
// Ends the record with CR LF; hands the buffer to the stream once it holds a
// piece.
void csv_output_end_record(CSV_OUTPUT& output);
// Hands what the buffer holds to the stream. Whether the stream took every
// byte is the stream's state, as with any write to it.
void csv_output_flush(CSV_OUTPUT& output);
