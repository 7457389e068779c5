#pragma once
// Reading an import file, or standard input, with its size per line bounded.
#include <cstddef>
#include <istream>
#include <string>

#include "tools/trivia-db/formats/csv.h"

// The longest line an import takes, as long as the longest CSV row.
constexpr size_t MAX_ROW_BYTES = CSV_MAX_RECORD_BYTES;

// Reads the file at `path`, or `standard_input` when the path is "-", into
// `text`. A line longer than MAX_ROW_BYTES ends the reading: no row can be
// that long, and a stream without line ends (/dev/zero) would never end.
// Lines end with CR LF, LF or CR. Returns "" or why the input cannot be read
// ("line 3 is longer than 1 MiB", "permission denied").
std::string read_import_text(const std::string& path, std::istream& standard_input, std::string& text);
