/*
 * Builds the small pieces of text that messages are put together from: counts, offset lists,
 * repair advice and error reasons.
 */
#include "tools/trivia-db/wording.h"

#include <cstring>

std::string counted(size_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string repair_advice(const std::string& table) { return "run: trivia-db repair " + table; }

std::string offsets_text(const std::vector<uint32_t>& offsets) {
    std::string text;
    for (size_t i = 0; i < offsets.size(); i++) {
        // With three offsets, i = 1 gets a comma and i = 2, the last, gets the word and.
        if (i > 0) text += i + 1 == offsets.size() ? " and " : ", ";
        text += std::to_string(offsets[i]);
    }
    return text;
}

std::string error_reason(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}
