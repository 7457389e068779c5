/*
 * Copies a node block out of the cache into plain vectors, so that tests can check keys, links and
 * offsets without holding a buffer.
 */
#pragma once
// A test's view of one block of an open index file.
#include <string>
#include <vector>

#include "indexengine/ix_internal.h"

// children stays empty for a leaf; the other vectors get one element per entry.
struct NODEVIEW {
    int32_t first_link, left, right;
    int count, key_start;
    std::vector<std::string> keys;
    std::vector<int32_t> positions, children, offsets;
};

inline NODEVIEW view_node(IXHANDLE* h, int32_t block) {
    uint8_t* n = cache_get(h->file->blocks, block);
    NODEVIEW v{node_first_link(n), node_left(n), node_right(n), node_count(n), node_key_start(n), {}, {}, {}, {}};
    for (int i = 0; i < v.count; ++i) {
        v.keys.emplace_back(reinterpret_cast<const char*>(entry_key(n, i)), static_cast<size_t>(entry_key_length(n, i)));
        v.positions.push_back(entry_position(n, i));
        v.offsets.push_back(entry_key_offset(n, i));
        if (!node_is_leaf(n)) v.children.push_back(entry_child(n, i));
    }
    cache_release(h->file->blocks, n);
    return v;
}

// The leaves from the first leaf rightwards.
inline std::vector<int32_t> leaf_chain(IXHANDLE* h) {
    std::vector<int32_t> chain;
    // A link of 0 ends the chain, so a first_leaf of 0 gives an empty one.
    for (int32_t b = h->file->first_leaf; b != 0; b = view_node(h, b).right) chain.push_back(b);
    return chain;
}
