// The playback of a journal left by an interrupted transaction, with its
// check that the files hold only that transaction's changes (invariants 3
// and 4 in dos_journal.h).
#include "platform/files/journal_playback.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/files/dos_journal.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_state.h"
#include "platform/files/host_io.h"

namespace {

// What a journal says of one file, for the check that only this program
// changed it (invariant 4).
struct FILE_HISTORY {
    std::map<uint32_t, const JOURNAL_RECORD*> originals;
    std::multimap<uint32_t, const JOURNAL_RECORD*> written;
    int64_t shortest = INT64_MAX;  // lengths the transaction may have left
    int64_t longest = -1;
};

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

bool matches_written(const FILE_HISTORY& history, uint32_t page, const uint8_t* disk, uint32_t available) {
    auto [from, to] = history.written.equal_range(page);
    for (auto it = from; it != to; ++it)
        if (it->second->count <= available && journal_checksum(disk, it->second->count) == it->second->value)
            return true;
    return false;
}

// True when the `available` bytes of page `page` on disk are what the
// transaction may have left there: a write it recorded, else its original
// bytes (`original`, null for a page beyond the original length, which must
// then be zeros).
bool page_is_ours(const FILE_HISTORY& history, uint32_t page, const uint8_t* disk, uint32_t available,
                  const JOURNAL_RECORD* original) {
    if (matches_written(history, page, disk, available)) return true;
    if (original == nullptr) return std::all_of(disk, disk + available, [](uint8_t b) { return b == 0; });
    // Bytes past a cut that the file grew over again read as zeros.
    const uint32_t compared = std::min(available, original->count);
    const int64_t cut = history.shortest - page_start(page);
    for (uint32_t i = 0; i < compared; ++i)
        if (disk[i] != original->payload[i] && (i < cut || disk[i] != 0)) return false;
    return true;
}

// True when the file holds only what the journal's transaction wrote over
// its original bytes: its length lies within the lengths it may have left,
// every page it may have changed holds its original or a write it recorded,
// and beyond the original length there is nothing it did not write.
bool only_our_changes(const FILE_HISTORY& history, int64_t original_length, int fd, int64_t length) {
    if (length > history.longest || length < history.shortest) return false;
    std::vector<uint8_t> disk(PAGE_SIZE);
    const int64_t pages = (length + PAGE_SIZE - 1) / PAGE_SIZE;
    for (int64_t p = 0; p < pages; ++p) {
        const auto page = static_cast<uint32_t>(p);
        const auto journalled = history.originals.find(page);
        const JOURNAL_RECORD* original = journalled == history.originals.end() ? nullptr : journalled->second;
        // A page of the original length without its original in the journal
        // was never changed.
        if (original == nullptr && page_start(page) < original_length) continue;
        const uint32_t available = page_bytes_below(length, page);
        if (host_pread(fd, disk.data(), available, page_start(page)) != available) return false;
        if (!page_is_ours(history, page, disk.data(), available, original)) return false;
    }
    return true;
}

DOS_RECOVERY recovery_failed(int error, const std::string& path) {
    file_layer_fail(error, path);
    return DOS_RECOVERY_FAILED;
}

// The journal's bytes: 1, 0 when there is no journal, -1 (error kept) when
// it cannot be read.
int read_journal(const std::string& journal_host, std::vector<uint8_t>* bytes) {
    const int fd = host_open(journal_host.c_str(), O_RDWR);
    if (fd < 0) return host_last_error() == ENOENT ? 0 : file_layer_fail(host_last_error(), journal_host);
    const bool readable = journal_read_whole(fd, bytes) == 0;
    host_close(fd);
    return readable ? 1 : file_layer_fail(host_last_error(), journal_host);
}

// Deleting the journal ends its playback.
DOS_RECOVERY delete_journal(const std::string& journal_host) {
    if (host_unlink(journal_host.c_str()) != 0) return recovery_failed(host_last_error(), journal_host);
    return DOS_RECOVERY_DONE;
}

// The files of a journal being played back: their host paths (empty until
// resolved) and descriptors (-1 while not open).
struct PLAYBACK_FILES {
    std::vector<std::string> hosts;
    std::vector<int> fds;
};

// Opens file `i` of the journal at `dos_path` and checks it (invariant 4).
// DONE when it may be played back (also when it is a file the transaction
// created and it is gone: it stays unopened), CHANGED_SINCE, or FAILED.
DOS_RECOVERY open_and_check(const JOURNAL_CONTENTS& journal, const FILE_HISTORY& history, size_t i,
                            const char* dos_path, const std::string& journal_host, PLAYBACK_FILES* files) {
    const JOURNAL_FILE_ENTRY& entry = journal.files[i];
    std::string& host = files->hosts[i];
    if (!dos_path_resolve_file(dos_path, DOS_PATH_CREATE, &host) || dos_path_last_component(host) != entry.name)
        return recovery_failed(EINVAL, journal_host);
    const int fd = files->fds[i] = host_open(host.c_str(), O_RDWR);
    if (fd < 0) {
        if (host_last_error() != ENOENT) return recovery_failed(host_last_error(), host);
        return entry.original_length < 0 ? DOS_RECOVERY_DONE : DOS_RECOVERY_CHANGED_SINCE;
    }
    struct stat status{};
    if (host_fstat(fd, &status) != 0) return recovery_failed(host_last_error(), host);
    return only_our_changes(history, entry.original_length, fd, status.st_size) ? DOS_RECOVERY_DONE
                                                                                 : DOS_RECOVERY_CHANGED_SINCE;
}

// Checks every file of the journal and, when each holds only its
// transaction's changes, restores them and deletes the journal.
DOS_RECOVERY play_back(const JOURNAL_CONTENTS& journal, const std::string& journal_host, const char* const* paths,
                       PLAYBACK_FILES* files) {
    const std::vector<FILE_HISTORY> histories = histories_of(journal);
    for (size_t i = 0; i < journal.files.size(); ++i) {
        const DOS_RECOVERY verdict = open_and_check(journal, histories[i], i, paths[i], journal_host, files);
        if (verdict != DOS_RECOVERY_DONE) return verdict;
    }
    if (journal_restore(journal, files->fds, files->hosts) != 0) return DOS_RECOVERY_FAILED;
    return delete_journal(journal_host);
}

}  // namespace

