// Transactions and their rollback journal (states and invariants in
// dos_journal.h, page rules in file_state.h, bytes in journal_format.h).
#include "platform/files/dos_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <memory>
#include <unordered_set>

#include "platform/files/dos_path.h"
#include "platform/files/file_state.h"
#include "platform/files/host_io.h"
#include "platform/files/journal_format.h"

struct TRANSACTION_FILE {
    FILE_STATE* file;
    int64_t original_length;  // -1: the file did not exist
    std::unordered_set<uint32_t> journalled;  // pages whose originals are in the journal
    bool disk_changed;        // a page or length of the file has reached the disk
};

struct TRANSACTION {
    std::string journal_path;
    int journal_fd = -1;          // -1 until the first change creates the journal
    int64_t journal_size = 0;     // bytes written to the journal file
    std::vector<uint8_t> pending;  // journal bytes not yet written
    bool unsynced = false;        // journal bytes written or pending since the last sync
    bool directory_synced = false;
    bool changed = false;         // a file of the transaction was changed
    std::vector<TRANSACTION_FILE> files;
};

namespace {

// Journal bytes gathered in memory before they are written out.
constexpr size_t PENDING_LIMIT = 1u << 20;
// Original pages read from a file per call while journalling a truncation.
constexpr uint32_t TRUNCATION_READ_PAGES = 64;

volatile sig_atomic_t transactions_running = 0;
bool safe_writes = true;

int64_t page_start(uint32_t number) { return int64_t{number} * PAGE_SIZE; }

std::string last_component(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int fail(int error, const std::string& path) {
    file_layer_fail(error, path);
    return -1;
}

int fail_journal(const TRANSACTION* transaction) { return fail(host_last_error(), transaction->journal_path); }

// Creates the journal file with its header; its bytes wait in `pending`.
int open_journal(TRANSACTION* transaction) {
    transaction->changed = true;
    if (transaction->journal_fd >= 0 || !safe_writes) return 0;
    const int fd = host_open(transaction->journal_path.c_str(), O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) return fail_journal(transaction);
    transaction->journal_fd = fd;
    std::vector<JOURNAL_FILE_ENTRY> entries;
    for (const TRANSACTION_FILE& file : transaction->files)
        entries.push_back({file.original_length, last_component(file.file->host_path)});
    journal_append_header(transaction->pending, PAGE_SIZE, entries);
    transaction->unsynced = true;
    return 0;
}

int write_pending(TRANSACTION* transaction) {
    if (transaction->journal_fd < 0) transaction->pending.clear();
    if (transaction->pending.empty()) return 0;
    if (host_pwrite(transaction->journal_fd, transaction->pending.data(), transaction->pending.size(),
                    transaction->journal_size) < 0)
        return fail_journal(transaction);
    transaction->journal_size += static_cast<int64_t>(transaction->pending.size());
    transaction->pending.clear();
    return 0;
}

int append_original(TRANSACTION* transaction, int slot, uint32_t number, const uint8_t* original, uint32_t count) {
    if (open_journal(transaction) != 0) return -1;
    if (!safe_writes) return 0;
    journal_append_record(transaction->pending, JOURNAL_ORIGINAL, static_cast<uint8_t>(slot), number, original,
                          count, 0);
    transaction->files[static_cast<size_t>(slot)].journalled.insert(number);
    transaction->unsynced = true;
    return transaction->pending.size() >= PENDING_LIMIT ? write_pending(transaction) : 0;
}

// Bytes of page `number` that lie within the file's original length.
uint32_t original_bytes(const TRANSACTION_FILE& file, uint32_t number) {
    return static_cast<uint32_t>(std::clamp<int64_t>(file.original_length - page_start(number), 0, PAGE_SIZE));
}

int sync_journal(TRANSACTION* transaction) {
    if (!transaction->unsynced || !safe_writes) return write_pending(transaction);
    if (write_pending(transaction) != 0) return -1;
    if (host_sync(transaction->journal_fd) != 0) return fail_journal(transaction);
    // The journal's name in its directory must be as durable as its bytes.
    if (!transaction->directory_synced && host_sync_directory_of(transaction->journal_path.c_str()) != 0)
        return fail_journal(transaction);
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
// what will be written and one sync (invariants 1 and 4), then the pages.
int write_out(TRANSACTION* transaction) {
    std::vector<TRANSACTION_FILE*> changed;
    for (size_t slot = 0; slot < transaction->files.size(); ++slot) {
        FILE_STATE* file = transaction->files[slot].file;
        if (!has_changes_to_write(file)) continue;
        if (open_journal(transaction) != 0) return -1;
        changed.push_back(&transaction->files[slot]);
        if (!safe_writes) continue;  // no journal takes the records
        for (const PAGE* page : file_state_dirty_pages(file)) {
            const uint32_t bytes = file_state_page_bytes(file, page->number);
            journal_append_record(transaction->pending, JOURNAL_WRITTEN, static_cast<uint8_t>(slot), page->number,
                                  nullptr, bytes, journal_checksum(page->data, bytes));
        }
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
    if (sync_journal(transaction) != 0) return -1;
    for (TRANSACTION_FILE* entry : changed) {
        entry->disk_changed = true;
        if (file_state_write_dirty(entry->file) != 0) return -1;
    }
    return 0;
}

// Puts the original bytes of every journalled page back, then the original
// lengths (a file that did not exist is deleted), and syncs the files.
int restore(const JOURNAL_CONTENTS& journal, const std::vector<int>& fds, const std::vector<std::string>& paths) {
    for (const JOURNAL_RECORD& record : journal.records) {
        if (record.kind != JOURNAL_ORIGINAL || fds[record.file] < 0) continue;
        if (host_pwrite(fds[record.file], record.payload, record.count, page_start(record.page)) < 0)
            return fail(host_last_error(), paths[record.file]);
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) continue;
        const int64_t original = journal.files[i].original_length;
        if (original < 0) {
            if (host_unlink(paths[i].c_str()) != 0 && host_last_error() != ENOENT)
                return fail(host_last_error(), paths[i]);
            continue;
        }
        if (host_truncate(fds[i], original) != 0 || host_sync(fds[i]) != 0) return fail(host_last_error(), paths[i]);
    }
    return 0;
}

int read_whole(int fd, std::vector<uint8_t>* bytes) {
    struct stat status{};
    if (host_fstat(fd, &status) != 0) return -1;
    bytes->resize(static_cast<size_t>(status.st_size));
    const int64_t got = host_pread(fd, bytes->data(), bytes->size(), 0);
    if (got < 0) return -1;
    bytes->resize(static_cast<size_t>(got));
    return 0;
}

void end_transaction(TRANSACTION* transaction) {
    if (transaction->journal_fd >= 0) host_close(transaction->journal_fd);
    for (TRANSACTION_FILE& entry : transaction->files) {
        entry.file->transaction = nullptr;
        entry.file->transaction_slot = -1;
        entry.file->created_by_lock = false;
        file_state_release(entry.file);
    }
    delete transaction;
    transactions_running = transactions_running - 1;
}

// Undoes the changes of a transaction that has not committed. The journal
// is read back only when something reached the disk.
int undo(TRANSACTION* transaction) {
    bool on_disk = false;
    for (TRANSACTION_FILE& entry : transaction->files) {
        file_state_drop_pages(entry.file);
        on_disk = on_disk || entry.disk_changed;
    }
    if (on_disk && transaction->journal_fd < 0) return fail(ENOTSUP, transaction->journal_path);
    if (on_disk) {
        std::vector<uint8_t> bytes;
        JOURNAL_CONTENTS journal;
        if (write_pending(transaction) != 0) return -1;
        if (read_whole(transaction->journal_fd, &bytes) != 0 || !journal_parse(bytes, &journal))
            return fail_journal(transaction);
        std::vector<int> fds;
        std::vector<std::string> paths;
        for (TRANSACTION_FILE& entry : transaction->files) {
            fds.push_back(entry.file->fd);
            paths.push_back(entry.file->host_path);
        }
        if (restore(journal, fds, paths) != 0) return -1;
        for (TRANSACTION_FILE& entry : transaction->files) file_state_drop_pages(entry.file);
    }
    for (TRANSACTION_FILE& entry : transaction->files) {
        const char* path = entry.file->host_path.c_str();
        if (entry.original_length < 0 && host_unlink(path) != 0 && host_last_error() != ENOENT)
            return fail(host_last_error(), entry.file->host_path);
    }
    if (transaction->journal_fd >= 0 && host_unlink(transaction->journal_path.c_str()) != 0)
        return fail_journal(transaction);
    return 0;
}

// What a journal says of one file, for the check that only this program
// changed it (invariant 4).
struct FILE_HISTORY {
    std::map<uint32_t, const JOURNAL_RECORD*> originals;
    std::multimap<uint32_t, const JOURNAL_RECORD*> written;
    int64_t shortest = INT64_MAX;  // lengths the transaction may have left
    int64_t longest = -1;
};

bool matches_written(const FILE_HISTORY& history, uint32_t page, const uint8_t* disk, uint32_t available) {
    auto [from, to] = history.written.equal_range(page);
    for (auto it = from; it != to; ++it)
        if (it->second->count <= available && journal_checksum(disk, it->second->count) == it->second->value)
            return true;
    return false;
}

// True when the file holds only what the journal's transaction wrote over
// its original bytes: its length lies within the lengths it may have left,
// every page it may have changed holds its original or a write it recorded,
// and beyond the original length there is nothing it did not write.
bool only_our_changes(const FILE_HISTORY& history, int64_t original, int fd, int64_t length) {
    if (length > history.longest || length < history.shortest) return false;
    std::vector<uint8_t> disk(PAGE_SIZE);
    const int64_t pages = (length + PAGE_SIZE - 1) / PAGE_SIZE;
    for (int64_t p = 0; p < pages; ++p) {
        const auto page = static_cast<uint32_t>(p);
        auto original_page = history.originals.find(page);
        const bool beyond = page_start(page) >= original;
        if (original_page == history.originals.end() && !beyond) continue;
        const auto available = static_cast<uint32_t>(std::min<int64_t>(PAGE_SIZE, length - page_start(page)));
        if (host_pread(fd, disk.data(), available, page_start(page)) != available) return false;
        if (matches_written(history, page, disk.data(), available)) continue;
        if (original_page != history.originals.end()) {
            // Bytes past a cut that the file grew over again read as zeros.
            const uint8_t* original_bytes = original_page->second->payload;
            const uint32_t compared = std::min(available, original_page->second->count);
            const int64_t cut = history.shortest - page_start(page);
            for (uint32_t i = 0; i < compared; ++i)
                if (disk[i] != original_bytes[i] && (i < cut || disk[i] != 0)) return false;
            continue;
        }
        if (std::any_of(disk.begin(), disk.begin() + available, [](uint8_t b) { return b != 0; })) return false;
    }
    return true;
}

std::vector<FILE_HISTORY> histories_of(const JOURNAL_CONTENTS& journal) {
    std::vector<FILE_HISTORY> histories(journal.files.size());
    for (size_t i = 0; i < journal.files.size(); ++i) {
        const int64_t original = std::max<int64_t>(journal.files[i].original_length, 0);
        histories[i].shortest = histories[i].longest = original;
    }
    for (const JOURNAL_RECORD& record : journal.records) {
        FILE_HISTORY& history = histories[record.file];
        if (record.kind == JOURNAL_ORIGINAL) history.originals.emplace(record.page, &record);
        if (record.kind == JOURNAL_WRITTEN) {
            history.written.emplace(record.page, &record);
            history.longest = std::max(history.longest, page_start(record.page) + record.count);
        }
        if (record.kind == JOURNAL_LENGTH) {
            const auto length = static_cast<int64_t>(record.value);
            history.shortest = std::min(history.shortest, length);
            history.longest = std::max(history.longest, length);
        }
    }
    return histories;
}

bool resolve(const char* dos_path, std::string* host_path) {
    return dos_path_resolve_file(dos_path, DOS_PATH_CREATE, host_path);
}

}  // namespace

int journal_before_change(TRANSACTION* transaction, int slot, uint32_t number, const uint8_t* original) {
    TRANSACTION_FILE& entry = transaction->files[static_cast<size_t>(slot)];
    const uint32_t bytes = original_bytes(entry, number);
    if (bytes == 0 || entry.journalled.count(number)) return open_journal(transaction);
    return append_original(transaction, slot, number, original, bytes);
}

int journal_before_truncate(TRANSACTION* transaction, int slot, FILE_STATE* file, int64_t length) {
    TRANSACTION_FILE& entry = transaction->files[static_cast<size_t>(slot)];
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
            return fail(host_last_error() != 0 ? host_last_error() : EIO, file->host_path);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* bytes = run.data() + size_t{i} * PAGE_SIZE;
            if (append_original(transaction, slot, number + i, bytes, original_bytes(entry, number + i)) != 0)
                return -1;
        }
        number += count;
    }
    return 0;
}

