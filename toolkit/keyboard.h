#pragma once
// Keyboard input. A key code is the BIOS key word: scan code in the high byte,
// character in the low byte (0 for keys without a character; enhanced
// keyboards may give 0xE0 for the separate cursor block).
#include <cstdint>
#include <string>

#include "platform/bios_keyboard.h"

constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_PAD_ENTER = 0xE00D;
constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_SPACE = 0x3920;
constexpr uint16_t KEY_TAB = 0x0F09;
constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;
constexpr uint16_t KEY_F1 = 0x3B00;
constexpr uint16_t KEY_F10 = 0x4400;
constexpr uint16_t KEY_HOME = 0x4700;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_PGUP = 0x4900;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_END = 0x4F00;
constexpr uint16_t KEY_DOWN = 0x5000;
constexpr uint16_t KEY_PGDN = 0x5100;
constexpr uint16_t KEY_INS = 0x5200;
constexpr uint16_t KEY_DEL = 0x5300;
constexpr uint16_t KEY_CTRL_LEFT = 0x7300;
constexpr uint16_t KEY_CTRL_RIGHT = 0x7400;
constexpr uint16_t KEY_CTRL_END = 0x7500;
constexpr uint16_t KEY_CTRL_HOME = 0x7700;
// A paste: text the terminal marked as pasted, waiting as one word among the
// keys. Only key_next_or_paste reports it; every other read drops it whole,
// so that a paste never acts as keys where no field takes text.
constexpr uint16_t KEY_PASTE = KEY_WORD_PASTE;

// The same key from the separate cursor block of an enhanced keyboard.
constexpr uint16_t key_enhanced(uint16_t key) { return static_cast<uint16_t>((key & 0xFF00) | 0xE0); }
constexpr uint8_t key_scan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
constexpr uint8_t key_char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

// The next key without removing it, or 0 when none is waiting. A waiting
// 0x0000 key (Ctrl-Break) or paste is removed and 0 reported.
uint16_t key_ready();
// Waits for the next key and removes it; never returns 0 or KEY_PASTE.
uint16_t key_read();
// Drops every key already waiting.
void key_flush();
// Drops waiting keys, then waits for a new one.
uint16_t wait_key();
// Polls key_ready (letting time pass between polls) until a key waits, then
// reads it: the wait that every control's run step uses.
uint16_t key_next();
// As key_next, but a paste is reported as KEY_PASTE, its characters then in
// key_paste_text(): the wait of the line editor, the one control that takes
// pasted text.
uint16_t key_next_or_paste();
// The characters of the paste key_next_or_paste reported last (code page
// 437, no control characters).
const std::string& key_paste_text();
// For a key whose scan code is in the Alt-letter table, its accented
// character (high byte 0); any other key unchanged.
uint16_t alt_translate(uint16_t key);
