#pragma once
// The block cache: one pool of fixed-size buffers shared by every open index
// file.
//
// Rules:
//  1. Every cache_get or cache_get_new that returns data is balanced by
//     exactly one cache_put (the block was changed) or cache_release.
//  2. A pinned buffer (pin count above 0) is never chosen for reuse.
//  3. At most one buffer holds a given (file, block) pair.
//  4. A changed block reaches its file (the DOS file layer, which may keep
//     it in a transaction's pages until the commit) only when cache_put is
//     told to write at once, when its buffer is reused, when its file is
//     flushed or detached, and when the cache is destroyed; a flush goes from
//     the least to the most recently used buffer. cache_discard drops a
//     file's blocks unwritten (a rollback).
//  5. A buffer that holds nothing has file -1, block -1 and dirty 0.
//  6. No memory is allocated on the paths of get, put and release.
//  7. A buffer is in the block table exactly while it holds a block, in the
//     bucket of its (file, block) pair; the table is what finds a block, in
//     place of a walk of the recency list.
//  8. `last_found` is null or a buffer that holds a block: the one found
//     last, asked for again at once on most steps of a descent.
//  9. cache_view gives a block for reading only. A block that a buffer
//     holds is that buffer's, pinned as by cache_get; any other block is
//     read in place in the file layer's page cache (dos_view) without a
//     buffer: a view takes, pins, fills and writes no buffer, so the
//     buffers, their pins and their write-backs are those of the gets and
//     puts alone. A view is ended by cache_release, and until then its bytes
//     stay as they were. While a view of a block is held, its holder takes
//     no buffer of that block to change it (the view would not see the
//     change). A block that the page cache cannot show in one piece, or one
//     asked for while VIEW_SLOTS views are held, is read into a buffer as
//     cache_get does.
#include <cstdint>

struct BLOCKBUF {
    BLOCKBUF* next;      // towards the most-recently-used end
    BLOCKBUF* previous;  // towards the least-recently-used end
    int16_t pin_count;
    int16_t file;        // DOS handle of the block held, -1 when none
    int32_t block;       // block number held, -1 when none
    int16_t block_size;  // block size of the file held
    uint16_t dirty;
    uint8_t* data;       // the data area directly after this header
    BLOCKBUF* same_bucket;  // next buffer in this one's block-table bucket
    uint16_t verified;      // the index layer found the data a sound node since the block was taken
};

struct BLOCKCACHE {
    void* link;          // list of live caches
    BLOCKBUF* lru;       // least-recently-used end
    BLOCKBUF* mru;       // most-recently-used end
    int16_t buffer_size;
    BLOCKBUF** buckets;     // the block table: heads of its bucket chains
    uint32_t bucket_mask;   // bucket count - 1; the count is a power of two
    int32_t buffer_count;
    BLOCKBUF* last_found;
};

struct BLOCKFILE {
    void* link;          // list of attached files
    int16_t file;        // DOS handle
    BLOCKCACHE* cache;
    int16_t block_size;  // read from the first two bytes of the file
};

// Views held at once at most (rule 9).
constexpr int VIEW_SLOTS = 8;

// Codes of cache_error.
enum CACHE_ERROR : int16_t {
    CACHE_OK = 0,
    CACHE_NOT_LIVE = 1,       // the cache given is not live
    CACHE_NO_MEMORY = 2,
    CACHE_NO_BUFFER = 3,      // every buffer is pinned
    CACHE_IO = 4,             // a seek, read, write or open failed
    CACHE_STILL_PINNED = 6,   // a buffer of the file being detached is pinned
    CACHE_BLOCK_TOO_BIG = 7,  // the file's block size exceeds the buffer size
    CACHE_NOT_ATTACHED = 8,   // the BLOCKFILE given is not attached
};

extern int16_t cache_error;

BLOCKCACHE* cache_create(int16_t buffer_size, int count);
int cache_destroy(BLOCKCACHE* cache);
int cache_add_buffers(BLOCKCACHE* cache, int count);
int cache_remove_buffers(BLOCKCACHE* cache, int count);
BLOCKFILE* cache_attach(const char* path, BLOCKCACHE* cache);
// The file opened for reading only; a write to it fails.
BLOCKFILE* cache_attach_read_only(const char* path, BLOCKCACHE* cache);
// Flushes and closes the file. Buffers of the file are emptied even when the
// flush fails or they are still pinned (-1, CACHE_STILL_PINNED), so that no
// block of it is ever written to, or found for, another file that reuses the
// DOS handle.
int cache_detach(BLOCKFILE* file);
uint8_t* cache_get(BLOCKFILE* file, int32_t block);
uint8_t* cache_get_new(BLOCKFILE* file, int32_t block);
// The block for reading (rule 9), or null as for cache_get.
const uint8_t* cache_view(BLOCKFILE* file, int32_t block);
int cache_put(BLOCKFILE* file, uint8_t* data, int write_now);
// Ends a get or a view that is not put.
int cache_release(BLOCKFILE* file, const uint8_t* data);
int cache_flush(BLOCKFILE* file);
// Empties every buffer of the file without writing it, dirty or not: the
// file's bytes changed underneath (a rollback). -1 with CACHE_STILL_PINNED
// when a buffer of the file is pinned (it is left alone).
int cache_discard(BLOCKFILE* file);

// The length in bytes of the file as the DOS file layer reports it, or -1.
int32_t cache_file_length(BLOCKFILE* file);

int block_read(int16_t file, int32_t block, int16_t block_size, uint8_t* data);
int block_write(int16_t file, int32_t block, int16_t block_size, const uint8_t* data);

// Debug checker: the sum of the pin counts of every buffer of every live
// cache and of the views held. 0 between public operations.
int cache_pinned_count();

// The block number of data from cache_get, cache_get_new or cache_view.
int32_t cache_block_of(const uint8_t* data);

// Whether the index layer has checked the data of this buffer since it took
// its block (from disk or new), and marking it so. Only the index layer's own
// steps change a buffer's data afterwards, and they keep a node sound. A
// view's verdict is noted on the page cache's bytes and lasts while they
// stay unchanged (dos_view_mark).
bool cache_is_verified(const uint8_t* data);
void cache_mark_verified(const uint8_t* data);
