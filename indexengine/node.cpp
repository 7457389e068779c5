// Node primitives: binary search, placing and removing an entry with key
// sharing, and the fit test.
//
// Placing and removing refuse, as damage (IXE_DAMAGED), a position outside the
// node or a key that the node has no room for: whatever a damaged file makes
// the steps above ask, no byte moves outside the block.
#include <algorithm>
#include <cstring>

#include "indexengine/ix_internal.h"

namespace {

// The last entry at or before the pair is found by halving the range
// without a branch on the comparisons (a binary search that branches
// mispredicts about every other step); in a node whose entries are in order
// the result is that of the search that stops at an equal entry: r = 0 and
// its index, or the first entry after the pair, compared once more.
int binary_search(IXHANDLE* handle, const uint8_t* node, const IXKEY* pair, int count, int* p) {
    int base = 0;
    for (int length = count; length > 1;) {
        const int half = length / 2;
        base = compare_pair(handle, pair, node, base + half) >= 0 ? base + half : base;
        length -= half;
    }
    const int r = compare_pair(handle, pair, node, base);
    if (r <= 0) {
        *p = base;
        return r;
    }
    *p = base + 1;
    return *p < count ? compare_pair(handle, pair, node, *p) : 1;
}

// A hinted position g is the search's answer when the entry before it is
// below the pair and entry g is above it (an equal one is left to the
// search, which finds the last of equal entries). 1 with *r, or 0.
int hinted_position(IXHANDLE* handle, const uint8_t* node, const IXKEY* pair, int g, int count, int* r) {
    if (g < 0 || g > count) return 0;
    if (g > 0 && compare_pair(handle, pair, node, g - 1) <= 0) return 0;
    if (g == count) {
        *r = 1;
        return 1;
    }
    *r = compare_pair(handle, pair, node, g);
    return *r < 0;
}

// The search of an insertion's descent in its node: the kept hints of the
// handle's sets for that node first, then the binary search. Each set
// remembers where the next key of a rising run goes: the position found in
// an inner node, one further in a leaf. A miss is remembered by the set
// that held the position found, which counts it as come true, or else by
// the next set in turn, starting its count again.
int hinted_search(IXHANDLE* handle, const uint8_t* node, const IXKEY* pair, int count, int* p) {
    const int depth = handle->hint_depth;
    const int32_t block = handle->hint_block;
    const int after = node_is_leaf(node) ? 1 : 0;
    int r = 0;
    for (IX_HINTS& set : handle->hint_sets) {
        if (set.kept[depth] < 2 || set.block[depth] != block ||
            hinted_position(handle, node, pair, set.next[depth], count, &r) != 1)
            continue;
        *p = set.next[depth];
        set.next[depth] = static_cast<int16_t>(*p + after);
        return r;
    }
    r = binary_search(handle, node, pair, count, p);
    IX_HINTS* chosen = nullptr;
    for (IX_HINTS& set : handle->hint_sets)
        if (chosen == nullptr && set.block[depth] == block && set.next[depth] == *p) chosen = &set;
    const bool held = chosen != nullptr;
    if (!held) chosen = &handle->hint_sets[handle->hint_turn[depth]++ % IX_HINT_SETS];
    chosen->block[depth] = block;
    chosen->next[depth] = static_cast<int16_t>(*p + after);
    chosen->kept[depth] = held ? static_cast<uint8_t>(std::min(chosen->kept[depth] + 1, 2)) : 0;
    return r;
}

}  // namespace

