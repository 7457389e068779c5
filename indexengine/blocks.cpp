// Reading nodes safely, and allocating and freeing blocks.
#include "indexengine/ix_internal.h"

namespace {

bool in_tree_range(const IXFILE* file, int32_t block) {
    return block >= 1 && block <= file->last_block;
}

// Every count, offset and length of a node read from disk must lie inside
// its block, and its keys must be packed (entry 0's key at the key area
// start, each next key directly after the previous one or on the same bytes,
// the last one ending the block), before any step may use them: the steps
// that place and remove keys move the key area by these numbers.
bool node_fits_block(const uint8_t* node, int block_size) {
    int count = node_count(node);
    if (count < (node_is_leaf(node) ? 0 : -1)) return false;
    int used = count > 0 ? count : 0;
    int key_start = node_key_start(node);
    if (NODE_HEADER + used * node_entry_size(node) > key_start || key_start > block_size) return false;
    int end = key_start;  // where the next key that has bytes of its own starts
    for (int i = 0; i < used; ++i) {
        int offset = entry_key_offset(node, i), length = entry_key_length(node, i);
        if (length < 0) return false;
        bool on_previous = i > 0 && entries_share_bytes(node, i, i - 1);
        if (!on_previous && offset != end) return false;
        end = offset + length;
        if (end > block_size) return false;
    }
    return end == block_size;
}

// A block taken to change it (cache_get) or, `for_reading`, viewed.
const uint8_t* get_checked(IXHANDLE* handle, int32_t block, int16_t site, bool must_be_node, bool for_reading) {
    IXFILE* file = handle->file;
    if (!in_tree_range(file, block)) return ix_fail(IXE_DAMAGED, site, block), nullptr;
    const uint8_t* data = for_reading ? cache_view(file->blocks, block) : cache_get(file->blocks, block);
    if (!data) return ix_fail(IXE_READ, site, block), nullptr;
    if (!must_be_node || node_sound(handle, data)) return data;
    cache_release(file->blocks, data);
    return ix_fail(IXE_DAMAGED, site, block), nullptr;
}

}  // namespace

// The layout is checked once per taking of the block (or, for a view, once
// while its bytes stay as they are); a block freed since then is refused
// every time.
bool node_sound(IXHANDLE* handle, const uint8_t* data) {
    if (node_is_free(data) || (!cache_is_verified(data) && !node_fits_block(data, handle->file->block_size)))
        return false;
    cache_mark_verified(data);
    return true;
}

namespace {

}  // namespace

// The data of a get is a buffer's, which its holder may change.
uint8_t* node_get(IXHANDLE* handle, int32_t block, int16_t site) {
    return const_cast<uint8_t*>(get_checked(handle, block, site, true, false));
}

uint8_t* block_get(IXHANDLE* handle, int32_t block, int16_t site) {
    return const_cast<uint8_t*>(get_checked(handle, block, site, false, false));
}

const uint8_t* node_view(IXHANDLE* handle, int32_t block, int16_t site) {
    return get_checked(handle, block, site, true, true);
}

const uint8_t* block_view(IXHANDLE* handle, int32_t block, int16_t site) {
    return get_checked(handle, block, site, false, true);
}

uint8_t* neighbour_get(IXHANDLE* handle, const uint8_t* node, LEVEL_SIDE side, int16_t site) {
    const int32_t self = cache_block_of(node);
    const int32_t block = side == LEVEL_SIDE::LEFT ? node_left(node) : node_right(node);
    if (block == self) return ix_fail(IXE_DAMAGED, site, block), nullptr;
    uint8_t* neighbour = node_get(handle, block, site);
    if (!neighbour) return nullptr;
    const int32_t back = side == LEVEL_SIDE::LEFT ? node_right(neighbour) : node_left(neighbour);
    if (back != self || node_is_leaf(neighbour) != node_is_leaf(node)) {
        cache_release(handle->file->blocks, neighbour);
        return ix_fail(IXE_DAMAGED, site, block), nullptr;
    }
    return neighbour;
}

int node_put(IXHANDLE* handle, uint8_t* node, int16_t site) {
    if (cache_put(handle->file->blocks, node, 0) != 1) return ix_fail(IXE_WRITE, site, cache_block_of(node));
    return 1;
}

int node_release(IXHANDLE* handle, const uint8_t* node, int16_t site) {
    if (cache_release(handle->file->blocks, node) != 1) return ix_fail(IXE_RELEASE, site, cache_block_of(node));
    return 1;
}

int PINNED_NODE::finish(int result) {
    if (!data) return result;
    uint8_t* node = data;
    const bool write_back = changed;
    data = nullptr;
    changed = false;
    const int given_back = write_back ? cache_put(handle->file->blocks, node, 0) : cache_release(handle->file->blocks, node);
    if (given_back == 1) return result;
    if (result != -1) ix_fail(write_back ? IXE_WRITE : IXE_RELEASE, site, cache_block_of(node));
    return -1;
}

int PINNED_NODE::move_to(int32_t block) {
    if (finish(1) != 1) return -1;
    data = node_get(handle, block, site);
    return data ? 1 : -1;
}

