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
    int32_t blocks_to_add;  // blocks the running insertion may still allocate (begin_change)
    uint8_t stored_header[HEADER_BYTES];  // block 0's header as the file holds it
    BLOCKFILE* blocks;
    char* name;  // stored in the same allocation, after the record
};

// The depths of a descent whose positions an insertion remembers (a file of
// 512-byte blocks holds millions of keys in five levels), and the runs of
// rising keys it follows at once (an index on a field of a few values and
// a rising number takes one run per value).
constexpr int IX_HINT_DEPTHS = 16;
constexpr int IX_HINT_SETS = 4;

// Where the next key of one run goes at each depth (node_search): the
// node and the position in it.
struct IX_HINTS {
    int32_t block[IX_HINT_DEPTHS];
    int16_t next[IX_HINT_DEPTHS];
    uint8_t kept[IX_HINT_DEPTHS];  // times it came true running, up to 2: tried before the search at 2
};

struct IXHANDLE {
    void* link;  // list of open handles
    IXFILE* file;
    IXCOMPARE compare;
    int16_t cursor_state;  // IX_ON_ENTRY, IX_BEFORE_FIRST or IX_PAST_END
    int32_t cursor_block;  // leaf under the cursor, -1 when none
    int16_t cursor_index;  // entry in that leaf, -1 when none
    // Insertions through the handle follow runs of rising keys, as a bulk
    // import gives them: each run takes the same path until a node on it
    // splits, so node_search tries the positions its hint sets remember
    // before searching (it checks the entries either side). A position is
    // only tried once it has come true twice running, so that keys in no
    // order pay next to nothing for it. `hinting` while an insertion
    // descends, in node `hint_block` at depth `hint_depth` (0 for the root);
    // `hint_turn`: the set that remembers the next new run at each depth.
    bool hinting;
    int16_t hint_depth;
    int32_t hint_block;
    IX_HINTS hint_sets[IX_HINT_SETS];
    uint8_t hint_turn[IX_HINT_DEPTHS];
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

// The block of a failure that concerns none (ix_error_block).
constexpr int32_t NO_BLOCK = -1;

// Sets ix_error, ix_error_site and ix_error_block; returns -1.
int ix_fail(int16_t error_class, int16_t site, int32_t block);
// The three error variables together, for the steps that keep an earlier
// failure across later calls (close, shutdown, the integrity check).
struct IX_FAILURE {
    int16_t error_class;
    int16_t site;
    int32_t block;
};
IX_FAILURE ix_failure();
void ix_restore_failure(const IX_FAILURE& failure);
// Checks that the handle and its file are open (IXE_BAD_HANDLE or
// IXE_BAD_FILE at IXS_UNKNOWN).
bool handle_usable(IXHANDLE* handle);
// handle_usable, and the file may be changed (IXE_READ_ONLY otherwise).
bool handle_writable(IXHANDLE* handle);
// Membership of the handle and its file, without touching the error variables.
bool list_contains_handle(IXHANDLE* handle);

// ix_key_fits, and the key also fits the file's blocks (max_key_length).
bool key_fits_file(IXHANDLE* handle, int length);

// Reads a node and checks that it is one: a block outside 1..last block, a
// free block, or a node whose count, entry table, key offsets or key lengths
// do not fit in the block gives IXE_DAMAGED (nothing stays pinned); a failed
// read IXE_READ. Either way null, with `site`.
uint8_t* node_get(IXHANDLE* handle, int32_t block, int16_t site);
// Reads any block of the tree range (1..last block), a free one included;
// null with IXE_DAMAGED or IXE_READ at `site`.
uint8_t* block_get(IXHANDLE* handle, int32_t block, int16_t site);
// node_get and block_get for reading only: the block viewed in place
// (cache_view, rule 9 of cache.h), given back with node_release. Its holder
// takes no buffer of that block to change it before it has given the view
// back: the view would not see the change.
const uint8_t* node_view(IXHANDLE* handle, int32_t block, int16_t site);
const uint8_t* block_view(IXHANDLE* handle, int32_t block, int16_t site);
// The check of node_get on a block already taken: false when its data is not
// a sound node (see node_get).
bool node_sound(IXHANDLE* handle, const uint8_t* data);
// The two neighbours of a node on its level.
enum class LEVEL_SIDE { LEFT, RIGHT };
// Reads the neighbour of a pinned node on its level and checks that it is
// one: a node of the same kind (leaf or inner) that links back to this one.
// Entries move between neighbours by the geometry of their own kind, so a
// leaf beside an inner node, or a link that does not come back, is damage:
// null with IXE_DAMAGED (or IXE_READ) at `site`.
uint8_t* neighbour_get(IXHANDLE* handle, const uint8_t* node, LEVEL_SIDE side, int16_t site);
// cache_put(..., 0): IXE_WRITE at `site` on failure.
int node_put(IXHANDLE* handle, uint8_t* node, int16_t site);
// cache_release: IXE_RELEASE at `site` on failure.
int node_release(IXHANDLE* handle, const uint8_t* node, int16_t site);

// A node pinned for the length of one step. finish() gives it back (written
// back with cache_put when the step marked it changed, else released) and
// folds the outcome into the step's result: that result, or -1 when giving it
// back failed (IXE_WRITE or IXE_RELEASE at the node's site, unless the step
// had already failed, whose error then stands). A node not finished is given
// back, without a report, when the guard goes out of scope.
struct PINNED_NODE {
    IXHANDLE* handle;
    uint8_t* data;
    int16_t site;
    bool changed;