int node_search(IXHANDLE* handle, const uint8_t* node, const IXKEY* pair, int* p) {
    *p = 0;
    const int count = node_count(node);
    if (count <= 0) return 1;
    if (handle->hinting && handle->hint_depth < IX_HINT_DEPTHS) return hinted_search(handle, node, pair, count, p);
    return binary_search(handle, node, pair, count, p);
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

// The neighbour of position p whose key equals the key (entry p first, then
// entry p - 1), whose bytes a new entry there shares; -1 when none.
int sharing_neighbour(IXHANDLE* handle, const uint8_t* node, const IXKEY* key, int p) {
    const int count = node_count(node);
    if (p < count && key_equals_entry(handle, key->key, key->length, node, p)) return p;
    if (p > 0 && key_equals_entry(handle, key->key, key->length, node, p - 1)) return p - 1;
    return -1;
}

int damaged(const uint8_t* node) { return ix_fail(IXE_DAMAGED, IXS_INSERT_NODE, cache_block_of(node)); }

int place_at(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    const int count = node_count(node);
    if (p < 0 || p > count || key->length < 0) return damaged(node);
    // A key equal to a neighbour's takes that entry's bytes, offset and
    // length alike: under a comparison of the caller's, equal keys may
    // differ in length.
    const int shared = sharing_neighbour(handle, node, key, p);
    const int added = shared >= 0 ? 0 : key->length;
    if (node_free_space(node) < node_entry_size(node) + added) return damaged(node);
    int offset, length;
    if (shared >= 0) {
        offset = entry_key_offset(node, shared);
        length = entry_key_length(node, shared);
    } else {
        // The new key goes right before the key of the entry now at p.
        const int point = p == count ? handle->file->block_size : entry_key_offset(node, p);
        move_front_keys(node, p, point, -key->length);
        offset = point - key->length;
        length = key->length;
        if (length > 0) std::memcpy(node + offset, key->key, static_cast<size_t>(length));
    }
    open_entry_slot(node, p);
    set_entry_key(node, p, offset, length);
    set_entry_position(node, p, key->position);
    if (!node_is_leaf(node)) set_entry_child(node, p, key->child);
    set_count(node, count + 1);
    return 1;
}

}  // namespace

// Puts an entry at index p of a pinned node; in an inner node p = -1 makes
// the descriptor's child the leftmost child, the old leftmost child getting
// a separator from the first entry of its leftmost leaf. 1, or -1 when that
// leaf cannot be read or the node cannot take the entry there.
int place_entry(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    if (node_is_leaf(node) || p >= 0) return place_at(handle, node, key, p);
    if (p != -1) return damaged(node);
    if (node_count(node) == -1) {
        set_first_link(node, key->child);
        set_count(node, 0);
        return 1;
    }
    LEAFENTRY front;
    if (first_link_separator(handle, node, &front) != 1) return -1;
    IXKEY replacement = front.descriptor(key->duplicates, node_first_link(node));
    const int32_t old_first = node_first_link(node);
    set_first_link(node, key->child);
    if (place_at(handle, node, &replacement, 0) == 1) return 1;
    set_first_link(node, old_first);
    return -1;
}

int remove_entry(uint8_t* node, int index) {
    if (!node_is_leaf(node) && index == -1) {
        if (node_count(node) == 0) {
            set_count(node, -1);
            return 1;
        }
        if (node_count(node) < 0) return ix_fail(IXE_DAMAGED, IXS_DELETE_NODE, cache_block_of(node));
        set_first_link(node, entry_child(node, 0));
        index = 0;
    }
    const int count = node_count(node);
    if (index < 0 || index >= count) return ix_fail(IXE_DAMAGED, IXS_DELETE_NODE, cache_block_of(node));
    const bool shared = entry_shares_a_neighbour(node, index);
    const int offset = entry_key_offset(node, index), length = entry_key_length(node, index);
    close_entry_slot(node, index);
    // The key's own bytes leave the key area; those before them close up.
    if (!shared && length > 0) move_front_keys(node, index, offset, length);
    return 1;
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
    if (place_at(handle, leaf, key, p) != 1) return -1;
    cursors_after_insert(handle->file, cache_block_of(leaf), p);
    return 1;
}

int leaf_remove(IXHANDLE* handle, uint8_t* leaf, int index) {
    if (remove_entry(leaf, index) != 1) return -1;
    cursors_after_remove(handle->file, cache_block_of(leaf), index, node_count(leaf), node_right(leaf));
    return 1;
}
