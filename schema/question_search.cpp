/*
 * Searches by plain scanning: each field that holds free text is tried in turn until one contains
 * the wanted text.
 */
#include "schema/question_search.h"

#include <cstring>

#include "platform/ascii_case.h"

bool text_contains(std::string_view text, std::string_view wanted) {
    if (wanted.empty()) return true;
    // Also ensures that the loop below has at least one start position to try.
    if (wanted.size() > text.size()) return false;
    // Comparing one folded byte first spares the full comparison at most positions.
    const uint8_t first = ASCII_UPPER[static_cast<uint8_t>(wanted[0])];
    const std::string_view rest = wanted.substr(1);
    for (size_t start = 0; start + wanted.size() <= text.size(); ++start) {
        if (ASCII_UPPER[static_cast<uint8_t>(text[start])] != first) continue;
        if (ascii_same_ignoring_case(text.substr(start + 1, rest.size()), rest)) return true;
    }
    return false;
}

bool question_contains(const TABLE_SCHEMA& schema, const char* const* values, std::string_view wanted) {
    for (int f = 0; f < schema.field_count; ++f) {
        if (values[f] == nullptr || !field_holds_text(schema.rules[f])) continue;
        if (text_contains(values[f], wanted)) return true;
    }
    return false;
}
