#pragma once
// JSON Lines: one JSON object per line, field names as keys.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/trivia-db/import/input_file.h"

// One row per non-blank line. A line that is not an object, or a value that
// is neither a string nor a whole number, makes that row's fault. Cannot fail.
std::vector<INPUT_ROW> jsonl_parse(std::string_view text);

// Writes one object with the names as keys, in the given order, and a line
// end. Both lists are UTF-8 and of equal length.
void jsonl_write_record(std::ostream& out, const std::vector<std::string>& names,
                        const std::vector<std::string>& values);
