// Replacing one entry by another: in place when both belong to the same
// leaf and the new one fits there, else by a deletion and an insertion.
#include "indexengine/ix_internal.h"

namespace {

bool same_pair(IXHANDLE* handle, const IXKEY* a, const IXKEY* b) {
    return handle->compare(a->key, a->length, b->key, b->length) == 0 && a->position == b->position;
}

// The old entry's deletion when it changes its leaf alone: the leaf keeps
// other entries and stays filled, so that ix_delete would remove it there
// and touch nothing else. The descent that located it is not made again.
// 1 removed, 0 when the deletion must take its course, -1 on failure.
int remove_where_located(IXHANDLE* handle, int32_t leaf, const IXKEY* pair) {
    PINNED_NODE xd = pin_node(handle, leaf, IXS_DELETE_NODE);
    if (!xd) return -1;
    const int block_size = handle->file->block_size;
    int p;
    if (node_search(handle, xd.data, pair, &p) != 0 || !node_is_leaf(xd.data) || node_count(xd.data) == 1 ||
        node_bytes_used(xd.data, block_size) - entry_removal_bytes(xd.data, p) < merge_threshold(block_size))
        return xd.finish(0);
    xd.changed = true;
    return xd.finish(leaf_remove(handle, xd.data, p) == 1 ? 1 : -1);
}

// The new entry's insertion when it fits its leaf, located before and not
// changed since: ix_insert would place it there and touch nothing else.
// 1 placed, 0 when the insertion must take its course, -1 on failure.
int place_where_located(IXHANDLE* handle, int32_t leaf, const IXKEY* key) {
    PINNED_NODE ln = pin_node(handle, leaf, IXS_INSERT_NODE);
    if (!ln) return -1;
    int p;
    if (!node_is_leaf(ln.data) || node_search(handle, ln.data, key, &p) == 0) return ln.finish(0);
    const int fits = entry_fits(handle, ln.data, key, p);
    if (fits != 1) return ln.finish(fits == 0 ? 0 : -1);
    ln.changed = true;
    return ln.finish(leaf_place(handle, ln.data, key, p) == 1 ? 1 : -1);
}

int replace_entry(IXHANDLE* handle, const IXKEY* old_pair, const IXKEY* new_pair) {
    int32_t leaf;
    int p;
    if (same_pair(handle, old_pair, new_pair)) {
        if (handle->cursor_state != IX_ON_ENTRY) return 1;
        if (locate_exact(handle, old_pair, &leaf, &p) != IX_FOUND) return -1;
        if (handle->cursor_block == leaf && handle->cursor_index == p) return step_forward(handle);
        return 1;
    }
    int located = locate_exact(handle, new_pair, &leaf, &p);
    // A read failure or a damaged block keeps its own class; an empty index
    // and a stored pair are both refused as a present entry.
    if (located == -1 && ix_error != IXE_EMPTY) return -1;
    if (located != IX_NOT_FOUND) return ix_fail(IXE_EXISTS, IXS_INSERT_NODE, located == IX_FOUND ? leaf : NO_BLOCK);
    // The leaf is only read until the old entry is known to share it.
    const uint8_t* viewed = node_view(handle, leaf, IXS_SEARCH);
    if (!viewed) return -1;
    const bool is_leaf = node_is_leaf(viewed);
    const bool refused = is_leaf && duplicate_refused(handle, new_pair, viewed, p);
    if (node_release(handle, viewed, IXS_SEARCH) != 1) return -1;
    if (!is_leaf || refused) return ix_fail(is_leaf ? IXE_DUPLICATE : IXE_DAMAGED, IXS_INSERT_NODE, leaf);
    int32_t old_leaf;
    int old_p;
    if (locate_exact(handle, old_pair, &old_leaf, &old_p) != IX_FOUND) return -1;
    // The duplicate rule was applied above, where the new entry belongs
    // now. The deletion may since have merged leaves and brought an equal key
    // next to that place: refusing it there would lose the old entry, which
    // is already gone.
    IXKEY accepted = *new_pair;
    accepted.duplicates = 1;
    if (old_leaf != leaf) {
        const int removed = remove_where_located(handle, old_leaf, old_pair);
        if (removed < 0 || (removed == 0 && delete_entry(handle, old_pair) != 1)) return -1;
        // After a plain removal elsewhere the new entry's leaf is as located.
        const int placed = removed == 1 ? place_where_located(handle, leaf, &accepted) : 0;
        if (placed != 0) return placed;
        return insert_entry(handle, &accepted) == 1 ? 1 : -1;
    }
    PINNED_NODE ln = pin_node(handle, leaf, IXS_SEARCH);
    if (!ln) return -1;
    ln.changed = true;
    if (leaf_remove(handle, ln.data, old_p) != 1) return -1;
    if (old_p < p) --p;
    const int fits = entry_fits(handle, ln.data, &accepted, p);
    const int result = fits == 1 ? leaf_place(handle, ln.data, &accepted, p) : insert_entry(handle, &accepted);
    return ln.finish(result == 1 ? 1 : -1);
}

}  // namespace

int ix_replace(IXHANDLE* handle, const void* old_key, int16_t old_length, int32_t old_position,
               const void* new_key, int16_t new_length, int32_t new_position, int duplicates) {
    ix_last_op = IXOP_REPLACE;
    if (!handle_writable(handle)) return -1;
    if (!key_fits_file(handle, new_length)) return -1;
    IXKEY old_pair{static_cast<const uint8_t*>(old_key), old_length, old_position, 0, 0};
    IXKEY new_pair{static_cast<const uint8_t*>(new_key), new_length, new_position,
                   static_cast<uint16_t>(duplicates != 0), 0};
    begin_change(handle);
    int result = replace_entry(handle, &old_pair, &new_pair);
    ix_last_op = IXOP_REPLACE;
    return result;
}
