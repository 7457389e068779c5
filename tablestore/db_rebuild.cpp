// A table's files held under its locks without opening the table: read byte
// for byte, replaced whole in one transaction, created afresh through
// db_begin_create_table, for repair, backup and restore, or put back as
// they were before a change from the journal its commit kept, for undo.
//
// A creating hold of a table whose data file is missing takes no lock (there
// is no file to lock): db_replace_held_files begins its transaction first,
// whose journal says that the files did not exist and is synced before they
// are made and locked, so that its rollback, or the playback after a crash,
// removes them again.
//
// A hold goes through these states:
//
//   db_hold_table_files ──▶ held ──db_replace_held_files──▶ held (new contents)
//                            │  └──db_begin_rebuild_table──▶ the table holds the locks
//                            └──db_release_table_files──▶ nothing held
//
// Locks are taken on the open files of the file layer, one description per
// file; taking a lock again on a file whose lock this program holds changes
// nothing, which is how db_begin_rebuild_table hands the locks to the table
// without letting them go in between.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "platform/files/dos_lock.h"
#include "tablestore/db_internal.h"
#include "tablestore/db_salvage.h"

static_assert(DB_PATH_BYTES == PATH_BUFFER_SIZE, "a held path has the size of the table store's path buffers");

namespace {

// Reads and writes of whole files go in pieces that the file services take.
constexpr uint32_t PIECE_BYTES = 0x8000;

// A creating hold of a table without a data file: nothing to lock yet.
int hold_missing_table(DBFILES* files) {
    files->created[DB_DATA_FILE] = files->created[DB_INDEX_FILE] = true;
    files->held = true;
    db_errno = DBE_NONE;
    return 1;
}

// Locks the files that a creating hold found missing, creating them inside
// the transaction that covers them (see the top of the file).
int lock_created_files(const DBFILES* files) {
    if (files->created[DB_DATA_FILE]) {
        if (lock_files(files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE], DOS_LOCK_EXCLUSIVE, true) != 1)
            return -1;
    } else if (files->created[DB_INDEX_FILE] &&
               dos_lock(files->paths[DB_INDEX_FILE], DOS_LOCK_EXCLUSIVE, true, lock_wait_ms) != 0) {
        return db_fail(DBE_DATA_OPEN);
    }
    for (const DB_TABLE_FILE file : {DB_DATA_FILE, DB_INDEX_FILE})
        if (files->created[file] && files->created_modes[file] != 0 &&
            dos_set_permissions(files->paths[file], files->created_modes[file]) != 0)
            return db_fail(DBE_DATA_OPEN);
    return 1;
}

// True when the files may be replaced; else db_errno says why.
bool held_exclusively(const DBFILES* files) {
    if (!files->held || !files->exclusive) {
        db_errno = DBE_READ_ONLY;
        return false;
    }
    if (files->journal_kept) {
        db_errno = DBE_NEEDS_REPAIR;
        return false;
    }
    return true;
}

// Empties the file and writes the source's bytes into it; inside a
// transaction the journal keeps what was there.
int write_file_from(const char* path, const DB_BYTE_SOURCE& source) {
    const int handle = dos_create(path);
    if (handle < 0) return -1;
    std::vector<uint8_t> buffer(std::min(source.size, std::max(source.piece, 1u)));
    int result = 1;
    for (uint32_t done = 0; done < source.size && result == 1;) {
        const auto piece = static_cast<uint32_t>(std::min<size_t>(source.size - done, buffer.size()));
        if (source.read(done, buffer.data(), piece) != 1) result = -1;
        for (uint32_t written = 0; written < piece && result == 1;) {
            const uint32_t part = std::min(piece - written, PIECE_BYTES);
            if (dos_write(handle, buffer.data() + written, static_cast<uint16_t>(part)) != static_cast<int32_t>(part))
                result = -1;
            written += part;
        }
        done += piece;
    }
    if (dos_close(handle) != 0) result = -1;
    return result;
}

// The `size` bytes at `bytes`, as a source.
DB_BYTE_SOURCE bytes_source(const uint8_t* bytes, uint32_t size) {
    return {size, size, [bytes](uint32_t offset, uint8_t* buffer, uint32_t piece) {
                std::memcpy(buffer, bytes + offset, piece);
                return 1;
            }};
}

