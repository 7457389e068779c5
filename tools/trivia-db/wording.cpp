/*
 * Turns counts, offsets, paths and system errors into the words that messages print. Each function
 * builds a new string and keeps no state between calls. Text of several lines is split at its line
 * ends and passed piece by piece through the path escaping, which relies on a UTF-8 length check
 * to choose between copying a sequence and escaping a byte.
 */
#include "tools/trivia-db/wording.h"

#include <algorithm>
#include <cstdio>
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

namespace {

// The length of the UTF-8 sequence at the start of `text` that encodes a
// printable character (not a C1 control), or 0.
size_t printable_utf8_length(std::string_view text) {
    // `text` must not be empty, as its first byte is read before any size check. The cast keeps
    // bytes from 0x80 up from comparing as negative where char is signed.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // Must come before the loop: a sequence cut off by the end of the text would otherwise be read
    // past its end.
    if (length == 0 || text.size() < length) return 0;
    for (size_t i = 1; i < length; i++)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    if (lead == 0xC2 && byte(1) < 0xA0) return 0;  // U+0080 to U+009F
    return length;
}

}  // namespace

std::string shown_path(std::string_view path) {
    std::string shown;
    for (size_t at = 0; at < path.size();) {
        const auto byte = static_cast<unsigned char>(path[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += path[at++];
            continue;
        }
        const size_t length = byte >= 0x80 ? printable_utf8_length(path.substr(at)) : 0;
        if (length > 0) {
            shown.append(path.substr(at, length));
            at += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
        // Moves on by one byte only, so what follows a broken sequence is judged afresh: E2 82 41
        // gives \xE2\x82A.
        at++;
    }
    return shown;
}

std::string error_reason(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

std::string shown_lines(std::string_view text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        shown += shown_path(text.substr(at, end - at));
        if (end < text.size()) shown += '\n';
        // Steps over the line end. After a last line without one, this is size + 1, which also
        // ends the loop.
        at = end + 1;
    }
    return shown;
}

std::string listed_in_words(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); i++) {
        // Three items: ", " before the second, " and " before the third.
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}
