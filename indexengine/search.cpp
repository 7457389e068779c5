// Descent, positioning search and the cursor operations.
#include <climits>
#include <cstring>

#include "indexengine/ix_internal.h"

namespace {

void set_cursor(IXHANDLE* handle, int16_t state, int32_t block, int index) {
    handle->cursor_state = state;
    handle->cursor_block = block;
    handle->cursor_index = static_cast<int16_t>(index);
}

// Descends from the root to the leaf for `pair`; returns the leaf viewed,
// with the binary-search result in *r and position in *p. Null on failure,
// also when the descent goes deeper than the tree's height (a cycle).
const uint8_t* descend_to_leaf(IXHANDLE* handle, const IXKEY* pair, int16_t site, int* r, int* p) {
    int32_t block = handle->file->root;
    for (int depth = 1;; ++depth) {
        if (depth > handle->file->height) return ix_fail(IXE_DAMAGED, site, block), nullptr;
        const uint8_t* node = node_view(handle, block, site);
        if (!node) return nullptr;
        *r = node_search(handle, node, pair, p);
        if (node_is_leaf(node)) return node;
        block = node_child(node, child_index_for(*r, *p));
        cache_release(handle->file->blocks, node);
    }
}

// Puts the cursor on the first entry at or after the pair. When that entry
// is in the leaf the descent reached, the leaf stays viewed for the caller in
// *on_leaf (null otherwise).
int position_search(IXHANDLE* handle, const IXKEY* pair, const uint8_t** on_leaf) {
    *on_leaf = nullptr;
    if (handle->file->root == 0) {
        set_cursor(handle, IX_PAST_END, -1, -1);
        return IX_PAST_END;
    }
    int r, p;
    const uint8_t* leaf = descend_to_leaf(handle, pair, IXS_SEARCH, &r, &p);
    if (!leaf) return -1;
    int32_t block = cache_block_of(leaf), right = node_right(leaf);
    if (r != 1) {
        set_cursor(handle, IX_ON_ENTRY, block, p);
        *on_leaf = leaf;
        return IX_ON_ENTRY;
    }
    cache_release(handle->file->blocks, leaf);
    if (right == 0) {
        set_cursor(handle, IX_PAST_END, -1, -1);
        return IX_PAST_END;
    } else {
        set_cursor(handle, IX_ON_ENTRY, right, 0);
    }
    return IX_ON_ENTRY;
}

// The leaf under a cursor on an entry, viewed, after checking that the
// cursor's index lies inside it (IXE_CURSOR otherwise).
const uint8_t* cursor_leaf(IXHANDLE* handle, int16_t site) {
    const uint8_t* leaf = node_view(handle, handle->cursor_block, site);
    if (!leaf) return nullptr;
    if (!node_is_leaf(leaf) || handle->cursor_index < 0 || handle->cursor_index >= node_count(leaf)) {
        cache_release(handle->file->blocks, leaf);
        return ix_fail(IXE_CURSOR, site, handle->cursor_block), nullptr;
    }
    return leaf;
}

int fetch_current(IXHANDLE* handle, int32_t* position) {
    if (handle->cursor_state != IX_ON_ENTRY) return handle->cursor_state;
    const uint8_t* leaf = cursor_leaf(handle, IXS_CURRENT);
    if (!leaf) return -1;
    if (position) *position = entry_position(leaf, handle->cursor_index);
    cache_release(handle->file->blocks, leaf);
    return IX_ON_ENTRY;
}

// Shared by ix_find and ix_find_exact: positions on the pair and reports
// whether the entry reached has an equal key (and, when `same_position`,
// the same record position).
int find_pair(IXHANDLE* handle, const void* key, int16_t length, int32_t* position, bool same_position) {
    if (!handle_usable(handle)) return -1;
    // A plain find searches from the lowest record position, so that it
    // lands on the first of several equal keys, negative positions included.
    IXKEY pair{static_cast<const uint8_t*>(key), length, same_position ? *position : INT32_MIN, 0, 0};
    const uint8_t* leaf;
    int found = position_search(handle, &pair, &leaf);
    if (found != IX_ON_ENTRY) return found;
    if (!leaf) leaf = cursor_leaf(handle, IXS_CURRENT);
    if (!leaf) return -1;
    int32_t stored = entry_position(leaf, handle->cursor_index);
    bool equal = key_equals_entry(handle, pair.key, length, leaf, handle->cursor_index) &&
                 (!same_position || stored == pair.position);
    cache_release(handle->file->blocks, leaf);
    if (position) *position = stored;
    return equal ? IX_FOUND : IX_NOT_FOUND;
}

int go_last(IXHANDLE* handle, int32_t* position) {
    IXFILE* file = handle->file;
    if (file->root == 0) {
        set_cursor(handle, IX_BEFORE_FIRST, -1, -1);
        return IX_BEFORE_FIRST;
    }
    const uint8_t* leaf = node_view(handle, file->last_leaf, IXS_LAST);
    if (!leaf) return -1;
    set_cursor(handle, IX_ON_ENTRY, file->last_leaf, node_count(leaf) - 1);
    cache_release(file->blocks, leaf);
    return fetch_current(handle, position);
}

// Whether the step from leaf `from` to its neighbour `block` (rightwards
// when `forward`) is sound: the neighbour is a leaf that links back, and its
// entries continue the order. Along a damaged level this stops a walk from
// wandering into another part of the file or round a cycle (IXE_DAMAGED).
bool sound_step(IXHANDLE* handle, int32_t from, int32_t block, bool forward, int16_t site) {
    const uint8_t* a = node_view(handle, from, site);
    if (!a) return false;
    const uint8_t* b = node_view(handle, block, site);
    bool sound = false;
    if (b) {
        const uint8_t* low = forward ? a : b;
        const uint8_t* high = forward ? b : a;
        sound = node_is_leaf(b) && (forward ? node_left(b) == from : node_right(b) == from) &&
                node_count(low) > 0 && node_count(high) > 0;
        if (sound) {
            IXKEY last = entry_descriptor(low, node_count(low) - 1, 0, 0);
            sound = compare_pair(handle, &last, high, 0) < 0;
        }
        cache_release(handle->file->blocks, b);
    }
    cache_release(handle->file->blocks, a);
    if (!sound) ix_fail(IXE_DAMAGED, site, block);
    return sound;
}

}  // namespace