// One directory entry (name, NUL, key field names each with its NUL) as a
// definition; false when its bytes do not make one.
bool definition_of(const uint8_t* key, int16_t length, DBINDEXDEF* definition) {
    const char* text = reinterpret_cast<const char*>(key + 1);
    const int32_t size = length - 1;
    if (size <= 0 || text[size - 1] != '\0') return false;
    const int names = count_fields(text, size);
    definition->name = copy_text(text, std::strlen(text));
    definition->key_fields = static_cast<char**>(std::calloc(static_cast<size_t>(names), sizeof(char*)));
    if (definition->name == nullptr || definition->key_fields == nullptr) return false;
    int32_t at = static_cast<int32_t>(std::strlen(text)) + 1;
    for (int field = 0; at < size; ++field) {
        const size_t field_length = std::strlen(text + at);
        definition->key_fields[field] = copy_text(text + at, field_length);
        if (definition->key_fields[field] == nullptr) return false;
        at += static_cast<int32_t>(field_length) + 1;
    }
    return true;
}

void free_definition(DBINDEXDEF* definition) {
    for (char** field = definition->key_fields; field != nullptr && *field != nullptr; ++field) std::free(*field);
    std::free(definition->key_fields);
    std::free(definition->name);
}

// Walks the directory entries at the front of the tree into `definitions`
// (room for MAX_INDEX_NUMBER). A damaged tree may return entries for ever,
// so no more entries are read than there can be indexes.
int read_directory(IXHANDLE* walker, DBINDEXDEF* definitions, int16_t* count) {
    bool seen[MAX_INDEX_NUMBER + 1] = {};
    const int capacity = ix_block_size();
    std::vector<uint8_t> key(static_cast<size_t>(capacity));
    for (int entries = 0; entries <= MAX_INDEX_NUMBER + 1; ++entries) {
        int32_t number = 0;
        const int rc = ix_next(walker, &number);
        if (rc == IX_PAST_END) return 1;
        int16_t length = 0;
        if (rc != IX_ON_ENTRY || ix_key_length(walker, &length) != 1 || length <= 0 || length > capacity ||
            ix_read_key(walker, key.data(), capacity) != 1)
            return db_fail(DBE_INDEX_FILE);
        if (key[0] != KEY_DIRECTORY) return 1;
        if (number < 0 || number > MAX_INDEX_NUMBER || seen[number]) return db_fail(DBE_INDEX_FILE);
        seen[number] = true;
        if (number == 0) continue;
        DBINDEXDEF* definition = &definitions[*count];
        ++*count;
        definition->number = static_cast<int16_t>(number);
        if (!definition_of(key.data(), length, definition)) return db_fail(DBE_INDEX_FILE);
    }
    return db_fail(DBE_INDEX_FILE);
}

// Walks the entries of index `number` in key order through `visit`. A
// damaged tree may return entries for ever, so no more are read than the
// file has bytes.
int read_index_entries(IXHANDLE* walker, uint8_t number, uint32_t file_size,
                       const std::function<void(const HELD_INDEX_ENTRY&)>& visit) {
    const int capacity = ix_block_size();
    std::vector<uint8_t> key(static_cast<size_t>(capacity) + 1);
    int32_t position = 0;
    int rc = ix_find(walker, &number, 1, &position);
    for (uint32_t walked = 0; walked < file_size; ++walked) {
        if (rc == IX_PAST_END) return 1;
        int16_t length = 0;
        if ((rc != IX_FOUND && rc != IX_NOT_FOUND && rc != IX_ON_ENTRY) || ix_current(walker, &position) != IX_ON_ENTRY ||
            ix_key_length(walker, &length) != 1 || length <= 0 || length > capacity ||
            ix_read_key(walker, key.data(), capacity) != 1)
            return db_fail(DBE_INDEX_FILE);
        if (key[0] != number) return 1;
        key[static_cast<size_t>(length)] = 0;
        visit({reinterpret_cast<const char*>(key.data() + 1), static_cast<uint32_t>(position)});
        rc = ix_next(walker, &position);
    }
    return db_fail(DBE_INDEX_FILE);
}

}  // namespace