int journal_spill(TRANSACTION* transaction) {
    if (transaction == nullptr) return fail(EINVAL, "");
    return write_out(transaction);
}

DOS_TRANSACTION* dos_begin(const char* journal_path, const char* const* paths, int count) {
    auto transaction = std::make_unique<TRANSACTION>();
    if (!resolve(journal_path, &transaction->journal_path)) {
        fail(ENOENT, journal_path != nullptr ? journal_path : "");
        return nullptr;
    }
    struct stat status{};
    if (host_stat(transaction->journal_path.c_str(), &status) == 0) {
        fail(EEXIST, transaction->journal_path);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        std::string host_path;
        if (!resolve(paths[i], &host_path)) {
            fail(ENOENT, paths[i]);
            return nullptr;
        }
        FILE_STATE* file = file_state_get(host_path);
        if (file->transaction != nullptr) {
            fail(EBUSY, host_path);
            file_state_release(file);
            return nullptr;
        }
        TRANSACTION_FILE entry{file, -1, {}, false};
        if (host_stat(host_path.c_str(), &status) == 0 && !file->created_by_lock) {
            entry.original_length = status.st_size;
            // Another program changed the file since its pages were cached.
            if (status.st_size != file->disk_length && file->fd >= 0) file_state_drop_pages(file);
        }
        file->transaction = transaction.get();
        file->transaction_slot = i;
        transaction->files.push_back(std::move(entry));
    }
    transactions_running = transactions_running + 1;
    // A file that did not exist may already be on disk (its lock made it):
    // the journal that says so must be there before anything else happens.
    const bool creates = std::any_of(transaction->files.begin(), transaction->files.end(),
                                     [](const TRANSACTION_FILE& f) { return f.original_length < 0; });
    if (creates && (open_journal(transaction.get()) != 0 || sync_journal(transaction.get()) != 0)) {
        dos_rollback(transaction.release());
        return nullptr;
    }
    return transaction.release();
}

