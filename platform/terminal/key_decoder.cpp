#include "platform/terminal/key_decoder.h"
#include "platform/cp437_fold.h"
#include "platform/key_codes.h"
#include "platform/us_keyboard.h"

#include <string_view>

namespace {

enum PARSE_RESULT {
    PARSE_KEY,              // *key holds a key; *used bytes consumed
    PARSE_DROPPED,          // *used bytes of an unknown or broken sequence consumed
    PARSE_MORE,             // the bytes so far start a sequence that is not complete
    PARSE_SWALLOW_CONTROL,  // *used bytes dropped; the rest of the control sequence follows
    PARSE_SWALLOW_STRING,   // *used bytes (the string's introducer) dropped; the string follows
    PARSE_TEXT,             // *used bytes of a character that gives *text, one key per byte
};

constexpr uint8_t BEL = 0x07;
constexpr uint8_t ESC = 0x1B;
// CSI M, then the button, the column and the row as one byte each.
constexpr size_t X10_MOUSE_LENGTH = 6;

// A key of the cursor block plain, with Ctrl and with Alt. Shift gives the
// plain word.
struct NAV_KEY {
    uint16_t plain, ctrl, alt;
};
constexpr NAV_KEY NAV_UP{KEY_UP, KEY_CTRL_UP, KEY_ALT_UP};
constexpr NAV_KEY NAV_DOWN{KEY_DOWN, KEY_CTRL_DOWN, KEY_ALT_DOWN};
constexpr NAV_KEY NAV_RIGHT{KEY_RIGHT, KEY_CTRL_RIGHT, KEY_ALT_RIGHT};
constexpr NAV_KEY NAV_LEFT{KEY_LEFT, KEY_CTRL_LEFT, KEY_ALT_LEFT};
constexpr NAV_KEY NAV_HOME{KEY_HOME, KEY_CTRL_HOME, KEY_ALT_HOME};
constexpr NAV_KEY NAV_END{KEY_END, KEY_CTRL_END, KEY_ALT_END};
constexpr NAV_KEY NAV_PGUP{KEY_PGUP, KEY_CTRL_PGUP, KEY_ALT_PGUP};
constexpr NAV_KEY NAV_PGDN{KEY_PGDN, KEY_CTRL_PGDN, KEY_ALT_PGDN};
constexpr NAV_KEY NAV_INS{KEY_INS, KEY_CTRL_INS, KEY_ALT_INS};
constexpr NAV_KEY NAV_DEL{KEY_DEL, KEY_CTRL_DEL, KEY_ALT_DEL};

// F1-F12: plain, Shift, Ctrl, Alt.
struct FUNCTION_KEY {
    uint16_t plain, shift, ctrl, alt;
};
constexpr FUNCTION_KEY FUNCTION_KEYS[12] = {
    {KEY_F1, KEY_SHIFT_F1, KEY_CTRL_F1, KEY_ALT_F1},     {KEY_F2, KEY_SHIFT_F2, KEY_CTRL_F2, KEY_ALT_F2},
    {KEY_F3, KEY_SHIFT_F3, KEY_CTRL_F3, KEY_ALT_F3},     {KEY_F4, KEY_SHIFT_F4, KEY_CTRL_F4, KEY_ALT_F4},
    {KEY_F5, KEY_SHIFT_F5, KEY_CTRL_F5, KEY_ALT_F5},     {KEY_F6, KEY_SHIFT_F6, KEY_CTRL_F6, KEY_ALT_F6},
    {KEY_F7, KEY_SHIFT_F7, KEY_CTRL_F7, KEY_ALT_F7},     {KEY_F8, KEY_SHIFT_F8, KEY_CTRL_F8, KEY_ALT_F8},
    {KEY_F9, KEY_SHIFT_F9, KEY_CTRL_F9, KEY_ALT_F9},     {KEY_F10, KEY_SHIFT_F10, KEY_CTRL_F10, KEY_ALT_F10},
    {KEY_F11, KEY_SHIFT_F11, KEY_CTRL_F11, KEY_ALT_F11}, {KEY_F12, KEY_SHIFT_F12, KEY_CTRL_F12, KEY_ALT_F12},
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
    static constexpr uint16_t DIGITS[10] = {KEY_PAD_0, KEY_PAD_1, KEY_PAD_2, KEY_PAD_3, KEY_PAD_4,
                                            KEY_PAD_5, KEY_PAD_6, KEY_PAD_7, KEY_PAD_8, KEY_PAD_9};
    if (final >= 'p' && final <= 'y') return DIGITS[final - 'p'];
    switch (final) {
    case 'M': return KEY_PAD_ENTER;
    case 'j': return KEY_PAD_STAR;
    case 'k': return KEY_PAD_PLUS;
    case 'm': return KEY_PAD_MINUS;
    case 'n': return KEY_PAD_DOT;
    case 'o': return KEY_PAD_SLASH;
    case 'X': return KEY_EQUALS;  // the PC keypad has no = of its own
    case 'a': return KEY_CTRL_UP;
    case 'b': return KEY_CTRL_DOWN;
    case 'c': return KEY_CTRL_RIGHT;
    case 'd': return KEY_CTRL_LEFT;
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
    case 'Z': return result_key(KEY_SHIFT_TAB, length, key, used);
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
        return result_key(KEY_ESC, 1, key, used);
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
    return result_key(KEY_ESC, 1, key, used);
}

// Just read a byte of 0x80 or above: a UTF-8 character, kept when code page
// 437 has it or it folds to some of its characters (’ to ', Á to A, … to ...).
PARSE_RESULT parse_utf8(const uint8_t* p, size_t n, bool timed_out, uint16_t* key, std::string_view* text,
                        size_t* used) {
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
    *text = invalid ? std::string_view() : cp437_typed_text(code_point);
    if (text->empty()) return result_key(0, length, key, used);
    *used = length;
    return PARSE_TEXT;
}

PARSE_RESULT parse_one(const uint8_t* p, size_t n, bool timed_out, uint16_t* key, std::string_view* text,
                       size_t* used) {
    if (p[0] == 0x1B) return parse_escape(p, n, timed_out, key, used);
    if (p[0] >= 0x80) return parse_utf8(p, n, timed_out, key, text, used);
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
        std::string_view text;
        PARSE_RESULT r = parse_one(p + at, n - at, timed_out, &key, &text, &used);
        if (r == PARSE_MORE) break;
        if (r == PARSE_KEY) keys->push_back(key);
        // A character that is not ASCII gives its code page 437 bytes as
        // keys without a scan code, as the PC's Alt and keypad entry does.
        for (char byte : text) keys->push_back(static_cast<uint8_t>(byte));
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
