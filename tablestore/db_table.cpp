// Creating, opening, flushing and closing tables.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "indexengine/ix_errors.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "tablestore/db_internal.h"

namespace {

// Step 4 of creation: an empty data file holding only its header.
int create_data_file(const char* data_path, FIELDLIST fields) {
    int file = dos_create(data_path);
    if (file < 0 || dos_close(file) != 0) return db_fail(DBE_DATA_IO);
    file = dos_open(data_path);
    if (file < 0) return db_fail(DBE_DATA_IO);
    const int written = write_data_header(file, fields);
    const bool closed = dos_close(file) == 0;
    if (written != 1 || !closed) {
        dos_delete(data_path);
        return db_fail(DBE_DATA_IO);
    }
    return 1;
}

// Closes an index handle. A close whose write-back fails keeps the handle
// (and the file's cached blocks) in the index engine, where the next open
// of the file would find them: the blocks that could not be written are
// then dropped (the file's header read again) and the handle closed. 1, or
// -1 (DBE_INDEX_ENGINE) when the first close failed.
int close_index_handle(IXHANDLE* handle) {
    if (ix_close(handle) == 1) return 1;
    if (ix_discard(handle) == 1) ix_close(handle);
    return db_fail(DBE_INDEX_ENGINE);
}

// Step 5: an index file whose directory holds the physical index alone.
int create_index_file(const char* index_path, uint16_t block_size) {
    IXHANDLE* handle = ix_create(index_path, table_key_compare, block_size);
    if (handle == nullptr) return db_fail(ix_error == IXE_BLOCK_SIZE ? DBE_BLOCK_TOO_LARGE : DBE_INDEX_ENGINE);
    uint8_t entry[32];
    const int length = build_directory_key(PHYSICAL_INDEX_NAME, nullptr, entry, sizeof entry);
    const bool inserted = ix_insert(handle, entry, static_cast<int16_t>(length), 0, 0) == 1;
    const bool closed = close_index_handle(handle) == 1;
    if (!inserted) dos_delete(index_path);
    if (!inserted || !closed) return db_fail(DBE_INDEX_ENGINE);
    return 1;
}

// Closes the index side: the two table handles and every index. -1
// (DBE_INDEX_ENGINE) when an engine close failed; everything is released
// all the same.
int close_index_side(DBTABLE* table) {
    int result = 1;
    std::free(table->index_path);
    table->index_path = nullptr;
    for (IXHANDLE** handle : {&table->dir_handle, &table->free_handle}) {
        if (*handle != nullptr && close_index_handle(*handle) != 1) result = -1;
        *handle = nullptr;
    }
    while (DBINDEX* index = table->indexes) {
        if (index->handle != nullptr && close_index_handle(index->handle) != 1) result = -1;
        list_remove(reinterpret_cast<void**>(&table->indexes), index);
        free_index(index);
        --table->index_count;
    }
    return result;
}

// Reads every directory entry through dir_handle into an index. 1, or -1
// with DBE_INDEX_FILE (unusable file or entry) or DBE_INDEX_ENGINE.
int load_directory(DBTABLE* table, const char* index_path) {
    table->index_path = copy_text(index_path, std::strlen(index_path));
    if (table->index_path == nullptr) return db_fail(DBE_NO_MEMORY);
    table->dir_handle = open_index_handle(table, index_path, table_key_compare);
    // The free-space handle restructures the same tree as the others, so it
    // orders keys as they do (two free-space keys compare as plain bytes).
    table->free_handle =
        table->dir_handle != nullptr ? open_index_handle(table, index_path, table_key_compare) : nullptr;
    if (table->free_handle == nullptr) return db_fail(DBE_INDEX_FILE);
    for (;;) {
        int32_t number = 0;
        const int rc = ix_next(table->dir_handle, &number);
        if (rc == IX_PAST_END) break;
        int16_t length = 0;
        if (rc != IX_ON_ENTRY || ix_key_length(table->dir_handle, &length) != 1 ||
            ix_read_key(table->dir_handle, key_buffer.bytes, key_buffer.capacity) != 1)
            return db_fail(DBE_INDEX_ENGINE);
        if (length > 0 && key_buffer.bytes[0] != KEY_DIRECTORY) break;
        if (length > key_buffer.capacity) return db_fail(DBE_INDEX_FILE);
        key_buffer.length = static_cast<uint16_t>(length);
        DBINDEX* index = make_index(table, key_buffer.bytes, length, number);
        if (index == nullptr) return -1;
        list_push(reinterpret_cast<void**>(&table->indexes), index);
        ++table->index_count;
    }
    return 1;
}

int open_physical_only(DBTABLE* table) {
    DBINDEX* physical = make_physical_index(table);
    if (physical == nullptr) return -1;
    list_push(reinterpret_cast<void**>(&table->indexes), physical);
    table->index_count = 1;
    return 1;
}

// Opens the index side, or the physical index alone when the index file
// cannot be used (db_errno then says why). -1 only when even that fails.
int open_index_side(DBTABLE* table, const char* index_path) {
    if (load_directory(table, index_path) == 1) return 1;
    const int16_t code = db_errno;
    close_index_side(table);
    if (open_physical_only(table) != 1) return -1;
    db_errno = code;
    return 1;
}

DBTABLE* fail_open(DBTABLE* table) {
    const int16_t code = db_errno;
    release_table(table, false);
    db_errno = code;
    return nullptr;
}

// The start of every create and open: the engine runs, the table is not
// open already and its name makes both paths.
bool open_prologue(const char* name, char* data_path, char* index_path) {
    db_errno = DBE_NONE;
    if (ensure_engine_started() != 1) return false;
    if (find_open_table(name) != nullptr) {
        db_errno = DBE_ALREADY_OPEN;
        return false;
    }
    return table_paths(name, data_path, index_path) == 1;
}

// Lets go of the locks on files that the playback of a journal has just
// removed (those of a creation that a crash cut off), so that a creation
// locks the files it makes rather than the removed ones.
void unlock_removed_files(const char* data_path, const char* index_path) {
    if (!file_exists(data_path)) unlock_table_files(data_path, index_path);
    else if (!file_exists(index_path)) dos_unlock(index_path);
}

DBTABLE* open_table(const char* name, bool writing) {
    char data_path[PATH_BUFFER_SIZE];
    char index_path[PATH_BUFFER_SIZE];
    if (!open_prologue(name, data_path, index_path)) return nullptr;
    bool recovered = false;
    if (lock_table_files(data_path, index_path, writing, false, &recovered) != 1) return nullptr;
    DBTABLE* table = open_locked_table(data_path, index_path, writing, recovered);
    if (table == nullptr) {
        const int16_t code = db_errno;
        unlock_table_files(data_path, index_path);
        db_errno = code;
    }
    return table;
}

}  // namespace

