#include "tools/trivia-db/question_fields.h"

#include "platform/ascii_case.h"

namespace {

constexpr uint16_t LINE = 60;
constexpr uint16_t KEY_WORD = 12;

// Question line 1 needs 5 characters and the answer one; the retry limit is
// 1 to 20 and the difficulty 1 (hard) to 3 (easy), as the question form's
// validate hooks demand. The visible number has the 8 digits of its field.
constexpr QUESTION_FIELD_RULE rules[] = {
    {"Number", 8, false, 0, 1, HIGHEST_QUESTION_NUMBER, true},
    {"Question1", LINE, false, 5, 0, 0, false},
    {"Question2", LINE, false, 0, 0, 0, false},
    {"Question3", LINE, false, 0, 0, 0, false},
    {"Question4", LINE, false, 0, 0, 0, false},
    {"Question5", LINE, false, 0, 0, 0, false},
    {"Answer1", LINE, true, 1, 0, 0, false},
    {"hint1", LINE, false, 0, 0, 0, false},
    {"hint2", LINE, false, 0, 0, 0, false},
    {"keyw1", KEY_WORD, true, 0, 0, 0, false},
    {"keyw2", KEY_WORD, true, 0, 0, 0, false},
    {"keyw3", KEY_WORD, true, 0, 0, 0, false},
    {"keyw4", KEY_WORD, true, 0, 0, 0, false},
    {"keyw5", KEY_WORD, true, 0, 0, 0, false},
    {"keyw6", KEY_WORD, true, 0, 0, 0, false},
    {"retries", 2, false, 0, 1, 20, false},
    {"difflevel", 1, false, 0, 1, 3, false},
};

}  // namespace

const QUESTION_FIELD_RULE* question_field_rule(std::string_view field_name) {
    for (const QUESTION_FIELD_RULE& rule : rules) {
        if (ascii_same_ignoring_case(rule.name, field_name)) return &rule;
    }
    return nullptr;
}

int number_field_of(const std::vector<std::string>& field_names) {
    for (size_t i = 0; i < field_names.size(); i++) {
        const QUESTION_FIELD_RULE* rule = question_field_rule(field_names[i]);
        if (rule != nullptr && rule->is_number) return static_cast<int>(i);
    }
    return -1;
}
