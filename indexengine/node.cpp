// Node primitives: binary search, placing and removing an entry with key
// sharing, and the fit test.
#include <cstring>

#include "indexengine/ix_internal.h"

int node_search(IXHANDLE* handle, const uint8_t* node, const IXKEY* pair, int* p) {
    *p = 0;
    int count = node_count(node);
    if (count <= 0) return 1;
    int lo = 0, hi = count - 1, mid = 0, r = 0;
    while (hi >= lo) {
        mid = (lo + hi) / 2;
        r = compare_pair(handle, pair, node, mid);
        if (r == 0) {
            *p = mid;
            return 0;
        }
        if (r < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    *p = mid + (r == 1 ? 1 : 0);
    if (*p < count) r = compare_pair(handle, pair, node, *p);
    return r;
}

int child_index_for(int r, int p) {
    if (r == 0) return p;
    return p == 0 ? -1 : p - 1;
}

IXKEY entry_descriptor(const uint8_t* node, int i, uint16_t duplicates, int32_t child) {
    return IXKEY{entry_key(node, i), static_cast<int16_t>(entry_key_length(node, i)), entry_position(node, i),
                 duplicates, child};
}

namespace {

// The entry that takes an inner node's first link as its child when a new
// leftmost child arrives: the first entry of the leftmost leaf below it.
int first_link_separator(IXHANDLE* handle, const uint8_t* node, LEAFENTRY* out) {
    return leftmost_entry(handle, node_first_link(node), IXS_INSERT_NODE, out);
}

void place_at(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    int block_size = handle->file->block_size;
    int count = node_count(node);
    int entry_size = node_entry_size(node);
    // A key equal to a neighbour's takes that entry's bytes, offset and
    // length alike: under a comparison of the caller's, equal keys may
    // differ in length.
    int shared = -1;
    if (p < count && key_equals_entry(handle, key->key, key->length, node, p)) shared = p;
    else if (p > 0 && key_equals_entry(handle, key->key, key->length, node, p - 1)) shared = p - 1;
    int offset, length = key->length;
    if (shared >= 0) {
        offset = entry_key_offset(node, shared);
        length = entry_key_length(node, shared);
    } else {
        int point = p == count ? block_size : entry_key_offset(node, p);
        int start = node_key_start(node);
        offset = point - key->length;
        std::memmove(node + start - key->length, node + start, static_cast<size_t>(point - start));
        if (key->length > 0) std::memcpy(node + offset, key->key, static_cast<size_t>(key->length));
        set_key_start(node, start - key->length);
        for (int i = 0; i < p; ++i)
            set_entry_key(node, i, entry_key_offset(node, i) - key->length, entry_key_length(node, i));
    }
    uint8_t* slot = entry_at(node, p);
    std::memmove(slot + entry_size, slot, static_cast<size_t>((count - p) * entry_size));
    set_entry_key(node, p, offset, length);
    set_entry_position(node, p, key->position);
    if (!node_is_leaf(node)) set_entry_child(node, p, key->child);
    set_count(node, count + 1);
}

}  // namespace

// Puts an entry at index p of a pinned node; in an inner node p = -1 makes
// the descriptor's child the leftmost child, the old leftmost child getting
// a separator from the first entry of its leftmost leaf. 1, or -1 when that
// leaf cannot be read.
int place_entry(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    if (node_is_leaf(node) || p >= 0) {
        place_at(handle, node, key, p);
        return 1;
    }
    if (node_count(node) == -1) {
        set_first_link(node, key->child);
        set_count(node, 0);
        return 1;
    }
    LEAFENTRY front;
    if (first_link_separator(handle, node, &front) != 1) return -1;
    IXKEY replacement = front.descriptor(key->duplicates, node_first_link(node));
    set_first_link(node, key->child);
    place_at(handle, node, &replacement, 0);
    return 1;
}

void remove_entry(uint8_t* node, int index) {
    if (!node_is_leaf(node) && index == -1) {
        if (node_count(node) == 0) {
            set_count(node, -1);
            return;
        }
        set_first_link(node, entry_child(node, 0));
        index = 0;
    }
    int count = node_count(node);
    if (count < 1) return;
    int entry_size = node_entry_size(node);
    bool shared = (index > 0 && entries_share_bytes(node, index, index - 1)) ||
                  (index < count - 1 && entries_share_bytes(node, index, index + 1));
    int offset = entry_key_offset(node, index), length = entry_key_length(node, index);
    uint8_t* slot = entry_at(node, index);
    std::memmove(slot, slot + entry_size, static_cast<size_t>((count - 1 - index) * entry_size));
    std::memset(entry_at(node, count - 1), 0, static_cast<size_t>(entry_size));
    set_count(node, count - 1);
    if (shared || length == 0) return;
    int start = node_key_start(node);
    std::memmove(node + start + length, node + start, static_cast<size_t>(offset - start));
    std::memset(node + start, 0, static_cast<size_t>(length));
    set_key_start(node, start + length);
    for (int i = 0; i < index; ++i) set_entry_key(node, i, entry_key_offset(node, i) + length, entry_key_length(node, i));
}

int entry_fits(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    int count = node_count(node);
    bool leaf = node_is_leaf(node);
    if (count == (leaf ? 0 : -1)) return 1;
    if (!leaf && p == -1) {
        LEAFENTRY front;
        if (first_link_separator(handle, node, &front) != 1) return -1;
        IXKEY replacement = front.descriptor(key->duplicates, node_first_link(node));
        return entry_fits(handle, node, &replacement, 0);
    }
    int free = (handle->file->block_size - NODE_HEADER) - entries_bytes(node, 0, count - 1);
    int needed = node_entry_size(node);
    bool shares = (p > 0 && key_equals_entry(handle, key->key, key->length, node, p - 1)) ||
                  (p <= count - 1 && key_equals_entry(handle, key->key, key->length, node, p));
    if (!shares) needed += key->length;
    return free >= needed ? 1 : 0;
}

int leaf_place(IXHANDLE* handle, uint8_t* leaf, const IXKEY* key, int p) {
    place_at(handle, leaf, key, p);
    cursors_after_insert(handle->file, cache_block_of(leaf), p);
    return 1;
}

void leaf_remove(IXHANDLE* handle, uint8_t* leaf, int index) {
    remove_entry(leaf, index);
    cursors_after_remove(handle->file, cache_block_of(leaf), index, node_count(leaf), node_right(leaf));
}