int release_table(DBTABLE* table, bool unlock) {
    int result = close_index_side(table);
    if (table->data_fd >= 0 && dos_close(table->data_fd) != 0) result = db_fail(DBE_DATA_IO);
    table->data_fd = -1;
    if (table->data_path != nullptr && unlock) {
        char index_path[PATH_BUFFER_SIZE];
        sibling_path(table->data_path, ".IDX", index_path);
        unlock_table_files(table->data_path, index_path);
    }
    std::free(table->data_path);
    std::free(table->field_names);
    std::free(table->names_block);
    list_remove(reinterpret_cast<void**>(&open_tables), table);
    std::free(table);
    return result;
}

DBTABLE* open_locked_table(const char* data_path, const char* index_path, bool writing, bool recovered) {
    if (key_buffer.bytes == nullptr) {
        const int capacity = ix_block_size();
        key_buffer.bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
        if (key_buffer.bytes == nullptr) return db_fail(DBE_NO_MEMORY), nullptr;
        key_buffer.capacity = static_cast<uint16_t>(capacity);
        key_buffer.length = 0;
    }
    DBTABLE* table = static_cast<DBTABLE*>(std::calloc(1, sizeof(DBTABLE)));
    if (table == nullptr) return db_fail(DBE_NO_MEMORY), nullptr;
    table->data_fd = -1;
    table->read_only = !writing;
    table->recovered = recovered;
    list_push(reinterpret_cast<void**>(&open_tables), table);
    table->data_path = copy_text(data_path, std::strlen(data_path));
    if (table->data_path == nullptr) {
        db_errno = DBE_NO_MEMORY;
        return fail_open(table);
    }
    const int file = writing ? dos_open(data_path) : dos_open_read_only(data_path);
    if (file < 0) {
        db_errno = DBE_DATA_OPEN;
        return fail_open(table);
    }
    table->data_fd = static_cast<int16_t>(file);
    if (read_data_header(table) != 1) return fail_open(table);
    if (open_index_side(table, index_path) != 1) return fail_open(table);
    return table;
}

IXHANDLE* open_index_handle(const DBTABLE* table, const char* index_path, IXCOMPARE compare) {
    return table->read_only ? ix_open_read_only(index_path, compare) : ix_open(index_path, compare);
}

