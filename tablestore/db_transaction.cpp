// A table's locks, the playback of an interrupted change, and transactions.
//
// A table's lock lives on both of its files for as long as it is open. Its
// journal (NAME.JNL beside NAME.DB) exists only while a transaction runs; one
// found at open belongs to a change that never committed and is played back
// under the exclusive lock before anything else reads the files. A journal
// beside a data file that does not exist belongs to a creation cut off
// before its files were made (db_begin_create_table and db_replace_held_files
// make missing files only once the journal that says they did not exist is
// synced); it is played back without a lock, as there is no file to lock.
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

int16_t recovery_failure_code() { return lacks_write_access(dos_error_code()) ? DBE_CANNOT_UNDO : DBE_TRANSACTION; }

// Whether the table's files, which this program holds locked, are a sound
// table (files that are no table, empty ones too, are not). The check finds
// the table open here and checks it as it is. 1, 0, or -1 (db_errno).
int held_table_sound(const char* data_path, const char* index_path) {
    if (ensure_engine_started() != 1) return -1;
    DBTABLE* table = open_locked_table(data_path, index_path, false, false);
    if (table == nullptr) return db_errno == DBE_NO_MEMORY ? -1 : 0;
    const int sound = db_check_table(data_path, nullptr, 0);
    release_table(table, false);
    return sound == 1 ? 1 : 0;
}

// A journal without a whole header was never synced, so its change reached
// no file, unless the journal was cut after its pages did: it is deleted
// only when the table checks sound (files emptied by a change that reached
// them are no table), or when there is no data file (a creation cut off
// before it made its files, which come only after a whole header). 1, or
// -1 with DBE_JOURNAL_DAMAGED when it stays.
int discard_unwritten_journal(const char* data_path, const char* index_path, const char* journal) {
    const int untouched = file_exists(data_path) ? held_table_sound(data_path, index_path) : 1;
    if (untouched < 0) return -1;
    if (untouched == 0) return db_fail(DBE_JOURNAL_DAMAGED);
    return dos_discard_journal(journal) == 0 ? 1 : db_fail(recovery_failure_code());
}

// Plays back (or deletes) a journal found beside the table, under the
// exclusive locks (none when there is no data file to lock: see the top of
// the file). 1, or -1 with the db_errno that says why it stays.
int settle_journal(const char* data_path, const char* index_path, const char* journal, bool* recovered) {
    const char* const paths[] = {data_path, index_path};
    switch (dos_recover(journal, paths, 2)) {
    case DOS_RECOVERY_NONE:
    case DOS_RECOVERY_NOTHING_TO_UNDO: return 1;
    case DOS_RECOVERY_DONE: *recovered = true; return 1;
    case DOS_RECOVERY_NO_HEADER: return discard_unwritten_journal(data_path, index_path, journal);
    case DOS_RECOVERY_CHANGED_SINCE: return db_fail(DBE_NEEDS_REPAIR);
    case DOS_RECOVERY_DAMAGED: return db_fail(DBE_JOURNAL_DAMAGED);
    case DOS_RECOVERY_FAILED: break;
    }
    return db_fail(recovery_failure_code());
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
    if (settle_journal(data_path, index_path, journal, recovered) != 1) return -1;
    if (!writing && lock_files(data_path, index_path, DOS_LOCK_SHARED, false) != 1) return -1;
    return 1;
}

// Settles the journal of a creation cut off before its data file was made
// (see the top of the file): 1 when there is none, or as settle_journal.
int undo_cut_creation(const char* data_path, const char* index_path, bool* recovered) {
    char journal[PATH_BUFFER_SIZE];
    journal_path_of(data_path, journal);
    if (dos_journal_exists(journal) != 1 || file_exists(data_path)) return 1;
    return settle_journal(data_path, index_path, journal, recovered);
}

// When a failed transaction of the table could not be undone, the table
// takes no more changes.
int transaction_failed(DBTABLE* table, int result) {
    if (result == DOS_NOT_UNDONE) table->undo_failed = true;
    return file_transaction_failed(result);
}

}  // namespace

bool file_exists(const char* path) {
    const int handle = dos_open_read_only(path);
    if (handle < 0) return dos_error_code() != ENOENT;
    dos_close(handle);
    return true;
}

int file_transaction_failed(int result) { return db_fail(result == DOS_NOT_UNDONE ? DBE_UNDO_FAILED : DBE_TRANSACTION); }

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
    if (table->read_only || table->undo_failed) {
        db_errno = table->read_only ? DBE_READ_ONLY : DBE_UNDO_FAILED;
        return false;
    }
    return true;
}

void db_set_lock_wait(uint32_t milliseconds) { lock_wait_ms = milliseconds; }

// What earlier changes left in the index engine's cache is written first:
// a rollback discards the cache, and must return to the table as they left
// it.
int db_begin(DBTABLE* table) {
    if (!write_prologue(table)) return -1;
    if (table->transaction != nullptr) return db_fail(DBE_TRANSACTION);
    if (db_flush_table(table) != 1) return -1;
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
        return db_rollback(table) == -1 && db_errno == DBE_UNDO_FAILED ? -1 : db_fail(code);
    }
    DOS_TRANSACTION* transaction = table->transaction;
    table->transaction = nullptr;
    const int committed = dos_commit(transaction);
    if (committed == 0) return 1;
    forget_rolled_back_changes(table);
    return transaction_failed(table, committed);
}

int db_keep_journal(DBTABLE* table, const char* host_path, bool* kept) {
    *kept = false;
    if (!table_prologue(table)) return -1;
    if (table->transaction == nullptr) return db_fail(DBE_TRANSACTION);
    dos_keep_journal(table->transaction, host_path, kept);
    return 1;
}

int db_rollback(DBTABLE* table) {
    if (!table_prologue(table)) return -1;
    if (table->transaction == nullptr) return db_fail(DBE_TRANSACTION);
    DOS_TRANSACTION* transaction = table->transaction;
    table->transaction = nullptr;
    const int undone = dos_rollback(transaction);
    const int reloaded = forget_rolled_back_changes(table);
    if (undone != 0) return transaction_failed(table, undone);
    return reloaded;
}

int db_rollback_all() {
    int result = 1;
    for (DBTABLE* table = open_tables; table != nullptr; table = table->next)
        if (table->transaction != nullptr && db_rollback(table) != 1) result = -1;
    return result;
}
