// Fuzz target: the key decoder, fed the same terminal bytes at once and cut
// into pieces at random points, with no escape timeout between the pieces.
//
// Input: 8 bytes that seed the cuts, then the terminal's bytes (the rest).
// Property: both ways give the same keys (and neither crashes).
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

// splitmix64: a small generator fully fixed by its seed.
uint64_t next_random(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::vector<uint16_t> decode(const BYTES& bytes, uint64_t* cuts) {
    KEY_DECODER decoder;
    std::vector<uint16_t> keys;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        size_t piece = cuts ? static_cast<size_t>(next_random(cuts) % 17) : left;
        if (piece > left) piece = left;
        key_decoder_feed(&decoder, bytes.data() + at, piece, &keys);
        at += piece;
    }
    key_decoder_timeout(&decoder, &keys);
    return keys;
}

}  // namespace

int fuzz_key_decoder(const uint8_t* data, size_t size) {
    FUZZ_READER reader{data, size, 0};
    uint64_t seed = fuzz_u32(&reader);
    seed |= static_cast<uint64_t>(fuzz_u32(&reader)) << 32;
    const BYTES bytes = fuzz_rest(&reader);
    fuzz_require(decode(bytes, &seed) == decode(bytes, nullptr), "keys read in pieces differ from keys read at once");
    return 0;
}
