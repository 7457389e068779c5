/*
 * Describes a field rule as help text and checks values against the same rule. A max_value above 0
 * makes a field numeric in both, so its range counts instead of its length in the help.
 */
#include "schema/field_rules.h"

namespace {

// "1 to 20", "capitals, up to 12", "5 to 60 characters": what the rule lets
// the field hold.
std::string limits_of(const FIELD_RULE& rule) {
    const std::string width = std::to_string(rule.width);
    if (rule.max_value > 0) return std::to_string(rule.min_value) + " to " + std::to_string(rule.max_value);
    const std::string length = rule.min_length > 0 ? std::to_string(rule.min_length) + " to " + width : "up to " + width;
    // Without the any-character bit the class is named by its digit bit alone, so LocalM reads
    // "letters, up to 3" and its capitals go unmentioned.
    if ((rule.char_class & FIELD_ANY_CHARACTER) == 0)
        return ((rule.char_class & FIELD_DIGIT) != 0 ? "digits, " : "letters, ") + length;
    if ((rule.char_class & FIELD_CAPITALS) != 0) return "capitals, " + length;
    return length + " characters";
}

}  // namespace

std::string field_help(const FIELD_RULE& rule, const FIELD_HELP& help) {
    std::string text = std::string(help.holds) + ": " + limits_of(rule);
    if (help.unit[0] != '\0') text += std::string(" ") + help.unit;
    text += "\n";
    if (help.note[0] != '\0') text += std::string(help.note) + "\n";
    return text + "- Press any key -";
}

int64_t digits_value(std::string_view text) {
    // Nine digits at most keep the value within 999999999; longer texts give -1 even when leading
    // zeros make them small.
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
    // Only an empty question number skips the range check; an empty retry limit does not.
    const bool left_for_the_next_number = rule.question_number && value.empty();
    if (rule.max_value > 0 && !left_for_the_next_number) {
        // Text that is no number comes back as -1, below a min_value of 1, and so counts as out of
        // range. Faults add up: "100" under RETRY_RULE is too long and out of range, 0x5.
        const int64_t number = digits_value(value);
        if (number < rule.min_value || number > rule.max_value) faults |= FIELD_OUT_OF_RANGE;
    }
    return faults;
}
