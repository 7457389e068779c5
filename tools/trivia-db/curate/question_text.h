#pragma once
// The text of a question as the duplicate search compares it: its question
// lines joined in line order, with case, blanks and punctuation set aside.
// "Which planet is the LARGEST?" and "which planet is the largest" are the
// same question; "What is 2+2?" and "What is 2*2?" are not.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int QUESTION_LINE_COUNT = 5;

// Table positions of Question1 to Question5, in line order; -1 for a line
// the table lacks.
struct QUESTION_LINES {
    std::array<int, QUESTION_LINE_COUNT> fields;
};

// The question lines among a table's field names (as its data file holds
// them).
QUESTION_LINES question_lines_of(const std::vector<std::string>& field_names);

// The compared text of a record (code page 437 values in table field order,
// none null) into `out`: ASCII letters in capitals, digits and every other
// character kept, except blanks, control codes and the punctuation marks
// . , ; : ! ? ' " ` ( ) [ ] { } - _ / and code page 437's inverted marks
// and angle quotes. Empty for a question of punctuation alone. Cannot fail.
void compared_text(const QUESTION_LINES& lines, const char* const* values, std::string& out);
// The same for values whose lengths are known (an import's records).
void compared_text(const QUESTION_LINES& lines, const std::string_view* values, std::string& out);

// A 64-bit hash of a compared text. Equal texts have equal hashes; a shared
// hash is only a candidate, to be confirmed by comparing the texts.
uint64_t compared_text_hash(std::string_view text);
