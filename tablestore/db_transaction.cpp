// A table's locks, the playback of an interrupted change, and transactions.
//
// A table's lock lives on both of its files for as long as it is open. Its
// journal (NAME.JNL beside NAME.DB) exists only while a transaction runs; one
// found at open belongs to a change that never committed and is played back
// under the exclusive lock before anything else reads the files. A journal
// beside a data file that does not exist belongs to a creation cut off
// before its files were made (db_replace_held_files makes missing files
// only once the journal that says they did not exist is synced); it is
// played back without a lock, as there is no file to lock.
#include <cerrno>

#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "platform/files/dos_lock.h"
#include "tablestore/db_internal.h"

uint32_t lock_wait_ms = 0;

namespace {

int16_t lock_failure_code() { return dos_error_code() == EAGAIN ? DBE_BUSY : DBE_DATA_OPEN; }

// A journal that cannot be played back for lack of write access (read-only
// files or mount).
bool lacks_write_access(int error) { return error == EROFS || error == EACCES || error == EPERM; }

// Plays back the journal at `journal` over the table's files: 1 when there
// was nothing to undo or it was undone (`recovered`), else -1.
int recover_files(const char* journal, const char* data_path, const char* index_path, bool* recovered) {
    const char* const paths[] = {data_path, index_path};
    switch (dos_recover(journal, paths, 2)) {
    case DOS_RECOVERY_NONE: return 1;
    case DOS_RECOVERY_DONE: *recovered = true; return 1;
    case DOS_RECOVERY_CHANGED_SINCE: return db_fail(DBE_NEEDS_REPAIR);
    case DOS_RECOVERY_FAILED: break;
    }
    return db_fail(lacks_write_access(dos_error_code()) ? DBE_CANNOT_UNDO : DBE_TRANSACTION);
}

// Plays back a journal found beside the table, under exclusive locks (a
// reader takes them for the playback and returns to shared ones).
int play_back_journal(const char* data_path, const char* index_path, bool writing, bool* recovered) {
    char journal[PATH_BUFFER_SIZE];
    journal_path_of(data_path, journal);
    const int exists = dos_journal_exists(journal);
    if (exists == 0) return 1;
    if (exists < 0) return db_fail(DBE_DATA_OPEN);
    if (!writing && lock_files(data_path, index_path, DOS_LOCK_EXCLUSIVE, false) != 1)
        return db_errno == DBE_DATA_OPEN && lacks_write_access(dos_error_code()) ? db_fail(DBE_CANNOT_UNDO) : -1;
    if (recover_files(journal, data_path, index_path, recovered) != 1) return -1;
    if (!writing && lock_files(data_path, index_path, DOS_LOCK_SHARED, false) != 1) return -1;
    return 1;
}

// Plays back the journal of a creation cut off before its data file was
// made (see the top of the file): 1 when there is none, or as
// recover_files.
int undo_cut_creation(const char* data_path, const char* index_path, bool* recovered) {
    char journal[PATH_BUFFER_SIZE];
    journal_path_of(data_path, journal);
    if (dos_journal_exists(journal) != 1 || file_exists(data_path)) return 1;
    return recover_files(journal, data_path, index_path, recovered);
}

}  // namespace

bool file_exists(const char* path) {
    const int handle = dos_open_read_only(path);
    if (handle < 0) return dos_error_code() != ENOENT;
    dos_close(handle);
    return true;
}

int lock_files(const char* data_path, const char* index_path, DOS_LOCK_MODE mode, bool create) {
    if (dos_lock(data_path, mode, create, lock_wait_ms) != 0) return db_fail(lock_failure_code());
    if (index_path == nullptr) return 1;
    if (dos_lock(index_path, mode, create, lock_wait_ms) == 0 || (!create && dos_error_code() == ENOENT)) return 1;
    const int16_t code = lock_failure_code();
    dos_unlock(data_path);
    return db_fail(code);
}

void journal_path_of(const char* data_path, char* out) { sibling_path(data_path, ".JNL", out); }

int lock_table_files(const char* data_path, const char* index_path, bool writing, bool create, bool* recovered) {
    *recovered = false;
    if (undo_cut_creation(data_path, index_path, recovered) != 1) return -1;
    if (lock_files(data_path, index_path, writing ? DOS_LOCK_EXCLUSIVE : DOS_LOCK_SHARED, create) != 1) return -1;
    if (play_back_journal(data_path, index_path, writing, recovered) == 1) return 1;
    const int16_t code = db_errno;
    unlock_table_files(data_path, index_path);
    return db_fail(code);
}

void unlock_table_files(const char* data_path, const char* index_path) {
    dos_unlock(data_path);
    if (index_path != nullptr) dos_unlock(index_path);
}

DOS_TRANSACTION* begin_file_transaction(const char* data_path, const char* index_path) {
    char journal[PATH_BUFFER_SIZE];
    journal_path_of(data_path, journal);
    const char* const paths[] = {data_path, index_path};
    DOS_TRANSACTION* transaction = dos_begin(journal, paths, index_path != nullptr ? 2 : 1);
    if (transaction == nullptr) db_errno = DBE_TRANSACTION;
    return transaction;
}

bool write_prologue(DBTABLE* table) {
    if (!table_prologue(table)) return false;
    if (table->read_only) {
        db_errno = DBE_READ_ONLY;
        return false;
    }
    return true;
}

void db_set_lock_wait(uint32_t milliseconds) { lock_wait_ms = milliseconds; }

int db_begin(DBTABLE* table) {
    if (!write_prologue(table)) return -1;
    if (table->transaction != nullptr) return db_fail(DBE_TRANSACTION);
    table->transaction = begin_file_transaction(table->data_path, table->index_path);
    return table->transaction != nullptr ? 1 : -1;
}

// The changes go from the block cache into the file layer, which writes them
// to the files under its journal.
int db_commit(DBTABLE* table) {
    if (!table_prologue(table)) return -1;
    if (table->transaction == nullptr) return db_fail(DBE_TRANSACTION);
    if (db_flush_table(table) != 1) {
        const int16_t code = db_errno;
        db_rollback(table);
        return db_fail(code);
    }
    DOS_TRANSACTION* transaction = table->transaction;
    table->transaction = nullptr;
    if (dos_commit(transaction) == 0) return 1;
    forget_rolled_back_changes(table);
    return db_fail(DBE_TRANSACTION);
}

int db_rollback(DBTABLE* table) {
    if (!table_prologue(table)) return -1;
    if (table->transaction == nullptr) return db_fail(DBE_TRANSACTION);
    DOS_TRANSACTION* transaction = table->transaction;
    table->transaction = nullptr;
    const bool undone = dos_rollback(transaction) == 0;
    const int reloaded = forget_rolled_back_changes(table);
    if (!undone) return db_fail(DBE_TRANSACTION);
    return reloaded;
}

int db_rollback_all() {
    int result = 1;
    for (DBTABLE* table = open_tables; table != nullptr; table = table->next)
        if (table->transaction != nullptr && db_rollback(table) != 1) result = -1;
    return result;
}
