/*
 * Converts text between code page 437 and UTF-8 through one table of 256 glyphs, indexed by byte.
 * Decoding to UTF-8 looks each byte up and cannot fail; encoding reads one UTF-8 character at a
 * time, searches the same table backwards and stops at the first character it must refuse. The two
 * directions are not symmetric: control bytes are shown as their screen glyphs, but neither
 * control characters nor those glyphs are accepted on the way back. The refusal carries a fault
 * and a code point, which a separate function turns into message text.
 */
#include "tools/trivia-db/cp437.h"

#include <array>
#include <cstdio>

namespace {

// Screen glyph of every code page 437 byte. 0x00 is kept as U+0000; 0x20-0x7E
// are ASCII.
constexpr std::array<uint16_t, 256> glyph_of = [] {
    // Built at compile time from four parts that together fill all 256 entries: 0x00-0x1F, ASCII,
    // 0x7F and 0x80-0xFF.
    std::array<uint16_t, 256> table{};
    constexpr uint16_t low[32] = {
        0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
        0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
        0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
        0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    };
    constexpr uint16_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    };
    for (int i = 0; i < 32; i++) table[i] = low[i];
    for (int i = 0x20; i < 0x7F; i++) table[i] = static_cast<uint16_t>(i);
    table[0x7F] = 0x2302;
    // The position in `high` is the byte less 0x80: high[2] is U+00E9, so byte 0x82 decodes to it.
    for (int i = 0; i < 128; i++) table[0x80 + i] = high[i];
    return table;
}();

constexpr bool is_control_byte(int byte) { return byte < 0x20 || byte == 0x7F; }

// Three bytes are the most it writes, which is enough for the 16-bit entries of glyph_of; a value
// above U+FFFF would come out wrong.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits, 3, go into the lead byte and the lower six, 0x29,
        // into the second.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // U+20A7 becomes E2 82 A7, from the bit groups 2, 0x02 and 0x27.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 character at text[at]; advances `at`. Returns false for
// a truncated or overlong sequence, a surrogate or a value above U+10FFFF.
bool next_code_point(std::string_view text, size_t& at, uint32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int extra;
    uint32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        at += 1;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // `minimum` is the smallest value that needs this length. It exposes overlong forms: C0 80
        // decodes to 0, which is below 0x80, and is refused at the end.
        extra = 1, minimum = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, minimum = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, minimum = 0x10000, cp = lead & 0x07;
    } else {
        // A continuation byte without a lead byte, or a byte from 0xF8 up, cannot start a
        // character.
        return false;
    }
    // The lead byte counts among the bytes left, so there must be more than `extra` of them: a
    // three-byte character with two bytes left is refused before text[at + i] could run past the
    // end.
    if (text.size() - at <= static_cast<size_t>(extra)) return false;
    for (int i = 1; i <= extra; i++) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    at += extra + 1;
    return cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// The byte whose glyph is `cp`, or -1.
int byte_of_glyph(uint32_t cp) {
    // A linear search is enough here, as the caller sends only characters outside printable ASCII.
    for (int byte = 0; byte < 256; byte++) {
        if (glyph_of[byte] == cp) return byte;
    }
    return -1;
}

}  // namespace

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_utf8(out, glyph_of[static_cast<unsigned char>(c)]);
    return out;
}

// `out` is cleared first, so `text` must not be a view of it. On a fault it still holds the
// characters converted before the bad one; use it only when the fault is NONE.
CP437_RESULT utf8_to_cp437(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        uint32_t cp = 0;
        if (!next_code_point(text, at, cp)) return {CP437_FAULT::BAD_UTF8, 0};
        if (cp < 0x20 || cp == 0x7F) return {CP437_FAULT::CONTROL, cp};
        const int byte = cp < 0x7F ? static_cast<int>(cp) : byte_of_glyph(cp);
        if (byte < 0) return {CP437_FAULT::NOT_IN_CODE_PAGE, cp};
        // Screen glyphs of control bytes are refused too: U+263A would be stored as byte 0x01.
        if (is_control_byte(byte)) return {CP437_FAULT::CONTROL, cp};
        out += static_cast<char>(byte);
    }
    return {CP437_FAULT::NONE, 0};
}

std::string cp437_fault_text(const CP437_RESULT& result) {
    char code[16];
    // The longest code point, U+10FFFF, takes eight characters and the terminator, well within the
    // buffer.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(result.code_point));
    switch (result.fault) {
        case CP437_FAULT::NONE: return "";
        case CP437_FAULT::BAD_UTF8: return "not valid UTF-8";
        case CP437_FAULT::CONTROL: return std::string("control character ") + code;
        case CP437_FAULT::NOT_IN_CODE_PAGE:
            return std::string("character ") + code + " is not in code page 437";
    }
    return "";
}
