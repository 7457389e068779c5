// The character classes of the line editor: which typed characters a field
// accepts, and whether they become capitals.
#include <cstring>

#include "platform/ascii_case.h"
#include "toolkit/line_edit.h"

namespace {

// Each set is a C string of code page 437 codes; no set holds the NUL, so
// strchr finding the terminator must be ruled out by the caller's c != 0.
const char PUNCTUATION_SET[] = " `~;*!#%&()-_+=|\\{}[]:;\",<>.?/";
const char SPANISH_SET[] = "\xAD\xA8\xA0\x82\xA1\xA2\xA3\xA4\xA5\x9A\x81";
const char FILENAME_EXCLUDED[] = " ^+=/[]\":;,?*\\<>|";
const char PATH_EXCLUDED[] = " ^+=/[]\";,?*<>|";
const char PATTERN_EXCLUDED[] = " ^+=/[]\";,<>|";
const char NUMBER_CHARS[] = "+-.";
const char EXPONENT_CHARS[] = "+-.Ee";

bool in_set(const char* set, uint8_t c) { return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr; }

bool has(uint16_t char_class, uint16_t bits) { return (char_class & bits) == bits; }

}  // namespace

uint8_t char_filter(uint16_t key, uint16_t char_class) {
    uint8_t c = static_cast<uint8_t>(key & 0xFF);
    if (has(char_class, CLASS_UPPER)) c = ascii_upper(c);
    if (has(char_class, CLASS_ANY)) return c;
    if (has(char_class, CLASS_LETTERS) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return c;
    if (has(char_class, CLASS_DIGITS) && c >= '0' && c <= '9') return c;
    if (has(char_class, CLASS_NUMBER | CLASS_DIGITS) && in_set(NUMBER_CHARS, c)) return c;
    if (has(char_class, CLASS_EXPONENT | CLASS_DIGITS) && in_set(EXPONENT_CHARS, c)) return c;
    if (has(char_class, CLASS_PUNCT) && in_set(PUNCTUATION_SET, c)) return c;
    if (has(char_class, CLASS_SPANISH | CLASS_LETTERS) && in_set(SPANISH_SET, c)) return c;
    if (c <= 0x20 || c >= 0x7F) return 0;
    if (has(char_class, CLASS_FILENAME) && !in_set(FILENAME_EXCLUDED, c)) return c;
    if (has(char_class, CLASS_PATH) && !in_set(PATH_EXCLUDED, c)) return c;
    if (has(char_class, CLASS_PATTERN) && !in_set(PATTERN_EXCLUDED, c)) return c;
    return 0;
}
