// Splitting a full node into itself and a new right neighbour, at the point
// that balances the two halves by bytes, then placing the pending entry.
#include <cstdlib>
#include <vector>

#include "indexengine/ix_internal.h"

namespace {

// The node being split and the pending entry, as the sizing steps see them.
struct SPLITTING {
    IXHANDLE* handle;
    uint8_t* x;
    IXKEY pending;  // in an inner node at position -1: the entry that takes
                    // the place of the leftmost child
    int p;
    int n;
    int s;  // entry size
    bool leaf;
};

int bytes(const SPLITTING& sp, int from, int to) { return entries_bytes(sp.x, from, to); }

bool pending_equals(const SPLITTING& sp, int i) {
    return key_equals_entry(sp.handle, sp.pending.key, sp.pending.length, sp.x, i);
}

// Bytes of the pending entry on the left side: its slot, and its key unless
// it shares the key of entry p - 1.
int pending_left_size(const SPLITTING& sp) {
    return sp.s + (sp.p > 0 && pending_equals(sp, sp.p - 1) ? 0 : sp.pending.length);
}

int right_part(const SPLITTING& sp, int k) { return sp.leaf ? bytes(sp, k, sp.n - 1) : bytes(sp, k + 1, sp.n - 1); }

// What entry k adds when it joins the left part.
int unit_left(const SPLITTING& sp, int k) {
    bool shared = k == sp.p ? pending_equals(sp, k) : k > 0 && entries_share_bytes(sp.x, k - 1, k);
    return sp.s + (shared ? 0 : entry_key_length(sp.x, k));
}

// What entry k - 1 adds when it joins the right part.
int unit_right(const SPLITTING& sp, int k) {
    const uint8_t* x = sp.x;
    if (sp.leaf) {
        bool shared = k == sp.p ? pending_equals(sp, k - 1) : k < sp.n && entries_share_bytes(x, k - 1, k);
        return LEAF_ENTRY + (shared ? 0 : entry_key_length(x, k - 1));
    }
    if (k == sp.p) return INNER_ENTRY + (k < sp.n && pending_equals(sp, k) ? 0 : sp.pending.length);
    if (k + 1 == sp.p) return INNER_ENTRY + (pending_equals(sp, k) ? 0 : entry_key_length(x, k));
    bool shared = k + 1 < sp.n && entries_share_bytes(x, k, k + 1);
    return INNER_ENTRY + (shared ? 0 : entry_key_length(x, k - 1));
}

int split_index_right(const SPLITTING& sp, int usable) {
    int k = sp.p;
    int left = bytes(sp, 0, sp.p - 1);
    int right = bytes(sp, sp.p, sp.n - 1);
    if (sp.leaf) right += sp.p < sp.n && pending_equals(sp, sp.p) ? LEAF_ENTRY : sp.pending.length + LEAF_ENTRY;
    while (left > right && k > 1) {
        int m = unit_right(sp, k);
        if (right + m >= usable) break;
        if (std::abs(left - right) <= std::abs(left - (right + m))) break;
        --k;
        right += m;
        left = bytes(sp, 0, k - 1);
    }
    return k;
}

int split_index_left(const SPLITTING& sp, int usable) {
    int k = sp.p;
    int left = bytes(sp, 0, sp.p - 1) + LEAF_ENTRY + (sp.p > 0 && pending_equals(sp, sp.p - 1) ? 0 : sp.pending.length);
    int right = right_part(sp, sp.p);
    while (left < right && k < sp.n) {
        int m = unit_left(sp, k);
        if (left + m >= usable) break;
        if (std::abs(right - left) <= std::abs(right - (left + m))) break;
        ++k;
        left += m;
        right = right_part(sp, k);
    }
    return k;
}

// Allocates the new node and links it in directly to the right of X. X's
// old right neighbour is checked first (a node of X's kind that links back),
// so that a damaged level fails before anything is allocated or changed.
int create_right_node(IXHANDLE* handle, uint8_t* x, int32_t* fresh) {
    IXFILE* file = handle->file;
    const int32_t xb = cache_block_of(x), right = node_right(x);
    if (right != 0) {
        PINNED_NODE checked(handle, neighbour_get(handle, x, LEVEL_SIDE::RIGHT, IXS_SET_LEFT_LINK), IXS_SET_LEFT_LINK);
        if (!checked || checked.finish(1) != 1) return -1;
    }
    uint8_t* data = allocate_block(handle, fresh);
    if (!data) return -1;
    if (node_is_leaf(x)) init_leaf(data, file->block_size, xb, right);
    else init_inner(data, file->block_size, node_first_link(x), xb, right);
    if (node_put(handle, data, IXS_MOVE_ENTRIES) != 1) return -1;
    if (right != 0) {
        PINNED_NODE neighbour = pin_node(handle, right, IXS_SET_LEFT_LINK);
        if (!neighbour) return -1;
        set_left(neighbour.data, *fresh);
        neighbour.changed = true;
        if (neighbour.finish(1) != 1) return -1;
    } else if (node_is_leaf(x)) {
        file->last_leaf = *fresh;
    }
    set_right(x, *fresh);
    return 1;
}

// Moves entries k..n-1 of X (in an inner node: entry k's child as the first
// link and entries k+1..n-1) into the new node, which gets its own copy of
// their key bytes; X keeps entries 0..k-1, packed at the end of the block.
int move_entries(IXHANDLE* handle, uint8_t* x, int k, int32_t fresh) {
    const int n = node_count(x);
    if (n - k <= 0) return 1;
    const int block_size = handle->file->block_size;
    const bool leaf = node_is_leaf(x);
    PINNED_NODE nd = pin_node(handle, fresh, IXS_MOVE_ENTRIES);
    if (!nd) return -1;
    nd.changed = true;
    const int first_with_key = leaf ? k : k + 1;
    if (!leaf) set_first_link(nd.data, entry_child(x, k));
    const int moved = n - first_with_key;
    if (moved > 0) {
        // The moved keys are packed from the first one's offset to the end
        // of the block: the same bytes at the same place in N keep their
        // offsets valid.
        const int f = entry_key_offset(x, first_with_key);
        copy_keys_to_end(nd.data, x, f, block_size, block_size);
        copy_entry_slots(nd.data, 0, x, first_with_key, moved);
        set_key_start(nd.data, f);
    }
    set_count(nd.data, moved);
    keep_first_entries(x, k, block_size);
    if (leaf) cursors_after_split(handle->file, cache_block_of(x), k, fresh);
    return nd.finish(1);
}

}  // namespace

