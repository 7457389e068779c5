// The integrity check: walks the whole file and verifies every invariant of
// the tree and the free list, reporting the first violation by block.
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

#include "indexengine/ix_internal.h"

namespace {

struct PAIR {
    std::vector<uint8_t> key;
    int32_t position;
};

struct CHECK {
    IXHANDLE* handle;
    char* message;
    size_t size;
    bool failed;
    std::vector<uint8_t> seen;                 // per block: reached once
    std::vector<std::vector<int32_t>> levels;  // nodes of each level, in order
    std::optional<PAIR> previous;              // last leaf entry met
};

bool violation(CHECK& ck, const char* format, ...) {
    if (ck.failed) return false;
    ck.failed = true;
    va_list args;
    va_start(args, format);
    if (ck.size > 0) std::vsnprintf(ck.message, ck.size, format, args);
    va_end(args);
    return false;
}

PAIR pair_of(const uint8_t* node, int i) {
    const uint8_t* key = entry_key(node, i);
    return PAIR{std::vector<uint8_t>(key, key + entry_key_length(node, i)), entry_position(node, i)};
}

int compare_pairs(IXHANDLE* handle, const PAIR& a, const PAIR& b) {
    int r = handle->compare(a.key.data(), static_cast<int16_t>(a.key.size()), b.key.data(),
                            static_cast<int16_t>(b.key.size()));
    if (r != 0) return r < 0 ? -1 : 1;
    if (a.position == b.position) return 0;
    return a.position < b.position ? -1 : 1;
}

// A private copy of a block, so that the walk never holds a buffer pinned.
bool read_copy(CHECK& ck, int32_t block, std::vector<uint8_t>& copy, bool must_be_node) {
    IXFILE* file = ck.handle->file;
    if (block < 1 || block > file->last_block) return violation(ck, "block %d: link outside the file", block);
    const uint8_t* data =
        must_be_node ? node_view(ck.handle, block, IXS_SEARCH) : block_view(ck.handle, block, IXS_SEARCH);
    if (!data) {
        return violation(ck, ix_error == IXE_DAMAGED ? "block %d: not a sound node" : "block %d: unreadable",
                         block);
    }
    copy.assign(data, data + file->block_size);
    cache_release(file->blocks, data);
    return true;
}

bool mark_seen(CHECK& ck, int32_t block) {
    if (ck.seen[static_cast<size_t>(block)]) return violation(ck, "block %d: reached twice", block);
    ck.seen[static_cast<size_t>(block)] = 1;
    return true;
}

// Packing: keys in entry order, each directly after the previous one or
// sharing it when equal, the last ending at the block's end.
bool check_key_area(CHECK& ck, int32_t block, const uint8_t* node) {
    int count = node_count(node), block_size = ck.handle->file->block_size;
    if (count <= 0) {
        if (node_key_start(node) != block_size) return violation(ck, "block %d: key area of an empty node", block);
        return true;
    }
    if (entry_key_offset(node, 0) != node_key_start(node))
        return violation(ck, "block %d entry 0: key does not start the key area", block);
    for (int i = 1; i < count; ++i) {
        bool equal = entries_share_key(ck.handle, node, i, node, i - 1);
        bool shares = entries_share_bytes(node, i, i - 1);
        int next = entry_key_offset(node, i - 1) + entry_key_length(node, i - 1);
        if (equal && !shares && entry_key_length(node, i) > 0)
            return violation(ck, "block %d entry %d: equal key stored again", block, i);
        if (!equal && shares && entry_key_length(node, i) > 0)
            return violation(ck, "block %d entry %d: shares the key of an unequal entry", block, i);
        if (!shares && entry_key_offset(node, i) != next)
            return violation(ck, "block %d entry %d: key not packed", block, i);
    }
    if (entry_key_offset(node, count - 1) + entry_key_length(node, count - 1) != block_size)
        return violation(ck, "block %d: key area does not end the block", block);
    return true;
}

bool check_node(CHECK& ck, int32_t block, int depth, const std::optional<PAIR>& low, const std::optional<PAIR>& high) {
    IXHANDLE* handle = ck.handle;
    int height = handle->file->height;
    std::vector<uint8_t> copy;
    if (!read_copy(ck, block, copy, true) || !mark_seen(ck, block)) return false;
    const uint8_t* node = copy.data();
    ck.levels[static_cast<size_t>(depth - 1)].push_back(block);
    bool leaf = node_is_leaf(node);
    int count = node_count(node);
    if (leaf != (depth == height))
        return violation(ck, "block %d: %s at depth %d of %d", block, leaf ? "leaf" : "inner node", depth, height);
    if (leaf && count < 1) return violation(ck, "block %d: empty leaf", block);
    if (!leaf && count < 0) return violation(ck, "block %d: inner node without a child", block);
    if (!leaf && depth == 1 && count < 1) return violation(ck, "block %d: root with a single child", block);
    if (!check_key_area(ck, block, node)) return false;
    for (int i = 0; i < count; ++i) {
        PAIR entry = pair_of(node, i);
        if (i > 0 && compare_pairs(handle, pair_of(node, i - 1), entry) >= 0)
            return violation(ck, "block %d entry %d: key out of order", block, i);
        if (low && compare_pairs(handle, entry, *low) < 0)
            return violation(ck, "block %d entry %d: below its separator", block, i);
        if (high && compare_pairs(handle, entry, *high) >= 0)
            return violation(ck, "block %d entry %d: not below the next separator", block, i);
        if (leaf) {
            if (ck.previous && compare_pairs(handle, *ck.previous, entry) >= 0)
                return violation(ck, "block %d entry %d: key out of order", block, i);
            ck.previous = entry;
        }
    }
    if (leaf) return true;
    for (int i = -1; i < count; ++i) {
        std::optional<PAIR> child_low = i < 0 ? low : std::optional<PAIR>(pair_of(node, i));
        std::optional<PAIR> child_high = i + 1 < count ? std::optional<PAIR>(pair_of(node, i + 1)) : high;
        if (!check_node(ck, node_child(node, i), depth + 1, child_low, child_high)) return false;
    }
    return true;
}

bool check_links(CHECK& ck) {
    for (const std::vector<int32_t>& level : ck.levels) {
        for (size_t j = 0; j < level.size(); ++j) {
            std::vector<uint8_t> copy;
            if (!read_copy(ck, level[j], copy, true)) return false;
            int32_t left = j == 0 ? 0 : level[j - 1], right = j + 1 == level.size() ? 0 : level[j + 1];
            if (node_left(copy.data()) != left) return violation(ck, "block %d: wrong left neighbour", level[j]);
            if (node_right(copy.data()) != right) return violation(ck, "block %d: wrong right neighbour", level[j]);
        }
    }
    return true;
}

bool check_free_list(CHECK& ck) {
    IXFILE* file = ck.handle->file;
    int32_t block = file->free_head;
    for (int32_t steps = 0; block != 0; ++steps) {
        std::vector<uint8_t> copy;
        if (steps > file->last_block || !read_copy(ck, block, copy, false) || !mark_seen(ck, block))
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
    CHECK ck{handle, message, size, false, std::vector<uint8_t>(static_cast<size_t>(file->last_block) + 1, 0),
             std::vector<std::vector<int32_t>>(static_cast<size_t>(file->height > 0 ? file->height : 0)),
             std::nullopt};
    if (check_header(ck) && file->root != 0) {
        if (check_node(ck, file->root, 1, std::nullopt, std::nullopt) && check_links(ck)) {
            const std::vector<int32_t>& leaves = ck.levels.back();
            if (leaves.front() != file->first_leaf) violation(ck, "block 0: first leaf is not %d", leaves.front());
            else if (leaves.back() != file->last_leaf) violation(ck, "block 0: last leaf is not %d", leaves.back());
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
