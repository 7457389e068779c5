// Insertion: placing an entry in its leaf, pushing entries into the
// neighbours under the same parent, restoring the parent's separators and
// growing the root.
//
// Results of placing an entry into a node:
//   1  placed; no other node changed
//   2  the node was split; the new node to its right needs a separator
//   4  entries moved to a neighbour and the parent's separator of the changed
//      node removed; the entry was then placed in the node
//   5  as 4, the entry being placed as part of the move
//  -1  failure
#include <cstdlib>

#include "indexengine/ix_internal.h"

namespace {

bool level_changed(int result) { return result == 2 || result == 4 || result == 5; }

int place_in(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    return node_is_leaf(node) ? leaf_place(handle, node, key, p) : place_entry(handle, node, key, p);
}

// Places the entry at p when the node has room: 1 placed, 0 no room, -1 failure.
int place_if_fits(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    const int fits = entry_fits(handle, node, key, p);
    if (fits != 1) return fits < 0 ? -1 : 0;
    return place_in(handle, node, key, p) == 1 ? 1 : -1;
}

// Child index of the child of `parent` that is `block`, or -2.
int child_index_of(const uint8_t* parent, int32_t block) {
    for (int i = -1; i < node_count(parent); ++i)
        if (node_child(parent, i) == block) return i;
    return -2;
}

// Reads P and tells whether its child at index `c` is `block`.
int is_child_at(IXHANDLE* handle, int32_t parent, int c, int32_t block, int16_t site, bool* yes) {
    uint8_t* p = node_get(handle, parent, site);
    if (!p) return -1;
    *yes = c >= -1 && c < node_count(p) && node_child(p, c) == block;
    return node_release(handle, p, site);
}

// Removes P's entry `index` (a separator whose node's first entry changed).
int drop_separator(IXHANDLE* handle, int32_t parent, int index, int16_t site) {
    uint8_t* p = node_get(handle, parent, site);
    if (!p) return -1;
    remove_entry(p, index);
    return node_put(handle, p, site);
}

// In an inner node a pair that sorts before entry 0 belongs either before
// the leftmost child (position -1) or at 0, depending on the first entry of
// the leftmost leaf; an inner node without a child takes it as its first
// link. Updates *p; -1 on failure, class 18 when that entry is the pair.
int resolve_inner_front(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int* p) {
    if (node_is_leaf(x) || *p != 0) return 1;
    if (node_count(x) == -1) {
        *p = -1;
        return 1;
    }
    LEAFENTRY front;
    if (leftmost_entry(handle, node_first_link(x), IXS_INSERT_NODE, &front) != 1) return -1;
    IXKEY first = front.descriptor(0, 0);
    int r = handle->compare(key->key, key->length, first.key, first.length);
    if (r == 0) r = key->position == first.position ? 0 : (key->position < first.position ? -1 : 1);
    if (r == 0) return ix_fail(IXE_EXISTS, IXS_INSERT_NODE);
    if (r < 0) *p = -1;
    return 1;
}

// Moves entries from the end of X into the front of its right neighbour
// under the same parent, until the new entry fits in X at p or goes to the
// neighbour itself.
int shift_to_right(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c) {
    if (parent == 0) return 1;
    uint8_t* pd = node_get(handle, parent, IXS_SHIFT_RIGHT);
    if (!pd) return -1;
    int parent_count = node_count(pd);
    // The separator of X's right neighbour is removed below only when it is
    // really that node's: after an earlier shift on this level it may be gone.
    bool right_known = c + 1 >= 0 && c + 1 < parent_count && node_child(pd, c + 1) == node_right(x);
    if (node_release(handle, pd, IXS_SHIFT_RIGHT) != 1) return -1;
    if (!(c < parent_count - 1)) return 1;
    uint8_t* r = node_get(handle, node_right(x), IXS_SHIFT_RIGHT);
    if (!r) return -1;
    bool leaf = node_is_leaf(x);
    int to = leaf ? 0 : -1;  // where moved entries go in R
    int from = p > 0 ? p : 0;
    int result = 1;
    for (int i = node_count(x) - 1; i >= from; --i) {
        IXKEY moved = entry_descriptor(x, i, key->duplicates, leaf ? 0 : entry_child(x, i));
        int fits = entry_fits(handle, r, &moved, to);
        if (fits < 0) result = -1;
        if (fits != 1) break;
        if (place_in(handle, r, &moved, to) != 1) {
            result = -1;
            break;
        }
        if (leaf) leaf_remove(handle, x, i);
        else remove_entry(x, i);
        result = 4;
        const int placed_in_x = place_if_fits(handle, x, key, p);
        if (placed_in_x != 0) {
            result = placed_in_x == 1 ? 5 : -1;
            break;
        }
    }
    if (result != 5 && result != -1 && p >= 0 && node_count(x) == p) {
        const int placed = place_if_fits(handle, r, key, to);
        if (placed != 0) result = placed == 1 ? 5 : -1;
    }
    if ((result == 4 || result == 5) && right_known && drop_separator(handle, parent, c + 1, IXS_SHIFT_RIGHT) != 1)
        result = -1;
    if (node_put(handle, r, IXS_SHIFT_RIGHT) != 1) result = -1;
    return result;
}

// Moves entries from the front of X to the end of its left neighbour under
// the same parent, until the new entry fits in X or goes to the neighbour.
int shift_to_left(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c) {
    if (parent == 0 || c < 0) return 1;
    bool x_known;
    if (is_child_at(handle, parent, c, cache_block_of(x), IXS_SHIFT_LEFT, &x_known) != 1) return -1;
    uint8_t* l = node_get(handle, node_left(x), IXS_SHIFT_LEFT);
    if (!l) return -1;
    bool leaf = node_is_leaf(x);
    int result = 1;
    int last = leaf ? 0 : -1;  // the lowest position that still lies in X
    while (p > last) {
        IXKEY moved;
        LEAFENTRY front;
        if (leaf) {
            moved = entry_descriptor(x, 0, 1, 0);
        } else {
            if (leftmost_entry(handle, node_first_link(x), IXS_SHIFT_LEFT, &front) != 1) {
                result = -1;
                break;
            }
            moved = front.descriptor(key->duplicates, node_first_link(x));
        }
        int end = node_count(l) > 0 ? node_count(l) : 0;
        int fits = entry_fits(handle, l, &moved, end);
        int placed = fits == 1 ? place_in(handle, l, &moved, end) : 0;
        if (fits < 0 || placed < 0) result = -1;
        if (fits != 1 || placed != 1) break;
        if (leaf) leaf_remove(handle, x, 0);
        else remove_entry(x, -1);
        --p;
        result = 4;
        const int placed_in_x = place_if_fits(handle, x, key, p);
        if (placed_in_x != 0) {
            result = placed_in_x == 1 ? 5 : -1;
            break;
        }
    }
    if (result != 5 && result != -1 && p == last) {
        int end = node_count(l) > 0 ? node_count(l) : 0;
        const int placed = place_if_fits(handle, l, key, end);
        if (placed != 0) result = placed == 1 ? 5 : -1;
    }
    // X's separator goes only when X still has one: after an earlier shift on
    // this level entry c may belong to another node.
    if ((result == 4 || result == 5) && x_known && drop_separator(handle, parent, c, IXS_SHIFT_LEFT) != 1)
        result = -1;
    if (node_put(handle, l, IXS_SHIFT_LEFT) != 1) result = -1;
    return result;
}

int make_room(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c) {
    int right = shift_to_right(handle, x, key, p, parent, c);
    if (right == -1 || right == 5) return right;
    int left = shift_to_left(handle, x, key, p, parent, c);
    if (left == -1 || left == 5) return left;
    // The entries have changed: search again, and in an inner node decide
    // again whether the entry goes before the leftmost child.
    node_search(handle, x, key, &p);
    if (resolve_inner_front(handle, x, key, &p) != 1) return -1;
    int fits = entry_fits(handle, x, key, p);
    if (fits < 0) return -1;
    if (fits == 0) return split_node(handle, x, key, p, parent, c);
    if (place_in(handle, x, key, p) != 1) return -1;
    return right == 4 || left == 4 ? 4 : 1;
}

// Places a separator for S (from the first entry of its leftmost leaf) into
// N, parent G. When `nd` (N pinned) is given, *position receives where the
// separator now sorts in N.
int add_separator(IXHANDLE* handle, int32_t n, uint8_t* nd, int32_t s, int32_t g_parent, int g, int16_t site,
                  int* position) {
    LEAFENTRY front;
    if (leftmost_entry(handle, s, site, &front) != 1) return -1;
    IXKEY separator = front.descriptor(1, s);
    int result = insert_into_node(handle, n, &separator, g_parent, g);
    if (result >= 0 && nd) node_search(handle, nd, &separator, position);
    return result;
}

int right_link_of(IXHANDLE* handle, int32_t block, int16_t site, int32_t* right) {
    uint8_t* node = node_get(handle, block, site);
    if (!node) return -1;
    *right = node_right(node);
    return node_release(handle, node, site);
}

// The child index of N in G, found again after N's level changed: N itself,
// or, when N has lost its separator, the nearest known child to its left.
int place_in_parent(IXHANDLE* handle, int32_t g_parent, int32_t n, int* g) {
    if (g_parent == 0) return 1;
    uint8_t* gd = node_get(handle, g_parent, IXS_RESTORE);
    if (!gd) return -1;
    int found = child_index_of(gd, n);
    int32_t at = n;
    for (int steps = 0; found == -2 && steps <= handle->file->last_block; ++steps) {
        uint8_t* node = node_get(handle, at, IXS_READ_LEFT);
        if (!node) break;
        at = node_left(node);
        cache_release(handle->file->blocks, node);
        if (at == 0) break;
        found = child_index_of(gd, at);
    }
    cache_release(handle->file->blocks, gd);
    if (found == -2) return ix_fail(IXE_DAMAGED, IXS_RESTORE);
    *g = found;
    return 1;
}

// After a split or shift below N: gives every node of the child level
// between N's known children a separator in N.
int restore_separators(IXHANDLE* handle, int32_t n, int c, int32_t g_parent, int g) {
    uint8_t* nd = node_get(handle, n, IXS_RESTORE);
    if (!nd) return -1;
    int result = 1;
    int i = c - 1 < -1 ? -1 : c - 1;
    int32_t s = 0, stop = 0;
    if (right_link_of(handle, node_child(nd, i), IXS_READ_RIGHT, &s) != 1) result = -1;
    ++i;
    if (result == 1 && i < node_count(nd) && s == node_child(nd, i)) {
        if (right_link_of(handle, s, IXS_READ_RIGHT, &s) != 1) result = -1;
        ++i;
    }
    if (result == 1) {
        if (i < node_count(nd)) {
            stop = node_child(nd, i);
        } else if (node_right(nd) != 0) {
            uint8_t* right = node_get(handle, node_right(nd), IXS_RESTORE);
            if (!right) result = -1;
            else stop = node_first_link(right), cache_release(handle->file->blocks, right);
        }
    }
    for (int32_t steps = 0; result != -1 && s != stop && s != 0; ++steps) {
        if (steps > handle->file->last_block) {
            result = ix_fail(IXE_DAMAGED, IXS_RESTORE);
            break;
        }
        int position = 0;
        int added = add_separator(handle, n, nd, s, g_parent, g, IXS_RESTORE, &position);
        if (added < 0) {
            result = -1;
            break;
        }
        if (level_changed(added)) {
            result = added;
            if (position >= node_count(nd)) {
                int32_t next = node_right(nd);
                cache_release(handle->file->blocks, nd);
                n = next;
                nd = node_get(handle, n, IXS_RESTORE);
                if (!nd) return -1;
            }
            if (place_in_parent(handle, g_parent, n, &g) != 1) {
                result = -1;
                break;
            }
        }
        if (right_link_of(handle, s, IXS_READ_RIGHT, &s) != 1) result = -1;
    }
    if (node_release(handle, nd, IXS_RESTORE) != 1) result = -1;
    return result;
}

// Adds root levels until the root level is a single node.
int grow_root(IXHANDLE* handle) {
    IXFILE* file = handle->file;
    for (;;) {
        int32_t old_root = file->root, fresh;
        uint8_t* data = allocate_block(handle, &fresh);
        if (!data) return -1;
        init_inner(data, file->block_size, old_root, 0, 0);
        set_count(data, 0);  // the old root is its child
        if (node_put(handle, data, IXS_GROW_ROOT) != 1) return -1;
        file->root = fresh;
        ++file->height;
        int32_t s, r = fresh;
        if (right_link_of(handle, old_root, IXS_GROW_ROOT, &s) != 1) return -1;
        for (int32_t steps = 0; s != 0; ++steps) {
            if (steps > file->last_block) return ix_fail(IXE_DAMAGED, IXS_GROW_ROOT);
            int added = add_separator(handle, r, nullptr, s, 0, -1, IXS_GROW_ROOT, nullptr);
            if (added < 0) return -1;
            if (added == 2 && right_link_of(handle, r, IXS_GROW_ROOT, &r) != 1) return -1;
            if (right_link_of(handle, s, IXS_GROW_ROOT, &s) != 1) return -1;
        }
        if (file->root == r) return 1;
    }
}

int descend(IXHANDLE* handle, int32_t n, const IXKEY* key, int32_t g_parent, int g, int depth) {
    if (depth > handle->file->height) return ix_fail(IXE_DAMAGED, IXS_INSERT_NODE);
    int32_t k, first;
    int c;
    if (choose_child(handle, n, key, &k, &c) != 1) return -1;
    if (read_first_link(handle, k, IXS_FIRST_LINK, &first) != 1) return -1;
    int result;
    if (first == LEAF_MARK) result = insert_into_node(handle, k, key, n, c);
    else if (first == 0) return ix_fail(IXE_DAMAGED, IXS_INSERT_NODE);
    else result = descend(handle, k, key, n, c, depth + 1);
    if (level_changed(result)) return restore_separators(handle, n, c, g_parent, g);
    return result;
}

}  // namespace

