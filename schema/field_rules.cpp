/*
 * Checks a value against its field's rule and gathers every fault as bits, so one value can be
 * both too short and out of range.
 */
#include "schema/field_rules.h"

int64_t digits_value(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

uint16_t field_faults(const FIELD_RULE& rule, std::string_view value) {
    uint16_t faults = 0;
    if (value.size() > rule.width) faults |= FIELD_TOO_LONG;
    if (value.size() < rule.min_length) faults |= FIELD_TOO_SHORT;
    const bool left_for_the_next_number = rule.question_number && value.empty();
    if (rule.max_value > 0 && !left_for_the_next_number) {
        // Text that is not 1 to 9 digits gives -1, which falls below a min_value of 0 or more.
        const int64_t number = digits_value(value);
        if (number < rule.min_value || number > rule.max_value) faults |= FIELD_OUT_OF_RANGE;
    }
    return faults;
}
