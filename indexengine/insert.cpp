// Insertion: placing an entry in its leaf, pushing entries into the
// neighbours under the same parent, restoring the parent's separators and
// growing the root. The results passed between the steps are INSERTED
// (ix_internal.h).
#include "indexengine/ix_internal.h"

namespace {

bool level_changed(INSERTED result) {
    return result == INSERTED::SPLIT || result == INSERTED::SHIFTED || result == INSERTED::SHIFTED_AND_PLACED;
}

// Placement and removal as a node of its kind needs them: in a leaf with
// every cursor of the file following its entry.
int place_in(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p) {
    return node_is_leaf(node) ? leaf_place(handle, node, key, p) : place_entry(handle, node, key, p);
}

int remove_from(IXHANDLE* handle, uint8_t* node, int index) {
    return node_is_leaf(node) ? leaf_remove(handle, node, index) : remove_entry(node, index);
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
    PINNED_NODE p = pin_node(handle, parent, site);
    if (!p) return -1;
    *yes = c >= -1 && c < node_count(p.data) && node_child(p.data, c) == block;
    return p.finish(1);
}

// Removes P's entry `index` (a separator whose node's first entry changed).
int drop_separator(IXHANDLE* handle, int32_t parent, int index, int16_t site) {
    PINNED_NODE p = pin_node(handle, parent, site);
    if (!p) return -1;
    const int removed = remove_entry(p.data, index);
    p.changed = removed == 1;
    return p.finish(removed);
}

// In an inner node a pair that sorts before entry 0 belongs either before
// the leftmost child (position -1) or at 0, depending on the first entry of
// the leftmost leaf; an inner node without a child takes it as its first
// link. Updates *p; -1 on failure, IXE_EXISTS when that entry is the pair.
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
    if (r == 0) return ix_fail(IXE_EXISTS, IXS_INSERT_NODE, cache_block_of(x));
    if (r < 0) *p = -1;
    return 1;
}

// Moves entries from the end of X into the front of its right neighbour
// under the same parent, until the new entry fits in X at p or goes to the
// neighbour itself.
INSERTED shift_to_right(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c) {
    if (parent == 0) return INSERTED::PLACED;
    int parent_count;
    // The separator of X's right neighbour is removed below only when it is
    // really that node's: after an earlier shift on this level it may be gone.
    bool right_known;
    {
        PINNED_NODE pd = pin_node(handle, parent, IXS_SHIFT_RIGHT);
        if (!pd) return INSERTED::FAILED;
        parent_count = node_count(pd.data);
        right_known = c + 1 >= 0 && c + 1 < parent_count && node_child(pd.data, c + 1) == node_right(x);
        if (pd.finish(1) != 1) return INSERTED::FAILED;
    }
    if (!(c < parent_count - 1)) return INSERTED::PLACED;
    PINNED_NODE r(handle, neighbour_get(handle, x, LEVEL_SIDE::RIGHT, IXS_SHIFT_RIGHT), IXS_SHIFT_RIGHT);
    if (!r) return INSERTED::FAILED;
    r.changed = true;
    const bool leaf = node_is_leaf(x);
    const int to = leaf ? 0 : -1;  // where moved entries go in R
    INSERTED result = INSERTED::PLACED;
    for (int i = node_count(x) - 1; i >= (p > 0 ? p : 0); --i) {
        IXKEY moved = entry_descriptor(x, i, key->duplicates, leaf ? 0 : entry_child(x, i));
        const int placed = place_if_fits(handle, r.data, &moved, to);
        if (placed != 1 || remove_from(handle, x, i) != 1) {
            if (placed != 0) result = INSERTED::FAILED;
            break;
        }
        result = INSERTED::SHIFTED;
        const int placed_in_x = place_if_fits(handle, x, key, p);
        if (placed_in_x != 0) {
            result = placed_in_x == 1 ? INSERTED::SHIFTED_AND_PLACED : INSERTED::FAILED;
            break;
        }
    }
    if (result != INSERTED::SHIFTED_AND_PLACED && result != INSERTED::FAILED && p >= 0 && node_count(x) == p) {
        const int placed = place_if_fits(handle, r.data, key, to);
        if (placed != 0) result = placed == 1 ? INSERTED::SHIFTED_AND_PLACED : INSERTED::FAILED;
    }
    if ((result == INSERTED::SHIFTED || result == INSERTED::SHIFTED_AND_PLACED) && right_known &&
        drop_separator(handle, parent, c + 1, IXS_SHIFT_RIGHT) != 1)
        result = INSERTED::FAILED;
    return r.finish(result);
}

