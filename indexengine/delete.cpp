// Deletion: removing an entry from its leaf, freeing empty nodes, merging
// under-filled leaves into a neighbour under the same parent, dropping the
// parent's entries of vanished children and removing a root level. The
// results passed upwards are DELETED (ix_internal.h).
#include <cstring>

#include "indexengine/ix_internal.h"

namespace {

int all_entries_bytes(const uint8_t* node) { return entries_bytes(node, 0, node_count(node) - 1); }

// Inner B's first link arrives in A, at its end, with a separator from the
// first entry of its leftmost leaf.
int place_first_link_separator(IXHANDLE* handle, uint8_t* ad, const uint8_t* bd) {
    LEAFENTRY front;
    if (leftmost_entry(handle, node_first_link(bd), IXS_MERGE_LEFT, &front) != 1) return -1;
    IXKEY separator = front.descriptor(1, node_first_link(bd));
    return place_entry(handle, ad, &separator, node_count(ad) < 0 ? -1 : node_count(ad));
}

// Appends B's entries, with their key bytes, after A's. B's first key is not
// stored again when it equals A's last one: the entries on it take A's last
// key, offset and length alike.
int append_entries(IXHANDLE* handle, uint8_t* ad, const uint8_t* bd) {
    const int block_size = handle->file->block_size;
    const int a_count = node_count(ad) > 0 ? node_count(ad) : 0;
    const int b_count = node_count(bd) > 0 ? node_count(bd) : 0;
    if (b_count == 0) return 1;
    const bool share_first = a_count > 0 && entries_share_key(handle, bd, 0, ad, a_count - 1);
    // B's key bytes that A takes: from `carried` to the end of B's key area.
    const int carried = entry_key_offset(bd, 0) + (share_first ? entry_key_length(bd, 0) : 0);
    const int grow = entry_key_end(bd, b_count - 1) - carried;
    if (node_free_space(ad) < b_count * node_entry_size(bd) + grow)
        return ix_fail(IXE_DAMAGED, IXS_MERGE_LEFT, cache_block_of(ad));
    move_front_keys(ad, a_count, block_size, -grow);
    copy_keys_to_end(ad, bd, carried, carried + grow, block_size);
    copy_entry_slots(ad, a_count, bd, 0, b_count);
    const int key_shift = block_size - grow - carried;
    for (int j = 0; j < b_count; ++j) {
        if (share_first && entries_share_bytes(bd, j, 0))
            set_entry_key(ad, a_count + j, entry_key_offset(ad, a_count - 1), entry_key_length(ad, a_count - 1));
        else
            set_entry_key(ad, a_count + j, entry_key_offset(bd, j) + key_shift, entry_key_length(bd, j));
    }
    set_count(ad, a_count + b_count);
    return 1;
}

// Moves everything of B into its left neighbour A and frees B.
int merge_into_left(IXHANDLE* handle, int32_t a, int32_t b) {
    PINNED_NODE bd = pin_node(handle, b, IXS_MERGE_NODE);
    if (!bd) return -1;
    PINNED_NODE ad(handle, neighbour_get(handle, bd.data, LEVEL_SIDE::LEFT, IXS_MERGE_LEFT), IXS_MERGE_LEFT);
    if (!ad) return -1;
    // The parent names A as B's left neighbour; the level must agree.
    if (cache_block_of(ad.data) != a) return ix_fail(IXE_DAMAGED, IXS_MERGE_LEFT, b);
    ad.changed = bd.changed = true;
    const bool leaf = node_is_leaf(bd.data);
    const int a_count = node_count(ad.data) > 0 ? node_count(ad.data) : 0;
    const int b_count = node_count(bd.data) > 0 ? node_count(bd.data) : 0;
    int result = leaf ? 1 : place_first_link_separator(handle, ad.data, bd.data);
    if (result == 1) result = append_entries(handle, ad.data, bd.data);
    if (result == 1) {
        const int block_size = handle->file->block_size;
        std::memset(bd.data + NODE_HEADER, 0, static_cast<size_t>(block_size - NODE_HEADER));
        set_count(bd.data, 0);
        set_key_start(bd.data, block_size);
        if (leaf) cursors_after_merge(handle->file, b, b_count, a, a_count);
    }
    result = ad.finish(result);
    if (result == 1 && free_block(handle, b, bd.data) != 1) result = -1;
    return bd.finish(result);
}

// Merges B into its left neighbour A when the two fit below the threshold:
// FREED merged, REMOVED not.
DELETED try_merge(IXHANDLE* handle, int32_t a, int32_t b) {
    int combined = -1;
    {
        PINNED_NODE ad = pin_node(handle, a, IXS_FIRST_LINK);
        if (!ad) return DELETED::FAILED;
        PINNED_NODE bd = pin_node(handle, b, IXS_READ_COUNT);
        if (!bd) return DELETED::FAILED;
        const int a_count = node_count(ad.data), b_count = node_count(bd.data);
        const bool inner = !node_is_leaf(ad.data);
        if (!(inner && a_count == 0 && b_count == 0)) {
            int j = 0;
            if (!inner) {
                if (a_count > 0 && b_count > 0 && entries_share_key(handle, bd.data, 0, ad.data, a_count - 1))
                    j = -entry_key_length(bd.data, 0);
            } else {
                // F: the separator B's first link will need in A.
                LEAFENTRY f;
                if (leftmost_entry(handle, node_first_link(bd.data), IXS_MEASURE_MERGE, &f) != 1)
                    return DELETED::FAILED;
                const int f_length = static_cast<int>(f.key.size());
                const bool equals_a =
                    a_count > 0 && key_equals_entry(handle, f.key.data(), f_length, ad.data, a_count - 1);
                const bool equals_b = b_count > 0 && key_equals_entry(handle, f.key.data(), f_length, bd.data, 0);
                j = equals_a && equals_b   ? INNER_ENTRY - f_length
                    : !equals_a && !equals_b ? INNER_ENTRY + f_length
                                             : INNER_ENTRY;
            }
            combined = all_entries_bytes(ad.data) + all_entries_bytes(bd.data) + j + NODE_HEADER;
        }
    }
    if (combined >= merge_threshold(handle->file->block_size)) return DELETED::REMOVED;
    return merge_into_left(handle, a, b) == 1 ? DELETED::FREED : DELETED::FAILED;
}

bool is_freed(IXHANDLE* handle, int32_t block, int* failed) {
    int32_t first = LEAF_MARK;
    if (read_first_link(handle, block, IXS_FIRST_LINK, &first) != 1) *failed = 1;
    return first == 0;
}

// Tries to merge the under-filled child at index c of P with its neighbours.
// P is read for its children and given back before any merge: the merges
// change no entry of P, and every buffer they need pinned at once (two
// nodes and a leaf below one of them) must be found in a pool of four.
DELETED merge_neighbours(IXHANDLE* handle, int32_t parent, int c) {
    if (parent == 0) return DELETED::REMOVED;
    int32_t left, x = 0, right = 0;
    {
        PINNED_NODE pd = pin_node(handle, parent, IXS_DECIDE_MERGE);
        if (!pd) return DELETED::FAILED;
        left = node_child(pd.data, c >= 0 ? c - 1 : -1);
        if (c >= 0) x = node_child(pd.data, c);
        if (c < node_count(pd.data) - 1) right = node_child(pd.data, c + 1);
        if (pd.finish(1) != 1) return DELETED::FAILED;
    }
    int failed = 0;
    bool merged = false;
    if (c >= 0 && !is_freed(handle, x, &failed) && !failed) {
        const DELETED merged_left = try_merge(handle, left, x);
        if (merged_left != DELETED::FREED) return merged_left;
        merged = true;
    }
    if (!failed && right != 0 && !is_freed(handle, left, &failed) && !failed) {
        const DELETED merged_right = try_merge(handle, left, right);
        if (merged_right == DELETED::FAILED) failed = 1;
        if (merged_right == DELETED::FREED) merged = true;
    }
    return failed ? DELETED::FAILED : merged ? DELETED::FREED : DELETED::REMOVED;
}

DELETED delete_in_leaf(IXHANDLE* handle, int32_t x, const IXKEY* pair, int32_t parent, int c) {
    PINNED_NODE xd = pin_node(handle, x, IXS_DELETE_NODE);
    if (!xd) return DELETED::FAILED;
    int p;
    if (node_search(handle, xd.data, pair, &p) != 0 || !node_is_leaf(xd.data))
        return ix_fail(IXE_NOT_FOUND, IXS_DELETE_NODE, x), DELETED::FAILED;
    xd.changed = true;
    const bool last_entry = node_count(xd.data) == 1;
    if (leaf_remove(handle, xd.data, p) != 1) return DELETED::FAILED;
    if (last_entry) return xd.finish(free_block(handle, x, xd.data) == 1 ? DELETED::FREED : DELETED::FAILED);
    const bool under_filled =
        node_bytes_used(xd.data, handle->file->block_size) < merge_threshold(handle->file->block_size);
    // X is written back before it is merged: the merge pins it again.
    if (xd.finish(DELETED::REMOVED) != DELETED::REMOVED) return DELETED::FAILED;
    if (!under_filled) return DELETED::REMOVED;
    const DELETED merged = merge_neighbours(handle, parent, c);
    return merged == DELETED::FREED || merged == DELETED::FAILED ? merged : DELETED::REMOVED;
}

// The block that must now stand at child index i of N: for -1, entry 0's
// child, or the first child of N's right neighbour when N has no entries
// (0 when it has none either); else the right neighbour of child i - 1.
int expected_child(IXHANDLE* handle, const uint8_t* nd, int i, int32_t* s) {
    *s = 0;
    if (i >= 0) return read_level_link(handle, node_child(nd, i - 1), LEVEL_SIDE::RIGHT, IXS_READ_RIGHT, s);
    if (node_count(nd) > 0) {
        *s = entry_child(nd, 0);
        return 1;
    }
    return right_neighbour_first_child(handle, nd, IXS_READ_RIGHT, s);
}

// After children of N next to index c were freed: drops their entries,
// frees N when it has no child left, and lets N merge with a neighbour.
DELETED clean_parent(IXHANDLE* handle, int32_t n, int c, int32_t g_parent, int g) {
    PINNED_NODE nd = pin_node(handle, n, IXS_DECIDE_MERGE);
    if (!nd) return DELETED::FAILED;
    nd.changed = true;
    int failed = 0;
    int i = c - 1 < -1 ? -1 : c - 1;
    if (!is_freed(handle, node_child(nd.data, i), &failed)) {
        ++i;
        if (i < node_count(nd.data) && !is_freed(handle, node_child(nd.data, i), &failed)) ++i;
    }
    int32_t s = 0;
    if (failed || expected_child(handle, nd.data, i, &s) != 1) return DELETED::FAILED;
    while (i < node_count(nd.data) && node_child(nd.data, i) != s)
        if (remove_entry(nd.data, i) != 1) return DELETED::FAILED;
    DELETED result = DELETED::REMOVED;
    bool freed = false;
    if (g_parent == 0) {
        result = node_count(nd.data) <= 0 ? DELETED::FREED : DELETED::REMOVED;
    } else if (node_count(nd.data) == -1) {
        if (free_block(handle, n, nd.data) != 1) return DELETED::FAILED;
        result = DELETED::FREED;
        freed = true;
    }
    result = nd.finish(result);
    // N may now be under-filled; no threshold is tested at this level.
    if (result != DELETED::FAILED && g_parent != 0 && !freed) return merge_neighbours(handle, g_parent, g);
    return result;
}

// The answer of an inner node to its child's deletion result.
DELETED after_deletion_below(IXHANDLE* handle, int32_t n, int c, int32_t g_parent, int g, DELETED result) {
    return result == DELETED::FREED ? clean_parent(handle, n, c, g_parent, g) : result;
}

constexpr DESCENT<DELETED> DELETION = {delete_in_leaf, after_deletion_below, IXS_DELETE_BELOW_ROOT, IXS_DELETE_NODE};

// Removes root levels while the root is an inner node with a single child
// (or, after its last child went, none): its child becomes the root. A
// level whose only node had a single child can leave the new root in the
// same state, so this repeats until the root has two children or is a leaf.
int shrink_root(IXHANDLE* handle) {
    IXFILE* file = handle->file;
    for (int32_t steps = 0; file->root != 0; ++steps) {
        if (steps > file->last_block) return ix_fail(IXE_DAMAGED, IXS_SHRINK_ROOT, file->root);
        const int32_t old_root = file->root;
        PINNED_NODE rd(handle, block_get(handle, old_root, IXS_SHRINK_ROOT), IXS_SHRINK_ROOT);
        if (!rd) return -1;
        const uint8_t* root = rd.data;
        const bool shrink = steps == 0 || (!node_is_leaf(root) && !node_is_free(root) && node_count(root) <= 0);
        if (!shrink) return rd.finish(1);
        rd.changed = true;
        int result = 1;
        if (node_is_free(root)) {
            file->root = 0;
        } else {
            file->root = node_is_leaf(root) || node_count(root) < 0 ? 0 : node_first_link(root);
            if (free_block(handle, old_root, rd.data) != 1) result = -1;
        }
        --file->height;
        if (file->root == 0) file->height = 0;
        if (rd.finish(result) != 1) return -1;
    }
    return 1;
}

}  // namespace

int delete_entry(IXHANDLE* handle, const IXKEY* pair) {
    if (handle->file->root == 0) return ix_fail(IXE_EMPTY, IXS_DELETE_EMPTY, NO_BLOCK);
    const DELETED result = descend_from_root(handle, DELETION, pair);
    if (result == DELETED::FAILED) return -1;
    return result == DELETED::FREED ? shrink_root(handle) : 1;
}

int ix_delete(IXHANDLE* handle, const void* key, int16_t length, int32_t position) {
    ix_last_op = IXOP_DELETE;
    if (!handle_writable(handle)) return -1;
    IXKEY pair{static_cast<const uint8_t*>(key), length, position, 0, 0};
    return delete_entry(handle, &pair);
}
