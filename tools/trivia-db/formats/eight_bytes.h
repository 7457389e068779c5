#pragma once
// Eight bytes of a text as one number whose lowest byte is the first of
// them, for the scans that test a word at a time: the lowest byte a test
// marks is then the first in the text.
#include <bit>
#include <cstdint>
#include <cstring>

inline uint64_t load_eight(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}
