#pragma once
// Records, module state and routines shared by the files of the table store.
#include <cstddef>
#include <cstdint>

#include "indexengine/ix.h"
#include "indexengine/list.h"
#include "platform/files/dos_lock.h"
#include "tablestore/datafile_format.h"
#include "tablestore/db.h"

// First key byte of each kind of entry in a table's index file. Named index
// entries start with the index number, 1 to 127.
constexpr uint8_t KEY_DIRECTORY = 0x00;
constexpr uint8_t KEY_FREE_BY_POSITION = 0xFE;  // then the block position, 4 bytes big-endian
constexpr uint8_t KEY_FREE_BY_SIZE = 0xFF;      // then the block size, 2 bytes big-endian
constexpr int SIZE_KEY_LENGTH = 3;
constexpr int POSITION_KEY_LENGTH = 5;

constexpr int MAX_INDEX_NUMBER = 127;
constexpr const char* PHYSICAL_INDEX_NAME = "Physical Index";

// A normalised name holds at most 77 characters before the table extension
// is applied; the buffers leave room for the 4 extension bytes.
constexpr int NORMALIZED_CAPACITY = 78;
constexpr int PATH_BUFFER_SIZE = NORMALIZED_CAPACITY + 4;

// The shared key buffer; capacity is the index engine's block size.
struct KEY_BUFFER {
    uint8_t* bytes;
    uint16_t capacity;
    uint16_t length;  // of the key last built
};

// The one loaded record (load_record): body bytes (with a NUL added after
// them), their count, and field_count + 1 value pointers into the bytes.
struct RECORD_SLOT {
    char* bytes;
    uint16_t count;
    char** values;
};

// An array of string pointers returned to callers; grows, never shrinks.
struct NAME_CACHE {
    const char** names;
    uint16_t capacity;
};

// Module state (db_state.cpp). Plain data without destructors, so that the
// exit routine db_shutdown can still use it at program exit.
extern DBTABLE* open_tables;
extern KEY_BUFFER key_buffer;
extern RECORD_SLOT record_slot;
extern NAME_CACHE index_name_cache;
extern NAME_CACHE key_field_cache;

// Typed use of the list primitives (links are the first field of both records).
inline bool table_is_open(const DBTABLE* table) { return list_contains(open_tables, table) == 1; }
inline bool index_of_table(const DBTABLE* table, const DBINDEX* index) {
    return list_contains(table->indexes, index) == 1;
}

// Sets db_errno and returns -1.
int db_fail(int16_t code);
// A NUL-terminated copy of `length` bytes of text (malloc); null when memory
// is short.
char* copy_text(const char* text, size_t length);
// The start of every operation on a table (and index): clears db_errno and
// checks the handles. 1 when they may be used, else 0 with DBE_BAD_TABLE or
// DBE_BAD_INDEX.
bool table_prologue(DBTABLE* table);
bool index_prologue(DBTABLE* table, DBINDEX* index);
// Starts the engine with 5 buffers of 512 bytes unless it runs. 1 or -1.
int ensure_engine_started();
// table_prologue, and the table takes changes (DBE_READ_ONLY when it was
// opened for reading).
bool write_prologue(DBTABLE* table);

// Locks and transactions (db_transaction.cpp).
extern uint32_t lock_wait_ms;
// Whether a file is there; a failure other than "no such file" counts as
// there, so that it is reported by whatever uses the file next.
bool file_exists(const char* path);
// The journal path (".JNL") of a data path, into PATH_BUFFER_SIZE bytes.
void journal_path_of(const char* data_path, char* out);
// Takes `mode` on both files of a table, waiting as db_set_lock_wait says;
// an index file that does not exist is not locked unless `create` makes it.
// Plays no journal back. 1, or -1 with DBE_BUSY or DBE_DATA_OPEN, holding no
// lock.
int lock_files(const char* data_path, const char* index_path, DOS_LOCK_MODE mode, bool create);
// Locks both files of a table (an index file that does not exist is not
// locked unless `create` makes it) and plays back a journal left beside them
// (also the journal of a creation cut off before its data file was made).
// 1, or -1 with DBE_BUSY, DBE_DATA_OPEN, DBE_TRANSACTION, DBE_CANNOT_UNDO,
// DBE_NEEDS_REPAIR or DBE_JOURNAL_DAMAGED, holding no lock.
int lock_table_files(const char* data_path, const char* index_path, bool writing, bool create, bool* recovered);
void unlock_table_files(const char* data_path, const char* index_path);
// Reports a transaction of the file layer that failed (the result of
// dos_commit or dos_rollback): -1 with DBE_UNDO_FAILED when its undoing
// failed too, else with DBE_TRANSACTION.
int file_transaction_failed(int result);
// Begins a transaction over a table's data file and `index_path` (null: the
// data file alone); null with DBE_TRANSACTION.
DOS_TRANSACTION* begin_file_transaction(const char* data_path, const char* index_path);
// After a rollback: nothing cached of the undone changes is used or written
// again. The index records stay when the restored file has the same indexes
// (their cursors go before the first record); otherwise the index side is
// reopened from the file. 1 or -1.
int forget_rolled_back_changes(DBTABLE* table);

