#include "platform/terminal/key_decoder.h"
#include "platform/cp437_fold.h"
#include "platform/us_keyboard.h"

namespace {

enum PARSE_RESULT {
    PARSE_KEY,              // *key holds a key; *used bytes consumed
    PARSE_DROPPED,          // *used bytes of an unknown or broken sequence consumed
    PARSE_MORE,             // the bytes so far start a sequence that is not complete
    PARSE_SWALLOW_CONTROL,  // *used bytes dropped; the rest of the control sequence follows
    PARSE_SWALLOW_STRING,   // *used bytes (the string's introducer) dropped; the string follows
};

constexpr uint16_t KEY_ESC_WORD = 0x011B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t ESC = 0x1B;
// CSI M, then the button, the column and the row as one byte each.
constexpr size_t X10_MOUSE_LENGTH = 6;

// Cursor-block keys as the BIOS gives them plain, with Ctrl and with Alt.
// Shift gives the plain code.
struct NAV_KEY {
    uint16_t plain, ctrl, alt;
};
constexpr NAV_KEY NAV_UP{0x4800, 0x8D00, 0x9800};
constexpr NAV_KEY NAV_DOWN{0x5000, 0x9100, 0xA000};
constexpr NAV_KEY NAV_RIGHT{0x4D00, 0x7400, 0x9D00};
constexpr NAV_KEY NAV_LEFT{0x4B00, 0x7300, 0x9B00};
constexpr NAV_KEY NAV_HOME{0x4700, 0x7700, 0x9700};
constexpr NAV_KEY NAV_END{0x4F00, 0x7500, 0x9F00};
constexpr NAV_KEY NAV_PGUP{0x4900, 0x8400, 0x9900};
constexpr NAV_KEY NAV_PGDN{0x5100, 0x7600, 0xA100};
constexpr NAV_KEY NAV_INS{0x5200, 0x9200, 0xA200};
constexpr NAV_KEY NAV_DEL{0x5300, 0x9300, 0xA300};

// F1-F12: plain, Shift, Ctrl, Alt.
struct FUNCTION_KEY {
    uint16_t plain, shift, ctrl, alt;
};
constexpr FUNCTION_KEY FUNCTION_KEYS[12] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900}, {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00}, {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00}, {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100}, {0x8500, 0x8700, 0x8900, 0x8B00}, {0x8600, 0x8800, 0x8A00, 0x8C00},
};

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4;

uint16_t nav_key(const NAV_KEY& k, int mods) {
    if (mods & MOD_CTRL) return k.ctrl;
    if (mods & MOD_ALT) return k.alt;
    return k.plain;
}

uint16_t function_key(int number, int mods) {
    const FUNCTION_KEY& k = FUNCTION_KEYS[number - 1];
    if (mods & MOD_CTRL) return k.ctrl;
    if (mods & MOD_ALT) return k.alt;
    if (mods & MOD_SHIFT) return k.shift;
    return k.plain;
}

// A key named by the final letter of CSI or SS3 (xterm's cursor and F1-F4
// letters, the same under both introducers). 0 when the letter names none.
uint16_t letter_key(uint8_t final, int mods) {
    switch (final) {
    case 'A': return nav_key(NAV_UP, mods);
    case 'B': return nav_key(NAV_DOWN, mods);
    case 'C': return nav_key(NAV_RIGHT, mods);
    case 'D': return nav_key(NAV_LEFT, mods);
    case 'H': return nav_key(NAV_HOME, mods);
    case 'F': return nav_key(NAV_END, mods);
    case 'P': return function_key(1, mods);
    case 'Q': return function_key(2, mods);
    case 'R': return function_key(3, mods);
    case 'S': return function_key(4, mods);
    default: return 0;
    }
}

