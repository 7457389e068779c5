// Replacing one entry by another: in place when both belong to the same
// leaf and the new one fits there, else by a deletion and an insertion.
#include "indexengine/ix_internal.h"

namespace {

bool same_pair(IXHANDLE* handle, const IXKEY* a, const IXKEY* b) {
    return handle->compare(a->key, a->length, b->key, b->length) == 0 && a->position == b->position;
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
    if (old_leaf != leaf) return delete_entry(handle, old_pair) == 1 && insert_entry(handle, &accepted) == 1 ? 1 : -1;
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
