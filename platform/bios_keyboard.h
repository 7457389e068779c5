#pragma once
// The BIOS keyboard services, which hand out the key words of key_codes.h.
// Both services first present the screen (the program is about to wait for
// the operator).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/key_codes.h"

// Keyboard service 01h: true and the next key word in *key, left in the
// buffer, when a key is waiting; false when none is. The word may be 0x0000
// (Ctrl-Break) or KEY_WORD_PASTE.
bool bios_key_status(uint16_t* key);
// Keyboard service 00h: waits for a key and removes it from the buffer.
uint16_t bios_key_read();

// The most characters one paste keeps; the rest of a longer one is dropped.
constexpr size_t PASTE_TEXT_LIMIT = 4096;
// The text of the paste whose word bios_key_read returned last: code page
// 437 characters, none of them a control character but the line ends CR
// and LF.
const std::string& bios_paste_text();