int insert_into_node(IXHANDLE* handle, int32_t x, const IXKEY* key, int32_t parent, int c) {
    uint8_t* xd = node_get(handle, x, IXS_INSERT_NODE);
    if (!xd) return -1;
    int p;
    int result;
    if (node_search(handle, xd, key, &p) == 0) {
        result = ix_fail(IXE_EXISTS, IXS_INSERT_NODE);
    } else if (resolve_inner_front(handle, xd, key, &p) != 1) {
        result = -1;
    } else if (node_is_leaf(xd) && duplicate_refused(handle, key, xd, p)) {
        result = ix_fail(IXE_DUPLICATE, IXS_INSERT_NODE);
    } else {
        int fits = entry_fits(handle, xd, key, p);
        if (fits < 0) result = -1;
        else if (fits == 1) result = place_in(handle, xd, key, p);
        else result = make_room(handle, xd, key, p, parent, c);
    }
    if (node_put(handle, xd, IXS_INSERT_NODE) != 1) result = -1;
    return result;
}

int insert_entry(IXHANDLE* handle, const IXKEY* key) {
    IXFILE* file = handle->file;
    int result;
    if (file->root == 0) {
        int32_t block;
        uint8_t* leaf = allocate_block(handle, &block);
        if (!leaf) return ix_fail(ix_error, IXS_FIRST_INSERT);
        init_leaf(leaf, file->block_size, 0, 0);
        if (node_put(handle, leaf, IXS_FIRST_INSERT) != 1) return -1;
        file->root = file->first_leaf = file->last_leaf = block;
        file->height = 1;
        return insert_into_node(handle, block, key, 0, -1) == 1 ? 1 : -1;
    }
    int32_t first;
    if (read_first_link(handle, file->root, IXS_FIRST_LINK, &first) != 1) return -1;
    if (first == LEAF_MARK) result = insert_into_node(handle, file->root, key, 0, -1);
    else if (first == 0) return ix_fail(IXE_DAMAGED, IXS_INSERT_NODE);
    else result = descend(handle, file->root, key, 0, -1, 2);
    if (result < 0) return -1;
    if (level_changed(result)) return grow_root(handle);
    return 1;
}

int ix_insert(IXHANDLE* handle, const void* key, int16_t length, int32_t position, int duplicates) {
    ix_last_op = IXOP_INSERT;
    if (!handle_writable(handle)) return -1;
    if (!key_fits_file(handle, length)) return -1;
    IXKEY entry{static_cast<const uint8_t*>(key), length, position, static_cast<uint16_t>(duplicates != 0), 0};
    return insert_entry(handle, &entry);
}
