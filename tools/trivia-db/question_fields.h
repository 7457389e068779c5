#pragma once
// What the editor's question forms accept in each field of `qvx` and
// `advanced`: the form width, capitals, and the checks made before a save.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The largest number the 8 digits of the form's number field can hold.
constexpr int32_t HIGHEST_QUESTION_NUMBER = 99999999;

struct QUESTION_FIELD_RULE {
    const char* name;
    uint16_t width;       // the form field's width, in characters
    bool capitals;        // the form turns letters into capitals
    uint16_t min_length;  // 0: may be empty
    uint32_t min_value;   // digits from min_value to max_value; max_value 0: any text
    uint32_t max_value;
    bool is_number;       // the question number: shown and typed without the bias
};

// The rule of a field, by name (case ignored), or null for a field the
// question forms do not have.
const QUESTION_FIELD_RULE* question_field_rule(std::string_view field_name);

// Position of the question number among a table's fields, or -1 for a
// table without one.
int number_field_of(const std::vector<std::string>& field_names);
