// Transactions and their rollback journal: the write side and the undo of
// a transaction that does not commit (states and invariants in
// dos_journal.h, page rules in file_state.h, bytes in journal_format.h, the
// playback of a journal in journal_playback.cpp).
#include "platform/files/dos_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <unordered_set>

#include "platform/files/dos_path.h"
#include "platform/files/file_state.h"
#include "platform/files/host_io.h"
#include "platform/files/journal_format.h"
#include "platform/files/journal_playback.h"

struct TRANSACTION_FILE {
    FILE_STATE* file;
    std::string dos_name;     // as the journal names it
    int64_t original_length;  // -1: the file did not exist
    std::unordered_set<uint32_t> journalled;  // pages whose originals are in the journal
    bool disk_changed;        // a page or length of the file has reached the disk
};

constexpr mode_t PERMISSION_BITS = 0777;
constexpr mode_t NO_MODE = ~mode_t{0};

struct DOS_TRANSACTION {
    std::string journal_path;
    mode_t journal_mode = NO_MODE;  // the permissions of the first file, if it exists
    int journal_fd = -1;          // -1 until the first change creates the journal
    bool journal_deleted = false;  // the commit deleted or moved it (its bytes stay readable through journal_fd)
    std::string keep_path;        // where the commit moves the journal to keep it; "" to delete it
    bool* kept = nullptr;         // set once the commit kept it there
    int64_t journal_size = 0;     // bytes written to the journal file
    std::vector<uint8_t> header;  // the journal's header as it is to be on disk
    std::vector<uint8_t> pending;  // journal bytes not yet written
    bool unsynced = false;        // journal bytes written or pending since the last sync
    bool directory_synced = false;
    bool changed = false;         // a file of the transaction was changed
    // The failed write or sync that ended the transaction (invariant 6);
    // code 0 while there is none.
    FILE_LAYER_ERROR failure{0, ""};
    std::vector<TRANSACTION_FILE> files;
};

