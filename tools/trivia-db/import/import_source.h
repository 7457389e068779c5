#pragma once
// An import file, or standard input, read through a buffer of a fixed size
// whatever the size of the file, with the length of its lines bounded.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/trivia-db/formats/csv.h"

// The longest line an import takes, as long as the longest CSV row.
constexpr size_t MAX_ROW_BYTES = CSV_MAX_RECORD_BYTES;

// The buffer holds the longest CSV record with the rest of its last line,
// which is all a reader of rows ever needs at once (csv.h), and a read's
// worth besides.
constexpr size_t SOURCE_BUFFER_BYTES = 2 * CSV_MAX_RECORD_BYTES + (size_t{64} << 10);

// Line numbers and the length of the line being read, across reads.
struct LINE_WATCH {
    size_t line = 1;
    size_t length = 0;
    bool after_cr = false;
};

struct IMPORT_SOURCE {
    std::ifstream file;
    std::istream* in = nullptr;  // `file`, or standard input
    std::vector<char> buffer;
    size_t begin = 0;  // the bytes read and not yet taken are buffer[begin, end)
    size_t end = 0;
    bool whole = false;  // the input has been read to its end
    uint64_t taken = 0;  // bytes taken so far
    LINE_WATCH watch;
};

// Opens the file at `path`, or `standard_input` when the path is "-".
// Returns "" or why the input cannot be read ("permission denied").
std::string open_import_source(const std::string& path, std::istream& standard_input, IMPORT_SOURCE& source);

// The bytes read and not yet taken.
std::string_view source_text(const IMPORT_SOURCE& source);
void source_take(IMPORT_SOURCE& source, size_t count);

// Reads on into the buffer, after the bytes not yet taken, until it is full
// or the input ends. A line longer than MAX_ROW_BYTES ends the reading: no
// row can be that long, and a stream without line ends (/dev/zero) would
// never end. Lines end with CR LF, LF or CR. Returns "" or why the input
// cannot be read ("line 3 is longer than 1 MiB", "input/output error").
std::string source_read_more(IMPORT_SOURCE& source);
