#pragma once
// A 64-bit mixer, the finaliser of MurmurHash3 (fmix64): every input bit
// moves about half of the output bits. For hash tables keyed by numbers or
// by hashes that are not mixed well enough already.
#include <cstdint>

inline uint64_t mix64(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}
