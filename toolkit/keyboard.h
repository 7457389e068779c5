#pragma once
// Keyboard input. A key code is the BIOS key word of platform/key_codes.h,
// whose names this header passes on to the controls and screens: scan code
// in the high byte, character in the low byte (0 for keys without a
// character; enhanced keyboards may give 0xE0 for the separate cursor block).
// A paste waits among the keys as one KEY_WORD_PASTE word: only
// key_next_or_paste reports it; every other read drops it whole, so that a
// paste never acts as keys where no field takes text.
#include <cstdint>
#include <string>

#include "platform/key_codes.h"

// Ctrl-Y, which clears the line being edited.
constexpr uint16_t KEY_CTRL_Y = key_word(0x15, 0x19);

// The character byte of the keys of the separate cursor block.
constexpr uint8_t KEY_CHAR_ENHANCED = 0xE0;

// The same key from the separate cursor block of an enhanced keyboard.
constexpr uint16_t key_enhanced(uint16_t key) { return key_word(key_scan(key), KEY_CHAR_ENHANCED); }
// True for a key of the separate cursor block. Scan code 0 with 0xE0 is the
// code page 437 character typed alone.
constexpr bool key_is_enhanced(uint16_t key) { return key_char(key) == KEY_CHAR_ENHANCED && key_scan(key) != 0; }
// True when key is plain or its form from the separate cursor block.
constexpr bool key_is(uint16_t key, uint16_t plain) { return key == plain || key == key_enhanced(plain); }
// A cursor key in its plain form: the character 0xE0 of the separate cursor
// block becomes 0; any other key unchanged.
constexpr uint16_t key_plain(uint16_t key) {
    return key_char(key) == KEY_CHAR_ENHANCED ? key_word(key_scan(key), 0) : key;
}

// The next key without removing it, or 0 when none is waiting. A waiting
// 0x0000 key (Ctrl-Break) or paste is removed and 0 reported.
uint16_t key_ready();
// Waits for the next key and removes it; never returns 0 or KEY_WORD_PASTE.
uint16_t key_read();
// Drops every key already waiting.
void key_flush();
// Drops waiting keys, then waits for a new one.
uint16_t wait_key();
// Polls key_ready (letting time pass between polls) until a key waits, then
// reads it: the wait that every control's run step uses.
uint16_t key_next();
// As key_next, but a paste is reported as KEY_WORD_PASTE, its characters
// then in key_paste_text(): the wait of the line editor, the one control
// that takes pasted text.
uint16_t key_next_or_paste();
// Called by key_next and key_next_or_paste with each key they return, before
// the caller acts on it (null: none): how a form learns that a key reached
// one of its fields. Returns the observer it replaces.
using KEY_OBSERVER = void (*)();
KEY_OBSERVER key_set_observer(KEY_OBSERVER observer);
// The characters of the paste key_next_or_paste reported last (code page
// 437, no control characters but the line ends CR and LF).
const std::string& key_paste_text();
// For a key whose scan code is in the Alt-letter table, its accented
// character (high byte 0); any other key unchanged.
uint16_t alt_translate(uint16_t key);
