// The integrity check: walks the whole file and verifies every invariant of
// the tree and the free list, reporting the first violation by block.
//
// The walk holds one copy of a node per level (the node whose subtree is
// being checked, whose entries bound its children's) and, per level, the
// last node met there: its memory grows with the height of the tree and the
// number of blocks (one byte each), never with the entries.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "indexengine/ix_internal.h"

namespace {

// An entry of a node copy, or none.
struct ENTRY_AT {
    const uint8_t* node;  // null for none
    int i;
};
constexpr ENTRY_AT NO_ENTRY = {nullptr, 0};

enum class LINK_FAULT { NONE, LEFT, RIGHT };

// What the walk has seen of one level, in order: its links are checked as
// it goes, and the first wrong one is reported once the whole tree passed.
struct LEVEL {
    int32_t first;       // 0 before the level's first node
    int32_t last;
    int32_t last_right;  // the right link of `last`
    LINK_FAULT fault;
    int32_t fault_block;
};

struct CHECK {
    IXHANDLE* handle;
    char* message;
    size_t size;
    bool failed;
    std::vector<uint8_t> seen;                // per block: reached once
    std::vector<std::vector<uint8_t>> nodes;  // per depth: a copy of the node checked there
    std::vector<LEVEL> levels;
    std::vector<uint8_t> previous_key;        // the last leaf entry met
    int16_t previous_length;
    int32_t previous_position;
    bool has_previous;
};

// Keeps the first violation only: once failed is set, later calls leave the message alone. It
// returns false in every case, so a check can report and stop in one return statement, and a
// caller may wrap a failure already reported without losing the more exact text.
bool violation(CHECK& ck, const char* format, ...) {
    if (ck.failed) return false;
    ck.failed = true;
    va_list args;
    va_start(args, format);
    if (ck.size > 0) std::vsnprintf(ck.message, ck.size, format, args);
    va_end(args);
    return false;
}

// Entry order (key, then record position) of entry a against entry b.
int compare_entries(IXHANDLE* handle, const ENTRY_AT& a, const ENTRY_AT& b) {
    const IXKEY pair = entry_descriptor(a.node, a.i, 0, 0);
    return compare_pair(handle, &pair, b.node, b.i);
}

// A block read into `copy` (block size bytes), so that the walk holds no
// view or buffer while it goes down.
bool read_copy(CHECK& ck, int32_t block, uint8_t* copy, bool must_be_node) {
    IXFILE* file = ck.handle->file;
    if (block < 1 || block > file->last_block) return violation(ck, "block %d: link outside the file", block);
    const uint8_t* data =
        must_be_node ? node_view(ck.handle, block, IXS_SEARCH) : block_view(ck.handle, block, IXS_SEARCH);
    if (!data) {
        return violation(ck, ix_error == IXE_DAMAGED ? "block %d: not a sound node" : "block %d: unreadable",
                         block);
    }
    std::memcpy(copy, data, static_cast<size_t>(file->block_size));
    cache_release(file->blocks, data);
    return true;
}

// Call after read_copy has accepted the block number. A link back to an ancestor fails here before
// the walk descends again, so a cycle cannot recurse without end.
bool mark_seen(CHECK& ck, int32_t block) {
    if (ck.seen[static_cast<size_t>(block)]) return violation(ck, "block %d: reached twice", block);
    ck.seen[static_cast<size_t>(block)] = 1;
    return true;
}

// The links of a node, against the node met before it on its level.
void follow_level(CHECK& ck, int depth, int32_t block, const uint8_t* node) {
    LEVEL& level = ck.levels[static_cast<size_t>(depth - 1)];
    const auto fault = [&level](LINK_FAULT kind, int32_t at) {
        if (level.fault != LINK_FAULT::NONE) return;
        level.fault = kind;
        level.fault_block = at;
    };
    if (level.first != 0 && level.last_right != block) fault(LINK_FAULT::RIGHT, level.last);
    if (node_left(node) != (level.first == 0 ? 0 : level.last)) fault(LINK_FAULT::LEFT, block);
    if (level.first == 0) level.first = block;
    level.last = block;
    level.last_right = node_right(node);
}

// Packing: keys in entry order, each directly after the previous one or
// sharing it when equal, the last ending at the block's end.
bool check_key_area(CHECK& ck, int32_t block, const uint8_t* node) {
    int count = node_count(node), block_size = ck.handle->file->block_size;
    // The count is 0 for an inner node with only its first link and can be -1 for one without a
    // child; neither has keys, so the key area must be empty.
    if (count <= 0) {
        if (node_key_start(node) != block_size) return violation(ck, "block %d: key area of an empty node", block);
        return true;
    }
    if (entry_key_offset(node, 0) != node_key_start(node))
        return violation(ck, "block %d entry 0: key does not start the key area", block);
    for (int i = 1; i < count; ++i) {
        // Equality is the handle's comparison, not byte identity: under the default one, keys that
        // differ only in ASCII case must share one stored copy. Empty keys are exempt from both
        // sharing rules, having no bytes to share.
        bool equal = entries_share_key(ck.handle, node, i, node, i - 1);
        bool shares = entries_share_bytes(node, i, i - 1);
        int next = entry_key_offset(node, i - 1) + entry_key_length(node, i - 1);
        if (equal && !shares && entry_key_length(node, i) > 0)
            return violation(ck, "block %d entry %d: equal key stored again", block, i);
        if (!equal && shares && entry_key_length(node, i) > 0)
            return violation(ck, "block %d entry %d: shares the key of an unequal entry", block, i);
        // A key at offset 500 with length 4 must be followed by one at 504, unless the next entry
        // shares it.
        if (!shares && entry_key_offset(node, i) != next)
            return violation(ck, "block %d entry %d: key not packed", block, i);
    }
    if (entry_key_offset(node, count - 1) + entry_key_length(node, count - 1) != block_size)
        return violation(ck, "block %d: key area does not end the block", block);
    return true;
}

// Leaf entries in order across the whole leaf level.
bool follows_previous(CHECK& ck, const uint8_t* node, int i) {
    if (ck.has_previous) {
        const IXKEY previous{ck.previous_key.data(), ck.previous_length, ck.previous_position, 0, 0};
        if (compare_pair(ck.handle, &previous, node, i) >= 0) return false;
    }
    const int length = entry_key_length(node, i);
    std::memcpy(ck.previous_key.data(), entry_key(node, i), static_cast<size_t>(length));
    ck.previous_length = static_cast<int16_t>(length);
    ck.previous_position = entry_position(node, i);
    ck.has_previous = true;
    return true;
}

bool check_node(CHECK& ck, int32_t block, int depth, ENTRY_AT low, ENTRY_AT high) {
    IXHANDLE* handle = ck.handle;
    int height = handle->file->height;
    uint8_t* node = ck.nodes[static_cast<size_t>(depth - 1)].data();
    if (!read_copy(ck, block, node, true) || !mark_seen(ck, block)) return false;
    follow_level(ck, depth, block, node);
    bool leaf = node_is_leaf(node);
    int count = node_count(node);
    if (leaf != (depth == height) || depth > height)
        return violation(ck, "block %d: %s at depth %d of %d", block, leaf ? "leaf" : "inner node", depth, height);
    if (leaf && count < 1) return violation(ck, "block %d: empty leaf", block);
    if (!leaf && count < 0) return violation(ck, "block %d: inner node without a child", block);
    if (!leaf && depth == 1 && count < 1) return violation(ck, "block %d: root with a single child", block);
    if (!check_key_area(ck, block, node)) return false;
    for (int i = 0; i < count; ++i) {
        const ENTRY_AT entry{node, i};
        if (i > 0 && compare_entries(handle, ENTRY_AT{node, i - 1}, entry) >= 0)
            return violation(ck, "block %d entry %d: key out of order", block, i);
        if (low.node && compare_entries(handle, entry, low) < 0)
            return violation(ck, "block %d entry %d: below its separator", block, i);
        if (high.node && compare_entries(handle, entry, high) >= 0)
            return violation(ck, "block %d entry %d: not below the next separator", block, i);
        if (leaf && !follows_previous(ck, node, i))
            return violation(ck, "block %d entry %d: key out of order", block, i);
    }
    if (leaf) return true;
    for (int i = -1; i < count; ++i) {
        const ENTRY_AT child_low = i < 0 ? low : ENTRY_AT{node, i};
        const ENTRY_AT child_high = i + 1 < count ? ENTRY_AT{node, i + 1} : high;
        if (!check_node(ck, node_child(node, i), depth + 1, child_low, child_high)) return false;
    }
    return true;
}

// The first wrong link, level by level from the root, each level from left
// to right, its last node's right link last.
bool check_links(CHECK& ck) {
    for (LEVEL& level : ck.levels) {
        if (level.fault == LINK_FAULT::NONE && level.last_right != 0) {
            level.fault = LINK_FAULT::RIGHT;
            level.fault_block = level.last;
        }
        if (level.fault == LINK_FAULT::LEFT) return violation(ck, "block %d: wrong left neighbour", level.fault_block);
        if (level.fault == LINK_FAULT::RIGHT)
            return violation(ck, "block %d: wrong right neighbour", level.fault_block);
    }
    return true;
}

bool check_free_list(CHECK& ck) {
    IXFILE* file = ck.handle->file;
    std::vector<uint8_t> copy(static_cast<size_t>(file->block_size));
    int32_t block = file->free_head;
    for (int32_t steps = 0; block != 0; ++steps) {
        if (steps > file->last_block || !read_copy(ck, block, copy.data(), false) || !mark_seen(ck, block))
            return violation(ck, "block %d: free list broken", block);
        if (!node_is_free(copy.data())) return violation(ck, "block %d: on the free list but not free", block);
        block = node_left(copy.data());
    }
    return true;
}

bool check_header(CHECK& ck) {
    IXFILE* file = ck.handle->file;
    uint8_t* header = cache_get(file->blocks, 0);
    if (!header) return violation(ck, "block 0: unreadable");
    // The result is worked out before the release, since the buffer may be reused once unpinned.
    bool sound = static_cast<uint16_t>(get16(header + 24)) == header_check_word(header) &&
                 get16(header) == file->block_size;
    cache_release(file->blocks, header);
    if (!sound) return violation(ck, "block 0: check word does not match");
    if (file->root == 0 && (file->height != 0 || file->first_leaf != 0 || file->last_leaf != 0))
        return violation(ck, "block 0: empty tree with leaves or height");
    return true;
}

}  // namespace

