/*
 * Turns command-line words into ranges of question numbers and words a range for messages. Parsing
 * stops at the first bad word and returns the reason, so the ranges are complete only when the
 * result is empty.
 */
#include "tools/trivia-db/number_ranges.h"

#include "schema/field_rules.h"
#include "schema/question_number.h"
#include "tools/trivia-db/import/input_file.h"

namespace {

// A visible question number, or -1.
int32_t question_number(const std::string& text) {
    // The limits are tested on the 64-bit value, before the cast could cut it short.
    const int64_t value = digits_value(text);
    return value >= 1 && value <= HIGHEST_QUESTION_NUMBER ? static_cast<int32_t>(value) : -1;
}

}  // namespace

std::string parse_number_ranges(const std::vector<std::string>& words, std::vector<NUMBER_RANGE>& ranges) {
    ranges.clear();
    for (const std::string& word : words) {
        // Without a dash the whole word is the number and both ends are equal: "12" gives 12 to
        // 12, "5-9" gives 5 to 9.
        const size_t dash = word.find('-');
        const int32_t from = question_number(word.substr(0, dash));
        const int32_t to = dash == std::string::npos ? from : question_number(word.substr(dash + 1));
        if (from < 0 || to < 0) {
            return quoted_for_message(word) + " is not a question number (1 to " +
                   std::to_string(HIGHEST_QUESTION_NUMBER) + ") or a range of them (FROM-TO)";
        }
        if (to < from) return quoted_for_message(word) + " runs backwards";
        ranges.push_back({from, to});
    }
    return "";
}

std::string range_in_words(const NUMBER_RANGE& range) {
    if (range.from == range.to) return "question " + std::to_string(range.from);
    return "questions " + std::to_string(range.from) + " to " + std::to_string(range.to);
}