// The number of a VT "CSI n ~" key: editing keys and F1-F12 (xterm, VTE,
// tmux, screen, rxvt, the Linux console). 0 when unknown.
uint16_t tilde_key(int number, int mods) {
    switch (number) {
    case 1:
    case 7: return nav_key(NAV_HOME, mods);
    case 2: return nav_key(NAV_INS, mods);
    case 3: return nav_key(NAV_DEL, mods);
    case 4:
    case 8: return nav_key(NAV_END, mods);
    case 5: return nav_key(NAV_PGUP, mods);
    case 6: return nav_key(NAV_PGDN, mods);
    case 11: case 12: case 13: case 14: case 15: return function_key(number - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return function_key(number - 11, mods);
    case 23: case 24: return function_key(number - 12, mods);
    default: return 0;
    }
}

// SS3 keys of the application keypad (and rxvt's Ctrl-arrows a-d); 0 when none.
uint16_t keypad_key(uint8_t final) {
    static constexpr uint16_t DIGITS[10] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                            0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
    if (final >= 'p' && final <= 'y') return DIGITS[final - 'p'];
    switch (final) {
    case 'M': return 0xE00D;  // keypad Enter
    case 'j': return 0x372A;  // *
    case 'k': return 0x4E2B;  // +
    case 'm': return 0x4A2D;  // -
    case 'n': return 0x532E;  // .
    case 'o': return 0xE02F;  // /
    case 'X': return 0x0D3D;  // =
    case 'a': return NAV_UP.ctrl;
    case 'b': return NAV_DOWN.ctrl;
    case 'c': return NAV_RIGHT.ctrl;
    case 'd': return NAV_LEFT.ctrl;
    default: return 0;
    }
}

struct PARSED_PARAMS {
    int values[4];
    int count;
};

// Reads "n;m;..." from p[start, end); false on anything but digits and ';'.
bool parse_params(const uint8_t* p, size_t start, size_t end, PARSED_PARAMS* out) {
    *out = PARSED_PARAMS{{0, 0, 0, 0}, 0};
    if (start == end) return true;
    int value = 0;
    for (size_t i = start; i <= end; ++i) {
        if (i == end || p[i] == ';') {
            if (out->count == 4) return false;
            out->values[out->count++] = value;
            value = 0;
        } else if (p[i] >= '0' && p[i] <= '9') {
            value = value * 10 + (p[i] - '0');
            if (value > 9999) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The second bracket names the paste's start or end; any other number no key.
uint16_t paste_bracket(const PARSED_PARAMS& params) {
    if (params.count != 1) return 0;
    if (params.values[0] == 200) return KEY_WORD_PASTE_START;
    if (params.values[0] == 201) return KEY_WORD_PASTE_END;
    return 0;
}

int modifiers_of(const PARSED_PARAMS& params) {
    if (params.count < 2 || params.values[1] < 1) return 0;
    return (params.values[1] - 1) & (MOD_SHIFT | MOD_ALT | MOD_CTRL);
}

PARSE_RESULT result_key(uint16_t key, size_t length, uint16_t* out, size_t* used) {
    *used = length;
    if (key == 0) return PARSE_DROPPED;
    *out = key;
    return PARSE_KEY;
}

// Just read ESC [ (or ESC O when `ss3`): parameter bytes, then one final
// byte. The Linux console's ESC [ [ A-E (F1-F5) and the X10 mouse report
// (ESC [ M and three bytes of any value) are read here too.
PARSE_RESULT parse_control_sequence(const uint8_t* p, size_t n, bool ss3, uint16_t* key, size_t* used) {
    if (!ss3 && n >= 3 && p[2] == '[') {
        if (n < 4) return PARSE_MORE;
        uint16_t f = (p[3] >= 'A' && p[3] <= 'E') ? function_key(p[3] - 'A' + 1, 0) : 0;
        return result_key(f, 4, key, used);
    }
    if (!ss3 && n >= 3 && p[2] == 'M') {
        if (n < X10_MOUSE_LENGTH) return PARSE_MORE;
        return result_key(0, X10_MOUSE_LENGTH, key, used);
    }
    size_t i = 2;
    while (i < n && p[i] >= 0x20 && p[i] <= 0x3F) ++i;
    if (i == n) {
        if (n < KEY_SEQUENCE_LIMIT) return PARSE_MORE;
        *used = n;
        return PARSE_SWALLOW_CONTROL;
    }
    if (p[i] < 0x40 || p[i] > 0x7E) return result_key(0, i, key, used);  // broken: the byte starts anew
    uint8_t final = p[i];
    size_t length = i + 1;
    PARSED_PARAMS params;
    if (!parse_params(p, 2, i, &params)) return result_key(0, length, key, used);
    int mods = modifiers_of(params);
    // A letter key carries 1 before its modifier; a report such as the
    // cursor position (CSI row;col R) carries something else.
    bool letter_form = params.count < 2 || params.values[0] == 1;
    if (ss3) {
        uint16_t k = letter_key(final, mods);
        return result_key(k != 0 ? k : keypad_key(final), length, key, used);
    }
    switch (final) {
    case '~': {
        uint16_t bracket = paste_bracket(params);
        return result_key(bracket != 0 ? bracket : tilde_key(params.values[0], mods), length, key, used);
    }
    case '^': return result_key(tilde_key(params.values[0], MOD_CTRL), length, key, used);   // rxvt Ctrl
    case '$': return result_key(tilde_key(params.values[0], MOD_SHIFT), length, key, used);  // rxvt Shift
    case '@': return result_key(tilde_key(params.values[0], MOD_CTRL), length, key, used);   // rxvt Ctrl-Shift
    case 'Z': return result_key(0x0F00, length, key, used);                                 // Shift-Tab
    default: return result_key(letter_form ? letter_key(final, mods) : 0, length, key, used);
    }
}

bool starts_string(uint8_t byte) { return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_'; }

// Just read ESC. Followed by [ or O it starts a control sequence, by one of
// ] P X ^ _ a string; by a printable character it is Alt with that key;
// otherwise it is the Esc key. Any of these followed by nothing within the
// timeout is Alt with that key.
PARSE_RESULT parse_escape(const uint8_t* p, size_t n, bool timed_out, uint16_t* key, size_t* used) {
    if (n == 1) {
        if (!timed_out) return PARSE_MORE;
        return result_key(KEY_ESC_WORD, 1, key, used);
    }
    bool alone = timed_out && n == 2;
    bool csi = p[1] == '[', ss3 = p[1] == 'O';
    if ((csi || ss3) && !alone) {
        PARSE_RESULT r = parse_control_sequence(p, n, ss3, key, used);
        if (r != PARSE_MORE || !timed_out) return r;
        return result_key(0, n, key, used);
    }
    if (starts_string(p[1]) && !alone) {
        if (n == 2) return PARSE_MORE;
        *used = 2;
        return PARSE_SWALLOW_STRING;
    }
    uint16_t alt = p[1] < 0x80 ? us_alt_key_for_byte(p[1]) : 0;
    if (alt != 0) return result_key(alt, 2, key, used);
    return result_key(KEY_ESC_WORD, 1, key, used);
}

// Just read a byte of 0x80 or above: a UTF-8 character, kept when code page
// 437 has it or it folds to one of its characters (’ to ', Á to A).
PARSE_RESULT parse_utf8(const uint8_t* p, size_t n, bool timed_out, uint16_t* key, size_t* used) {
    uint8_t lead = p[0];
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return result_key(0, 1, key, used);
    uint32_t code_point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i == n) return timed_out ? result_key(0, n, key, used) : PARSE_MORE;
        if ((p[i] & 0xC0) != 0x80) return result_key(0, i, key, used);
        code_point = code_point << 6 | (p[i] & 0x3F);
    }
    bool overlong = (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
    bool invalid = overlong || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF);
    int byte = invalid ? -1 : cp437_typed_byte(code_point);
    return result_key(byte < 0 ? 0 : static_cast<uint16_t>(byte), length, key, used);
}

PARSE_RESULT parse_one(const uint8_t* p, size_t n, bool timed_out, uint16_t* key, size_t* used) {
    if (p[0] == 0x1B) return parse_escape(p, n, timed_out, key, used);
    if (p[0] >= 0x80) return parse_utf8(p, n, timed_out, key, used);
    return result_key(us_key_for_byte(p[0]), 1, key, used);
}

// Swallowing the rest of an over-long control sequence: parameter and
// intermediate bytes, then the final byte. Any other byte ends it and is
// decoded anew. Returns the bytes swallowed.
size_t swallow_control(KEY_DECODER* decoder, const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n && p[i] >= 0x20 && p[i] <= 0x3F) ++i;
    if (i < n) {
        if (p[i] >= 0x40 && p[i] <= 0x7E) ++i;
        decoder->swallow = SWALLOW_NONE;
    }
    return i;
}

// Swallowing a string: everything up to BEL or ST (ESC \), at most
// KEY_STRING_LIMIT bytes. ESC with any other byte ends the string and is
// decoded anew. False when the bytes end in an ESC, which then waits for the
// byte after it; *used is the count of bytes swallowed either way.
bool swallow_string(KEY_DECODER* decoder, const uint8_t* p, size_t n, size_t* used) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == ESC) {
            *used = i;
            if (i + 1 == n) return false;
            if (p[i + 1] == '\\') *used = i + 2;
            decoder->swallow = SWALLOW_NONE;
            return true;
        }
        if (p[i] == BEL || ++decoder->swallowed >= KEY_STRING_LIMIT) {
            *used = i + 1;
            decoder->swallow = SWALLOW_NONE;
            return true;
        }
    }
    *used = n;
    return true;
}

