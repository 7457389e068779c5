#pragma once
// The BIOS keyboard buffer: keys typed and not yet read, oldest first. Both
// backends fill it (the script or the terminal) and serve the key services
// from it.
#include <cstddef>
#include <cstdint>

// Keys arriving while the buffer is full are dropped, as the BIOS drops them;
// the limit is large enough for pasted text.
constexpr size_t KEY_BUFFER_CAPACITY = 1024;

void key_buffer_push(uint16_t key);   // dropped when the buffer is full
bool key_buffer_peek(uint16_t* key);  // false when empty
bool key_buffer_pop(uint16_t* key);   // false when empty
size_t key_buffer_size();
void key_buffer_clear();
