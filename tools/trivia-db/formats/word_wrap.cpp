/*
 * Trims and splits text through views into the caller's characters, copying them only when a line
 * is stored or joined; wrap_words keeps its remainder trimmed, which its loop relies on.
 */
#include "tools/trivia-db/formats/word_wrap.h"

std::string_view without_blanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view wrap_words(std::string_view text, size_t width, std::vector<std::string>& lines) {
    lines.clear();
    std::string_view rest = without_blanks(text);
    while (!rest.empty()) {
        if (rest.size() <= width) {
            lines.emplace_back(rest);
            break;
        }
        // The space may stand right after a full line.
        const size_t space = rest.rfind(' ', width);
        // The rest starts with a non-blank, so no space up to index width means its first word is
        // too long: width 5 cuts "abcde f" but returns "abcdef".
        if (space == std::string_view::npos) return rest.substr(0, rest.find(' '));
        lines.emplace_back(without_blanks(rest.substr(0, space)));
        rest = without_blanks(rest.substr(space));
    }
    return {};
}

std::string joined_lines(const std::vector<std::string_view>& lines) {
    std::string text;
    for (std::string_view line : lines) {
        const std::string_view words = without_blanks(line);
        if (words.empty()) continue;
        if (!text.empty()) text += ' ';
        text += words;
    }
    return text;
}
