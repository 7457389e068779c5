// The playback of a journal left by an interrupted transaction, with its
// checks that the journal can be trusted and that the files hold only that
// transaction's changes (invariants 3 to 5 in dos_journal.h).
#include "platform/files/journal_playback.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/ascii_case.h"
#include "platform/files/dos_journal.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_state.h"
#include "platform/files/host_io.h"

namespace {

// The longest file a DOS offset reaches.
constexpr int64_t MAX_FILE_LENGTH = INT32_MAX;

// What a journal says of one file, for the checks that only this program
// changed it (invariant 4) and that playback can restore it.
struct FILE_HISTORY {
    int64_t original_length;
    std::map<uint32_t, const JOURNAL_RECORD*> originals;
    std::multimap<uint32_t, const JOURNAL_RECORD*> written;
    int64_t shortest;  // lengths the transaction may have left
    int64_t longest;
};

// The histories of the journal's files, or false when its records do not
// fit its header: an original page of another size than the original
// length gives, or twice; a length no DOS file can have.
bool histories_of(const JOURNAL_CONTENTS& journal, std::vector<FILE_HISTORY>* histories) {
    histories->clear();
    for (const JOURNAL_FILE_ENTRY& file : journal.files) {
        if (file.original_length > MAX_FILE_LENGTH) return false;
        const int64_t original = std::max<int64_t>(file.original_length, 0);
        histories->push_back(FILE_HISTORY{file.original_length, {}, {}, original, original});
    }
    for (const JOURNAL_RECORD& record : journal.records) {
        FILE_HISTORY& history = (*histories)[record.file];
        if (record.kind == JOURNAL_ORIGINAL) {
            const uint32_t expected = page_bytes_below(history.original_length, record.page);
            if (record.count != expected || expected == 0 || !history.originals.emplace(record.page, &record).second)
                return false;
        }
        if (record.kind == JOURNAL_WRITTEN) {
            history.written.emplace(record.page, &record);
            history.longest = std::max(history.longest, page_start(record.page) + record.count);
        }
        if (record.kind == JOURNAL_LENGTH) {
            if (record.value > static_cast<uint64_t>(MAX_FILE_LENGTH)) return false;
            const auto length = static_cast<int64_t>(record.value);
            history.shortest = std::min(history.shortest, length);
            history.longest = std::max(history.longest, length);
        }
    }
    return true;
}

bool all_zero(const uint8_t* from, const uint8_t* to) {
    return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

// One page as the checks see it: its bytes on disk and what the journal
// says of it.
struct PAGE_VIEW {
    uint32_t page;
    const uint8_t* disk;
    uint32_t available;  // bytes of the page on disk
    const JOURNAL_RECORD* original;  // null when the journal has none
};

// True when bytes [from, to) of the page are as the transaction found them:
// the original bytes where the journal has them, any bytes of the original
// length where it has none (the page was never changed), zeros beyond the
// original length, and zeros past a cut that the file grew over again.
bool as_found(const FILE_HISTORY& history, const PAGE_VIEW& view, uint32_t from, uint32_t to) {
    const int64_t start = page_start(view.page);
    for (uint32_t i = from; i < to; ++i) {
        const int64_t at = start + i;
        const bool past_cut = at >= history.shortest;
        if (past_cut && view.disk[i] == 0) continue;
        if (at >= history.original_length) {
            if (view.disk[i] != 0) return false;
        } else if (view.original != nullptr && view.disk[i] != view.original->payload[i]) {
            return false;
        }
    }
    return true;
}

// True when bytes [from, to) of the page (sector `sector`) are what the
// written record put there: its bytes, then zeros to the end of the sector.
bool as_written(const JOURNAL_CONTENTS& journal, const JOURNAL_RECORD& written, const PAGE_VIEW& view,
                uint32_t sector, uint32_t from, uint32_t to) {
    const uint32_t covered = std::min(from + journal.sector_size, written.count);
    if (covered <= from || covered > to) return false;
    return journal_checksum(view.disk + from, covered - from) == journal_written_checksum(journal, written, sector) &&
           all_zero(view.disk + covered, view.disk + to);
}

// True when every sector of the page is as the transaction found it or as
// one of its writes of the page left it: a write torn by a power cut
// leaves some sectors old and some new.
bool page_is_ours(const JOURNAL_CONTENTS& journal, const FILE_HISTORY& history, const PAGE_VIEW& view) {
    const auto [first, last] = history.written.equal_range(view.page);
    for (uint32_t from = 0, sector = 0; from < view.available; from += journal.sector_size, ++sector) {
        const uint32_t to = std::min(from + journal.sector_size, view.available);
        if (as_found(history, view, from, to)) continue;
        if (std::none_of(first, last, [&](const auto& entry) {
                return as_written(journal, *entry.second, view, sector, from, to);
            }))
            return false;
    }
    return true;
}

// What the file at `fd` (`length` bytes) says of the journal: DONE when it
// holds only what the journal's transaction wrote over its original bytes
// and playback can restore it; CHANGED_SINCE when another program changed
// it; DAMAGED when its original bytes beyond its length now are not all in
// the journal (as no cut by the transaction leaves it); FAILED.
DOS_RECOVERY judge_file(const JOURNAL_CONTENTS& journal, const FILE_HISTORY& history, int fd, int64_t length) {
    if (length > history.longest || length < history.shortest) return DOS_RECOVERY_CHANGED_SINCE;
    if (length < history.original_length) {
        for (int64_t at = length / PAGE_SIZE * PAGE_SIZE; at < history.original_length; at += PAGE_SIZE)
            if (history.originals.count(static_cast<uint32_t>(at / PAGE_SIZE)) == 0) return DOS_RECOVERY_DAMAGED;
    }
    std::vector<uint8_t> disk(PAGE_SIZE);
    const int64_t pages = (length + PAGE_SIZE - 1) / PAGE_SIZE;
    for (int64_t p = 0; p < pages; ++p) {
        const auto page = static_cast<uint32_t>(p);
        const auto journalled = history.originals.find(page);
        const JOURNAL_RECORD* original = journalled == history.originals.end() ? nullptr : journalled->second;
        const uint32_t available = page_bytes_below(length, page);
        // A page wholly within the original length without its original
        // in the journal was never changed.
        if (original == nullptr && page_start(page) + available <= history.original_length) continue;
        if (host_pread(fd, disk.data(), available, page_start(page)) != available) return DOS_RECOVERY_FAILED;
        if (!page_is_ours(journal, history, PAGE_VIEW{page, disk.data(), available, original}))
            return DOS_RECOVERY_CHANGED_SINCE;
    }
    return DOS_RECOVERY_DONE;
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
    const int error = host_last_error();
    host_close(fd);
    return readable ? 1 : file_layer_fail(error, journal_host);
}

// Deleting the journal ends its playback; its directory is synced so that
// it does not come back.
int delete_journal(const std::string& journal_host) {
    if (host_unlink(journal_host.c_str()) != 0 || host_sync_directory_of(journal_host.c_str()) != 0)
        return file_layer_fail(host_last_error(), journal_host);
    return 0;
}

// The files of a journal being played back: for each file of the journal,
// the caller's path it names, its host path and its descriptor (-1 while
// not open).
struct PLAYBACK_FILES {
    std::vector<const char*> paths;
    std::vector<std::string> hosts;
    std::vector<int> fds;
};

// Which of the caller's paths each file of the journal is, by DOS name
// without regard to case; false when it names a file that is not among
// them, or one twice.
bool match_names(const JOURNAL_CONTENTS& journal, const char* const* paths, int count, PLAYBACK_FILES* files) {
    std::vector<bool> taken(static_cast<size_t>(count), false);
    for (const JOURNAL_FILE_ENTRY& entry : journal.files) {
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (!taken[static_cast<size_t>(i)] && ascii_same_ignoring_case(dos_path_name(paths[i]), entry.name)) found = i;
        if (found < 0) return false;
        taken[static_cast<size_t>(found)] = true;
        files->paths.push_back(paths[found]);
    }
    files->hosts.assign(journal.files.size(), "");
    files->fds.assign(journal.files.size(), -1);
    return true;
}

// Opens file `i` of the journal and judges it (judge_file). DONE also when
// it is a file the transaction created and it is gone: it stays unopened.
DOS_RECOVERY open_and_judge(const JOURNAL_CONTENTS& journal, const FILE_HISTORY& history, size_t i,
                            PLAYBACK_FILES* files) {
    std::string& host = files->hosts[i];
    if (const int error = dos_path_resolve_file(files->paths[i], DOS_PATH_CREATE, &host))
        return recovery_failed(error, files->paths[i]);
    const int fd = files->fds[i] = host_open(host.c_str(), O_RDWR);
    if (fd < 0) {
        if (host_last_error() != ENOENT) return recovery_failed(host_last_error(), host);
        return history.original_length < 0 ? DOS_RECOVERY_DONE : DOS_RECOVERY_CHANGED_SINCE;
    }
    struct stat status{};
    if (host_fstat(fd, &status) != 0) return recovery_failed(host_last_error(), host);
    const DOS_RECOVERY verdict = judge_file(journal, history, fd, status.st_size);
    return verdict == DOS_RECOVERY_FAILED ? recovery_failed(host_last_error(), host) : verdict;
}

// Checks the journal and every file it names and, when all pass, restores
// the files and deletes the journal. Nothing is written before every check
// has passed.
DOS_RECOVERY play_back(const JOURNAL_CONTENTS& journal, const std::string& journal_host, const char* const* paths,
                       int count, PLAYBACK_FILES* files) {
    std::vector<FILE_HISTORY> histories;
    if (journal.page_size != PAGE_SIZE || !histories_of(journal, &histories) ||
        !match_names(journal, paths, count, files))
        return DOS_RECOVERY_DAMAGED;
    for (size_t i = 0; i < journal.files.size(); ++i) {
        const DOS_RECOVERY verdict = open_and_judge(journal, histories[i], i, files);
        if (verdict != DOS_RECOVERY_DONE) return verdict;
    }
    if (journal_restore(journal, files->fds, files->hosts) != 0) return DOS_RECOVERY_FAILED;
    if (delete_journal(journal_host) != 0) return DOS_RECOVERY_FAILED;
    // A sealed length of 0: no page of the transaction reached a file.
    return journal.version == 2 && journal.sealed_length == 0 ? DOS_RECOVERY_NOTHING_TO_UNDO : DOS_RECOVERY_DONE;
}

int resolve_journal(const char* journal_path, std::string* host_path) {
    if (const int error = dos_path_resolve_file(journal_path, DOS_PATH_CREATE, host_path))
        return file_layer_fail(error, journal_path != nullptr ? journal_path : "");
    return 0;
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
    if (resolve_journal(journal_path, &host_path) != 0) return -1;
    struct stat status{};
    if (host_stat(host_path.c_str(), &status) == 0) return 1;
    return host_last_error() == ENOENT ? 0 : file_layer_fail(host_last_error(), host_path);
}

int dos_discard_journal(const char* journal_path) {
    std::string host_path;
    if (resolve_journal(journal_path, &host_path) != 0) return -1;
    return delete_journal(host_path);
}

DOS_RECOVERY dos_recover(const char* journal_path, const char* const* paths, int count) {
    std::string journal_host;
    if (resolve_journal(journal_path, &journal_host) != 0)
        return file_layer_error().code == ENOENT ? DOS_RECOVERY_NONE : DOS_RECOVERY_FAILED;
    std::vector<uint8_t> bytes;
    const int found = read_journal(journal_host, &bytes);
    if (found <= 0) return found == 0 ? DOS_RECOVERY_NONE : DOS_RECOVERY_FAILED;
    JOURNAL_CONTENTS journal;
    switch (journal_parse(bytes, &journal)) {
    case JOURNAL_NO_HEADER: return DOS_RECOVERY_NO_HEADER;
    case JOURNAL_DAMAGED: return DOS_RECOVERY_DAMAGED;
    case JOURNAL_WHOLE: break;
    }
    PLAYBACK_FILES files;
    const DOS_RECOVERY verdict = play_back(journal, journal_host, paths, count, &files);
    for (int fd : files.fds)
        if (fd >= 0) host_close(fd);
    for (const std::string& host : files.hosts)
        if (FILE_STATE* file = file_state_find(host)) file_state_drop_pages(file);
    return verdict;
}