int db_hold_table_files(const char* name, DB_HOLD_MODE mode, DBFILES* files) {
    db_errno = DBE_NONE;
    *files = DBFILES{};
    if (find_open_table(name) != nullptr) return db_fail(DBE_ALREADY_OPEN);
    if (std::strlen(name) >= sizeof files->name) return db_fail(DBE_BAD_NAME);
    std::strcpy(files->name, name);
    if (table_paths(name, files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE]) != 1) return -1;
    journal_path_of(files->paths[DB_DATA_FILE], files->paths[DB_JOURNAL_FILE]);
    files->exclusive = mode != DB_HOLD_SHARED;
    const bool creating = mode == DB_HOLD_EXCLUSIVE_CREATING;
    const int locked = lock_table_files(files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE], files->exclusive,
                                        false, &files->recovered);
    if (locked == 1 && creating && !file_exists(files->paths[DB_DATA_FILE])) {
        // The playback removed the files of a creation that a crash cut off.
        unlock_table_files(files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE]);
        return hold_missing_table(files);
    }
    if (locked != 1 && creating && db_errno == DBE_DATA_OPEN && !file_exists(files->paths[DB_DATA_FILE]))
        return hold_missing_table(files);
    const bool kept = db_errno == DBE_NEEDS_REPAIR || db_errno == DBE_JOURNAL_DAMAGED;
    if (locked != 1 && !(kept && files->exclusive && file_exists(files->paths[DB_DATA_FILE]))) return -1;
    if (locked != 1) {
        // The journal is kept for the caller, not played back.
        files->journal_problem = db_errno;
        if (lock_files(files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE], DOS_LOCK_EXCLUSIVE, false) != 1)
            return -1;
        files->journal_kept = true;
    }
    files->created[DB_INDEX_FILE] = creating && !file_exists(files->paths[DB_INDEX_FILE]);
    files->held = true;
    db_errno = DBE_NONE;
    return 1;
}

int db_held_file_size(const DBFILES* files, DB_TABLE_FILE file, uint32_t* size) {
    db_errno = DBE_NONE;
    *size = 0;
    const int handle = dos_open_read_only(files->paths[file]);
    if (handle < 0) return dos_error_code() == ENOENT ? 0 : db_fail(DBE_DATA_IO);
    const int32_t length = dos_length(handle);
    dos_close(handle);
    if (length < 0) return db_fail(DBE_DATA_IO);
    *size = static_cast<uint32_t>(length);
    return 1;
}

int db_read_held_file(const DBFILES* files, DB_TABLE_FILE file, uint8_t* buffer, uint32_t size) {
    return db_read_held_file_part(files, file, 0, buffer, size);
}

int db_read_held_file_part(const DBFILES* files, DB_TABLE_FILE file, uint32_t offset, uint8_t* buffer,
                           uint32_t size) {
    db_errno = DBE_NONE;
    if (offset > static_cast<uint32_t>(INT32_MAX)) return db_fail(DBE_DATA_IO);
    const int handle = dos_open_read_only(files->paths[file]);
    if (handle < 0) return db_fail(DBE_DATA_IO);
    int result = dos_seek(handle, static_cast<int32_t>(offset), DOS_SEEK_SET) == static_cast<int32_t>(offset) ? 1 : -1;
    for (uint32_t done = 0; done < size && result == 1;) {
        const uint32_t piece = size - done < PIECE_BYTES ? size - done : PIECE_BYTES;
        if (dos_read(handle, buffer + done, static_cast<uint16_t>(piece)) != static_cast<int32_t>(piece)) result = -1;
        done += piece;
    }
    dos_close(handle);
    return result == 1 ? 1 : db_fail(DBE_DATA_IO);
}

int db_remove_kept_journal(DBFILES* files) {
    db_errno = DBE_NONE;
    if (!files->held || !files->journal_kept) return db_fail(DBE_TRANSACTION);
    if (dos_delete(files->paths[DB_JOURNAL_FILE]) != 0) return db_fail(DBE_DATA_IO);
    files->journal_kept = false;
    return 1;
}

int db_replace_held_files(DBFILES* files, const uint8_t* data, uint32_t data_size, const uint8_t* index,
                          uint32_t index_size) {
    return db_replace_held_files_from(files, bytes_source(data, data_size), bytes_source(index, index_size));
}

int db_replace_held_files_from(DBFILES* files, const DB_BYTE_SOURCE& data, const DB_BYTE_SOURCE& index) {
    db_errno = DBE_NONE;
    if (!held_exclusively(files)) return -1;
    DOS_TRANSACTION* transaction = begin_file_transaction(files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE]);
    if (transaction == nullptr) return -1;
    if (lock_created_files(files) != 1) {
        const int16_t code = db_errno;
        const int undone = dos_rollback(transaction);
        return undone != 0 ? file_transaction_failed(undone) : db_fail(code);
    }
    if (write_file_from(files->paths[DB_DATA_FILE], data) != 1 ||
        write_file_from(files->paths[DB_INDEX_FILE], index) != 1)
        return file_transaction_failed(dos_rollback(transaction));
    if (const int committed = dos_commit(transaction)) return file_transaction_failed(committed);
    files->created[DB_DATA_FILE] = files->created[DB_INDEX_FILE] = false;
    return 1;
}

