#pragma once
// The columns of the question tables in import and export files beyond
// their fields: the joined columns that hold several lines as one text, and
// the order in which a reader wants a question's columns.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A column holding the lines of a question's text or of its hint as one
// text, word-wrapped into those lines on import and joined on export.
struct JOINED_COLUMN {
    const char* name;
    const char* lines[5];  // the fields of its lines, in line order
    size_t line_count;
};

constexpr JOINED_COLUMN QUESTION_COLUMN = {"Question", {"Question1", "Question2", "Question3", "Question4", "Question5"}, 5};
constexpr JOINED_COLUMN HINT_COLUMN = {"Hint", {"hint1", "hint2"}, 2};

// The joined column of that name, case ignored; null for any other name.
const JOINED_COLUMN* joined_column_named(std::string_view name);

// The export columns of a question table with these fields: Number, the
// question lines, the answer, the hints, the key words, then retries and
// difflevel (qvx), each only when the table has it, and after them any
// field the table has beyond those. `joined`: Question and Hint stand for
// their lines.
std::vector<std::string> reader_order(const std::vector<std::string>& table_fields, bool joined);
