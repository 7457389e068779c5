#pragma once
// Layout of an index file. All integers are little-endian; block numbers and
// record positions are signed 32-bit. The file is a sequence of blocks of B
// bytes (fixed at creation); block n starts at byte n * B.
//
// Block 0, the header:
//
//   offset size field
//   0      2    block size B
//   2      4    root block; 0 when the tree is empty
//   6      4    last block: the highest block number ever allocated
//   10     4    first leaf (leftmost); 0 when empty
//   14     4    last leaf (rightmost); 0 when empty
//   18     4    head of the free-block list; 0 when none
//   22     2    height: levels, 0 when empty, 1 when the root is a leaf
//   24     2    check word: XOR of the twelve 16-bit words at 0..22
//   26     B-26 zero
//
// Every other block is a node (leaf or inner) or a free block. Node header:
//
//   offset size field
//   0      4    first link: -1 in a leaf; the leftmost child in an inner node
//   4      4    left neighbour on the same level, 0 if none
//   8      4    right neighbour on the same level, 0 if none
//   12     2    entry count (signed; -1 in an inner node without any child)
//   14     2    key area start: offset of the first key byte, B when none
//   16     ...  entry table
//
//   leaf entry, 8 bytes:   key offset (2), key length (2), record position (4)
//   inner entry, 12 bytes: key offset (2), key length (2), record position (4),
//                          child block (4): the subtree at or after this key
//
// The key bytes are packed at the end of the block in entry order; an entry
// whose key equals (under the index's comparison) the previous entry's key
// shares its bytes, carrying the same offset and length:
//
//   0        16                 16+n*s        start                      B
//   +--------+-------------------+- - free - -+--------+----+-----------+
//   | header | e0 | e1 | e2 | ...|             | key0   |key1| key3 ...  |
//   +--------+-------------------+- - - - - - +--------+----+-----------+
//                                               ^e0,e1   ^e2   (e2 == e3)
//
// The last entry's key ends at byte B - 1. Free space is
// start - 16 - n * s, s = 8 in a leaf and 12 in an inner node.
//
// Free block: first link 0, left-neighbour field = the next free block (0 at
// the end of the list), every other byte as it was.
#include <cstdint>
#include <cstring>

constexpr int HEADER_BYTES = 26;
constexpr int NODE_HEADER = 16;
constexpr int LEAF_ENTRY = 8;
constexpr int INNER_ENTRY = 12;
constexpr int32_t LEAF_MARK = -1;
constexpr int MIN_BLOCK_SIZE = 33;

// The longest key that a file of `block_size` bytes takes: an inner node
// must hold its header and one entry with its key.
constexpr int max_key_length(int block_size) { return block_size - NODE_HEADER - INNER_ENTRY; }