int step_forward(IXHANDLE* handle) {
    const uint8_t* leaf = node_view(handle, handle->cursor_block, IXS_NEXT);
    if (!leaf) return -1;
    const int32_t here = handle->cursor_block;
    const int here_index = handle->cursor_index;
    // Every step onto the right neighbour is checked, also one whose link
    // names this very leaf: the walk would go round it for ever.
    const bool to_neighbour = here_index == node_count(leaf) - 1;
    if (to_neighbour) set_cursor(handle, IX_ON_ENTRY, node_right(leaf), 0);
    else ++handle->cursor_index;
    cache_release(handle->file->blocks, leaf);
    if (handle->cursor_block == 0) {
        set_cursor(handle, IX_PAST_END, -1, -1);
        return 1;
    }
    if (to_neighbour && !sound_step(handle, here, handle->cursor_block, true, IXS_NEXT)) {
        set_cursor(handle, IX_ON_ENTRY, here, here_index);
        return -1;
    }
    return 1;
}

int first_link_and_child(IXHANDLE* handle, int32_t block, const IXKEY* pair, bool choose, int32_t* first_link,
                         int32_t* child, int* c) {
    const uint8_t* data = block_view(handle, block, IXS_FIRST_LINK);
    if (!data) return -1;
    *first_link = node_first_link(data);
    if (choose && *first_link != 0 && *first_link != LEAF_MARK) {
        if (!node_sound(handle, data)) {
            cache_release(handle->file->blocks, data);
            return ix_fail(IXE_DAMAGED, IXS_CHOOSE_CHILD, block);
        }
        int p;
        const int r = node_search(handle, data, pair, &p);
        *c = child_index_for(r, p);
        *child = node_child(data, *c);
    }
    return node_release(handle, data, IXS_FIRST_LINK);
}

int locate_exact(IXHANDLE* handle, const IXKEY* pair, int32_t* leaf, int* p) {
    if (handle->file->root == 0) return ix_fail(IXE_EMPTY, IXS_SEARCH, NO_BLOCK);
    int r;
    const uint8_t* node = descend_to_leaf(handle, pair, IXS_SEARCH, &r, p);
    if (!node) return -1;
    *leaf = cache_block_of(node);
    cache_release(handle->file->blocks, node);
    if (r == 0) return IX_FOUND;
    ix_fail(IXE_NOT_FOUND, IXS_SEARCH, *leaf);
    return IX_NOT_FOUND;
}

int ix_find(IXHANDLE* handle, const void* key, int16_t length, int32_t* position) {
    ix_last_op = IXOP_FIND;
    return find_pair(handle, key, length, position, false);
}

int ix_find_exact(IXHANDLE* handle, const void* key, int16_t length, int32_t* position) {
    ix_last_op = IXOP_FIND_EXACT;
    return find_pair(handle, key, length, position, true);
}

