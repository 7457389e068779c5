#pragma once
// Records and steps shared by the files of the index engine.
#include <cstdint>
#include <vector>

#include "indexengine/block_format.h"
#include "indexengine/cache.h"
#include "indexengine/ix.h"
#include "indexengine/ix_errors.h"

// One open index file, shared by every handle opened on its name. The header
// fields live here while the file is open; ix_flush writes them back.
struct IXFILE {
    void* link;  // list of open index files
    int16_t block_size;
    int32_t root;
    int32_t last_block;
    int32_t first_leaf;
    int32_t last_leaf;
    int32_t free_head;
    int16_t height;
    uint16_t check;
    int open_count;
    bool read_only;  // opened for reading only: nothing is ever written to it
    uint8_t stored_header[HEADER_BYTES];  // block 0's header as the file holds it
    BLOCKFILE* blocks;
    char* name;  // stored in the same allocation, after the record
};

struct IXHANDLE {
    void* link;  // list of open handles
    IXFILE* file;
    IXCOMPARE compare;
    int16_t cursor_state;  // IX_ON_ENTRY, IX_BEFORE_FIRST or IX_PAST_END
    int32_t cursor_block;  // leaf under the cursor, -1 when none
    int16_t cursor_index;  // entry in that leaf, -1 when none
};

// An entry to place: a descriptor taken from a stored entry points into that
// node's buffer, which stays pinned until the placement is finished.
struct IXKEY {
    const uint8_t* key;
    int16_t length;
    int32_t position;
    uint16_t duplicates;
    int32_t child;  // inner placements: the separator's child
};

// Engine state (ix_file.cpp).
extern BLOCKCACHE* ix_cache;
extern void* ix_open_handles;

// Sets ix_error and ix_error_site; returns -1.
int ix_fail(int16_t error_class, int16_t site);
// Checks that the handle and its file are open (class 15 or 14, site 10).
bool handle_usable(IXHANDLE* handle);
// handle_usable, and the file may be changed (class 22 otherwise).
bool handle_writable(IXHANDLE* handle);
// Membership of the handle and its file, without touching the error variables.
bool list_contains_handle(IXHANDLE* handle);

// ix_key_fits, and the key also fits the file's blocks (B - 28 bytes).
bool key_fits_file(IXHANDLE* handle, int length);

// Reads a node and checks that it is one: a block outside 1..last block, a
// free block, or a node whose count, entry table, key offsets or key lengths
// do not fit in the block gives class 20 (nothing stays pinned); a failed
// read class 6. Either way null, with `site`.
uint8_t* node_get(IXHANDLE* handle, int32_t block, int16_t site);
// Reads any block of the tree range (1..last block), a free one included;
// null with class 20 or 6 at `site`.
uint8_t* block_get(IXHANDLE* handle, int32_t block, int16_t site);
// cache_put(..., 0): class 8 at `site` on failure.
int node_put(IXHANDLE* handle, uint8_t* node, int16_t site);
// cache_release: class 9 at `site` on failure.
int node_release(IXHANDLE* handle, uint8_t* node, int16_t site);
// The first link of a block (-1 leaf, 0 free, else inner): read and
// released. 1, or -1 (class 6, 9 or 20 at `site`).
int read_first_link(IXHANDLE* handle, int32_t block, int16_t site, int32_t* first_link);
// The first entry of the leftmost leaf below a block (which may itself be
// a leaf), copied out so that no buffer stays pinned while it is placed:
// the deepest insertion paths already hold every buffer of a small pool.
struct LEAFENTRY {
    std::vector<uint8_t> key;
    int32_t position;
    IXKEY descriptor(uint16_t duplicates, int32_t child) const {
        return IXKEY{key.data(), static_cast<int16_t>(key.size()), position, duplicates, child};
    }
};
// 1, or -1 with class 6 or 20 (an empty leaf there is damage) at `site`.
int leftmost_entry(IXHANDLE* handle, int32_t block, int16_t site, LEAFENTRY* out);

// Blocks (ix_file.cpp). allocate_block returns the pinned data and the block
// number in *block; the caller initialises and puts it.
uint8_t* allocate_block(IXHANDLE* handle, int32_t* block);
int free_block(IXHANDLE* handle, int32_t block, uint8_t* data);

// Comparison (compare.cpp).
int compare_pair(IXHANDLE* handle, const IXKEY* pair, const uint8_t* node, int i);
bool key_equals_entry(IXHANDLE* handle, const uint8_t* key, int length, const uint8_t* node, int i);
bool entries_share_key(IXHANDLE* handle, const uint8_t* a, int i, const uint8_t* b, int j);
// The duplicate check for a new key at position p of a leaf: true when it
// must be refused.
bool duplicate_refused(IXHANDLE* handle, const IXKEY* key, const uint8_t* leaf, int p);

// Node primitives (node.cpp).
// Binary search: returns r (-1, 0, 1) and the position in *p.
int node_search(IXHANDLE* handle, const uint8_t* node, const IXKEY* pair, int* p);
// The child to follow for a pair after node_search gave (r, p).
int child_index_for(int r, int p);
int place_entry(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p);
void remove_entry(uint8_t* node, int index);
// 1 fits, 0 does not, -1 failure (only for an inner node at p = -1).
int entry_fits(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p);
// Leaf placement and removal with every cursor of the file adjusted.
int leaf_place(IXHANDLE* handle, uint8_t* leaf, const IXKEY* key, int p);
void leaf_remove(IXHANDLE* handle, uint8_t* leaf, int index);
// A descriptor for entry i of a node, with the given flag and child.
IXKEY entry_descriptor(const uint8_t* node, int i, uint16_t duplicates, int32_t child);

// Cursors (cursor.cpp).
void cursors_after_insert(IXFILE* file, int32_t leaf, int b);
void cursors_after_remove(IXFILE* file, int32_t leaf, int b, int count_after, int32_t right);
void cursors_after_split(IXFILE* file, int32_t leaf, int kept, int32_t right);
void cursors_after_merge(IXFILE* file, int32_t leaf, int moved, int32_t left, int left_count);

// Search (search.cpp). Reads a node, binary-searches it for the pair and
// gives the child to follow and its child index; 1 or -1 (site 30).
int choose_child(IXHANDLE* handle, int32_t node_block, const IXKEY* pair, int32_t* child, int* c);
// Search (search.cpp). Locates the leaf and position of an exact pair:
// 2 found, 3 not found (class 21, site 20), -1 failure.
int locate_exact(IXHANDLE* handle, const IXKEY* pair, int32_t* leaf, int* p);

// Insertion (insert.cpp, split.cpp).
int insert_entry(IXHANDLE* handle, const IXKEY* key);
int insert_into_node(IXHANDLE* handle, int32_t x, const IXKEY* key, int32_t parent, int c);
int split_node(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c);

// Deletion (delete.cpp).
int delete_entry(IXHANDLE* handle, const IXKEY* pair);
