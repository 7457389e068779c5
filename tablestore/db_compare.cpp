// The two key comparisons of a table's index file.
//
// All kinds of entries share one B-tree. Directory and index entries compare
// with letters folded to upper case, so that names and field texts are found
// without regard to case. Free-space entries (first byte 0xFE or 0xFF) hold
// binary numbers: folding would make, say, the position keys of blocks at 321
// (0x141) and 353 (0x161) equal, and the engine stores equal neighbouring
// keys only once. So every handle on the file compares two free-space keys
// as plain bytes (table_key_compare, the index engine's
// ix_text_or_binary_compare); the order of all keys stays that of the
// folded comparison wherever it tells keys apart.
#include "tablestore/db_internal.h"

int free_space_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length) {
    if (a_length <= 0) return b_length <= 0 ? 0 : -1;
    if (b_length <= 0) return 1;
    const int16_t common = a_length < b_length ? a_length : b_length;
    for (int16_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a_length == b_length) return 0;
    return a_length < b_length ? -1 : 1;
}