// Moves entries from the front of X to the end of its left neighbour under
// the same parent, until the new entry fits in X or goes to the neighbour.
INSERTED shift_to_left(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c) {
    if (parent == 0 || c < 0) return INSERTED::PLACED;
    // X's separator goes only when X still has one: after an earlier shift on
    // this level entry c may belong to another node.
    bool x_known;
    if (is_child_at(handle, parent, c, cache_block_of(x), IXS_SHIFT_LEFT, &x_known) != 1) return INSERTED::FAILED;
    PINNED_NODE l(handle, neighbour_get(handle, x, LEVEL_SIDE::LEFT, IXS_SHIFT_LEFT), IXS_SHIFT_LEFT);
    if (!l) return INSERTED::FAILED;
    l.changed = true;
    const bool leaf = node_is_leaf(x);
    const int last = leaf ? 0 : -1;  // the lowest position that still lies in X
    INSERTED result = INSERTED::PLACED;
    while (p > last) {
        IXKEY moved;
        LEAFENTRY front;
        if (leaf) {
            moved = entry_descriptor(x, 0, 1, 0);
        } else {
            if (leftmost_entry(handle, node_first_link(x), IXS_SHIFT_LEFT, &front) != 1) {
                result = INSERTED::FAILED;
                break;
            }
            moved = front.descriptor(key->duplicates, node_first_link(x));
        }
        const int end = node_count(l.data) > 0 ? node_count(l.data) : 0;
        const int placed = place_if_fits(handle, l.data, &moved, end);
        if (placed != 1 || remove_from(handle, x, leaf ? 0 : -1) != 1) {
            if (placed != 0) result = INSERTED::FAILED;
            break;
        }
        --p;
        result = INSERTED::SHIFTED;
        const int placed_in_x = place_if_fits(handle, x, key, p);
        if (placed_in_x != 0) {
            result = placed_in_x == 1 ? INSERTED::SHIFTED_AND_PLACED : INSERTED::FAILED;
            break;
        }
    }
    if (result != INSERTED::SHIFTED_AND_PLACED && result != INSERTED::FAILED && p == last) {
        const int end = node_count(l.data) > 0 ? node_count(l.data) : 0;
        const int placed = place_if_fits(handle, l.data, key, end);
        if (placed != 0) result = placed == 1 ? INSERTED::SHIFTED_AND_PLACED : INSERTED::FAILED;
    }
    if ((result == INSERTED::SHIFTED || result == INSERTED::SHIFTED_AND_PLACED) && x_known &&
        drop_separator(handle, parent, c, IXS_SHIFT_LEFT) != 1)
        result = INSERTED::FAILED;
    return l.finish(result);
}

INSERTED make_room(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c) {
    const INSERTED right = shift_to_right(handle, x, key, p, parent, c);
    if (right == INSERTED::FAILED || right == INSERTED::SHIFTED_AND_PLACED) return right;
    const INSERTED left = shift_to_left(handle, x, key, p, parent, c);
    if (left == INSERTED::FAILED || left == INSERTED::SHIFTED_AND_PLACED) return left;
    // The entries have changed: search again, and in an inner node decide
    // again whether the entry goes before the leftmost child.
    node_search(handle, x, key, &p);
    if (resolve_inner_front(handle, x, key, &p) != 1) return INSERTED::FAILED;
    const int placed = place_if_fits(handle, x, key, p);
    if (placed < 0) return INSERTED::FAILED;
    if (placed == 0) return split_node(handle, x, key, p, parent, c);
    return right == INSERTED::SHIFTED || left == INSERTED::SHIFTED ? INSERTED::SHIFTED : INSERTED::PLACED;
}

