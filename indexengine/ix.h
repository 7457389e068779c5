#pragma once
// The index engine: index files of fixed-size blocks, each holding one
// B+-tree of entries (key bytes, 32-bit record position), read and written
// through one shared block cache.
//
// Results: 1 for success and -1 for failure (null for operations returning a
// handle); cursor operations return a cursor state when there is no (further)
// entry. The cause of a failure is left in `ix_error` with `ix_error_site`.
#include <cstddef>
#include <cstdint>

// Cursor states and find results, shared with the table store.
constexpr int IX_ON_ENTRY = 1;
constexpr int IX_FOUND = 2;
constexpr int IX_NOT_FOUND = 3;
constexpr int IX_BEFORE_FIRST = -2;
constexpr int IX_PAST_END = -3;

// Key comparison: exactly -1, 0 or 1; a total order fixed for the life of the
// file, where a result of 0 does not depend on the order of the arguments.
// The engine passes the key searched for, inserted or deleted as `a`.
using IXCOMPARE = int (*)(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length);

// One open use of an index file, with its own cursor and comparison.
struct IXHANDLE;

// Code of the last public operation entered, class and step of the last
// failure (see the tables in indexengine/ix_errors.h), and the block that
// failure concerns: the one that could not be read, written or used, or
// -1 when none is involved (a handle, memory, the engine's sizing).
extern int16_t ix_last_op;
extern int16_t ix_error;
extern int16_t ix_error_site;
extern int32_t ix_error_block;

// Engine and cache sizing.
int ix_init(int count, int size);  // 0 count -> 5, below 4 -> 4; size 0 or below 26 -> 512
int ix_shutdown();                 // closes every handle, writes back every block
int ix_block_size();               // buffer size, 0 when not initialised
int ix_buffer_count();
int ix_add_buffers(int count);     // number added
int ix_remove_buffers(int count);  // number removed; at least 4 remain

// Files and handles. A null compare means ix_default_compare; block_size 0
// means 512.
IXHANDLE* ix_create(const char* name, IXCOMPARE compare, int block_size);
IXHANDLE* ix_open(const char* name, IXCOMPARE compare);
// Opens for reading only: the file is opened read-only, every change is
// refused (IXE_READ_ONLY) and flushing or closing writes nothing. A file open
// read-only cannot also be opened for writing (IXE_OPEN).
IXHANDLE* ix_open_read_only(const char* name, IXCOMPARE compare);
int ix_close(IXHANDLE* handle);
int ix_flush(IXHANDLE* handle);
// Forgets every change of the handle's file that has not been flushed: its
// cached blocks are dropped unwritten, its header is read again and the
// cursors of all its handles go before the first entry. For a rollback of
// the file's bytes underneath (the caller restores them first). 1 or -1.
int ix_discard(IXHANDLE* handle);

// Search and cursor. Record positions are returned through `position`.
int ix_find(IXHANDLE* handle, const void* key, int16_t length, int32_t* position);
int ix_find_exact(IXHANDLE* handle, const void* key, int16_t length, int32_t* position);
int ix_next(IXHANDLE* handle, int32_t* position);
int ix_prev(IXHANDLE* handle, int32_t* position);
int ix_last(IXHANDLE* handle, int32_t* position);
int ix_current(IXHANDLE* handle, int32_t* position);
// Copies min(key length, size) bytes and a NUL when the key is shorter.
int ix_read_key(IXHANDLE* handle, void* buffer, int size);
// ix_next, and the key of the entry reached as ix_key_length and ix_read_key
// give it, in one step: for walks over every entry.
int ix_next_key(IXHANDLE* handle, int32_t* position, void* buffer, int size, int16_t* length);
int ix_key_length(IXHANDLE* handle, int16_t* length);

// Changes. `duplicates` 0 refuses a key equal to a neighbour's in its leaf.
int ix_insert(IXHANDLE* handle, const void* key, int16_t length, int32_t position, int duplicates);
int ix_delete(IXHANDLE* handle, const void* key, int16_t length, int32_t position);
int ix_replace(IXHANDLE* handle, const void* old_key, int16_t old_length, int32_t old_position,
               const void* new_key, int16_t new_length, int32_t new_position, int duplicates);

// Keys.
int ix_default_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length);
// The default comparison, except that two keys that both begin with 0xFE or
// 0xFF compare as plain bytes: for a file that keeps binary numbers beside
// its texts under keys of their own, where folding would make different
// numbers equal. The engine compares with both without a call.
int ix_text_or_binary_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length);
// 1 when a key of `length` bytes fits an inner node of the buffers' size
// (max_key_length in indexengine/block_format.h).
int ix_key_fits(int length);

// Integrity check of the whole file under the handle's comparison: 1 when
// sound; 0 with the first violation in `message` ("block 17 entry 3: key out
// of order"); -1 when the handle is not open. Never changes the file.
int ix_check(IXHANDLE* handle, char* message, size_t size);
