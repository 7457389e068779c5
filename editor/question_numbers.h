#pragma once
// Numbers typed by the operator or stored in a record, as text.
#include <cstddef>
#include <cstdint>

// The leading decimal number of text, as the C library's atol reads it (blanks,
// a sign, digits; 0 when there is none), but clamped to +-999999999: stored
// values come from other programs, and the bias arithmetic must not overflow.
int32_t number_from_text(const char* text);

// The decimal text of n into out (size bytes, always NUL-terminated).
void number_to_text(int32_t n, char* out, size_t size);
