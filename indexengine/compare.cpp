// Key comparison, entry order and duplicate rules.
#include <bit>
#include <cstring>

#include "indexengine/ix_internal.h"
#include "platform/ascii_case.h"

namespace {

constexpr int WORD = 8;

uint64_t load_word(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The offset within a word of the first byte that differs, given the XOR of
// two words loaded from memory (non-zero).
int first_differing_byte(uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(difference) / 8;
    else return std::countl_zero(difference) / 8;
}

// Byte k (in memory order) of a word loaded from memory.
uint8_t byte_of(uint64_t word, int k) {
    if constexpr (std::endian::native == std::endian::little) return static_cast<uint8_t>(word >> (8 * k));
    else return static_cast<uint8_t>(word >> (56 - 8 * k));
}

// The default comparison, inlined where the engine compares most.
inline int default_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    if (a_length <= 0) return b_length <= 0 ? 0 : -1;
    if (b_length <= 0) return 1;
    const int common = a_length < b_length ? a_length : b_length;
    int i = 0;
    // Bytes equal as they stand are equal folded too, so only bytes that
    // differ are folded; runs of equal bytes are passed over a word at a
    // time, and the first bytes that differ are taken from the words.
    while (i < common) {
        uint8_t x, y;
        if (common - i >= WORD) {
            const uint64_t from_a = load_word(a + i), from_b = load_word(b + i);
            if (from_a == from_b) {
                i += WORD;
                continue;
            }
            const int k = first_differing_byte(from_a ^ from_b);
            x = byte_of(from_a, k);
            y = byte_of(from_b, k);
            i += k;
        } else {
            x = a[i];
            y = b[i];
            if (x == y) {
                ++i;
                continue;
            }
        }
        x = ASCII_UPPER[x];
        y = ASCII_UPPER[y];
        // Computed, not branched on: which way a search goes is a coin toss.
        if (x != y) return (x > y) - (x < y);
        ++i;  // the bytes differ in case only
    }
    if (a_length == b_length) return 0;
    return a_length < b_length ? -1 : 1;
}

bool is_binary_key(const uint8_t* key, int16_t length) { return length > 0 && key[0] >= 0xFE; }

inline int plain_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    const int common = a_length < b_length ? a_length : b_length;
    const int r = common > 0 ? std::memcmp(a, b, static_cast<size_t>(common)) : 0;
    if (r != 0) return r < 0 ? -1 : 1;
    if (a_length == b_length) return 0;
    return a_length < b_length ? -1 : 1;
}

inline int text_or_binary_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    if (is_binary_key(a, a_length) && is_binary_key(b, b_length)) return plain_compare(a, a_length, b, b_length);
    return default_compare(a, a_length, b, b_length);
}

}  // namespace

int ix_default_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    return default_compare(a, a_length, b, b_length);
}

int ix_text_or_binary_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    return text_or_binary_compare(a, a_length, b, b_length);
}

// Key first, then the record position as a signed 32-bit number.
int compare_pair(IXHANDLE* handle, const IXKEY* pair, const uint8_t* node, int i) {
    const uint8_t* key = entry_key(node, i);
    const auto length = static_cast<int16_t>(entry_key_length(node, i));
    const IXCOMPARE compare = handle->compare;
    const int r = compare == ix_text_or_binary_compare ? text_or_binary_compare(pair->key, pair->length, key, length)
                  : compare == ix_default_compare      ? default_compare(pair->key, pair->length, key, length)
                                                       : compare(pair->key, pair->length, key, length);
    if (r != 0) return (r > 0) - (r < 0);
    const int32_t stored = entry_position(node, i);
    return (pair->position > stored) - (pair->position < stored);
}

bool key_equals_entry(IXHANDLE* handle, const uint8_t* key, int length, const uint8_t* node, int i) {
    return handle->compare(key, static_cast<int16_t>(length), entry_key(node, i),
                           static_cast<int16_t>(entry_key_length(node, i))) == 0;
}

bool entries_share_key(IXHANDLE* handle, const uint8_t* a, int i, const uint8_t* b, int j) {
    return key_equals_entry(handle, entry_key(a, i), entry_key_length(a, i), b, j);
}

bool duplicate_refused(IXHANDLE* handle, const IXKEY* key, const uint8_t* leaf, int p) {
    if (key->duplicates != 0) return false;
    if (p < node_count(leaf) && key_equals_entry(handle, key->key, key->length, leaf, p)) return true;
    return p > 0 && key_equals_entry(handle, key->key, key->length, leaf, p - 1);
}
