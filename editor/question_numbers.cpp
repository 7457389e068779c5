/*
 * Turns decimal text into a clamped int32_t and back again.
 */
#include "editor/question_numbers.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr long NUMBER_LIMIT = 999999999;

}  // namespace

int32_t number_from_text(const char* text) {
    long n = strtol(text, nullptr, 10);
    // Clamped while still long, so the cast below cannot lose digits.
    if (n > NUMBER_LIMIT) n = NUMBER_LIMIT;
    if (n < -NUMBER_LIMIT) n = -NUMBER_LIMIT;
    return static_cast<int32_t>(n);
}

void number_to_text(int32_t n, char* out, size_t size) { snprintf(out, size, "%ld", static_cast<long>(n)); }