int ix_check(IXHANDLE* handle, char* message, size_t size) {
    if (!list_contains_handle(handle)) {
        if (size > 0) std::snprintf(message, size, "handle not open");
        return -1;
    }
    const IX_FAILURE saved = ix_failure();
    IXFILE* file = handle->file;
    // A header of height 0 over a root still has the root's level walked.
    const auto levels = static_cast<size_t>(file->height > 1 ? file->height : 1);
    const auto block_size = static_cast<size_t>(file->block_size);
    CHECK ck{handle,
             message,
             size,
             false,
             std::vector<uint8_t>(static_cast<size_t>(file->last_block) + 1, 0),
             std::vector<std::vector<uint8_t>>(levels, std::vector<uint8_t>(block_size)),
             std::vector<LEVEL>(levels, LEVEL{0, 0, 0, LINK_FAULT::NONE, 0}),
             std::vector<uint8_t>(block_size),
             0,
             0,
             false};
    if (check_header(ck) && file->root != 0) {
        if (check_node(ck, file->root, 1, NO_ENTRY, NO_ENTRY) && check_links(ck)) {
            const LEVEL& leaves = ck.levels.back();
            if (leaves.first != file->first_leaf) violation(ck, "block 0: first leaf is not %d", leaves.first);
            else if (leaves.last != file->last_leaf) violation(ck, "block 0: last leaf is not %d", leaves.last);
        }
    }
    if (!ck.failed) check_free_list(ck);
    for (int32_t block = 1; !ck.failed && block <= file->last_block; ++block)
        if (!ck.seen[static_cast<size_t>(block)]) violation(ck, "block %d: neither in the tree nor free", block);
    ix_restore_failure(saved);
    if (ck.failed) return 0;
    if (size > 0) std::snprintf(message, size, "ok");
    return 1;
}
