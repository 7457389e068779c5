#pragma once
// The key words of a PC keyboard as the BIOS keyboard service gives them:
// the scan code in the high byte, the character (code page 437) in the low
// byte, 0 for keys without a character. The terminal's key decoder and the
// headless script produce these words; the toolkit and everything above it
// compare keys against these names.
#include <cstdint>

constexpr uint16_t key_word(uint8_t scan, uint8_t character) { return static_cast<uint16_t>(scan << 8 | character); }
constexpr uint8_t key_scan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
constexpr uint8_t key_char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// Keys with a character of their own.
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_SPACE = 0x3920;
constexpr uint16_t KEY_TAB = 0x0F09;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;
constexpr uint16_t KEY_MINUS = 0x0C2D;
constexpr uint16_t KEY_EQUALS = 0x0D3D;
constexpr uint16_t KEY_PLUS = 0x0D2B;  // Shift with the = key
constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;

// The Ctrl combinations whose character is not Ctrl with a letter.
constexpr uint16_t KEY_CTRL_2 = 0x0300;  // Ctrl-@, character 0
constexpr uint16_t KEY_CTRL_6 = 0x071E;  // Ctrl-^
constexpr uint16_t KEY_CTRL_MINUS = 0x0C1F;  // Ctrl-_
constexpr uint16_t KEY_CTRL_J = 0x240A;  // line feed
constexpr uint16_t KEY_CTRL_BACKSLASH = 0x2B1C;
constexpr uint16_t KEY_CTRL_RIGHT_BRACKET = 0x1B1D;

// The top row with Alt: Alt-1 to Alt-9 follow each other from KEY_ALT_1.
constexpr uint16_t KEY_ALT_1 = 0x7800;
constexpr uint16_t KEY_ALT_0 = 0x8100;
constexpr uint16_t KEY_ALT_MINUS = 0x8200;
constexpr uint16_t KEY_ALT_EQUALS = 0x8300;

// The cursor block, plain, with Ctrl and with Alt (Shift gives the plain word).
constexpr uint16_t KEY_UP = 0x4800, KEY_CTRL_UP = 0x8D00, KEY_ALT_UP = 0x9800;
constexpr uint16_t KEY_DOWN = 0x5000, KEY_CTRL_DOWN = 0x9100, KEY_ALT_DOWN = 0xA000;
constexpr uint16_t KEY_RIGHT = 0x4D00, KEY_CTRL_RIGHT = 0x7400, KEY_ALT_RIGHT = 0x9D00;
constexpr uint16_t KEY_LEFT = 0x4B00, KEY_CTRL_LEFT = 0x7300, KEY_ALT_LEFT = 0x9B00;
constexpr uint16_t KEY_HOME = 0x4700, KEY_CTRL_HOME = 0x7700, KEY_ALT_HOME = 0x9700;
constexpr uint16_t KEY_END = 0x4F00, KEY_CTRL_END = 0x7500, KEY_ALT_END = 0x9F00;
constexpr uint16_t KEY_PGUP = 0x4900, KEY_CTRL_PGUP = 0x8400, KEY_ALT_PGUP = 0x9900;
constexpr uint16_t KEY_PGDN = 0x5100, KEY_CTRL_PGDN = 0x7600, KEY_ALT_PGDN = 0xA100;
constexpr uint16_t KEY_INS = 0x5200, KEY_CTRL_INS = 0x9200, KEY_ALT_INS = 0xA200;
constexpr uint16_t KEY_DEL = 0x5300, KEY_CTRL_DEL = 0x9300, KEY_ALT_DEL = 0xA300;