// Places a separator for S (from the first entry of its leftmost leaf) into
// N, parent G. When `nd` (N pinned) is given, *position receives where the
// separator now sorts in N.
INSERTED add_separator(IXHANDLE* handle, int32_t n, uint8_t* nd, int32_t s, int32_t g_parent, int g, int16_t site,
                       int* position) {
    LEAFENTRY front;
    if (leftmost_entry(handle, s, site, &front) != 1) return INSERTED::FAILED;
    IXKEY separator = front.descriptor(1, s);
    const INSERTED result = insert_into_node(handle, n, &separator, g_parent, g);
    if (result != INSERTED::FAILED && nd) node_search(handle, nd, &separator, position);
    return result;
}

// The child index of N in G, found again after N's level changed: N itself,
// or, when N has lost its separator, the nearest known child to its left.
int place_in_parent(IXHANDLE* handle, int32_t g_parent, int32_t n, int* g) {
    if (g_parent == 0) return 1;
    PINNED_NODE gd = pin_node(handle, g_parent, IXS_RESTORE);
    if (!gd) return -1;
    int found = child_index_of(gd.data, n);
    for (int32_t at = n, steps = 0; found == -2 && at != 0 && steps <= handle->file->last_block; ++steps) {
        if (read_level_link(handle, at, LEVEL_SIDE::LEFT, IXS_READ_LEFT, &at) != 1) return -1;
        if (at != 0) found = child_index_of(gd.data, at);
    }
    if (found == -2) return gd.finish(ix_fail(IXE_DAMAGED, IXS_RESTORE, g_parent));
    *g = found;
    return gd.finish(1);
}

// Where the children that N already knows end, after child index i: entry
// i's child, or the first child of N's right neighbour, or 0 at the end of
// the level.
int stop_block(IXHANDLE* handle, const uint8_t* nd, int i, int32_t* stop) {
    if (i < node_count(nd)) {
        *stop = node_child(nd, i);
        return 1;
    }
    return right_neighbour_first_child(handle, nd, IXS_RESTORE, stop);
}

// After a split or shift below N: gives every node of the child level
// between N's known children a separator in N.
INSERTED restore_separators(IXHANDLE* handle, int32_t n, int c, int32_t g_parent, int g) {
    PINNED_NODE nd = pin_node(handle, n, IXS_RESTORE);
    if (!nd) return INSERTED::FAILED;
    int i = c - 1 < -1 ? -1 : c - 1;
    int32_t s = 0, stop = 0;
    if (read_level_link(handle, node_child(nd.data, i), LEVEL_SIDE::RIGHT, IXS_READ_RIGHT, &s) != 1)
        return INSERTED::FAILED;
    ++i;
    if (i < node_count(nd.data) && s == node_child(nd.data, i)) {
        if (read_level_link(handle, s, LEVEL_SIDE::RIGHT, IXS_READ_RIGHT, &s) != 1) return INSERTED::FAILED;
        ++i;
    }
    if (stop_block(handle, nd.data, i, &stop) != 1) return INSERTED::FAILED;
    INSERTED result = INSERTED::PLACED;
    // The walk passes each node of the level once; the nodes that it adds to
    // N's level do not count, so that a level that links into N's cannot
    // keep it going.
    const int32_t blocks = handle->file->last_block;
    for (int32_t steps = 0; s != stop && s != 0; ++steps) {
        if (steps > blocks) return ix_fail(IXE_DAMAGED, IXS_RESTORE, n), INSERTED::FAILED;
        int position = 0;
        const INSERTED added = add_separator(handle, n, nd.data, s, g_parent, g, IXS_RESTORE, &position);
        if (added == INSERTED::FAILED) return INSERTED::FAILED;
        if (level_changed(added)) {
            result = added;
            // The separator went to N's new right neighbour: continue there.
            if (position >= node_count(nd.data)) {
                n = node_right(nd.data);
                if (nd.move_to(n) != 1) return INSERTED::FAILED;
            }
            if (place_in_parent(handle, g_parent, n, &g) != 1) return INSERTED::FAILED;
        }
        if (read_level_link(handle, s, LEVEL_SIDE::RIGHT, IXS_READ_RIGHT, &s) != 1) return INSERTED::FAILED;
    }
    return nd.finish(result);
}

