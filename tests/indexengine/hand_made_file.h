#pragma once
// Index files built block by block, for tests that need an exact tree shape
// or a damaged block.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "indexengine/block_format.h"

struct HANDENTRY {
    std::string key;
    int32_t position;
    int32_t child;  // inner nodes only
};

// A node with its keys packed at the end of the block, one copy per entry;
// a first link of -1 makes a leaf.
inline std::vector<uint8_t> hand_node(int block_size, int32_t first, int32_t left, int32_t right,
                                      const std::vector<HANDENTRY>& entries) {
    std::vector<uint8_t> block(static_cast<size_t>(block_size), 0);
    uint8_t* n = block.data();
    set_first_link(n, first);
    set_left(n, left);
    set_right(n, right);
    set_count(n, static_cast<int>(entries.size()));
    int start = block_size;
    for (const HANDENTRY& e : entries) start -= static_cast<int>(e.key.size());
    set_key_start(n, start);
    int offset = start;
    for (size_t i = 0; i < entries.size(); ++i) {
        int at = static_cast<int>(i);
        std::memcpy(n + offset, entries[i].key.data(), entries[i].key.size());
        set_entry_key(n, at, offset, static_cast<int>(entries[i].key.size()));
        set_entry_position(n, at, entries[i].position);
        if (first != -1) set_entry_child(n, at, entries[i].child);
        offset += static_cast<int>(entries[i].key.size());
    }
    return block;
}

inline std::vector<uint8_t> hand_header(int block_size, int32_t root, int32_t last, int32_t first_leaf,
                                        int32_t last_leaf, int32_t free_head, int height) {
    std::vector<uint8_t> block(static_cast<size_t>(block_size), 0);
    put16(block.data(), block_size);
    put32(block.data() + 2, root);
    put32(block.data() + 6, last);
    put32(block.data() + 10, first_leaf);
    put32(block.data() + 14, last_leaf);
    put32(block.data() + 18, free_head);
    put16(block.data() + 22, height);
    put16(block.data() + 24, header_check_word(block.data()));
    return block;
}

inline std::vector<uint8_t> join_blocks(const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<uint8_t> bytes;
    for (const auto& b : blocks) bytes.insert(bytes.end(), b.begin(), b.end());
    return bytes;
}
