#pragma once
// The BIOS keyboard buffer: keys typed and not yet read, oldest first. Both
// backends fill it (the script or the terminal) and serve the key services
// from it.
//
// A paste waits in it as one KEY_WORD_PASTE word carrying the pasted text,
// in its place among the keys typed before and after it. Invariant: every
// KEY_WORD_PASTE word in the buffer has exactly one text, in the same order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bios_keyboard.h"

// Keys arriving while the buffer is full are dropped, as the BIOS drops them.
constexpr size_t KEY_BUFFER_CAPACITY = 1024;

void key_buffer_push(uint16_t key);  // dropped when the buffer is full; KEY_WORD_PASTE carries no text
void key_buffer_push_paste(const std::string& text);  // a KEY_WORD_PASTE word carrying text
bool key_buffer_peek(uint16_t* key);  // false when empty
bool key_buffer_pop(uint16_t* key);   // false when empty
size_t key_buffer_size();
void key_buffer_clear();
// The text of the KEY_WORD_PASTE word popped last ("" before the first).
const std::string& key_buffer_last_paste();