void decode_pending(KEY_DECODER* decoder, bool timed_out, std::vector<uint16_t>* keys) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(decoder->pending.data());
    size_t n = decoder->pending.size(), at = 0;
    while (at < n) {
        size_t used = 0;
        if (decoder->swallow == SWALLOW_CONTROL) {
            at += swallow_control(decoder, p + at, n - at);
            continue;
        }
        if (decoder->swallow == SWALLOW_STRING) {
            bool done = swallow_string(decoder, p + at, n - at, &used);
            at += used;
            if (!done) break;
            continue;
        }
        uint16_t key = 0;
        PARSE_RESULT r = parse_one(p + at, n - at, timed_out, &key, &used);
        if (r == PARSE_MORE) break;
        if (r == PARSE_KEY) keys->push_back(key);
        if (r == PARSE_SWALLOW_CONTROL) decoder->swallow = SWALLOW_CONTROL;
        if (r == PARSE_SWALLOW_STRING) {
            decoder->swallow = SWALLOW_STRING;
            decoder->swallowed = 0;
        }
        at += used;
    }
    decoder->pending.erase(0, at);
}

}  // namespace

// One byte at a time, so that the pending bytes never hold more than the
// one unfinished sequence: every parse needs only the bytes of its own
// sequence, so the keys are the same however the bytes are split.
void key_decoder_feed(KEY_DECODER* decoder, const uint8_t* bytes, size_t count, std::vector<uint16_t>* keys) {
    for (size_t i = 0; i < count; ++i) {
        decoder->pending.push_back(static_cast<char>(bytes[i]));
        decode_pending(decoder, false, keys);
    }
}

void key_decoder_timeout(KEY_DECODER* decoder, std::vector<uint16_t>* keys) {
    if (decoder->swallow != SWALLOW_NONE) {
        decoder->swallow = SWALLOW_NONE;
        decoder->pending.clear();
        return;
    }
    decode_pending(decoder, true, keys);
}

bool key_decoder_pending(const KEY_DECODER* decoder) {
    return !decoder->pending.empty() || decoder->swallow != SWALLOW_NONE;
}