// The function keys, plain, with Shift, with Ctrl and with Alt.
constexpr uint16_t KEY_F1 = 0x3B00, KEY_SHIFT_F1 = 0x5400, KEY_CTRL_F1 = 0x5E00, KEY_ALT_F1 = 0x6800;
constexpr uint16_t KEY_F2 = 0x3C00, KEY_SHIFT_F2 = 0x5500, KEY_CTRL_F2 = 0x5F00, KEY_ALT_F2 = 0x6900;
constexpr uint16_t KEY_F3 = 0x3D00, KEY_SHIFT_F3 = 0x5600, KEY_CTRL_F3 = 0x6000, KEY_ALT_F3 = 0x6A00;
constexpr uint16_t KEY_F4 = 0x3E00, KEY_SHIFT_F4 = 0x5700, KEY_CTRL_F4 = 0x6100, KEY_ALT_F4 = 0x6B00;
constexpr uint16_t KEY_F5 = 0x3F00, KEY_SHIFT_F5 = 0x5800, KEY_CTRL_F5 = 0x6200, KEY_ALT_F5 = 0x6C00;
constexpr uint16_t KEY_F6 = 0x4000, KEY_SHIFT_F6 = 0x5900, KEY_CTRL_F6 = 0x6300, KEY_ALT_F6 = 0x6D00;
constexpr uint16_t KEY_F7 = 0x4100, KEY_SHIFT_F7 = 0x5A00, KEY_CTRL_F7 = 0x6400, KEY_ALT_F7 = 0x6E00;
constexpr uint16_t KEY_F8 = 0x4200, KEY_SHIFT_F8 = 0x5B00, KEY_CTRL_F8 = 0x6500, KEY_ALT_F8 = 0x6F00;
constexpr uint16_t KEY_F9 = 0x4300, KEY_SHIFT_F9 = 0x5C00, KEY_CTRL_F9 = 0x6600, KEY_ALT_F9 = 0x7000;
constexpr uint16_t KEY_F10 = 0x4400, KEY_SHIFT_F10 = 0x5D00, KEY_CTRL_F10 = 0x6700, KEY_ALT_F10 = 0x7100;
constexpr uint16_t KEY_F11 = 0x8500, KEY_SHIFT_F11 = 0x8700, KEY_CTRL_F11 = 0x8900, KEY_ALT_F11 = 0x8B00;
constexpr uint16_t KEY_F12 = 0x8600, KEY_SHIFT_F12 = 0x8800, KEY_CTRL_F12 = 0x8A00, KEY_ALT_F12 = 0x8C00;

// The numeric keypad with Num Lock on. Enter and / come from the separate
// keys of an enhanced keyboard (scan code 0xE0).
constexpr uint16_t KEY_PAD_0 = 0x5230, KEY_PAD_1 = 0x4F31, KEY_PAD_2 = 0x5032, KEY_PAD_3 = 0x5133;
constexpr uint16_t KEY_PAD_4 = 0x4B34, KEY_PAD_5 = 0x4C35, KEY_PAD_6 = 0x4D36, KEY_PAD_7 = 0x4737;
constexpr uint16_t KEY_PAD_8 = 0x4838, KEY_PAD_9 = 0x4939;
constexpr uint16_t KEY_PAD_STAR = 0x372A;
constexpr uint16_t KEY_PAD_PLUS = 0x4E2B;
constexpr uint16_t KEY_PAD_MINUS = 0x4A2D;
constexpr uint16_t KEY_PAD_DOT = 0x532E;
constexpr uint16_t KEY_PAD_ENTER = 0xE00D;
constexpr uint16_t KEY_PAD_SLASH = 0xE02F;

// Words that no key of a PC keyboard gives (scan code 0xFF), standing for
// what a terminal sends besides keys.
//
// One paste in the keyboard buffer: a text the terminal marked as pasted.
constexpr uint16_t KEY_WORD_PASTE = 0xFF00;
// The bracketed-paste brackets ESC [ 200 ~ and ESC [ 201 ~, as the terminal's
// key decoder reports them in their place among the keys.
constexpr uint16_t KEY_WORD_PASTE_START = 0xFF01;
constexpr uint16_t KEY_WORD_PASTE_END = 0xFF02;