int ix_current(IXHANDLE* handle, int32_t* position) {
    ix_last_op = IXOP_CURRENT;
    if (!handle_usable(handle)) return -1;
    return fetch_current(handle, position);
}

int ix_last(IXHANDLE* handle, int32_t* position) {
    ix_last_op = IXOP_LAST;
    if (!handle_usable(handle)) return -1;
    return go_last(handle, position);
}

namespace {

// The cursor onto the next entry, as ix_next moves it: IX_ON_ENTRY,
// IX_PAST_END or -1.
int move_next(IXHANDLE* handle) {
    if (!handle_usable(handle)) return -1;
    if (handle->cursor_state == IX_PAST_END) return IX_PAST_END;
    if (handle->cursor_state == IX_BEFORE_FIRST) {
        if (handle->file->root == 0) {
            set_cursor(handle, IX_PAST_END, -1, -1);
            return IX_PAST_END;
        }
        set_cursor(handle, IX_ON_ENTRY, handle->file->first_leaf, 0);
    } else {
        if (step_forward(handle) != 1) return -1;
        if (handle->cursor_state == IX_PAST_END) return IX_PAST_END;
    }
    return IX_ON_ENTRY;
}

}  // namespace

int ix_next(IXHANDLE* handle, int32_t* position) {
    ix_last_op = IXOP_NEXT;
    const int moved = move_next(handle);
    return moved == IX_ON_ENTRY ? fetch_current(handle, position) : moved;
}

int ix_prev(IXHANDLE* handle, int32_t* position) {
    ix_last_op = IXOP_PREV;
    if (!handle_usable(handle)) return -1;
    if (handle->cursor_state == IX_BEFORE_FIRST) return IX_BEFORE_FIRST;
    if (handle->cursor_state == IX_PAST_END) return go_last(handle, position);
    const uint8_t* leaf = node_view(handle, handle->cursor_block, IXS_PREV);
    if (!leaf) return -1;
    int32_t here = handle->cursor_block;
    if (handle->cursor_index == 0) set_cursor(handle, IX_ON_ENTRY, node_left(leaf), -1);
    else --handle->cursor_index;
    cache_release(handle->file->blocks, leaf);
    if (handle->cursor_block == 0) {
        set_cursor(handle, IX_BEFORE_FIRST, -1, -1);
        return IX_BEFORE_FIRST;
    }
    if (handle->cursor_index == -1) {
        const uint8_t* left = sound_step(handle, here, handle->cursor_block, false, IXS_PREV)
                                  ? node_view(handle, handle->cursor_block, IXS_PREV)
                                  : nullptr;
        if (!left) {
            set_cursor(handle, IX_ON_ENTRY, here, 0);
            return -1;
        }
        handle->cursor_index = static_cast<int16_t>(node_count(left) - 1);
        cache_release(handle->file->blocks, left);
    }
    return fetch_current(handle, position);
}

namespace {

// Shared by ix_read_key, ix_key_length and ix_next_key (which also takes
// the record position).
int key_under_cursor(IXHANDLE* handle, void* buffer, int size, int16_t* length, int32_t* position = nullptr) {
    if (!handle_usable(handle)) return -1;
    if (handle->cursor_state != IX_ON_ENTRY) return handle->cursor_state;
    const uint8_t* leaf = cursor_leaf(handle, IXS_READ_KEY);
    if (!leaf) return -1;
    if (position) *position = entry_position(leaf, handle->cursor_index);
    int key_length = entry_key_length(leaf, handle->cursor_index);
    if (length) *length = static_cast<int16_t>(key_length);
    if (buffer && size > 0) {
        int copied = key_length < size ? key_length : size;
        std::memcpy(buffer, entry_key(leaf, handle->cursor_index), static_cast<size_t>(copied));
        if (key_length < size) static_cast<uint8_t*>(buffer)[key_length] = 0;
    }
    cache_release(handle->file->blocks, leaf);
    return IX_ON_ENTRY;
}

}  // namespace

int ix_read_key(IXHANDLE* handle, void* buffer, int size) {
    ix_last_op = IXOP_READ_KEY;
    return key_under_cursor(handle, buffer, size, nullptr);
}

int ix_key_length(IXHANDLE* handle, int16_t* length) {
    ix_last_op = IXOP_KEY_LENGTH;
    return key_under_cursor(handle, nullptr, 0, length);
}

int ix_next_key(IXHANDLE* handle, int32_t* position, void* buffer, int size, int16_t* length) {
    ix_last_op = IXOP_NEXT;
    const int moved = move_next(handle);
    return moved == IX_ON_ENTRY ? key_under_cursor(handle, buffer, size, length, position) : moved;
}
