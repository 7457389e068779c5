#pragma once
// The table store: tables of variable-length text records with named indexes.
//
// A table is a pair of files named after it: NAME.DB holds the field names and
// the records, NAME.IDX holds one B-tree (through the index engine) with the
// index directory, the keys of every named index and the data file's free
// space. Every DBINDEX is also a cursor. Number 0 is the "Physical Index",
// which walks the data file in file order.
//
// Results: 1 for success, -1 for failure (null for operations that return a
// pointer); cursor operations return a cursor state instead when there is no
// (further) record. After a failure db_errno says why. Handles are checked by
// list membership on every call: a closed or foreign handle is reported with
// DBE_BAD_TABLE or DBE_BAD_INDEX, never followed.
//
// Not re-entrant: all tables share one key buffer, one loaded-record slot and
// db_errno.
#include <cstdint>
#include <functional>
#include <string>

struct IXHANDLE;

// A NULL-terminated array of field names: a table definition, or the key
// fields of an index.
using FIELDLIST = const char* const*;

// Cursor states, and results of the cursor operations.
constexpr int DB_ON_RECORD = 1;
constexpr int DB_BEFORE_FIRST = -2;
constexpr int DB_PAST_END = -3;
constexpr int DB_FOUND = 2;      // db_find_record only
constexpr int DB_NOT_FOUND = 3;  // db_find_record only

// Values of db_errno.
constexpr int16_t DBE_NONE = 0;
constexpr int16_t DBE_BAD_TABLE = 1;          // DBTABLE argument is not an open table
constexpr int16_t DBE_BAD_INDEX = 2;          // DBINDEX argument is not an index of that table
constexpr int16_t DBE_ALREADY_OPEN = 3;       // create or open of a table that is open
constexpr int16_t DBE_NO_RECORD = 4;          // no current record where one is needed
constexpr int16_t DBE_NO_MEMORY = 5;          // an allocation failed
constexpr int16_t DBE_PHYSICAL_INDEX = 6;     // find or last given the physical index
constexpr int16_t DBE_DATA_IO = 7;            // data file create, seek, read, write or close failed
constexpr int16_t DBE_INDEX_NOT_FOUND = 8;    // db_get_index: no index of that name
constexpr int16_t DBE_INDEX_ENGINE = 9;       // a call into the index engine failed
constexpr int16_t DBE_DATA_OPEN = 10;         // the data file cannot be opened
constexpr int16_t DBE_KEY_TOO_LONG = 11;      // a key does not fit the key buffer
constexpr int16_t DBE_INDEX_FILE = 12;        // index file unusable, or its directory does not match
constexpr int16_t DBE_TOO_MANY_INDEXES = 13;  // no free index number (1..127)
constexpr int16_t DBE_BAD_NAME = 16;          // a table name does not make a valid DOS path
constexpr int16_t DBE_INDEX_EXISTS = 17;      // db_create_index: the name is taken
constexpr int16_t DBE_NO_SUCH_FIELD = 18;     // db_create_index: a key field is not a table field
constexpr int16_t DBE_BLOCK_TOO_LARGE = 20;   // index block size above the engine's buffers
constexpr int16_t DBE_ALREADY_STARTED = 22;   // db_init while the engine runs
constexpr int16_t DBE_BUSY = 23;              // another program has the table locked
constexpr int16_t DBE_READ_ONLY = 24;         // a change to a table opened for reading
constexpr int16_t DBE_TRANSACTION = 25;       // a transaction could not begin or commit (it was rolled back)
constexpr int16_t DBE_CANNOT_UNDO = 26;       // an interrupted change cannot be undone here (read-only files)
constexpr int16_t DBE_NEEDS_REPAIR = 27;      // an interrupted change over files changed since: not undone
// The journal of an interrupted change cannot be trusted (damaged, cut short
// after it reached the files, another table's, or with lengths the files
// cannot have): not played back, kept for repair.
constexpr int16_t DBE_JOURNAL_DAMAGED = 28;
// A change failed and could not be undone either (a disk that fails
// again): its journal stays beside the table, which takes no more changes
// until it is opened again, when the journal is played back.
constexpr int16_t DBE_UNDO_FAILED = 29;
// db_undo_held_change: the files are not as the kept change left them, or
// the kept journal cannot put them back (it is not whole, or the change
// created a file). Nothing was changed.
constexpr int16_t DBE_NOT_AS_LEFT = 30;
constexpr int16_t DBE_CANNOT_PUT_BACK = 31;

// The table store's last error; cleared at the start of every operation.
extern int16_t db_errno;

struct DBINDEX;
struct DOS_TRANSACTION;

