#pragma once
// What the editor's question forms accept in each field of `qvx` and
// `advanced`: the form width, capitals, and the checks made before a save.
#include <cstdint>
#include <string_view>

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

// Table, index and field names are matched without regard to case.
bool same_name(std::string_view a, std::string_view b);
