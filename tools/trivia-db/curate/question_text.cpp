#include "tools/trivia-db/curate/question_text.h"

#include "platform/ascii_case.h"
#include "platform/files/journal_format.h"
#include "tools/trivia-db/import/question_fields.h"

namespace {

// What each code page 437 byte becomes in a compared text: itself (ASCII
// letters in capitals), or 0 when it is set aside.
constexpr std::array<uint8_t, 256> COMPARED_BYTE = [] {
    std::array<uint8_t, 256> table{};
    for (int byte = 0x21; byte < 0x100; byte++) table[byte] = ascii_upper(static_cast<uint8_t>(byte));
    for (const uint8_t mark : std::string_view(".,;:!?'\"`()[]{}-_/"))
        table[mark] = 0;
    table[0x7F] = 0;  // the PC's house symbol stands for DEL, never typed
    table[0xA8] = 0;  // inverted question mark
    table[0xAD] = 0;  // inverted exclamation mark
    table[0xAE] = 0;  // angle quotes
    table[0xAF] = 0;
    table[0xFF] = 0;  // no-break space
    return table;
}();

}  // namespace

QUESTION_LINES question_lines_of(const std::vector<std::string>& field_names) {
    QUESTION_LINES lines{};
    for (int line = 0; line < QUESTION_LINE_COUNT; line++)
        lines.fields[static_cast<size_t>(line)] = field_position(field_names, "Question" + std::to_string(line + 1));
    return lines;
}

namespace {

template <typename VALUES>
void compare_lines(const QUESTION_LINES& lines, const VALUES& values, std::string& out) {
    size_t length = 0;
    for (const int field : lines.fields)
        if (field >= 0) length += values(field).size();
    // Every record of a table passes here: one sizing, then plain stores.
    out.resize(length);
    char* next = out.data();
    for (const int field : lines.fields) {
        if (field < 0) continue;
        for (const char c : values(field)) {
            const uint8_t kept = COMPARED_BYTE[static_cast<uint8_t>(c)];
            *next = static_cast<char>(kept);
            next += kept != 0;
        }
    }
    out.resize(static_cast<size_t>(next - out.data()));
}

}  // namespace

void compared_text(const QUESTION_LINES& lines, const char* const* values, std::string& out) {
    compare_lines(lines, [&](int field) { return std::string_view(values[field]); }, out);
}

void compared_text(const QUESTION_LINES& lines, const std::string_view* values, std::string& out) {
    compare_lines(lines, [&](int field) { return values[field]; }, out);
}

uint64_t compared_text_hash(std::string_view text) {
    return journal_checksum(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