// Names and paths (db_path.cpp).
char* normalize_path(const char* name, char* out, int capacity);
void set_extension(char* path, const char* extension);
// The path beside a table's data file with another extension (".IDX",
// ".JNL"), into PATH_BUFFER_SIZE bytes.
void sibling_path(const char* data_path, const char* extension, char* out);
// Data path (".DB") and index path (".IDX") of a table name, each into a
// buffer of PATH_BUFFER_SIZE bytes. 1, or -1 with DBE_BAD_NAME.
int table_paths(const char* name, char* data_path, char* index_path);
DBTABLE* find_open_table(const char* name);

// Key comparisons of the table's index handles (db_compare.cpp): between
// free-space keys, and of every key of the file. The free-space keys begin
// with 0xFE and 0xFF, the bytes that the engine's comparison takes as plain.
int free_space_compare(const uint8_t* a, int16_t a_length, const uint8_t* b, int16_t b_length);
static_assert(KEY_FREE_BY_POSITION == 0xFE && KEY_FREE_BY_SIZE == 0xFF);
inline constexpr IXCOMPARE table_key_compare = ix_text_or_binary_compare;

// Data file (db_datafile.cpp).
int write_data_header(int file, FIELDLIST names);
int read_data_header(DBTABLE* table);
int read_length_word(int file, uint32_t position, int16_t* length);
int write_length_word(int file, uint32_t position, int16_t value);
int write_record_at(int file, uint32_t position, int16_t length, int count, const char* const* values,
                    const uint16_t* lengths);
// Reads `count` bytes of the body whose length word was read last: the file
// stands right after it, so a record read is one seek and two reads.
int32_t read_record_bytes(int file, uint16_t count, char* buffer);
// Reads the record at `position` into a buffer of `size` bytes: its first
// size - 1 body bytes at most, moved to the front. One seek, and a second
// read only when the body does not fit the first (which takes the length
// word, the body and whatever follows it, up to `size` bytes). The number of
// body bytes, or -1 (DBE_DATA_IO).
int32_t read_record_into(int file, uint32_t position, char* buffer, uint16_t size);
void split_fields(char* buffer, int32_t count, char** values, int field_count);
// Counts the NUL-terminated fields that start within `count` bytes.
int count_fields(const char* buffer, int32_t count);
RECORD_SLOT* load_record(int file, uint32_t position, int field_count);
void release_record_slot();
// Field lengths (text + NUL) of a full field value array into `lengths`;
// the sum, or -1: DBE_NO_SUCH_FIELD for a missing value, DBE_DATA_IO for a
// record above MAX_SLOT_SIZE bytes.
int32_t record_lengths(const DBTABLE* table, const char* const* values, uint16_t* lengths);

// Free space (db_space.cpp).
int store_record(DBTABLE* table, const char* const* values, uint32_t* position);
int rewrite_record(DBTABLE* table, const char* const* values, const uint16_t* lengths, uint32_t position,
                   int32_t new_length, int32_t old_size);
uint32_t allocate_space(DBTABLE* table, int32_t* need);
int release_space(DBTABLE* table, uint32_t position, int32_t size);
// Gives up the old slot of a record that moved. Without free-space entries
// (physical-only mode) marking it free is all there is to do: 1, with
// DBE_INDEX_ENGINE left behind to say that the block is not listed.
// Otherwise release_space.
int release_moved_slot(DBTABLE* table, uint32_t position, int32_t size);
int largest_free_block(IXHANDLE* handle, int32_t* size, uint32_t* position);
void size_key(uint8_t* key, int32_t size);           // 3 bytes
void position_key(uint8_t* key, uint32_t position);  // 5 bytes
int32_t size_in_key(const uint8_t* key);             // of a size key
uint32_t position_in_key(const uint8_t* key);        // of a position key

// Directory and keys (db_keys.cpp).
int build_directory_key(const char* name, FIELDLIST fields, uint8_t* buffer, int capacity);
DBINDEX* make_index(DBTABLE* table, const uint8_t* key, int length, int32_t number);
DBINDEX* make_physical_index(DBTABLE* table);
void free_index(DBINDEX* index);
int next_index_number(const DBTABLE* table);
int build_search_key(const DBINDEX* index, const char* const* values, uint8_t* buffer, int capacity);
int build_record_key(const DBINDEX* index, const char* const* values, uint8_t* buffer, int capacity);
int key_prefix_matches(DBINDEX* index);

// Cursors (db_cursor.cpp).
int physical_first(DBTABLE* table, DBINDEX* index);
int physical_next(DBTABLE* table, DBINDEX* index);
// The record position under an index. 1 with *position; the cursor state
// (stored in the index) when the engine's cursor is off its entries; -1.
int current_position(DBINDEX* index, uint32_t* position);
// Mirrors the engine cursor of a named index into its state after a change.
// 1, or -1 when the engine fails.
int refresh_state(DBINDEX* index);

// Opens a table whose files this program has locked; null with db_errno
// (the locks stay held) when it fails (db_table.cpp).
DBTABLE* open_locked_table(const char* data_path, const char* index_path, bool writing, bool recovered);
// Closes and frees an open table, and releases its locks when `unlock`. 1,
// or -1 when a close failed (the table is released all the same).
int release_table(DBTABLE* table, bool unlock);
// A handle on the table's index file, read-only for a table opened for
// reading (db_table.cpp).
IXHANDLE* open_index_handle(const DBTABLE* table, const char* index_path, IXCOMPARE compare);

// Named indexes (db_index.cpp).
int build_index(DBTABLE* table, DBINDEX* index);
