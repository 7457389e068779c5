// The descent from the root to a leaf and back up, shared by insertion and
// deletion: each level chooses its child as the search does, the leaf step
// and the answer of each inner node on the way back are the caller's.
#include "indexengine/ix_internal.h"

namespace {

// N, at the level above `depth`, has chosen its child K (child index c) for
// the pair.
template <typename LEVEL_RESULT>
LEVEL_RESULT descend(IXHANDLE* handle, const DESCENT<LEVEL_RESULT>& steps, int32_t n, int32_t k, int c,
                     const IXKEY* pair, int32_t g_parent, int g, int depth) {
    // A sound tree reaches its leaves at its height; a cycle of child links
    // in a damaged file would not end.
    const bool below_is_tree = depth + 1 <= handle->file->height;
    int32_t first, next = 0;
    int next_c = 0;
    handle->hint_depth = static_cast<int16_t>(depth - 1);
    handle->hint_block = k;
    if (first_link_and_child(handle, k, pair, below_is_tree, &first, &next, &next_c) != 1) return LEVEL_RESULT::FAILED;
    if (first == 0) return ix_fail(IXE_DAMAGED, steps.node_site, k), LEVEL_RESULT::FAILED;
    LEVEL_RESULT result;
    if (first == LEAF_MARK) result = steps.at_leaf(handle, k, pair, n, c);
    else if (!below_is_tree) return ix_fail(IXE_DAMAGED, steps.node_site, k), LEVEL_RESULT::FAILED;
    else result = descend(handle, steps, k, next, next_c, pair, n, c, depth + 1);
    return steps.after_child(handle, n, c, g_parent, g, result);
}

}  // namespace

template <typename LEVEL_RESULT>
LEVEL_RESULT descend_from_root(IXHANDLE* handle, const DESCENT<LEVEL_RESULT>& steps, const IXKEY* pair) {
    const int32_t root = handle->file->root;
    const bool below_is_tree = 2 <= handle->file->height;
    int32_t first, child = 0;
    int c = 0;
    handle->hint_depth = 0;
    handle->hint_block = root;
    if (first_link_and_child(handle, root, pair, below_is_tree, &first, &child, &c) != 1) return LEVEL_RESULT::FAILED;
    if (first == LEAF_MARK) return steps.at_leaf(handle, root, pair, 0, -1);
    if (first == 0) return ix_fail(IXE_DAMAGED, steps.root_site, root), LEVEL_RESULT::FAILED;
    if (!below_is_tree) return ix_fail(IXE_DAMAGED, steps.node_site, root), LEVEL_RESULT::FAILED;
    return descend(handle, steps, root, child, c, pair, 0, -1, 2);
}

template INSERTED descend_from_root(IXHANDLE* handle, const DESCENT<INSERTED>& steps, const IXKEY* pair);
template DELETED descend_from_root(IXHANDLE* handle, const DESCENT<DELETED>& steps, const IXKEY* pair);