// The answer of an inner node to its child's insertion result.
INSERTED after_insertion_below(IXHANDLE* handle, int32_t n, int c, int32_t g_parent, int g, INSERTED result) {
    return level_changed(result) ? restore_separators(handle, n, c, g_parent, g) : result;
}

constexpr DESCENT<INSERTED> INSERTION = {insert_into_node, after_insertion_below, IXS_INSERT_NODE, IXS_INSERT_NODE};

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
        if (read_level_link(handle, old_root, LEVEL_SIDE::RIGHT, IXS_GROW_ROOT, &s) != 1) return -1;
        const int32_t blocks = file->last_block;
        for (int32_t steps = 0; s != 0; ++steps) {
            if (steps > blocks) return ix_fail(IXE_DAMAGED, IXS_GROW_ROOT, s);
            const INSERTED added = add_separator(handle, r, nullptr, s, 0, -1, IXS_GROW_ROOT, nullptr);
            if (added == INSERTED::FAILED) return -1;
            if (added == INSERTED::SPLIT && read_level_link(handle, r, LEVEL_SIDE::RIGHT, IXS_GROW_ROOT, &r) != 1)
                return -1;
            if (read_level_link(handle, s, LEVEL_SIDE::RIGHT, IXS_GROW_ROOT, &s) != 1) return -1;
        }
        if (file->root == r) return 1;
    }
}

}  // namespace

INSERTED insert_into_node(IXHANDLE* handle, int32_t x, const IXKEY* key, int32_t parent, int c) {
    PINNED_NODE xd = pin_node(handle, x, IXS_INSERT_NODE);
    if (!xd) return INSERTED::FAILED;
    xd.changed = true;
    int p;
    if (node_search(handle, xd.data, key, &p) == 0)
        return xd.finish((ix_fail(IXE_EXISTS, IXS_INSERT_NODE, x), INSERTED::FAILED));
    handle->hinting = false;  // the descent has ended
    if (resolve_inner_front(handle, xd.data, key, &p) != 1) return xd.finish(INSERTED::FAILED);
    if (node_is_leaf(xd.data) && duplicate_refused(handle, key, xd.data, p))
        return xd.finish((ix_fail(IXE_DUPLICATE, IXS_INSERT_NODE, x), INSERTED::FAILED));
    const int placed = place_if_fits(handle, xd.data, key, p);
    if (placed != 0) return xd.finish(placed == 1 ? INSERTED::PLACED : INSERTED::FAILED);
    return xd.finish(make_room(handle, xd.data, key, p, parent, c));
}

int insert_entry(IXHANDLE* handle, const IXKEY* key) {
    IXFILE* file = handle->file;
    if (file->root == 0) {
        int32_t block;
        uint8_t* leaf = allocate_block(handle, &block);
        if (!leaf) return ix_fail(ix_error, IXS_FIRST_INSERT, ix_error_block);
        init_leaf(leaf, file->block_size, 0, 0);
        if (node_put(handle, leaf, IXS_FIRST_INSERT) != 1) return -1;
        file->root = file->first_leaf = file->last_leaf = block;
        file->height = 1;
        return insert_into_node(handle, block, key, 0, -1) == INSERTED::PLACED ? 1 : -1;
    }
    handle->hinting = true;
    const INSERTED result = descend_from_root(handle, INSERTION, key);
    handle->hinting = false;
    if (result == INSERTED::FAILED) return -1;
    return level_changed(result) ? grow_root(handle) : 1;
}

int ix_insert(IXHANDLE* handle, const void* key, int16_t length, int32_t position, int duplicates) {
    ix_last_op = IXOP_INSERT;
    if (!handle_writable(handle)) return -1;
    if (!key_fits_file(handle, length)) return -1;
    IXKEY entry{static_cast<const uint8_t*>(key), length, position, static_cast<uint16_t>(duplicates != 0), 0};
    begin_change(handle);
    return insert_entry(handle, &entry);
}