INSERTED split_node(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c) {
    SPLITTING sp{handle, x, *key, p, node_count(x), node_entry_size(x), node_is_leaf(x)};
    LEAFENTRY front;
    if (!sp.leaf && p == -1) {
        // Sized as the entry that the leftmost child's separator becomes.
        if (leftmost_entry(handle, node_first_link(x), IXS_INSERT_NODE, &front) != 1) return INSERTED::FAILED;
        sp.pending = front.descriptor(key->duplicates, node_first_link(x));
        sp.p = 0;
    }
    int usable = handle->file->block_size - NODE_HEADER;
    int left = bytes(sp, 0, sp.p - 1);
    int right = right_part(sp, sp.p);
    // An entry that becomes the leftmost child always stays in X: X's old
    // first link, which then takes a separator, lies to its right.
    bool pending_right = p != -1 && (left > right || static_cast<unsigned>(left + pending_left_size(sp)) >=
                                                         static_cast<unsigned>(usable));
    int k = pending_right ? split_index_right(sp, usable) : split_index_left(sp, usable);
    int32_t fresh;
    if (create_right_node(handle, x, &fresh) != 1) return INSERTED::FAILED;
    if (move_entries(handle, x, k, fresh) != 1) return INSERTED::FAILED;
    int32_t target = pending_right ? fresh : cache_block_of(x);
    if (insert_into_node(handle, target, key, parent, c) == INSERTED::FAILED) return INSERTED::FAILED;
    return INSERTED::SPLIT;
}