// One open table; allocated by db_open_table, freed by db_close_table.
struct DBTABLE {
    DBTABLE* next;           // link in the list of open tables
    char* data_path;         // normalised data file path, e.g. C:\DATA\USERFILE.DB
    int16_t data_fd;         // open data file, -1 when not open
    int16_t field_count;
    char** field_names;      // field_count + 1 entries pointing into names_block, last null
    char* names_block;       // the field names as stored in the data file header
    uint32_t data_start;     // offset of the first entry: 4 + size of the names block
    char* index_path;        // normalised index file path; null in physical-only mode
    IXHANDLE* dir_handle;    // directory entries (default comparison)
    IXHANDLE* free_handle;   // free-space entries (same comparison as dir_handle)
    int16_t index_count;
    DBINDEX* indexes;        // the table's indexes, the physical index among them
    bool read_only;          // opened for reading: files read-only, shared locks, no change accepted
    bool recovered;          // opening played back the journal of an interrupted change
    DOS_TRANSACTION* transaction;  // the running transaction, or null
    bool undo_failed;        // a change could not be undone (DBE_UNDO_FAILED): no change is accepted
};

// One index of an open table, and a cursor over its records.
struct DBINDEX {
    DBINDEX* next;           // link in the table's indexes
    int16_t number;          // 0 for the physical index; first byte of every key
    char* name;
    IXHANDLE* handle;        // this index's own cursor on the index file; null for number 0
    DBTABLE* table;
    int16_t key_count;
    int16_t* key_fields;     // table field number of each key field, in key order
    int16_t state;           // DB_ON_RECORD, DB_BEFORE_FIRST or DB_PAST_END
    uint32_t position;       // physical index: offset of the current record, 0 if none
    // Physical index: the offset of the damage (a length word of 0) that its
    // last move failed at, 0 if none; the index stays where it was.
    uint32_t damage;
};

// Engine start and stop. The engine starts by itself (5 buffers of 512 bytes)
// on the first create or open, and db_shutdown runs at normal program exit,
// closing every open table.
int db_init(uint16_t buffer_count, uint16_t buffer_size);
int db_shutdown();

// Tables. A name is a DOS path without extension ("userfile", "..\data\qvx");
// any extension given is replaced by .DB and .IDX. Creating replaces existing
// files with empty ones. block_size 0 asks for the default.
//
// An open table holds locks on its files (see platform/dos_lock.h):
// exclusive when opened for writing, shared when opened for reading. A table
// that another program has locked is refused with DBE_BUSY (after waiting as
// db_set_lock_wait says). Opening plays back the journal of a change that was
// interrupted (the program was killed, the machine stopped), returning the
// table to its state before that change; `recovered` then says so (a journal
// whose change had written nothing yet is deleted without a word). The
// journal of a creation cut off before the data file was made is played back
// as well, and the open then fails as for any missing table. A journal that
// cannot be played back is left alone and the open refused:
// DBE_NEEDS_REPAIR when the files were changed since, DBE_JOURNAL_DAMAGED
// when the journal cannot be trusted, DBE_CANNOT_UNDO without write access.
// Opening for reading opens both files read-only and never writes them,
// except that a journal found beside them is played back first, as by any
// open (under exclusive locks for that moment).
DBTABLE* db_create_table(const char* name, uint16_t block_size, FIELDLIST fields);
DBTABLE* db_open_table(const char* name);
DBTABLE* db_open_table_for_reading(const char* name);
int db_close_table(DBTABLE* table);  // commits a running transaction; the table is released even when -1
int db_flush_table(DBTABLE* table);
void db_set_lock_wait(uint32_t milliseconds);  // 0: refuse a busy table at once

// Transactions. Between db_begin and db_commit every change of the table is
// one step: it reaches the files whole at the commit, or not at all (after
// db_rollback, a failed commit, or an end of the program in between). Without
// a transaction changes go straight to the files, as each call makes them;
// db_begin first writes what earlier changes left in the index engine's
// cache, so that a rollback returns to the table as they left it. A failed
// write or sync inside a transaction ends it: every later change fails and
// the commit rolls it back. When the undoing fails too, the commit or
// rollback fails with DBE_UNDO_FAILED.
int db_begin(DBTABLE* table);
int db_commit(DBTABLE* table);    // -1 when it failed and was rolled back (DBE_TRANSACTION)
int db_rollback(DBTABLE* table);  // the indexes' cursors go before the first record
// While a transaction of the table runs: its commit keeps the journal at
// `host_path` (on the table's file system) instead of deleting it, and sets
// `*kept` (see dos_keep_journal); a journal that cannot be moved there is
// deleted as usual, the commit does not fail. 1, or -1 (DBE_TRANSACTION: no
// transaction runs).
int db_keep_journal(DBTABLE* table, const char* host_path, bool* kept);
// Creates the table as db_create_table does, inside a transaction that the
// caller ends: its index creations and first records join the creation.
DBTABLE* db_begin_create_table(const char* name, uint16_t block_size, FIELDLIST fields);
// Rolls back the transaction of every open table (a program ending on a
// signal); 1, or -1 when one could not be undone.
int db_rollback_all();
FIELDLIST db_field_names(DBTABLE* table);  // the table's own array, valid while it is open

