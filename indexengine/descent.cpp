// The descent from the root to a leaf and back up, shared by insertion and
// deletion: each level chooses its child as the search does, the leaf step
// and the answer of each inner node on the way back are the caller's.
#include "indexengine/ix_internal.h"

namespace {

template <typename LEVEL_RESULT>
LEVEL_RESULT descend(IXHANDLE* handle, const DESCENT<LEVEL_RESULT>& steps, int32_t n, const IXKEY* pair,
                     int32_t g_parent, int g, int depth) {
    // A sound tree reaches its leaves at its height; a cycle of child links
    // in a damaged file would not end.
    if (depth > handle->file->height) return ix_fail(IXE_DAMAGED, steps.node_site, n), LEVEL_RESULT::FAILED;
    int32_t k, first;
    int c;
    if (choose_child(handle, n, pair, &k, &c) != 1) return LEVEL_RESULT::FAILED;
    if (read_first_link(handle, k, IXS_FIRST_LINK, &first) != 1) return LEVEL_RESULT::FAILED;
    if (first == 0) return ix_fail(IXE_DAMAGED, steps.node_site, k), LEVEL_RESULT::FAILED;
    const LEVEL_RESULT result = first == LEAF_MARK ? steps.at_leaf(handle, k, pair, n, c)
                                                   : descend(handle, steps, k, pair, n, c, depth + 1);
    return steps.after_child(handle, n, c, g_parent, g, result);
}

}  // namespace

template <typename LEVEL_RESULT>
LEVEL_RESULT descend_from_root(IXHANDLE* handle, const DESCENT<LEVEL_RESULT>& steps, const IXKEY* pair) {
    const int32_t root = handle->file->root;
    int32_t first;
    if (read_first_link(handle, root, IXS_FIRST_LINK, &first) != 1) return LEVEL_RESULT::FAILED;
    if (first == LEAF_MARK) return steps.at_leaf(handle, root, pair, 0, -1);
    if (first == 0) return ix_fail(IXE_DAMAGED, steps.root_site, root), LEVEL_RESULT::FAILED;
    return descend(handle, steps, root, pair, 0, -1, 2);
}

template INSERTED descend_from_root(IXHANDLE* handle, const DESCENT<INSERTED>& steps, const IXKEY* pair);
template DELETED descend_from_root(IXHANDLE* handle, const DESCENT<DELETED>& steps, const IXKEY* pair);
