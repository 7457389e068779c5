#include "tools/trivia-db/wording.h"

#include <cstring>

std::string counted(size_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string repair_advice(const std::string& table) { return "run: trivia-db repair " + table; }

std::string offsets_text(const std::vector<uint32_t>& offsets) {
    std::vector<std::string> texts;
    for (const uint32_t offset : offsets) texts.push_back(std::to_string(offset));
    return listed_in_words(texts);
}

std::string error_reason(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

std::string listed_in_words(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); i++) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}
