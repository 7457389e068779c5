#include "tools/trivia-db/formats/cp437.h"

#include <bit>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/cp437_fold.h"
#include "tools/trivia-db/formats/eight_bytes.h"

namespace {

// True when `cp` is the screen glyph of one of the control codes 0x01-0x1F
// or 0x7F. Every such glyph lies above ASCII, so plain text skips the table.
bool is_control_glyph(uint32_t cp) {
    if (cp < 0x80) return false;
    for (int byte = 0x01; byte < 0x20; byte++) {
        if (CP437_TO_UNICODE[byte] == cp) return true;
    }
    return CP437_TO_UNICODE[0x7F] == cp;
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
        extra = 1, minimum = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, minimum = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, minimum = 0x10000, cp = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - at <= static_cast<size_t>(extra)) return false;
    for (int i = 1; i <= extra; i++) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    at += extra + 1;
    return cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// The end of the run of printable ASCII (0x20 to 0x7E) that starts at
// `at`, taken eight bytes at a time: the lowest byte that is below 0x20,
// has the top bit or is 0x7F ends it (each test marks that byte exactly,
// and maybe bytes above it).
size_t printable_run_end(std::string_view text, size_t at) {
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t TOPS = ONES << 7;
    for (; at + 8 <= text.size(); at += 8) {
        const uint64_t word = load_eight(text.data() + at);
        const uint64_t below_space = (word - 0x20 * ONES) & ~word;
        const uint64_t deletes = word ^ (0x7F * ONES);
        const uint64_t ends = (below_space | ((deletes - ONES) & ~deletes) | word) & TOPS;
        if (ends != 0) return at + static_cast<size_t>(std::countr_zero(ends) / 8);
    }
    while (at < text.size() && static_cast<uint8_t>(text[at]) >= 0x20 && static_cast<uint8_t>(text[at]) < 0x7F) ++at;
    return at;
}

// `folded` null: no folding.
CP437_RESULT convert(std::string_view text, std::string& out, CP437_FOLDED* folded) {
    out.clear();
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // Printable ASCII stands for itself in both.
        const size_t run_end = printable_run_end(text, at);
        if (run_end > at) {
            out.append(text, at, run_end - at);
            at = run_end;
            continue;
        }
        uint32_t cp = 0;
        const size_t start = at;
        if (!next_code_point(text, at, cp)) return {CP437_FAULT::BAD_UTF8, 0};
        if (cp < 0x20 || cp == 0x7F || is_control_glyph(cp)) return {CP437_FAULT::CONTROL, cp};
        const std::string_view folding = folded != nullptr ? cp437_folding(cp) : std::string_view();
        if (!folding.empty()) {
            if (folded->count++ == 0) {
                folded->first = cp;
                folded->first_utf8.assign(text.substr(start, at - start));
            }
            out += folding;
            continue;
        }
        const int byte = cp < 0x80 ? static_cast<int>(cp) : cp437_from_unicode(cp);
        if (byte < 0) return {CP437_FAULT::NOT_IN_CODE_PAGE, cp};
        out += static_cast<char>(byte);
    }
    return {CP437_FAULT::NONE, 0};
}

}  // namespace

// Printable ASCII is its own glyph: runs of it are copied whole, and only
// the other bytes look their glyphs up.
std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t run_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) continue;
        out.append(text.substr(run_start, i - run_start));
        out += cp437_glyph_utf8(byte);
        run_start = i + 1;
    }
    out.append(text.substr(run_start));
    return out;
}

CP437_RESULT utf8_to_cp437(std::string_view text, std::string& out) { return convert(text, out, nullptr); }

CP437_RESULT utf8_to_cp437_folding(std::string_view text, std::string& out, CP437_FOLDED& folded) {
    return convert(text, out, &folded);
}

std::string cp437_fault_text(const CP437_RESULT& result) {
    char code[16];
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