int dos_commit(DOS_TRANSACTION* transaction) {
    if (transaction->changed) {
        bool written = write_out(transaction) == 0;
        for (TRANSACTION_FILE& entry : transaction->files) {
            if (!written || !safe_writes) break;
            if (entry.disk_changed && host_sync(entry.file->fd) != 0) {
                fail(host_last_error(), entry.file->host_path);
                written = false;
            }
        }
        if (written && transaction->journal_fd >= 0 && host_unlink(transaction->journal_path.c_str()) != 0) {
            fail_journal(transaction);
            written = false;
        }
        if (!written) {
            dos_rollback(transaction);
            return -1;
        }
    }
    end_transaction(transaction);
    return 0;
}

void dos_set_safe_writes(bool on) { safe_writes = on; }

int dos_rollback(DOS_TRANSACTION* transaction) {
    // A failure that led to the rollback is the one to report, not what the
    // undoing met afterwards.
    const FILE_LAYER_ERROR cause = file_layer_error();
    const int result = undo(transaction);
    if (result == 0 && cause.code != 0) file_layer_restore(cause);
    end_transaction(transaction);
    return result;
}

int dos_transactions_running() { return transactions_running; }

int dos_journal_exists(const char* journal_path) {
    std::string host_path;
    if (!resolve(journal_path, &host_path)) return fail(ENOENT, journal_path);
    struct stat status{};
    if (host_stat(host_path.c_str(), &status) == 0) return 1;
    return host_last_error() == ENOENT ? 0 : fail(host_last_error(), host_path);
}