inline int32_t get32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
inline void put32(uint8_t* p, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
inline void put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Node header fields.
inline int32_t node_first_link(const uint8_t* n) { return get32(n); }
inline int32_t node_left(const uint8_t* n) { return get32(n + 4); }
inline int32_t node_right(const uint8_t* n) { return get32(n + 8); }
inline int node_count(const uint8_t* n) { return get16(n + 12); }
inline int node_key_start(const uint8_t* n) { return static_cast<uint16_t>(get16(n + 14)); }
inline bool node_is_leaf(const uint8_t* n) { return node_first_link(n) == LEAF_MARK; }
inline bool node_is_free(const uint8_t* n) { return node_first_link(n) == 0; }
inline int node_entry_size(const uint8_t* n) { return node_is_leaf(n) ? LEAF_ENTRY : INNER_ENTRY; }

inline void set_first_link(uint8_t* n, int32_t v) { put32(n, v); }
inline void set_left(uint8_t* n, int32_t v) { put32(n + 4, v); }
inline void set_right(uint8_t* n, int32_t v) { put32(n + 8, v); }
inline void set_count(uint8_t* n, int v) { put16(n + 12, v); }
inline void set_key_start(uint8_t* n, int v) { put16(n + 14, v); }

// Entry i of a node.
inline uint8_t* entry_at(uint8_t* n, int i) { return n + NODE_HEADER + i * node_entry_size(n); }
inline const uint8_t* entry_at(const uint8_t* n, int i) {
    return n + NODE_HEADER + i * node_entry_size(n);
}
inline int entry_key_offset(const uint8_t* n, int i) {
    return static_cast<uint16_t>(get16(entry_at(n, i)));
}
inline int entry_key_length(const uint8_t* n, int i) { return get16(entry_at(n, i) + 2); }
inline int32_t entry_position(const uint8_t* n, int i) { return get32(entry_at(n, i) + 4); }
inline int32_t entry_child(const uint8_t* n, int i) { return get32(entry_at(n, i) + 8); }
inline const uint8_t* entry_key(const uint8_t* n, int i) { return n + entry_key_offset(n, i); }
inline void set_entry_key(uint8_t* n, int i, int offset, int length) {
    put16(entry_at(n, i), offset);
    put16(entry_at(n, i) + 2, length);
}
inline void set_entry_position(uint8_t* n, int i, int32_t v) { put32(entry_at(n, i) + 4, v); }
inline void set_entry_child(uint8_t* n, int i, int32_t v) { put32(entry_at(n, i) + 8, v); }

// Where entry i's key bytes end.
inline int entry_key_end(const uint8_t* n, int i) { return entry_key_offset(n, i) + entry_key_length(n, i); }

// Entries i and j use the same key bytes. The length is compared too: an
// empty key sits at the offset of the key after it without sharing it.
inline bool entries_share_bytes(const uint8_t* n, int i, int j) {
    return entry_key_offset(n, i) == entry_key_offset(n, j) && entry_key_length(n, i) == entry_key_length(n, j);
}

// Entry i's key bytes are also a neighbour's: its removal leaves them.
inline bool entry_shares_a_neighbour(const uint8_t* n, int i) {
    return (i > 0 && entries_share_bytes(n, i, i - 1)) || (i < node_count(n) - 1 && entries_share_bytes(n, i, i + 1));
}

// Bytes that the removal of entry i frees: its slot, and its key bytes
// unless a neighbour shares them.
inline int entry_removal_bytes(const uint8_t* n, int i) {
    return node_entry_size(n) + (entry_shares_a_neighbour(n, i) ? 0 : entry_key_length(n, i));
}

// The child at child index i: the first link for -1, else entry i's child.
inline int32_t node_child(const uint8_t* n, int i) {
    return i < 0 ? node_first_link(n) : entry_child(n, i);
}

// Bytes taken by entries s..e: their slots plus their key bytes, keys shared
// within the range counted once. A start below 0 counts as 0; an empty range
// takes 0 bytes.
inline int entries_bytes(const uint8_t* n, int s, int e) {
    if (s < 0) s = 0;
    if (e < s) return 0;
    return (e - s + 1) * node_entry_size(n) + entry_key_offset(n, e) + entry_key_length(n, e) -
           entry_key_offset(n, s);
}

// The gap between the entry table and the key area.
inline int node_free_space(const uint8_t* n) {
    const int count = node_count(n) > 0 ? node_count(n) : 0;
    return node_key_start(n) - NODE_HEADER - count * node_entry_size(n);
}

// Bytes used by a node: header, entry table and key area.
inline int node_bytes_used(const uint8_t* n, int block_size) {
    int count = node_count(n) > 0 ? node_count(n) : 0;
    return count * node_entry_size(n) + (block_size - node_key_start(n)) + NODE_HEADER;
}

// A node whose bytes used fall below this is under-filled: three quarters
// of the usable space, computed in unsigned 16-bit arithmetic, so that the
// product wraps for blocks above 21861 bytes.
inline int merge_threshold(int block_size) {
    auto product = static_cast<uint16_t>(3 * static_cast<uint16_t>(block_size - NODE_HEADER));
    return product / 4;
}

// Key area surgery. The keys of entries 0..entries-1 lie from the key area
// start up to `end`; they move by `delta` bytes together with the key area
// start and their key offsets. A negative delta moves them towards the entry
// table and opens a gap of -delta bytes that ends at `end`, for new key
// bytes; a positive one moves them towards the block's end over `delta`
// bytes that are no longer used, and zero-fills what they leave behind.
// The caller has checked that the key area has room for the move.
inline void move_front_keys(uint8_t* n, int entries, int end, int delta) {
    const int start = node_key_start(n);
    std::memmove(n + start + delta, n + start, static_cast<size_t>(end - start));
    if (delta > 0) std::memset(n + start, 0, static_cast<size_t>(delta));
    set_key_start(n, start + delta);
    for (int i = 0; i < entries; ++i) set_entry_key(n, i, entry_key_offset(n, i) + delta, entry_key_length(n, i));
}

// Copies the key bytes [start, end) of `from` to the end of `to`'s block,
// into key area bytes that `to` has free there (the caller sets its key
// area start and its entries' key offsets).
inline void copy_keys_to_end(uint8_t* to, const uint8_t* from, int start, int end, int block_size) {
    std::memcpy(to + block_size - (end - start), from + start, static_cast<size_t>(end - start));
}

// Copies `count` entry slots of `from`, from entry `first` on, into the
// slots of `to` from entry `at` on: nodes of one kind, the key offsets as
// `from` has them (the count is the caller's).
inline void copy_entry_slots(uint8_t* to, int at, const uint8_t* from, int first, int count) {
    std::memcpy(entry_at(to, at), entry_at(from, first), static_cast<size_t>(count * node_entry_size(from)));
}

// Entry table surgery: entries p..count-1 move up one slot, leaving slot p
// free for a new entry (the count is the caller's).
inline void open_entry_slot(uint8_t* n, int p) {
    uint8_t* slot = entry_at(n, p);
    const int size = node_entry_size(n);
    std::memmove(slot + size, slot, static_cast<size_t>((node_count(n) - p) * size));
}

// Slot `index` goes: the entries after it move down one slot, the freed last
// slot is zero-filled and the count drops by 1.
inline void close_entry_slot(uint8_t* n, int index) {
    const int count = node_count(n), size = node_entry_size(n);
    uint8_t* slot = entry_at(n, index);
    std::memmove(slot, slot + size, static_cast<size_t>((count - 1 - index) * size));
    std::memset(entry_at(n, count - 1), 0, static_cast<size_t>(size));
    set_count(n, count - 1);
}

// The node keeps entries 0..k-1 only: their keys move to the end of the
// block, the slots of the others are zero-filled and the count becomes k.
inline void keep_first_entries(uint8_t* n, int k, int block_size) {
    const int kept_end = k > 0 ? entry_key_end(n, k - 1) : node_key_start(n);
    move_front_keys(n, k, kept_end, block_size - kept_end);
    std::memset(entry_at(n, k), 0, static_cast<size_t>((node_count(n) - k) * node_entry_size(n)));
    set_count(n, k);
}

inline void init_leaf(uint8_t* n, int block_size, int32_t left, int32_t right) {
    std::memset(n, 0, static_cast<size_t>(block_size));
    set_first_link(n, LEAF_MARK);
    set_left(n, left);
    set_right(n, right);
    set_key_start(n, block_size);
}

inline void init_inner(uint8_t* n, int block_size, int32_t first_child, int32_t left, int32_t right) {
    std::memset(n, 0, static_cast<size_t>(block_size));
    set_first_link(n, first_child);
    set_left(n, left);
    set_right(n, right);
    set_count(n, -1);
    set_key_start(n, block_size);
}

// The check word of a header image: XOR of the words at 0, 2, ..., 22.
inline uint16_t header_check_word(const uint8_t* header) {
    uint16_t word = 0;
    for (int at = 0; at < 24; at += 2) word ^= static_cast<uint16_t>(get16(header + at));
    return word;
}
