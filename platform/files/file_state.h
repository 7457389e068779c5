#pragma once
// The state that the DOS file layer keeps for each host file it has open,
// locked or in a transaction, and the page cache over those files. Internal
// to the platform: dos_file.cpp, dos_journal.cpp and dos_lock.cpp share it.
//
// One FILE_STATE per host path, however many DOS handles are open on it, so
// that every handle reads and writes the same pages. A FILE_STATE lives while
// a handle is open on it, it holds a lock, or a transaction covers it; when
// none is left, it and its pages go (cached pages never outlive the lock that
// kept other programs out, nor the last handle of an unlocked file).
//
// Pages: PAGE_SIZE bytes of a file at a multiple of PAGE_SIZE. Rules:
//  1. A page's bytes at and beyond the file's logical length are zero.
//  2. A clean page holds what the disk holds (as far as this program knows:
//     the game program takes no locks and may change a file under any cache).
//  3. A dirty page exists only in a transaction; its original bytes (where
//     the page lies within the file's length at the start of the transaction)
//     are in the journal before the page is first changed, and the journal is
//     synced before the page is written to the file.
//  4. Outside a transaction writes go through to the file at once.
//  5. The pool is sized in bytes; the least recently used page leaves first,
//     and a dirty page leaves only after the transaction's dirty pages have
//     been written out under rule 3 (a spill).
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t PAGE_SIZE = 4096;

struct FILE_STATE;
struct TRANSACTION;

// A page's bookkeeping lives apart from its bytes, so that the recency list
// and the page tables stay in few cache lines however large the pool grows.
struct PAGE {
    PAGE* older;  // towards the least recently used end of the pool
    PAGE* newer;
    FILE_STATE* file;
    uint32_t number;
    bool dirty;
    uint8_t* data;  // PAGE_SIZE bytes, owned by the pool
};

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
    TRANSACTION* transaction;       // the transaction that covers the file, or null
    int transaction_slot;           // its index among the transaction's files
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
// Bytes of page `number` that lie within the file's logical length.
uint32_t file_state_page_bytes(const FILE_STATE* file, uint32_t number);
// The cached page `number` of the file, or null.
inline PAGE* file_state_cached(const FILE_STATE* file, uint32_t number) {
    return number < file->pages.size() ? file->pages[number] : nullptr;
}

// Page pool sizing (file_state.cpp).
void page_pool_set_bytes(uint64_t bytes);
uint64_t page_pool_bytes();

// What the page cache asks of the journal (dos_journal.cpp).
// Before the first change of page `number` in the transaction: journals
// its original bytes if it lies within the file's original length. 0 or -1.
int journal_before_change(TRANSACTION* transaction, int slot, uint32_t number, const uint8_t* original);
// Before a truncation to `length` within the transaction: journals every
// original page that it would cut. 0 or -1.
int journal_before_truncate(TRANSACTION* transaction, int slot, FILE_STATE* file, int64_t length);
// Writes every dirty page of the transaction to its file under rule 3 (the
// journal records what is written and is synced first). 0 or -1.
int journal_spill(TRANSACTION* transaction);

// The last failure of the layer: its host errno and the file it concerns.
struct FILE_LAYER_ERROR {
    int code;  // errno; 0 for none
    std::string host_path;
};
void file_layer_fail(int error, const std::string& host_path);
FILE_LAYER_ERROR file_layer_error();
void file_layer_restore(const FILE_LAYER_ERROR& error);
