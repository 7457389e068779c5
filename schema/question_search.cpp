#include "schema/question_search.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ascii_case.h"

namespace {

// A byte of wanted as a test of a byte of text: they match when
// (byte | fold) == value. For an ASCII letter fold is 0x20 and value the
// letter in lower case: setting bit 0x20 turns its capital, and no other
// byte, into it. Every other byte must be itself (fold 0).
struct BYTE_TEST {
    uint8_t fold;
    uint8_t value;
};

constexpr BYTE_TEST byte_test(char wanted) {
    const auto lower = static_cast<uint8_t>(static_cast<uint8_t>(wanted) | 0x20);
    if (lower >= 'a' && lower <= 'z') return {0x20, lower};
    return {0, static_cast<uint8_t>(wanted)};
}

constexpr bool passes(const BYTE_TEST& test, char byte) {
    return (static_cast<uint8_t>(byte) | test.fold) == test.value;
}

// Eight bytes of text at once in a 64-bit word: a word holding one byte
// eight times, eight bytes of text as a word, and the bytes of a word that
// are zero, each marked 0x80 (exactly those: no carry crosses a byte).
constexpr uint64_t spread(uint8_t byte) { return 0x0101010101010101ull * byte; }

uint64_t word_at(const char* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

constexpr uint64_t zero_bytes(uint64_t word) {
    constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Full;
    return ~(((word & LOW_SEVEN) + LOW_SEVEN) | word | LOW_SEVEN);
}

// Whether zero_bytes marked the byte that came from offset `at` (0 to 7) of
// the text: word_at puts the bytes in the host's order.
constexpr bool byte_passed(uint64_t zeros, size_t at) {
    const size_t shift = std::endian::native == std::endian::little ? 8 * at : 56 - 8 * at;
    return ((zeros >> shift) & 0x80) != 0;
}

}  // namespace

size_t find_text(std::string_view text, std::string_view wanted, size_t from) {
    if (from > text.size()) return std::string_view::npos;
    if (wanted.empty()) return from;
    if (wanted.size() > text.size() - from) return std::string_view::npos;
    const size_t last = wanted.size() - 1;
    const size_t end = text.size() - last;  // wanted fits at every start below it
    const BYTE_TEST head = byte_test(wanted.front());
    const BYTE_TEST tail = byte_test(wanted.back());
    // Whether wanted stands at start, once its first and last bytes match.
    auto found_at = [&](size_t start) {
        for (size_t k = 1; k < last; ++k)
            if (ascii_upper(text[start + k]) != ascii_upper(wanted[k])) return false;
        return true;
    };
    size_t start = from;
    // Eight starts at a time, looked at one by one only when the first and
    // the last byte of wanted both match at one of them.
    const uint64_t head_fold = spread(head.fold), head_value = spread(head.value);
    const uint64_t tail_fold = spread(tail.fold), tail_value = spread(tail.value);
    for (; start + 8 <= end; start += 8) {
        const uint64_t differ = ((word_at(text.data() + start) | head_fold) ^ head_value) |
                                ((word_at(text.data() + start + last) | tail_fold) ^ tail_value);
        const uint64_t passed = zero_bytes(differ);
        if (passed == 0) continue;
        for (size_t at = 0; at < 8; ++at)
            if (byte_passed(passed, at) && found_at(start + at)) return start + at;
    }
    for (; start < end; ++start)
        if (passes(head, text[start]) && passes(tail, text[start + last]) && found_at(start)) return start;
    return std::string_view::npos;
}

bool text_contains(std::string_view text, std::string_view wanted) {
    return find_text(text, wanted) != std::string_view::npos;
}

bool question_contains(const TABLE_SCHEMA& schema, const char* const* values, std::string_view wanted) {
    for (int f = 0; f < schema.field_count; ++f) {
        if (values[f] == nullptr || !field_holds_text(schema.rules[f])) continue;
        if (text_contains(values[f], wanted)) return true;
    }
    return false;
}

bool record_contains(const TABLE_SCHEMA& schema, std::string_view fields, std::string_view wanted) {
    int field = 0;
    size_t field_end = 0;  // of field `field`: its NUL, or npos when the last field lacks it
    for (size_t from = 0;;) {
        const size_t at = find_text(fields, wanted, from);
        if (at == std::string_view::npos || at == fields.size()) return false;
        // No field holds a NUL, so a place found for a wanted without one
        // lies within a single field. Most records hold no place at all:
        // the fields are told apart only when one does.
        if (from == 0) {
            if (wanted.find('\0') != std::string_view::npos) return false;
            field_end = fields.find('\0');
        }
        for (; field_end < at; ++field) field_end = fields.find('\0', field_end + 1);
        if (field < schema.field_count && field_holds_text(schema.rules[field])) return true;
        if (field_end == std::string_view::npos) return false;
        from = field_end + 1;
    }
}