namespace {

// Journal bytes gathered in memory before they are written out.
constexpr size_t PENDING_LIMIT = 1u << 20;
// Original pages read from a file per call while journalling a truncation.
constexpr uint32_t TRUNCATION_READ_PAGES = 64;

volatile sig_atomic_t transactions_running = 0;
bool safe_writes = true;
bool directory_syncs = true;

// Keeps the failure of a write or sync as the one that ended the
// transaction (the first such failure stays); returns -1.
int end_by_failure(DOS_TRANSACTION* transaction, int error, const std::string& path) {
    if (transaction->failure.code == 0) transaction->failure = FILE_LAYER_ERROR{error, path};
    return file_layer_fail(error, path);
}

int fail_journal(DOS_TRANSACTION* transaction) {
    return end_by_failure(transaction, host_last_error(), transaction->journal_path);
}

// -1 with the failure kept when the transaction has ended by one.
int ended(const DOS_TRANSACTION* transaction) {
    if (transaction->failure.code == 0) return 0;
    file_layer_restore(transaction->failure);
    return -1;
}

int sync_journal_directory(DOS_TRANSACTION* transaction) {
    if (!directory_syncs || host_sync_directory_of(transaction->journal_path.c_str()) == 0) return 0;
    return end_by_failure(transaction, host_last_error(), transaction->journal_path);
}

// The journal is made with the permissions of the table's data file (the
// first file), so that no one may rewrite a hot journal who may not rewrite
// the table.
int create_journal_file(const DOS_TRANSACTION* transaction) {
    const char* path = transaction->journal_path.c_str();
    if (transaction->journal_mode != NO_MODE) return host_create_with_mode(path, O_RDWR, transaction->journal_mode);
    return host_open(path, O_RDWR | O_CREAT | O_EXCL);
}

int write_pending(DOS_TRANSACTION* transaction) {
    if (transaction->journal_fd < 0) transaction->pending.clear();
    if (transaction->pending.empty()) return 0;
    if (host_pwrite(transaction->journal_fd, transaction->pending.data(), transaction->pending.size(),
                    transaction->journal_size) < 0)
        return fail_journal(transaction);
    transaction->journal_size += static_cast<int64_t>(transaction->pending.size());
    transaction->pending.clear();
    return 0;
}

// Creates the journal file with its header, so that a journal left by a
// program ended now tells at once that nothing reached the files.
int open_journal(DOS_TRANSACTION* transaction) {
    if (ended(transaction) != 0) return -1;
    transaction->changed = true;
    if (transaction->journal_fd >= 0 || !safe_writes) return 0;
    const int fd = create_journal_file(transaction);
    if (fd < 0) return fail_journal(transaction);
    transaction->journal_fd = fd;
    transaction->pending = transaction->header;
    transaction->unsynced = true;
    return write_pending(transaction);
}

int append_original(DOS_TRANSACTION* transaction, size_t slot, uint32_t number, const uint8_t* original,
                    uint32_t count) {
    if (open_journal(transaction) != 0) return -1;
    if (!safe_writes) return 0;
    journal_append_record(transaction->pending, JOURNAL_ORIGINAL, static_cast<uint8_t>(slot), number, original,
                          count, 0);
    transaction->files[slot].journalled.insert(number);
    transaction->unsynced = true;
    return transaction->pending.size() >= PENDING_LIMIT ? write_pending(transaction) : 0;
}

// Bytes of page `number` that lie within the file's original length.
uint32_t original_bytes(const TRANSACTION_FILE& file, uint32_t number) {
    return page_bytes_below(file.original_length, number);
}

// Makes the journal durable: its bytes, then (when `seal`) its header's
// sealed length, each synced; then, the first time, its name in the
// directory.
int sync_journal(DOS_TRANSACTION* transaction, bool seal) {
    if (!transaction->unsynced || !safe_writes) return write_pending(transaction);
    if (write_pending(transaction) != 0) return -1;
    if (host_sync(transaction->journal_fd) != 0) return fail_journal(transaction);
    if (seal) {
        journal_seal_header(transaction->header.data(), static_cast<uint64_t>(transaction->journal_size));
        if (host_pwrite(transaction->journal_fd, transaction->header.data(), transaction->header.size(), 0) < 0 ||
            host_sync(transaction->journal_fd) != 0)
            return fail_journal(transaction);
    }
    if (!transaction->directory_synced && sync_journal_directory(transaction) != 0) return -1;
    transaction->directory_synced = true;
    transaction->unsynced = false;
    return 0;
}

// Whether the file has pages or a length that the disk does not have yet.
bool has_changes_to_write(FILE_STATE* file) {
    return !file_state_dirty_pages(file).empty() || file->length != file->disk_length ||
           file->stale_from < file->disk_length;
}

// Writes every dirty page of the transaction's files: first the records of
// what will be written and the journal sealed (invariants 1, 4 and 5), then
// the pages.
int write_out(DOS_TRANSACTION* transaction) {
    if (ended(transaction) != 0) return -1;
    std::vector<TRANSACTION_FILE*> changed;
    for (size_t slot = 0; slot < transaction->files.size(); ++slot) {
        FILE_STATE* file = transaction->files[slot].file;
        if (!has_changes_to_write(file)) continue;
        if (open_journal(transaction) != 0) return -1;
        changed.push_back(&transaction->files[slot]);
        if (!safe_writes) continue;  // no journal takes the records
        for (const PAGE* page : file_state_dirty_pages(file))
            journal_append_record(transaction->pending, JOURNAL_WRITTEN, static_cast<uint8_t>(slot), page->number,
                                  page->data, file_state_page_bytes(file, page->number), 0);
        // The lengths the file passes through: cut to where a truncation left
        // it, then grown by the pages, then its length.
        if (file->stale_from < file->disk_length)
            journal_append_record(transaction->pending, JOURNAL_LENGTH, static_cast<uint8_t>(slot), 0, nullptr, 0,
                                  static_cast<uint64_t>(file->stale_from));
        journal_append_record(transaction->pending, JOURNAL_LENGTH, static_cast<uint8_t>(slot), 0, nullptr, 0,
                              static_cast<uint64_t>(file->length));
        transaction->unsynced = true;
    }
    if (changed.empty()) return 0;
    if (sync_journal(transaction, true) != 0) return -1;
    for (TRANSACTION_FILE* entry : changed) {
        entry->disk_changed = true;
        if (file_state_write_dirty(entry->file) != 0) {
            const FILE_LAYER_ERROR error = file_layer_error();
            return end_by_failure(transaction, error.code, error.host_path);
        }
    }
    return 0;
}

void end_transaction(DOS_TRANSACTION* transaction) {
    if (transaction->journal_fd >= 0) host_close(transaction->journal_fd);
    for (TRANSACTION_FILE& entry : transaction->files) {
        entry.file->transaction = nullptr;
        entry.file->created_by_lock = false;
        file_state_release(entry.file);
    }
    delete transaction;
    transactions_running = transactions_running - 1;
}

// Puts back the pages and lengths that reached the files, from the journal
// as it is on disk (its sealed part describes every page written).
int restore_from_journal(DOS_TRANSACTION* transaction) {
    std::vector<uint8_t> bytes;
    JOURNAL_CONTENTS journal;
    if (journal_read_whole(transaction->journal_fd, &bytes) != 0) return fail_journal(transaction);
    if (journal_parse(bytes, &journal) != JOURNAL_WHOLE) return file_layer_fail(EIO, transaction->journal_path);
    std::vector<int> fds;
    std::vector<std::string> paths;
    for (TRANSACTION_FILE& entry : transaction->files) {
        fds.push_back(entry.file->fd);
        paths.push_back(entry.file->host_path);
    }
    if (journal_restore(journal, fds, paths) != 0) return -1;
    for (TRANSACTION_FILE& entry : transaction->files) file_state_drop_pages(entry.file);
    return 0;
}

// Undoes the changes of a transaction that has not committed. The journal
// is read back only when something reached the disk. -1 when the files
// could not be restored: the journal then stays (unless the commit had
// deleted it already).
int undo(DOS_TRANSACTION* transaction) {
    bool on_disk = false;
    for (TRANSACTION_FILE& entry : transaction->files) {
        file_state_drop_pages(entry.file);
        on_disk = on_disk || entry.disk_changed;
    }
    if (on_disk && transaction->journal_fd < 0) return file_layer_fail(ENOTSUP, transaction->journal_path);
    if (on_disk && restore_from_journal(transaction) != 0) return -1;
    bool removed = false;
    for (TRANSACTION_FILE& entry : transaction->files) {
        const char* path = entry.file->host_path.c_str();
        if (entry.original_length >= 0) continue;
        if (host_unlink(path) == 0) removed = true;
        else if (host_last_error() != ENOENT) return file_layer_fail(host_last_error(), entry.file->host_path);
    }
    if (transaction->journal_fd >= 0 && !transaction->journal_deleted) {
        if (host_unlink(transaction->journal_path.c_str()) != 0) return file_layer_fail(host_last_error(), transaction->journal_path);
        removed = true;
    }
    // The files are as before whether or not the directory's sync holds:
    // a journal that comes back only restores them again.
    if (removed && directory_syncs) host_sync_directory_of(transaction->journal_path.c_str());
    return 0;
}

// The index of `file` among the files of the transaction that covers it.
size_t slot_of(const FILE_STATE* file) {
    const std::vector<TRANSACTION_FILE>& files = file->transaction->files;
    const auto covers = [file](const TRANSACTION_FILE& entry) { return entry.file == file; };
    return static_cast<size_t>(std::find_if(files.begin(), files.end(), covers) - files.begin());
}

// The page cache's hooks (PAGE_HOOKS in file_state.h).

// Journals the page's original bytes if it lies within the file's original
// length and they are not in the journal yet.
int journal_before_change(FILE_STATE* file, uint32_t number, const uint8_t* original) {
    DOS_TRANSACTION* transaction = file->transaction;
    const size_t slot = slot_of(file);
    const TRANSACTION_FILE& entry = transaction->files[slot];
    const uint32_t bytes = original_bytes(entry, number);
    if (bytes == 0 || entry.journalled.count(number)) return open_journal(transaction);
    return append_original(transaction, slot, number, original, bytes);
}

// Journals every original page that a cut to `length` would lose.
int journal_before_truncate(FILE_STATE* file, int64_t length) {
    DOS_TRANSACTION* transaction = file->transaction;
    const size_t slot = slot_of(file);
    const TRANSACTION_FILE& entry = transaction->files[slot];
    if (open_journal(transaction) != 0) return -1;
    if (length >= entry.original_length || !safe_writes) return 0;
    const auto first = static_cast<uint32_t>(length / PAGE_SIZE);
    const auto end = static_cast<uint32_t>((entry.original_length + PAGE_SIZE - 1) / PAGE_SIZE);
    std::vector<uint8_t> run;
    for (uint32_t number = first; number < end;) {
        if (entry.journalled.count(number)) {
            ++number;
            continue;
        }
        if (const PAGE* cached = file_state_cached(file, number)) {
            if (append_original(transaction, slot, number, cached->data, original_bytes(entry, number)) != 0)
                return -1;
            ++number;
            continue;
        }
        // Pages never changed in this transaction hold their original bytes
        // on disk: read a run of them at once.
        uint32_t count = 1;
        while (count < TRUNCATION_READ_PAGES && number + count < end && !entry.journalled.count(number + count) &&
               file_state_cached(file, number + count) == nullptr)
            ++count;
        const int64_t wanted = std::min<int64_t>(page_start(number + count), entry.original_length) - page_start(number);
        run.assign(static_cast<size_t>(wanted), 0);
        if (host_pread(file->fd, run.data(), run.size(), page_start(number)) != wanted)
            return file_layer_fail(host_last_error() != 0 ? host_last_error() : EIO, file->host_path);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* bytes = run.data() + size_t{i} * PAGE_SIZE;
            if (append_original(transaction, slot, number + i, bytes, original_bytes(entry, number + i)) != 0)
                return -1;
        }
        number += count;
    }
    return 0;
}

