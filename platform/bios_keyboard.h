#pragma once
// The BIOS keyboard services. A key word holds the scan code in the high byte
// and the character in the low byte. Both services first present the screen
// (the program is about to wait for the operator).
#include <cstdint>

// Keyboard service 01h: true and the next key word in *key, left in the
// buffer, when a key is waiting; false when none is. The word may be 0x0000
// (Ctrl-Break).
bool bios_key_status(uint16_t* key);
// Keyboard service 00h: waits for a key and removes it from the buffer.
uint16_t bios_key_read();
