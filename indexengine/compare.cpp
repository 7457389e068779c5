// Key comparison, entry order and duplicate rules.
#include "indexengine/ix_internal.h"

namespace {

uint8_t fold(uint8_t byte) { return byte >= 0x61 && byte <= 0x7A ? static_cast<uint8_t>(byte - 0x20) : byte; }

}  // namespace

int ix_default_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    if (a_length <= 0) return b_length <= 0 ? 0 : -1;
    if (b_length <= 0) return 1;
    int common = a_length < b_length ? a_length : b_length;
    for (int i = 0; i < common; ++i) {
        uint8_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a_length == b_length) return 0;
    return a_length < b_length ? -1 : 1;
}

// Key first, then the record position as a signed 32-bit number.
int compare_pair(IXHANDLE* handle, const IXKEY* pair, const uint8_t* node, int i) {
    int r = handle->compare(pair->key, pair->length, entry_key(node, i),
                            static_cast<int16_t>(entry_key_length(node, i)));
    if (r != 0) return r < 0 ? -1 : 1;
    int32_t stored = entry_position(node, i);
    if (pair->position == stored) return 0;
    return pair->position < stored ? -1 : 1;
}

bool key_equals_entry(IXHANDLE* handle, const uint8_t* key, int length, const uint8_t* node, int i) {
    return handle->compare(key, static_cast<int16_t>(length), entry_key(node, i),
                           static_cast<int16_t>(entry_key_length(node, i))) == 0;
}

bool entries_share_key(IXHANDLE* handle, const uint8_t* a, int i, const uint8_t* b, int j) {
    return key_equals_entry(handle, entry_key(a, i), entry_key_length(a, i), b, j);
}

bool duplicate_refused(IXHANDLE* handle, const IXKEY* key, const uint8_t* leaf, int p) {
    if (p < node_count(leaf) && key_equals_entry(handle, key->key, key->length, leaf, p))
        return key->duplicates == 0;
    if (p > 0 && key_equals_entry(handle, key->key, key->length, leaf, p - 1)) return key->duplicates == 0;
    return false;
}