// Records. A field value array has one string per table field, in table order.
// db_read_record fills `values` (field_count + 1 entries) with pointers into
// `buffer` and never writes more than `size` bytes there; fields that did not
// fit come back cut or null.
int db_add_record(DBTABLE* table, DBINDEX* index, const char* const* values);  // index may be null
int db_read_record(DBTABLE* table, DBINDEX* index, char** values, char* buffer, uint16_t size);
int db_record_length(DBTABLE* table, DBINDEX* index, int16_t* length);
// The offset in the data file of the current record's length word, as a
// message about a damaged record names it; after a move of the physical
// index that failed at damage, the offset of that damage. 1, or the index's
// state when it is not on a record, or -1.
int db_record_position(DBTABLE* table, DBINDEX* index, uint32_t* position);
int db_update_record(DBTABLE* table, DBINDEX* index, const char* const* values);
int db_delete_record(DBTABLE* table, DBINDEX* index);
int db_first_record(DBTABLE* table, DBINDEX* index);
int db_next_record(DBTABLE* table, DBINDEX* index);
int db_last_record(DBTABLE* table, DBINDEX* index);  // named indexes only
// key_values: one text per key field of the index, in key order; case is ignored.
int db_find_record(DBTABLE* table, DBINDEX* index, const char* const* key_values);

// Named indexes. The arrays of db_index_names and db_index_fields belong to the
// engine and stay valid until the next call of the same operation; a null
// table releases them.
int db_create_index(DBTABLE* table, const char* name, FIELDLIST fields);
DBINDEX* db_get_index(DBTABLE* table, const char* name);
FIELDLIST db_index_names(DBTABLE* table);
FIELDLIST db_index_fields(DBTABLE* table, DBINDEX* index);

// Rebuilding a table from the bytes of its files (repair, backup, restore).
// The files are held under the table's locks without opening the table, so
// that damaged files can be read byte for byte. New contents are written into
// the held files, as one transaction, never renamed into place: the locks
// belong to the open files.
constexpr int DB_PATH_BYTES = 82;

enum DB_TABLE_FILE { DB_DATA_FILE, DB_INDEX_FILE, DB_JOURNAL_FILE };

enum DB_HOLD_MODE {
    DB_HOLD_SHARED,               // for reading; a journal is played back first
    DB_HOLD_EXCLUSIVE,            // for replacing; an existing data file is needed
    DB_HOLD_EXCLUSIVE_CREATING,   // for replacing; missing files are made by the replacement
};

struct DBFILES {
    char name[DB_PATH_BYTES];            // the table name as given
    char paths[3][DB_PATH_BYTES];        // normalised, by DB_TABLE_FILE
    bool held;                           // the locks are taken
    bool exclusive;
    bool recovered;     // holding played back the journal of an interrupted change
    // Holding exclusively found the journal of an interrupted change that
    // cannot be played back: it was not played back and is still there, to
    // be saved and removed (db_remove_kept_journal) before any change.
    bool journal_kept;
    // Why it was kept: DBE_NEEDS_REPAIR (files changed since) or
    // DBE_JOURNAL_DAMAGED (the journal cannot be trusted).
    int16_t journal_problem;
    // A creating hold found the data or index file missing: it is made
    // inside the transaction of db_replace_held_files, which a rollback or
    // a crash undoes by removing it, and it is locked from then on. A
    // missing data file leaves nothing locked until then.
    bool created[2];
    // The permission bits a file the hold creates gets before anything is
    // written to it (a restore gives those of the copy); 0 for the host's
    // default.
    uint32_t created_modes[2];
};

