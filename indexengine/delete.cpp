// Deletion: removing an entry from its leaf, freeing empty nodes, merging
// under-filled leaves into a neighbour under the same parent, dropping the
// parent's entries of vanished children and removing a root level.
//
// Results passed upwards:
//   1  done; nothing changed above this level
//   3  a node at this level was freed; the parent must drop its entry
//  -1  failure
#include <cstring>

#include "indexengine/ix_internal.h"

namespace {

constexpr int FREED = 3;


int all_entries_bytes(const uint8_t* node) { return entries_bytes(node, 0, node_count(node) - 1); }

// Moves everything of B into its left neighbour A and frees B.
int merge_into_left(IXHANDLE* handle, int32_t b) {
    int block_size = handle->file->block_size;
    uint8_t* bd = node_get(handle, b, IXS_MERGE_NODE);
    if (!bd) return -1;
    uint8_t* ad = node_get(handle, node_left(bd), IXS_MERGE_LEFT);
    if (!ad) {
        cache_release(handle->file->blocks, bd);
        return -1;
    }
    bool leaf = node_is_leaf(bd);
    int result = 1;
    if (!leaf) {
        // B's first link arrives in A with a separator from its leftmost leaf.
        LEAFENTRY front;
        result = leftmost_entry(handle, node_first_link(bd), IXS_MERGE_LEFT, &front);
        if (result == 1) {
            IXKEY separator = front.descriptor(1, node_first_link(bd));
            int at = node_count(ad) < 0 ? -1 : node_count(ad);
            result = place_entry(handle, ad, &separator, at);
        }
    }
    int a_count = node_count(ad) > 0 ? node_count(ad) : 0;
    int b_count = node_count(bd) > 0 ? node_count(bd) : 0;
    if (result == 1 && b_count > 0) {
        int s = node_entry_size(bd);
        int b_first = entry_key_offset(bd, 0);
        int b_bytes = entry_key_offset(bd, b_count - 1) + entry_key_length(bd, b_count - 1) - b_first;
        bool share_first = a_count > 0 && entries_share_key(handle, bd, 0, ad, a_count - 1);
        int drop = share_first ? entry_key_length(bd, 0) : 0;
        int grow = b_bytes - drop;
        int a_start = node_key_start(ad);
        std::memmove(ad + a_start - grow, ad + a_start, static_cast<size_t>(block_size - a_start));
        for (int i = 0; i < a_count; ++i)
            set_entry_key(ad, i, entry_key_offset(ad, i) - grow, entry_key_length(ad, i));
        set_key_start(ad, a_start - grow);
        std::memcpy(ad + block_size - grow, bd + b_first + drop, static_cast<size_t>(grow));
        for (int j = 0; j < b_count; ++j) {
            std::memcpy(entry_at(ad, a_count + j), entry_at(bd, j), static_cast<size_t>(s));
            // Entries on B's first key take A's last key, offset and length.
            if (share_first && entries_share_bytes(bd, j, 0))
                set_entry_key(ad, a_count + j, entry_key_offset(ad, a_count - 1), entry_key_length(ad, a_count - 1));
            else
                set_entry_key(ad, a_count + j, entry_key_offset(bd, j) - b_first - drop + block_size - grow,
                              entry_key_length(bd, j));
        }
        set_count(ad, a_count + b_count);
    }
    if (result == 1) {
        std::memset(bd + NODE_HEADER, 0, static_cast<size_t>(block_size - NODE_HEADER));
        set_count(bd, 0);
        set_key_start(bd, block_size);
        if (leaf) cursors_after_merge(handle->file, b, b_count, cache_block_of(ad), a_count);
    }
    if (node_put(handle, ad, IXS_MERGE_LEFT) != 1) result = -1;
    if (result == 1 && free_block(handle, b, bd) != 1) result = -1;
    if (node_put(handle, bd, IXS_MERGE_NODE) != 1) result = -1;
    return result;
}

// Merges B into its left neighbour A when the two fit below the threshold:
// 3 merged, 1 not, -1 failure.
int try_merge(IXHANDLE* handle, int32_t a, int32_t b) {
    uint8_t* ad = node_get(handle, a, IXS_FIRST_LINK);
    if (!ad) return -1;
    uint8_t* bd = node_get(handle, b, IXS_READ_COUNT);
    if (!bd) {
        cache_release(handle->file->blocks, ad);
        return -1;
    }
    int a_count = node_count(ad), b_count = node_count(bd);
    bool inner = !node_is_leaf(ad);
    int combined = -1;
    if (!(inner && a_count == 0 && b_count == 0)) {
        int j = 0;
        if (!inner) {
            if (a_count > 0 && b_count > 0 && entries_share_key(handle, bd, 0, ad, a_count - 1))
                j = -entry_key_length(bd, 0);
        } else {
            LEAFENTRY f;
            if (leftmost_entry(handle, node_first_link(bd), IXS_MEASURE_MERGE, &f) != 1) {
                cache_release(handle->file->blocks, bd);
                cache_release(handle->file->blocks, ad);
                return -1;
            }
            int f_length = static_cast<int>(f.key.size());
            bool equals_a = a_count > 0 && key_equals_entry(handle, f.key.data(), f_length, ad, a_count - 1);
            bool equals_b = b_count > 0 && key_equals_entry(handle, f.key.data(), f_length, bd, 0);
            j = equals_a && equals_b ? INNER_ENTRY - f_length
                : !equals_a && !equals_b ? INNER_ENTRY + f_length : INNER_ENTRY;
        }
        combined = all_entries_bytes(ad) + all_entries_bytes(bd) + j + NODE_HEADER;
    }
    cache_release(handle->file->blocks, bd);
    cache_release(handle->file->blocks, ad);
    if (combined >= merge_threshold(handle->file->block_size)) return 1;
    return merge_into_left(handle, b) == 1 ? FREED : -1;
}

bool is_freed(IXHANDLE* handle, int32_t block, int* failed) {
    int32_t first = LEAF_MARK;
    if (read_first_link(handle, block, IXS_FIRST_LINK, &first) != 1) *failed = 1;
    return first == 0;
}

// Tries to merge the under-filled child at index c of P with its neighbours.
int merge_neighbours(IXHANDLE* handle, int32_t parent, int c) {
    if (parent == 0) return 1;
    uint8_t* pd = node_get(handle, parent, IXS_DECIDE_MERGE);
    if (!pd) return -1;
    int failed = 0;
    bool merged = false;
    int32_t left;
    if (c >= 0) {
        int32_t a = node_child(pd, c - 1), x = node_child(pd, c);
        left = a;
        if (!is_freed(handle, x, &failed) && !failed) {
            int rl = try_merge(handle, a, x);
            if (rl != FREED) {
                cache_release(handle->file->blocks, pd);
                return rl;
            }
            merged = true;
        }
    } else {
        left = node_child(pd, -1);
    }
    if (!failed && c < node_count(pd) - 1 && !is_freed(handle, left, &failed) && !failed) {
        int rr = try_merge(handle, left, node_child(pd, c + 1));
        if (rr == -1) failed = 1;
        if (rr == FREED) merged = true;
    }
    if (node_release(handle, pd, IXS_DECIDE_MERGE) != 1) failed = 1;
    if (failed) return -1;
    return merged ? FREED : 1;
}

int delete_in_leaf(IXHANDLE* handle, int32_t x, const IXKEY* pair, int32_t parent, int c) {
    uint8_t* xd = node_get(handle, x, IXS_DELETE_NODE);
    if (!xd) return -1;
    int p;
    if (node_search(handle, xd, pair, &p) != 0 || !node_is_leaf(xd)) {
        cache_release(handle->file->blocks, xd);
        return ix_fail(IXE_NOT_FOUND, IXS_DELETE_NODE);
    }
    int result = 1;
    bool last_entry = node_count(xd) == 1;
    leaf_remove(handle, xd, p);
    if (last_entry) {
        if (free_block(handle, x, xd) != 1) {
            cache_put(handle->file->blocks, xd, 0);
            return -1;
        }
        result = FREED;
    } else if (node_bytes_used(xd, handle->file->block_size) < merge_threshold(handle->file->block_size)) {
        int rc = merge_neighbours(handle, parent, c);
        if (rc == FREED || rc == -1) result = rc;
    }
    if (node_put(handle, xd, IXS_DELETE_NODE) != 1) result = -1;
    return result;
}

// After children of N next to index c were freed: drops their entries,
// frees N when it has no child left, and lets N merge with a neighbour.
int clean_parent(IXHANDLE* handle, int32_t n, int c, int32_t g_parent, int g) {
    uint8_t* nd = node_get(handle, n, IXS_DECIDE_MERGE);
    if (!nd) return -1;
    int failed = 0;
    int i = c - 1 < -1 ? -1 : c - 1;
    if (!is_freed(handle, node_child(nd, i), &failed)) {
        ++i;
        if (i < node_count(nd) && !is_freed(handle, node_child(nd, i), &failed)) ++i;
    }
    int32_t s = 0;
    if (i == -1) {
        if (node_count(nd) > 0) {
            s = entry_child(nd, 0);
        } else if (node_right(nd) != 0) {
            uint8_t* right = node_get(handle, node_right(nd), IXS_READ_RIGHT);
            if (!right) failed = 1;
            else s = node_first_link(right), cache_release(handle->file->blocks, right);
        }
    } else if (!failed) {
        uint8_t* before = node_get(handle, node_child(nd, i - 1), IXS_READ_RIGHT);
        if (!before) failed = 1;
        else s = node_right(before), cache_release(handle->file->blocks, before);
    }
    while (!failed && i < node_count(nd) && node_child(nd, i) != s) remove_entry(nd, i);
    int result = 1;
    bool freed = false;
    if (failed) {
        result = -1;
    } else if (g_parent == 0) {
        result = node_count(nd) <= 0 ? FREED : 1;
    } else if (node_count(nd) == -1) {
        result = free_block(handle, n, nd) == 1 ? FREED : -1;
        freed = true;
    }
    if (node_put(handle, nd, IXS_DECIDE_MERGE) != 1) result = -1;
    if (result != -1 && g_parent != 0 && !freed) return merge_neighbours(handle, g_parent, g);
    return result;
}

int delete_below(IXHANDLE* handle, int32_t n, const IXKEY* pair, int32_t g_parent, int g, int depth) {
    if (depth > handle->file->height) return ix_fail(IXE_DAMAGED, IXS_DELETE_NODE);
    int32_t k, first;
    int c;
    if (choose_child(handle, n, pair, &k, &c) != 1) return -1;
    if (read_first_link(handle, k, IXS_FIRST_LINK, &first) != 1) return -1;
    int result;
    if (first == LEAF_MARK) result = delete_in_leaf(handle, k, pair, n, c);
    else if (first == 0) return ix_fail(IXE_DAMAGED, IXS_DELETE_NODE);
    else result = delete_below(handle, k, pair, n, c, depth + 1);
    if (result == FREED) result = clean_parent(handle, n, c, g_parent, g);
    return result;
}

// Removes root levels while the root is an inner node with a single child
// (or, after its last child went, none): its child becomes the root. A
// level whose only node had a single child can leave the new root in the
// same state, so this repeats until the root has two children or is a leaf.
int shrink_root(IXHANDLE* handle) {
    IXFILE* file = handle->file;
    for (int32_t steps = 0; file->root != 0; ++steps) {
        if (steps > file->last_block) return ix_fail(IXE_DAMAGED, IXS_SHRINK_ROOT);
        int32_t old_root = file->root;
        uint8_t* rd = block_get(handle, old_root, IXS_SHRINK_ROOT);
        if (!rd) return -1;
        bool shrink = steps == 0 || (!node_is_leaf(rd) && !node_is_free(rd) && node_count(rd) <= 0);
        int result = 1;
        if (!shrink) {
            return node_release(handle, rd, IXS_SHRINK_ROOT);
        } else if (node_is_free(rd)) {
            file->root = 0;
        } else {
            file->root = node_is_leaf(rd) || node_count(rd) < 0 ? 0 : node_first_link(rd);
            if (free_block(handle, old_root, rd) != 1) result = -1;
        }
        --file->height;
        if (file->root == 0) file->height = 0;
        if (node_put(handle, rd, IXS_SHRINK_ROOT) != 1 || result != 1) return -1;
    }
    return 1;
}

}  // namespace

int delete_entry(IXHANDLE* handle, const IXKEY* pair) {
    IXFILE* file = handle->file;
    if (file->root == 0) return ix_fail(IXE_EMPTY, IXS_DELETE_EMPTY);
    int32_t first;
    if (read_first_link(handle, file->root, IXS_FIRST_LINK, &first) != 1) return -1;
    int result;
    if (first == LEAF_MARK) result = delete_in_leaf(handle, file->root, pair, 0, -1);
    else if (first == 0) return ix_fail(IXE_DAMAGED, IXS_DELETE_BELOW_ROOT);
    else result = delete_below(handle, file->root, pair, 0, -1, 2);
    if (result == FREED) return shrink_root(handle);
    return result;
}

int ix_delete(IXHANDLE* handle, const void* key, int16_t length, int32_t position) {
    ix_last_op = IXOP_DELETE;
    if (!handle_writable(handle)) return -1;
    IXKEY pair{static_cast<const uint8_t*>(key), length, position, 0, 0};
    return delete_entry(handle, &pair);
}
