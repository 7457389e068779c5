#pragma once
// The state that the DOS file layer keeps for each host file it has open,
// locked or in a transaction, and the page cache over those files. Internal
// to the file layer: the DOS services, the locks, the journal and its
// playback share it; the pages' memory and recency are the pool's
// (page_pool.h).
//
// One FILE_STATE per host path, however many DOS handles are open on it, so
// that every handle reads and writes the same pages. A FILE_STATE lives while
// a handle is open on it, it holds a lock, or a transaction covers it; when
// none is left, it and its pages go (cached pages never outlive the lock that
// kept other programs out, nor the last handle of an unlocked file).
//
// The cache stands below the transactions: it knows only that a file is
// covered by one, and calls the hooks that the transactions registered
// (PAGE_HOOKS) before a page of such a file changes or leaves.
//
// Pages: PAGE_SIZE bytes of a file at a multiple of PAGE_SIZE. Rules:
//  1. A page's bytes at and beyond the file's logical length are zero.
//  2. A clean page holds what the disk holds (as far as this program knows:
//     the game program takes no locks and may change a file under any cache).
//  3. A dirty page exists only in a transaction. Before a clean page is
//     first changed, or the file is cut shorter, the hooks have run (they
//     journal the original bytes); a dirty page reaches the file only
//     through the transaction (spill or commit), which syncs its journal
//     first.
//  4. Outside a transaction writes go through to the file at once.
//  5. The pool is sized in bytes; the least recently used page leaves first,
//     and a dirty page leaves only after the spill hook has written the
//     transaction's dirty pages out under rule 3.
//  6. A view (file_state_view) reads bytes of a cached page in place. While
//     a page has views its bytes neither change nor go, whatever happens to
//     the file meanwhile: a write or a cut that would change them gives the
//     file a copy of the page first and changes the copy; a page that leaves
//     its file (evicted, spilled and evicted, cut off, dropped, its file
//     state released) leaves only the file's table and the recency list, and
//     goes back to the pool when its last view ends. A view therefore sees
//     the bytes as they were when it began, never a change made after. Views
//     are for short reads: their pages count against the pool's size, and
//     the pool grows past it only while every page in use is viewed.
//  7. A page's marks are its viewers' notes on its bytes (a reader that
//     checks what it views marks the bytes checked): one bit for each 64th
//     of the page. Marking a view sets the bits of its bytes, and it counts
//     as marked while they are all set. Whatever changes bytes of a page
//     clears their bits, and a page filled anew has none, so a mark stands
//     for the bytes as they were when it was set. A reader whose views of a
//     page never overlap in part (blocks of one size) can take a mark as its
//     own verdict on a view's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/page_pool.h"

struct DOS_TRANSACTION;

struct FILE_STATE {
    std::string host_path;
    int fd;              // -1 while the file is not open (a lock or transaction alone)
    bool writable;       // fd was opened for writing
    int handle_count;    // DOS handles open on it
    short lock_type;     // F_RDLCK, F_WRLCK, or F_UNLCK when not locked
    bool created_by_lock;  // the lock created the file, so it did not exist before
    int64_t length;       // what reads see: the length with this program's changes
    int64_t disk_length;  // the length of the file on disk
    // Bytes of the disk file at and beyond this offset are no longer the
    // file's contents: a truncation within a transaction that has not reached
    // the disk yet. INT64_MAX when there is none.
    int64_t stale_from;
    // pages[n] is the cached page n, or null; the table ends at the last
    // cached page. Files are dense, so a table indexed by page number is
    // both the smallest and the fastest map.
    std::vector<PAGE*> pages;
    uint32_t cached_pages;          // non-null entries of `pages`
    uint32_t next_sequential_page;  // a miss on this page reads ahead
    DOS_TRANSACTION* transaction;   // the transaction that covers the file, or null
};

// Registry (file_state.cpp).
FILE_STATE* file_state_find(const std::string& host_path);
FILE_STATE* file_state_get(const std::string& host_path);  // found or made, never null
// Opens (or reopens for writing) the state's descriptor. 0, or -1 with the
// host error kept.
int file_state_open(FILE_STATE* file, bool writable, bool create);
// Drops the state when nothing holds it any more.
void file_state_release(FILE_STATE* file);

// Page I/O (file_state.cpp). Reads and writes of byte ranges at any offset;
// -1 with the host error kept on failure.
int64_t file_state_read(FILE_STATE* file, uint8_t* buffer, uint32_t count, int64_t offset);
int64_t file_state_write(FILE_STATE* file, const uint8_t* buffer, uint32_t count, int64_t offset);
int file_state_truncate(FILE_STATE* file, int64_t length);
// Forgets every cached page of the file, dirty or not, and reads its length
// from the disk again.
int file_state_drop_pages(FILE_STATE* file);
// Writes every dirty page of the file (ascending, adjacent pages in one
// call) and then cuts the file to its logical length if it is longer; the
// pages become clean. The caller has made the journal ready (rule 3).
int file_state_write_dirty(FILE_STATE* file);
// The dirty pages of the file in ascending order.
std::vector<PAGE*> file_state_dirty_pages(FILE_STATE* file);
// A view of the `count` bytes at `offset` (rule 6), loading their page when
// it is not cached. 1; 0 when the bytes do not lie in one page and within
// the file's logical length (the caller reads them instead); -1 when the
// page cannot be loaded (the error kept). Every view that gave 1 is ended
// once with file_state_end_view.
int file_state_view(FILE_STATE* file, int64_t offset, uint32_t count, DOS_VIEW* view);
void file_state_end_view(const DOS_VIEW& view);
// The view's mark (rule 7): whether it is set, and setting it.
bool file_state_view_marked(const DOS_VIEW& view);
void file_state_mark_view(const DOS_VIEW& view);
// Bytes of page `number` that lie within the file's logical length.
uint32_t file_state_page_bytes(const FILE_STATE* file, uint32_t number);
// The cached page `number` of the file, or null.
inline PAGE* file_state_cached(const FILE_STATE* file, uint32_t number) {
    return number < file->pages.size() ? file->pages[number] : nullptr;
}

// Sizes the pool; pages beyond the new size leave at once (dirty ones after
// a spill; when a spill fails, the pool stays larger until pages leave).
void file_state_set_cache_bytes(uint64_t bytes);

// What must happen before a page of a file in a transaction changes or
// leaves (rules 3 and 5). The cache calls these only for a file whose
// `transaction` is set, so they are registered before a transaction covers
// its first file. Each returns 0, or -1 with the error kept, and the cache
// then fails the operation that needed it.
struct PAGE_HOOKS {
    // Before the first change of the clean page `number`, whose bytes are
    // `original`.
    int (*before_change)(FILE_STATE* file, uint32_t number, const uint8_t* original);
    // Before the file is cut to `length`, shorter than its length now.
    int (*before_truncate)(FILE_STATE* file, int64_t length);
    // A dirty page of the file must leave the pool: the dirty pages of its
    // transaction are to be written out (they are clean afterwards).
    int (*spill)(FILE_STATE* file);
};
void file_state_set_hooks(const PAGE_HOOKS& hooks);

// The last failure of the layer: its host errno and the file it concerns.
struct FILE_LAYER_ERROR {
    int code;  // errno; 0 for none
    std::string host_path;
};
// Keeps the error; returns -1, for the caller to return.
int file_layer_fail(int error, const std::string& host_path);
FILE_LAYER_ERROR file_layer_error();
void file_layer_restore(const FILE_LAYER_ERROR& error);