int read_level_link(IXHANDLE* handle, int32_t block, LEVEL_SIDE side, int16_t site, int32_t* link) {
    const uint8_t* node = node_view(handle, block, site);
    if (!node) return -1;
    *link = side == LEVEL_SIDE::LEFT ? node_left(node) : node_right(node);
    return node_release(handle, node, site);
}

int right_neighbour_first_child(IXHANDLE* handle, const uint8_t* node, int16_t site, int32_t* child) {
    *child = 0;
    if (node_right(node) == 0) return 1;
    const uint8_t* right = node_view(handle, node_right(node), site);
    if (!right) return -1;
    *child = node_first_link(right);
    return node_release(handle, right, site);
}

int read_first_link(IXHANDLE* handle, int32_t block, int16_t site, int32_t* first_link) {
    const uint8_t* data = block_view(handle, block, site);
    if (!data) return -1;
    *first_link = node_first_link(data);
    return node_release(handle, data, site);
}

int leftmost_entry(IXHANDLE* handle, int32_t block, int16_t site, LEAFENTRY* out) {
    // A sound tree reaches a leaf within `height` levels; a cycle of links
    // in a damaged file does not.
    for (int depth = 0; depth <= handle->file->height; ++depth) {
        const uint8_t* node = node_view(handle, block, site);
        if (!node) return -1;
        if (node_is_leaf(node)) {
            bool empty = node_count(node) < 1;
            if (!empty) {
                out->key.assign(entry_key(node, 0), entry_key(node, 0) + entry_key_length(node, 0));
                out->position = entry_position(node, 0);
            }
            if (node_release(handle, node, site) != 1) return -1;
            return empty ? ix_fail(IXE_DAMAGED, site, block) : 1;
        }
        int32_t child = node_first_link(node);
        if (node_release(handle, node, site) != 1) return -1;
        block = child;
    }
    return ix_fail(IXE_DAMAGED, site, block);
}

void begin_change(IXHANDLE* handle) { handle->file->blocks_to_add = 4 * (handle->file->height + 2); }

uint8_t* allocate_block(IXHANDLE* handle, int32_t* block) {
    IXFILE* file = handle->file;
    if (file->blocks_to_add <= 0) return ix_fail(IXE_DAMAGED, IXS_ALLOC_BLOCK, file->last_block + 1), nullptr;
    --file->blocks_to_add;
    if (file->free_head != 0) {
        uint8_t* data = block_get(handle, file->free_head, IXS_ALLOC_BLOCK);
        if (!data) return nullptr;
        int32_t next = node_left(data);
        if (!node_is_free(data) || next < 0 || next > file->last_block) {
            cache_release(file->blocks, data);
            return ix_fail(IXE_DAMAGED, IXS_ALLOC_BLOCK, file->free_head), nullptr;
        }
        *block = file->free_head;
        file->free_head = next;
        return data;
    }
    // A new block is always the one right after the last, and the file must
    // hold the last one already: the file grows by this one block, never by
    // a gap that a damaged or shortened file would open before it.
    int32_t fresh = file->last_block + 1;
    const int32_t length = cache_file_length(file->blocks);
    if (length < 0) return ix_fail(IXE_READ, IXS_ALLOC_BLOCK, fresh), nullptr;
    if (length / file->block_size < fresh)
        return ix_fail(IXE_DAMAGED, IXS_ALLOC_BLOCK, fresh), nullptr;
    uint8_t* data = cache_get_new(file->blocks, fresh);
    if (!data) return ix_fail(IXE_NEW_BLOCK, IXS_ALLOC_BLOCK, fresh), nullptr;
    // The header counts the block only once the file has grown by it.
    if (cache_put(file->blocks, data, 1) != 1) return ix_fail(IXE_WRITE, IXS_ALLOC_BLOCK, fresh), nullptr;
    file->last_block = fresh;
    data = cache_get(file->blocks, fresh);
    if (!data) return ix_fail(IXE_READ, IXS_ALLOC_BLOCK, fresh), nullptr;
    *block = fresh;
    return data;
}

namespace {

// Points the neighbour's link field (4: left, 8: right) at `target`.
int set_neighbour_link(IXHANDLE* handle, int32_t neighbour, int field, int32_t target, int16_t site) {
    uint8_t* node = node_get(handle, neighbour, site);
    if (!node) return -1;
    put32(node + field, target);
    return node_put(handle, node, site);
}

}  // namespace

int free_block(IXHANDLE* handle, int32_t block, uint8_t* data) {
    IXFILE* file = handle->file;
    int32_t left = node_left(data), right = node_right(data);
    if (node_is_leaf(data)) {
        if (left == 0) file->first_leaf = right;
        if (right == 0) file->last_leaf = left;
    }
    if (left != 0 && set_neighbour_link(handle, left, 8, right, IXS_SET_RIGHT_LINK) != 1) return -1;
    if (right != 0 && set_neighbour_link(handle, right, 4, left, IXS_SET_LEFT_LINK) != 1) return -1;
    set_left(data, file->free_head);
    set_first_link(data, 0);
    file->free_head = block;
    return 1;
}