// Takes the table's locks (waiting as db_set_lock_wait says) and plays back
// the journal of an interrupted change, as opening does, except that an
// exclusive hold keeps a journal that cannot be played back (journal_kept).
// The index file need not exist. 1, or -1 with DBE_ALREADY_OPEN (the table
// is open here), DBE_BAD_NAME, DBE_BUSY, DBE_DATA_OPEN (the data file is
// missing, unless the hold is creating, or cannot be locked), or (shared
// hold only) DBE_TRANSACTION, DBE_CANNOT_UNDO, DBE_NEEDS_REPAIR or
// DBE_JOURNAL_DAMAGED, holding nothing.
int db_hold_table_files(const char* name, DB_HOLD_MODE mode, DBFILES* files);
// The size of a held file: 1, 0 when the file does not exist, -1
// (DBE_DATA_IO).
int db_held_file_size(const DBFILES* files, DB_TABLE_FILE file, uint32_t* size);
// Reads the first `size` bytes of a held file into `buffer`. 1, or -1 with
// DBE_DATA_IO (the file is shorter or cannot be read).
int db_read_held_file(const DBFILES* files, DB_TABLE_FILE file, uint8_t* buffer, uint32_t size);
// Reads the `size` bytes at `offset` of a held file into `buffer`, as
// db_read_held_file does: a file is copied or walked a piece at a time.
int db_read_held_file_part(const DBFILES* files, DB_TABLE_FILE file, uint32_t offset, uint8_t* buffer,
                           uint32_t size);
// Deletes a kept journal (the caller has saved it). 1, or -1 (DBE_DATA_IO).
int db_remove_kept_journal(DBFILES* files);
// Replaces the whole contents of both held files with the given bytes, as one
// transaction. 1, or -1 with DBE_READ_ONLY (not held exclusively),
// DBE_NEEDS_REPAIR (a kept journal is still there), DBE_TRANSACTION
// (rolled back; the file error says why) or DBE_UNDO_FAILED.
int db_replace_held_files(DBFILES* files, const uint8_t* data, uint32_t data_size, const uint8_t* index,
                          uint32_t index_size);
// Undoes a committed change of the held files from the journal its commit
// kept at `kept_host_path` (db_keep_journal), as one transaction whose own
// journal is kept at `keep_host_path` when that is not null (`*kept` says
// whether it was). 1; or -1 with DBE_READ_ONLY, DBE_NEEDS_REPAIR as for
// db_replace_held_files, DBE_NOT_AS_LEFT (a file's length or a page the
// change wrote differs now), DBE_CANNOT_PUT_BACK, DBE_DATA_IO (the kept
// journal cannot be read), DBE_TRANSACTION or DBE_UNDO_FAILED; `difference`
// then says what differs. Nothing is changed unless every check passes.
int db_undo_held_change(DBFILES* files, const char* kept_host_path, const char* keep_host_path, bool* kept,
                        std::string* difference);
// A file's bytes as they are read a piece at a time: `read` puts the `size`
// bytes at `offset` into `buffer`, 1, or -1 when they cannot be read.
struct DB_BYTE_SOURCE {
    uint32_t size;   // of the file
    uint32_t piece;  // the bytes read at a time (at least 1)
    std::function<int(uint32_t offset, uint8_t* buffer, uint32_t size)> read;
};
// As db_replace_held_files, with the new contents read from the sources a
// piece at a time; a source that cannot be read rolls the transaction back
// (DBE_TRANSACTION).
int db_replace_held_files_from(DBFILES* files, const DB_BYTE_SOURCE& data, const DB_BYTE_SOURCE& index);
// Begins creating the held table afresh, as db_begin_create_table does: the
// caller adds indexes and records and ends the transaction. The table takes
// the locks over and releases them when it is closed, so `files` holds
// nothing afterwards, whatever the result (null with db_errno as for
// db_begin_create_table, or DBE_READ_ONLY, DBE_NEEDS_REPAIR as for
// db_replace_held_files).
DBTABLE* db_begin_rebuild_table(DBFILES* files, uint16_t block_size, FIELDLIST fields);
// One named index of an index file's directory.
struct DBINDEXDEF {
    char* name;
    char** key_fields;  // NULL-terminated
    int16_t number;     // the first byte of the index's keys
};
// The named indexes that the held index file's directory lists, in directory
// order, into a new array that db_free_index_directory releases. 1, or -1
// with DBE_INDEX_FILE (the file or its directory cannot be read),
// DBE_NO_MEMORY or DBE_INDEX_ENGINE.
int db_held_index_directory(const DBFILES* files, DBINDEXDEF** definitions, int16_t* count);
void db_free_index_directory(DBINDEXDEF* definitions, int16_t count);
// Releases the locks; 1, or -1 when nothing was held.
int db_release_table_files(DBFILES* files);

// Integrity check: opens the table (or uses it when it is open already),
// verifies the data file, every named index, the free-space entries and the
// index file, and closes it again if it opened it. Returns 1 when the table is sound; otherwise 0 with the first problem in
// words in `message` (always NUL-terminated when size > 0), or -1 when the
// table cannot be opened (db_errno says why). Changes nothing.
int db_check_table(const char* name, char* message, uint32_t size);