// Writes every dirty page of the file's transaction (invariants 1 and 4).
int journal_spill(FILE_STATE* file) {
    if (file->transaction == nullptr) return file_layer_fail(EINVAL, "");
    return write_out(file->transaction);
}

constexpr PAGE_HOOKS JOURNAL_HOOKS{journal_before_change, journal_before_truncate, journal_spill};

// Takes the journal from beside the files, the commit point: renamed to
// where it is kept when that was asked for and the rename succeeds, else
// deleted. True when it was renamed.
bool remove_journal(DOS_TRANSACTION* transaction, int* result) {
    const bool moved =
        !transaction->keep_path.empty() && host_rename(transaction->journal_path.c_str(), transaction->keep_path.c_str()) == 0;
    *result = moved || host_unlink(transaction->journal_path.c_str()) == 0 ? 0 : fail_journal(transaction);
    return moved;
}

// Makes every change durable; -1 with the failure kept (the transaction
// has ended by it) when any step fails.
int make_durable(DOS_TRANSACTION* transaction) {
    if (write_out(transaction) != 0) return -1;
    if (!safe_writes) return 0;
    for (TRANSACTION_FILE& entry : transaction->files)
        if (entry.disk_changed && host_sync(entry.file->fd) != 0)
            return end_by_failure(transaction, host_last_error(), entry.file->host_path);
    if (transaction->journal_fd < 0) return 0;
    // A kept journal is read back whole later: every byte of it is synced
    // (after write_out the sealed part already holds every record that
    // matters).
    if (!transaction->keep_path.empty() && sync_journal(transaction, true) != 0) return -1;
    int removed = 0;
    const bool moved = remove_journal(transaction, &removed);
    if (removed != 0) return -1;
    transaction->journal_deleted = true;
    if (sync_journal_directory(transaction) != 0) return -1;
    // Committed. The kept journal counts only once its new name is on disk
    // too: a power cut could otherwise lose it.
    if (moved && (!directory_syncs || host_sync_directory_of(transaction->keep_path.c_str()) == 0))
        *transaction->kept = true;
    return 0;
}

}  // namespace

