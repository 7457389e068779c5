#pragma once
// Conversion between the code page 437 bytes stored in the data files and
// UTF-8 text on the host.
#include <cstdint>
#include <string>
#include <string_view>

// Every byte becomes the character the PC screen shows for it, so the codes
// 0x01-0x1F and 0x7F come out as their glyphs (U+263A, U+2190, U+2302 ...),
// never as control characters. Cannot fail.
std::string cp437_to_utf8(std::string_view text);

enum class CP437_FAULT { NONE, BAD_UTF8, CONTROL, NOT_IN_CODE_PAGE };

struct CP437_RESULT {
    CP437_FAULT fault;
    uint32_t code_point;  // the offending character when fault is CONTROL or NOT_IN_CODE_PAGE
};

// Converts UTF-8 text to the bytes 0x20-0x7E and 0x80-0xFF of code page 437.
// Control codes are refused, whether written as control characters or as
// their screen glyphs: the door sends these texts to callers' terminals. On
// failure `out` holds the bytes converted before the first offending
// character.
CP437_RESULT utf8_to_cp437(std::string_view text, std::string& out);

// Characters that a folding conversion folded: how many, and the first.
struct CP437_FOLDED {
    uint32_t count;
    uint32_t first;                // its code point; 0 while count is 0
    std::string first_utf8 = {};  // and the character itself
};

// As utf8_to_cp437, but a character that folds (platform/cp437_fold.h: curly
// quotes, dashes, spaces, the ellipsis, letters with marks the code page
// lacks) is written as its folding and counted in `folded`.
CP437_RESULT utf8_to_cp437_folding(std::string_view text, std::string& out, CP437_FOLDED& folded);

// "not valid UTF-8", "control character U+001B", "character U+20AC is not in
// code page 437"; empty for NONE.
std::string cp437_fault_text(const CP437_RESULT& result);