int journal_read_whole(int fd, std::vector<uint8_t>* bytes) {
    struct stat status{};
    if (host_fstat(fd, &status) != 0) return -1;
    bytes->resize(static_cast<size_t>(status.st_size));
    const int64_t got = host_pread(fd, bytes->data(), bytes->size(), 0);
    if (got < 0) return -1;
    bytes->resize(static_cast<size_t>(got));
    return 0;
}

int journal_restore(const JOURNAL_CONTENTS& journal, const std::vector<int>& fds, const std::vector<std::string>& paths) {
    for (const JOURNAL_RECORD& record : journal.records) {
        if (record.kind != JOURNAL_ORIGINAL || fds[record.file] < 0) continue;
        if (host_pwrite(fds[record.file], record.payload, record.count, page_start(record.page)) < 0)
            return file_layer_fail(host_last_error(), paths[record.file]);
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) continue;
        const int64_t original = journal.files[i].original_length;
        if (original < 0) {
            if (host_unlink(paths[i].c_str()) != 0 && host_last_error() != ENOENT)
                return file_layer_fail(host_last_error(), paths[i]);
            continue;
        }
        if (host_truncate(fds[i], original) != 0 || host_sync(fds[i]) != 0)
            return file_layer_fail(host_last_error(), paths[i]);
    }
    return 0;
}

int dos_journal_exists(const char* journal_path) {
    std::string host_path;
    if (!dos_path_resolve_file(journal_path, DOS_PATH_CREATE, &host_path)) return file_layer_fail(ENOENT, journal_path);
    struct stat status{};
    if (host_stat(host_path.c_str(), &status) == 0) return 1;
    return host_last_error() == ENOENT ? 0 : file_layer_fail(host_last_error(), host_path);
}

DOS_RECOVERY dos_recover(const char* journal_path, const char* const* paths, int count) {
    std::string journal_host;
    if (!dos_path_resolve_file(journal_path, DOS_PATH_CREATE, &journal_host)) return DOS_RECOVERY_NONE;
    std::vector<uint8_t> bytes;
    const int found = read_journal(journal_host, &bytes);
    if (found <= 0) return found == 0 ? DOS_RECOVERY_NONE : DOS_RECOVERY_FAILED;
    // A journal whose header never reached the disk whole was never synced:
    // its transaction wrote nothing to the files, and undoing it is deleting it.
    JOURNAL_CONTENTS journal;
    if (!journal_parse(bytes, &journal)) return delete_journal(journal_host);
    if (journal.page_size != PAGE_SIZE || journal.files.size() != static_cast<size_t>(count))
        return recovery_failed(EINVAL, journal_host);
    PLAYBACK_FILES files{std::vector<std::string>(journal.files.size()), std::vector<int>(journal.files.size(), -1)};
    const DOS_RECOVERY verdict = play_back(journal, journal_host, paths, &files);
    for (int fd : files.fds)
        if (fd >= 0) host_close(fd);
    for (const std::string& host : files.hosts)
        if (FILE_STATE* file = file_state_find(host)) file_state_drop_pages(file);
    return verdict;
}