DOS_TRANSACTION* dos_begin(const char* journal_path, const char* const* paths, int count) {
    file_state_set_hooks(JOURNAL_HOOKS);
    auto transaction = std::make_unique<DOS_TRANSACTION>();
    // Until it is running, a failure lets go of the files it covers so far.
    const auto refuse = [&transaction](int error, const std::string& path) {
        for (TRANSACTION_FILE& entry : transaction->files) {
            entry.file->transaction = nullptr;
            file_state_release(entry.file);
        }
        file_layer_fail(error, path);
        return nullptr;
    };
    if (const int error = dos_path_resolve_file(journal_path, DOS_PATH_CREATE, &transaction->journal_path))
        return refuse(error, journal_path != nullptr ? journal_path : "");
    struct stat status{};
    if (host_stat(transaction->journal_path.c_str(), &status) == 0) return refuse(EEXIST, transaction->journal_path);
    std::vector<JOURNAL_FILE_ENTRY> entries;
    for (int i = 0; i < count; ++i) {
        std::string host_path;
        if (const int error = dos_path_resolve_file(paths[i], DOS_PATH_CREATE, &host_path)) return refuse(error, paths[i]);
        FILE_STATE* file = file_state_get(host_path);
        if (file->transaction != nullptr) {
            file_state_release(file);
            return refuse(EBUSY, host_path);
        }
        TRANSACTION_FILE entry{file, dos_path_name(paths[i]), -1, {}, false};
        const bool exists = host_stat(host_path.c_str(), &status) == 0;
        if (exists && i == 0) transaction->journal_mode = status.st_mode & PERMISSION_BITS;
        if (exists && !file->created_by_lock) {
            entry.original_length = status.st_size;
            // Another program changed the file since its pages were cached.
            if (status.st_size != file->disk_length && file->fd >= 0) file_state_drop_pages(file);
        }
        entries.push_back({entry.original_length, entry.dos_name});
        file->transaction = transaction.get();
        transaction->files.push_back(std::move(entry));
    }
    if (!journal_append_header(transaction->header, PAGE_SIZE, 0, entries))
        return refuse(ENAMETOOLONG, transaction->journal_path);
    transactions_running = transactions_running + 1;
    // A file that did not exist may already be on disk (its lock made it):
    // the journal that says so must be there before anything else happens.
    const bool creates = std::any_of(transaction->files.begin(), transaction->files.end(),
                                     [](const TRANSACTION_FILE& f) { return f.original_length < 0; });
    if (creates && (open_journal(transaction.get()) != 0 || sync_journal(transaction.get(), false) != 0)) {
        dos_rollback(transaction.release());
        return nullptr;
    }
    return transaction.release();
}