int db_undo_held_change(DBFILES* files, const char* kept_host_path, const char* keep_host_path, bool* kept,
                        std::string* difference) {
    db_errno = DBE_NONE;
    if (kept != nullptr) *kept = false;
    difference->clear();
    if (!held_exclusively(files)) return -1;
    DOS_TRANSACTION* transaction = begin_file_transaction(files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE]);
    if (transaction == nullptr) return -1;
    if (keep_host_path != nullptr) dos_keep_journal(transaction, keep_host_path, kept);
    const DOS_KEPT_JOURNAL verdict = dos_apply_kept_journal(transaction, kept_host_path, difference);
    if (verdict != DOS_KEPT_APPLIED) {
        const int undone = dos_rollback(transaction);
        if (undone != 0) return file_transaction_failed(undone);
        if (verdict == DOS_KEPT_FAILED) return db_fail(DBE_DATA_IO);
        return db_fail(verdict == DOS_KEPT_CHANGED ? DBE_NOT_AS_LEFT : DBE_CANNOT_PUT_BACK);
    }
    if (const int committed = dos_commit(transaction)) return file_transaction_failed(committed);
    return 1;
}

DBTABLE* db_begin_rebuild_table(DBFILES* files, uint16_t block_size, FIELDLIST fields) {
    db_errno = DBE_NONE;
    if (!held_exclusively(files)) return nullptr;
    files->held = false;
    return db_begin_create_table(files->name, block_size, fields);
}

int db_held_index_directory(const DBFILES* files, DBINDEXDEF** definitions, int16_t* count) {
    db_errno = DBE_NONE;
    *definitions = nullptr;
    *count = 0;
    if (ensure_engine_started() != 1) return -1;
    IXHANDLE* walker = ix_open_read_only(files->paths[DB_INDEX_FILE], table_key_compare);
    if (walker == nullptr) return db_fail(DBE_INDEX_FILE);
    *definitions = static_cast<DBINDEXDEF*>(std::calloc(MAX_INDEX_NUMBER, sizeof(DBINDEXDEF)));
    const int result = *definitions == nullptr ? db_fail(DBE_NO_MEMORY) : read_directory(walker, *definitions, count);
    const int16_t code = db_errno;
    ix_close(walker);
    if (result == 1) return 1;
    db_free_index_directory(*definitions, *count);
    *definitions = nullptr;
    *count = 0;
    return db_fail(code);
}

void db_free_index_directory(DBINDEXDEF* definitions, int16_t count) {
    for (int16_t i = 0; definitions != nullptr && i < count; ++i) free_definition(&definitions[i]);
    std::free(definitions);
}

int db_held_index_entries(const DBFILES* files, const char* index_name,
                          const std::function<void(const HELD_INDEX_ENTRY&)>& visit) {
    DBINDEXDEF* definitions = nullptr;
    int16_t count = 0;
    if (db_held_index_directory(files, &definitions, &count) != 1) return -1;
    int16_t number = -1;
    for (int16_t i = 0; i < count; ++i)
        if (ascii_same_ignoring_case(definitions[i].name, index_name)) number = definitions[i].number;
    db_free_index_directory(definitions, count);
    if (number < 0) return db_fail(DBE_INDEX_NOT_FOUND);
    uint32_t size = 0;
    if (db_held_file_size(files, DB_INDEX_FILE, &size) != 1) return db_fail(DBE_INDEX_FILE);
    IXHANDLE* walker = ix_open_read_only(files->paths[DB_INDEX_FILE], table_key_compare);
    if (walker == nullptr) return db_fail(DBE_INDEX_FILE);
    const int result = read_index_entries(walker, static_cast<uint8_t>(number), size, visit);
    const int16_t code = db_errno;
    ix_close(walker);
    return result == 1 ? 1 : db_fail(code);
}

int db_release_table_files(DBFILES* files) {
    db_errno = DBE_NONE;
    if (!files->held) return db_fail(DBE_BAD_TABLE);
    unlock_table_files(files->paths[DB_DATA_FILE], files->paths[DB_INDEX_FILE]);
    files->held = false;
    return 1;
}
