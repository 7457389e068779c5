/*
 * Turns one byte into a 16-bit key word with the scan code in the high byte and the character in
 * the low one. Both lookups draw on one scan code table, where characters that share a key share a
 * code. The plain lookup keeps the byte as the character, while the Alt lookup mostly puts 0
 * there.
 */
#include "platform/us_keyboard.h"

#include "platform/key_codes.h"

// Scan codes of the printable characters 0x20-0x7E, shifted or not.
static constexpr uint8_t PRINTABLE_SCAN[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// The index is not checked, so callers pass only 0x20 to 0x7E.
static uint8_t printable_scan(uint8_t byte) { return PRINTABLE_SCAN[byte - 0x20]; }

uint16_t us_key_for_byte(uint8_t byte) {
    switch (byte) {
    case 0x00: return KEY_CTRL_2;
    case 0x08:
    case 0x7F: return KEY_BACKSPACE;
    case 0x09: return KEY_TAB;
    case 0x0A: return KEY_CTRL_J;
    case 0x0D: return KEY_ENTER;
    case 0x1B: return KEY_ESC;
    case 0x1C: return KEY_CTRL_BACKSLASH;
    case 0x1D: return KEY_CTRL_RIGHT_BRACKET;
    case 0x1E: return KEY_CTRL_6;
    case 0x1F: return KEY_CTRL_MINUS;
    default: break;
    }
    // The switch has taken 0x00 and 0x1B to 0x1F, so 0x01 to 0x1A remain and map to 'a' to 'z':
    // 0x03 finds the scan code of 'c' and gives 0x2E03.
    if (byte < 0x20) return key_word(printable_scan(static_cast<uint8_t>('a' + byte - 1)), byte);
    if (byte < 0x7F) return key_word(printable_scan(byte), byte);
    return byte;
}

uint16_t us_alt_key_for_byte(uint8_t byte) {
    // The top row has Alt scan codes of its own.
    if (byte >= '1' && byte <= '9') return key_word(static_cast<uint8_t>(key_scan(KEY_ALT_1) + byte - '1'), 0);
    if (byte == '0') return KEY_ALT_0;
    // '_' and '+' must be caught before the scan test below, which would turn their codes 0x0C and
    // 0x0D into 0.
    if (byte == '-' || byte == '_') return KEY_ALT_MINUS;
    if (byte == '=' || byte == '+') return KEY_ALT_EQUALS;
    if (byte == ' ') return KEY_SPACE;
    if (byte > 0x20 && byte < 0x7F) {
        uint8_t scan = printable_scan(byte);
        // The shifted top row (Alt-Shift-1 ...) has no Alt code of its own.
        if (scan >= 0x02 && scan <= 0x0D) return 0;
        return key_word(scan, 0);
    }
    return 0;
}