namespace {

// True when the restored directory lists exactly the indexes the table has
// records for, so that the records (and the callers' pointers to them) stay.
bool directory_lists_the_indexes(DBTABLE* table) {
    bool listed[MAX_INDEX_NUMBER + 1] = {};
    int entries = 0;
    for (;;) {
        int32_t number = 0;
        const int rc = ix_next(table->dir_handle, &number);
        if (rc == IX_PAST_END) break;
        int16_t length = 0;
        uint8_t first = KEY_DIRECTORY;
        if (rc != IX_ON_ENTRY || ix_key_length(table->dir_handle, &length) != 1 ||
            (length > 0 && ix_read_key(table->dir_handle, &first, 1) != 1))
            return false;
        if (first != KEY_DIRECTORY) break;
        if (number < 0 || number > MAX_INDEX_NUMBER || listed[number]) return false;
        listed[number] = true;
        ++entries;
    }
    int records = 0;
    for (const DBINDEX* index = table->indexes; index != nullptr; index = index->next, ++records)
        if (!listed[index->number]) return false;
    return records == entries;
}

}  // namespace

int forget_rolled_back_changes(DBTABLE* table) {
    if (table->dir_handle != nullptr && ix_discard(table->dir_handle) == 1 && directory_lists_the_indexes(table)) {
        for (DBINDEX* index = table->indexes; index != nullptr; index = index->next) {
            index->state = DB_BEFORE_FIRST;
            index->position = 0;
            index->damage = 0;
        }
        return 1;
    }
    char index_path[PATH_BUFFER_SIZE];
    sibling_path(table->data_path, ".IDX", index_path);
    const bool had_index = table->index_path != nullptr;
    close_index_side(table);
    if (had_index) return open_index_side(table, index_path);
    return open_physical_only(table);
}

// The files are emptied inside a transaction, whose journal holds their
// whole contents first: the creation reaches the disk whole, or not at all.
// Files that exist are locked (and a journal beside them played back)
// before the transaction begins; files that do not are made by their locks
// inside it, once its journal, which says that they did not exist, is
// synced: a crash in between leaves that journal, whose playback removes
// them, rather than empty files without a journal that no open can use.
DBTABLE* db_begin_create_table(const char* name, uint16_t block_size, FIELDLIST fields) {
    char data_path[PATH_BUFFER_SIZE];
    char index_path[PATH_BUFFER_SIZE];
    if (!open_prologue(name, data_path, index_path)) return nullptr;
    if (fields == nullptr || fields[0] == nullptr) {
        db_errno = DBE_NO_SUCH_FIELD;
        return nullptr;
    }
    bool recovered = false;
    const int locked = lock_table_files(data_path, index_path, true, false, &recovered);
    if (locked != 1 && !(db_errno == DBE_DATA_OPEN && !file_exists(data_path))) return nullptr;
    if (locked == 1) unlock_removed_files(data_path, index_path);
    DOS_TRANSACTION* transaction = begin_file_transaction(data_path, index_path);
    if (transaction == nullptr) {
        unlock_table_files(data_path, index_path);
        return nullptr;
    }
    // Locking a file that this program holds locked already changes nothing.
    DBTABLE* table = nullptr;
    if (lock_files(data_path, index_path, DOS_LOCK_EXCLUSIVE, true) == 1 &&
        create_data_file(data_path, fields) == 1 && create_index_file(index_path, block_size) == 1)
        table = open_locked_table(data_path, index_path, true, recovered);
    if (table == nullptr) {
        const int16_t code = db_errno;
        const int undone = dos_rollback(transaction);
        unlock_table_files(data_path, index_path);
        if (undone != 0) file_transaction_failed(undone);
        else db_errno = code;
        return nullptr;
    }
    table->transaction = transaction;
    return table;
}

DBTABLE* db_create_table(const char* name, uint16_t block_size, FIELDLIST fields) {
    DBTABLE* table = db_begin_create_table(name, block_size, fields);
    if (table == nullptr) return nullptr;
    if (db_commit(table) == 1) return table;
    const int16_t code = db_errno;
    db_close_table(table);
    db_errno = code;
    return nullptr;
}

DBTABLE* db_open_table(const char* name) { return open_table(name, true); }

DBTABLE* db_open_table_for_reading(const char* name) { return open_table(name, false); }

// Every handle of a table is on its one index file, so one flush writes all
// changed blocks and the header, also for a table without named indexes.
int db_flush_table(DBTABLE* table) {
    if (!table_prologue(table)) return -1;
    if (table->dir_handle != nullptr && ix_flush(table->dir_handle) != 1) return db_fail(DBE_INDEX_ENGINE);
    return 1;
}

int db_close_table(DBTABLE* table) {
    if (!table_prologue(table)) return -1;
    const int flushed = table->transaction != nullptr ? db_commit(table) : db_flush_table(table);
    const int16_t code = db_errno;
    const int released = release_table(table, true);
    if (flushed != 1) db_errno = code;
    return released == 1 && flushed == 1 ? 1 : -1;
}

FIELDLIST db_field_names(DBTABLE* table) {
    if (!table_prologue(table)) return nullptr;
    return table->field_names;
}
