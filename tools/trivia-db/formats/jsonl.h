#pragma once
// JSON Lines: one JSON object per line, field names as keys.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The members of one line at its outermost level, in the order met. The
// strings are reused from line to line: only the first `count` belong to
// the line last read.
struct JSONL_MEMBERS {
    std::vector<std::string> names;
    std::vector<std::string> values;  // texts as they are, whole numbers in decimal
    size_t count = 0;
    std::string fault;  // why the line is not a row; empty when it is one
};

// Reads one line (without its line end). A line that is not an object, a
// key given twice, or a value that is neither a string nor a whole number
// makes the fault, and no members. Cannot fail.
void jsonl_read_line(std::string_view line, JSONL_MEMBERS& members);

// Writes one object with the names as keys, in the given order, and a line
// end. Both lists are UTF-8 and of equal length.
void jsonl_write_record(std::ostream& out, const std::vector<std::string>& names,
                        const std::vector<std::string>& values);