    PINNED_NODE(IXHANDLE* owner, uint8_t* pinned, int16_t at) : handle(owner), data(pinned), site(at), changed(false) {}
    PINNED_NODE(const PINNED_NODE&) = delete;
    PINNED_NODE& operator=(const PINNED_NODE&) = delete;
    ~PINNED_NODE() { finish(-1); }
    explicit operator bool() const { return data != nullptr; }
    int finish(int result);
    // finish for a step whose result is INSERTED or DELETED.
    template <typename LEVEL_RESULT>
    LEVEL_RESULT finish(LEVEL_RESULT result) {
        const bool failed = result == LEVEL_RESULT::FAILED;
        return finish(failed ? -1 : 1) == 1 ? result : LEVEL_RESULT::FAILED;
    }
    // Gives this node back (reporting as finish does) and pins `block`
    // instead, with node_get at the same site. 1 or -1.
    int move_to(int32_t block);
};
// A node read with node_get (or a neighbour with neighbour_get) into a guard.
inline PINNED_NODE pin_node(IXHANDLE* handle, int32_t block, int16_t site) {
    return PINNED_NODE(handle, node_get(handle, block, site), site);
}
// The first link of a block (-1 leaf, 0 free, else inner): read and
// released. 1, or -1 (IXE_READ, IXE_RELEASE or IXE_DAMAGED at `site`).
int read_first_link(IXHANDLE* handle, int32_t block, int16_t site, int32_t* first_link);
// The left or right link of a node: read and released. 1, or -1.
int read_level_link(IXHANDLE* handle, int32_t block, LEVEL_SIDE side, int16_t site, int32_t* link);
// Where the children of a pinned inner node end on the level below: the
// first child of its right neighbour, read and released, or 0 at the end of
// the level. 1, or -1 (IXE_READ, IXE_RELEASE or IXE_DAMAGED at `site`).
int right_neighbour_first_child(IXHANDLE* handle, const uint8_t* node, int16_t site, int32_t* child);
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
// 1, or -1 with IXE_READ or IXE_DAMAGED (an empty leaf there is damage) at
// `site`.
int leftmost_entry(IXHANDLE* handle, int32_t block, int16_t site, LEAFENTRY* out);

// Blocks (blocks.cpp). allocate_block returns the pinned data and the block
// number in *block; the caller initialises and puts it.
uint8_t* allocate_block(IXHANDLE* handle, int32_t* block);
// Starts an insertion (or a replacement) of one entry: it may allocate a
// few blocks per level of the tree and no more. A sound tree needs at most
// three per level (a split of the node and of its neighbours' parent
// entries) and two for new root levels; past 4 * (height + 2) the walks of a
// damaged file are going round levels that they make grow, and the
// allocation is refused as damage (IXE_DAMAGED) instead of filling the disk.
void begin_change(IXHANDLE* handle);
int free_block(IXHANDLE* handle, int32_t block, uint8_t* data);

// Comparison (compare.cpp).
int compare_pair(IXHANDLE* handle, const IXKEY* pair, const uint8_t* node, int i);
bool key_equals_entry(IXHANDLE* handle, const uint8_t* key, int length, const uint8_t* node, int i);
bool entries_share_key(IXHANDLE* handle, const uint8_t* a, int i, const uint8_t* b, int j);
// The duplicate check for a new key at position p of a leaf: true when it
// must be refused.
bool duplicate_refused(IXHANDLE* handle, const IXKEY* key, const uint8_t* leaf, int p);

// Results passed upwards between the levels of an insertion...
enum class INSERTED {
    FAILED,
    PLACED,              // the entry is placed; no other node changed
    SPLIT,               // the node was split: its new right neighbour needs a separator
    SHIFTED,             // entries moved to a neighbour and the parent's separator of the
                         // node that changed was removed; the entry was then placed
    SHIFTED_AND_PLACED,  // as SHIFTED, the entry being placed as part of the move
};
// ... and of a deletion.
enum class DELETED {
    FAILED,
    REMOVED,  // done; nothing changed above this level
    FREED,    // a node at this level was freed: the parent must drop its entry
};

// Node primitives (node.cpp).
// Binary search: returns r (-1, 0, 1) and the position in *p: the first
// entry at or after the pair. While the handle's insertion descends
// (hinting), the position of its hint for this depth is tried first.
int node_search(IXHANDLE* handle, const uint8_t* node, const IXKEY* pair, int* p);
// The child to follow for a pair after node_search gave (r, p).
int child_index_for(int r, int p);
int place_entry(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p);
// 1, or -1 (IXE_DAMAGED) for an index outside the node.
int remove_entry(uint8_t* node, int index);
// 1 fits, 0 does not, -1 failure (only for an inner node at p = -1).
int entry_fits(IXHANDLE* handle, uint8_t* node, const IXKEY* key, int p);
// Leaf placement and removal with every cursor of the file adjusted.
int leaf_place(IXHANDLE* handle, uint8_t* leaf, const IXKEY* key, int p);
int leaf_remove(IXHANDLE* handle, uint8_t* leaf, int index);
// A descriptor for entry i of a node, with the given flag and child.
IXKEY entry_descriptor(const uint8_t* node, int i, uint16_t duplicates, int32_t child);

// Cursors (cursor.cpp).
void cursors_after_insert(IXFILE* file, int32_t leaf, int b);
void cursors_after_remove(IXFILE* file, int32_t leaf, int b, int count_after, int32_t right);
void cursors_after_split(IXFILE* file, int32_t leaf, int kept, int32_t right);
void cursors_after_merge(IXFILE* file, int32_t leaf, int moved, int32_t left, int left_count);

// Search (search.cpp). Reads the first link of a block (as read_first_link,
// at IXS_FIRST_LINK) and, when `choose` and the block is an inner node,
// checks it as a node and binary-searches it for the pair (IXE_DAMAGED at
// IXS_CHOOSE_CHILD when it is not sound), giving the child to follow and its
// child index: a descent reads each block once. 1 or -1.
int first_link_and_child(IXHANDLE* handle, int32_t block, const IXKEY* pair, bool choose, int32_t* first_link,
                         int32_t* child, int* c);
// Moves a cursor that is on an entry to the next one: within its leaf, onto
// the right neighbour (a step that must be sound, IXE_DAMAGED otherwise) or
// past the end. 1, or -1 with the cursor where it was.
int step_forward(IXHANDLE* handle);
// Search (search.cpp). Locates the leaf and position of an exact pair:
// IX_FOUND, IX_NOT_FOUND (IXE_NOT_FOUND at IXS_SEARCH), -1 failure.
int locate_exact(IXHANDLE* handle, const IXKEY* pair, int32_t* leaf, int* p);

// The descent that insertion and deletion share (descent.cpp): from the root
// down to the leaf of the pair, each inner node choosing its child as the
// search does. `at_leaf` acts at that leaf, given its parent and child index
// (no parent, 0, for a root leaf); on the way back up `after_child` lets each
// inner node N (parent G, child index g in G) answer the result of its child
// at index c. A free block where a node belongs is IXE_DAMAGED at `root_site`
// for the root and `node_site` below it, and so is a path longer than the
// tree's height.
template <typename LEVEL_RESULT>
struct DESCENT {
    LEVEL_RESULT (*at_leaf)(IXHANDLE* handle, int32_t leaf, const IXKEY* pair, int32_t parent, int c);
    LEVEL_RESULT (*after_child)(IXHANDLE* handle, int32_t n, int c, int32_t g_parent, int g, LEVEL_RESULT result);
    int16_t root_site;
    int16_t node_site;
};
// LEVEL_RESULT is INSERTED or DELETED.
template <typename LEVEL_RESULT>
LEVEL_RESULT descend_from_root(IXHANDLE* handle, const DESCENT<LEVEL_RESULT>& steps, const IXKEY* pair);

// Insertion (insert.cpp, split.cpp).
int insert_entry(IXHANDLE* handle, const IXKEY* key);
INSERTED insert_into_node(IXHANDLE* handle, int32_t x, const IXKEY* key, int32_t parent, int c);
// SPLIT or FAILED.
INSERTED split_node(IXHANDLE* handle, uint8_t* x, const IXKEY* key, int p, int32_t parent, int c);

// Deletion (delete.cpp).
int delete_entry(IXHANDLE* handle, const IXKEY* pair);
