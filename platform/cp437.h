#pragma once
// Code page 437 and Unicode: the glyph of every byte, and back.
#include <cstdint>
#include <string>

// The Unicode code point shown for each code page 437 byte. 0x00 shows as a
// space; 0x01-0x1F and 0x7F are the PC's graphic symbols, never controls.
extern const uint16_t CP437_TO_UNICODE[256];

// The UTF-8 bytes of the glyph of `byte`.
const std::string& cp437_glyph_utf8(uint8_t byte);
// The byte 0x80-0xFF whose glyph is `code_point`, or -1 when code page 437
// has none (ASCII and the symbols of 0x01-0x1F are not looked up).
int cp437_from_unicode(uint32_t code_point);