DOS_RECOVERY dos_recover(const char* journal_path, const char* const* paths, int count) {
    std::string journal_host;
    if (!resolve(journal_path, &journal_host)) return DOS_RECOVERY_NONE;
    const int journal_fd = host_open(journal_host.c_str(), O_RDWR);
    if (journal_fd < 0) {
        if (host_last_error() == ENOENT) return DOS_RECOVERY_NONE;
        fail(host_last_error(), journal_host);
        return DOS_RECOVERY_FAILED;
    }
    std::vector<uint8_t> bytes;
    JOURNAL_CONTENTS journal;
    const bool readable = read_whole(journal_fd, &bytes) == 0;
    host_close(journal_fd);
    if (!readable) {
        fail(host_last_error(), journal_host);
        return DOS_RECOVERY_FAILED;
    }
    // A journal whose header never reached the disk whole was never synced:
    // its transaction wrote nothing to the files, and undoing it is deleting it.
    if (!journal_parse(bytes, &journal)) {
        if (host_unlink(journal_host.c_str()) != 0) {
            fail(host_last_error(), journal_host);
            return DOS_RECOVERY_FAILED;
        }
        return DOS_RECOVERY_DONE;
    }
    std::vector<std::string> hosts(static_cast<size_t>(count));
    std::vector<int> fds(static_cast<size_t>(count), -1);
    if (journal.page_size != PAGE_SIZE || journal.files.size() != static_cast<size_t>(count)) {
        fail(EINVAL, journal_host);
        return DOS_RECOVERY_FAILED;
    }
    const std::vector<FILE_HISTORY> histories = histories_of(journal);
    DOS_RECOVERY verdict = DOS_RECOVERY_DONE;
    for (size_t i = 0; i < hosts.size() && verdict == DOS_RECOVERY_DONE; ++i) {
        if (!resolve(paths[i], &hosts[i]) || last_component(hosts[i]) != journal.files[i].name) {
            fail(EINVAL, journal_host);
            verdict = DOS_RECOVERY_FAILED;
            break;
        }
        fds[i] = host_open(hosts[i].c_str(), O_RDWR);
        if (fds[i] < 0) {
            const bool missing = host_last_error() == ENOENT;
            if (missing && journal.files[i].original_length < 0) continue;
            if (missing) verdict = DOS_RECOVERY_CHANGED_SINCE;
            else {
                fail(host_last_error(), hosts[i]);
                verdict = DOS_RECOVERY_FAILED;
            }
            break;
        }
        struct stat status{};
        if (host_fstat(fds[i], &status) != 0) {
            fail(host_last_error(), hosts[i]);
            verdict = DOS_RECOVERY_FAILED;
        } else if (!only_our_changes(histories[i], journal.files[i].original_length, fds[i], status.st_size)) {
            verdict = DOS_RECOVERY_CHANGED_SINCE;
        }
    }
    if (verdict == DOS_RECOVERY_DONE) {
        if (restore(journal, fds, hosts) != 0) verdict = DOS_RECOVERY_FAILED;
        else if (host_unlink(journal_host.c_str()) != 0) {
            fail(host_last_error(), journal_host);
            verdict = DOS_RECOVERY_FAILED;
        }
    }
    for (int fd : fds)
        if (fd >= 0) host_close(fd);
    for (const std::string& host : hosts)
        if (FILE_STATE* file = file_state_find(host)) file_state_drop_pages(file);
    return verdict;
}