int dos_commit(DOS_TRANSACTION* transaction) {
    if (ended(transaction) != 0 || (transaction->changed && make_durable(transaction) != 0))
        return dos_rollback(transaction) == 0 ? -1 : DOS_NOT_UNDONE;
    end_transaction(transaction);
    return 0;
}

void dos_keep_journal(DOS_TRANSACTION* transaction, const char* host_path, bool* kept) {
    *kept = false;
    transaction->keep_path = host_path;
    transaction->kept = kept;
}

std::vector<TRANSACTION_FILE_VIEW> transaction_files(const DOS_TRANSACTION* transaction) {
    std::vector<TRANSACTION_FILE_VIEW> files;
    for (const TRANSACTION_FILE& entry : transaction->files) files.push_back({entry.file, entry.dos_name});
    return files;
}

void dos_set_safe_writes(bool on) { safe_writes = on; }

void dos_set_directory_syncs(bool on) { directory_syncs = on; }

int dos_rollback(DOS_TRANSACTION* transaction) {
    // A failure that led to the rollback is the one to report, not what the
    // undoing met afterwards.
    const FILE_LAYER_ERROR cause = transaction->failure.code != 0 ? transaction->failure : file_layer_error();
    const int result = undo(transaction) == 0 ? 0 : DOS_NOT_UNDONE;
    if (result == 0 && cause.code != 0) file_layer_restore(cause);
    end_transaction(transaction);
    return result;
}

int dos_transactions_running() { return transactions_running; }
