#pragma once
// Key words of a US PC keyboard for the bytes a terminal (or a test script)
// sends for single keys.
#include <cstdint>

// The key word for one byte: printable ASCII with its scan code ('a' 0x1E61,
// 'A' 0x1E41), the control codes as the BIOS gives the Ctrl combinations
// (Ctrl-A 0x1E01) or the keys that send them (CR Enter 0x1C0D, TAB 0x0F09,
// BS and DEL Backspace 0x0E08, ESC 0x011B). Bytes above 0x7F are code page
// 437 characters with scan code 0.
uint16_t us_key_for_byte(uint8_t byte);
// The key word of Alt with the key of a printable character: the scan code
// and character 0 (Alt-A 0x1E00, Alt-1 0x7800); 0 when the BIOS has no Alt
// code for it.
uint16_t us_alt_key_for_byte(uint8_t byte);
