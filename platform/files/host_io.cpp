/*
 * Wraps the POSIX file calls in a common convention: a failing call returns -1 and leaves its
 * errno in `last_error`, which host_last_error hands out. Writes, syncs, truncations, deletions
 * and renames first ask change_verdict, which counts and traces them and lets an armed fault crash
 * the process, fail the call, tear a write or freeze the disk. Opens, listings and free-space
 * queries have fault settings of their own. Faults, counters and trace are module state shared by
 * all descriptors, so a fault is armed before the calls it should hit and stays in force until it
 * fires or host_fault_clear runs.
 */
#include "platform/files/host_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

constexpr int64_t TEAR_PAGE = 4096;
constexpr int64_t TEAR_SECTOR = 512;

// Success does not reset it, so it means something only right after a call has returned -1.
int last_error = 0;
HOST_CALL_COUNTS counts{};
uint64_t changes_made = 0;

// What the armed fault does when its countdown reaches the call.
enum HOST_FAULT_ACTION { FAULT_NONE, FAULT_CRASH, FAULT_FAIL, FAULT_TEAR, FAULT_FREEZE };

// One fault is armed at a time; a value-initialized HOST_FAULT is the disarmed state.
struct HOST_FAULT {
    uint32_t countdown;  // 0: none armed
    HOST_FAULT_ACTION action;
    uint32_t kinds;      // the kinds of change that are counted
    int error;           // FAULT_FAIL
    uint32_t sector;     // FAULT_TEAR
};
HOST_FAULT fault{};
uint32_t torn_sector = 0;  // of the write that FAULT_TEAR fired on
bool frozen = false;
int writable_open_error = 0;
uint64_t free_space_limit = std::numeric_limits<uint64_t>::max();
uint32_t listing_countdown = 0;
int listing_error = 0;

// The host path of every descriptor open through host_open, for the trace.
std::unordered_map<int, std::string> fd_paths;
bool tracing = false;
std::vector<HOST_CHANGE> trace;

// Must run before anything else can change errno. Callers that refuse a call themselves set errno
// first and then return through here.
int failed() {
    last_error = errno;
    return -1;
}

// What becomes of a disk-changing call.
enum CHANGE_VERDICT { CHANGE_PROCEEDS, CHANGE_FAILS, CHANGE_SKIPPED, CHANGE_TEARS };

// Called before every disk-changing call of `kind` on `path`: whether it is
// made, fails (errno set) or is skipped as if made (a frozen disk); never
// returns when it is a crash.
CHANGE_VERDICT change_verdict(HOST_CHANGE_KIND kind, const std::string& path) {
    ++changes_made;
    // Comes before the trace and the countdown: a skipped call is neither traced nor counted
    // towards a fault, though `changes_made` includes it.
    if (frozen) return CHANGE_SKIPPED;
    if (tracing) trace.push_back(HOST_CHANGE{kind, path});
    // The order of the tests matters: a call of a kind outside the mask must not use up the
    // countdown. Armed with 3, matching calls take it to 2, 1 and 0, and the third one fires.
    if (fault.countdown == 0 || (fault.kinds & kind) == 0 || --fault.countdown != 0) return CHANGE_PROCEEDS;
    const HOST_FAULT fired = fault;
    // Disarmed before acting, so a fault fires once; a freeze lasts beyond that through `frozen`.
    fault = HOST_FAULT{};
    switch (fired.action) {
    // _exit runs no exit handlers and flushes no stdio buffers, so what the process had not yet
    // handed to the kernel is lost, as in a crash.
    case FAULT_CRASH: _exit(HOST_CRASH_STATUS);
    case FAULT_FAIL: errno = fired.error; return CHANGE_FAILS;
    case FAULT_TEAR:
        torn_sector = fired.sector;
        return CHANGE_TEARS;
    case FAULT_FREEZE: frozen = true; return CHANGE_SKIPPED;
    case FAULT_NONE: break;
    }
    return CHANGE_PROCEEDS;
}

// A descriptor not opened through this module yields the empty string. The reference into the map
// holds until host_close erases the entry.
const std::string& path_of(int fd) {
    static const std::string unknown;
    const auto found = fd_paths.find(fd);
    return found == fd_paths.end() ? unknown : found->second;
}

// pwrite may write less than asked, so this goes on from where it stopped until all bytes are out.
// After an error, part of the range may already be written.
int64_t write_whole(int fd, const uint8_t* bytes, uint64_t count, int64_t offset) {
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing sets no errno; without one made up here, the caller would see a
            // stale error.
            if (n == 0) errno = EIO;
            return failed();
        }
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

// The torn write of a power cut: sector `sector` of every page the write
// covers keeps the bytes the disk had (zeros beyond its end), the rest is
// written; then the machine stops.
[[noreturn]] void tear_and_stop(int fd, const uint8_t* bytes, uint64_t count, int64_t offset, uint32_t sector) {
    std::vector<uint8_t> torn(bytes, bytes + count);
    const int64_t end = offset + static_cast<int64_t>(count);
    // Starts at the page boundary at or below the offset. For 8000 bytes at 1000 with sector 1,
    // the ranges kept are 1000-1024, 4608-5120 and 8704-9000, each clipped to the write.
    for (int64_t page = offset / TEAR_PAGE * TEAR_PAGE; page < end; page += TEAR_PAGE) {
        const int64_t from = std::max(offset, page + sector * TEAR_SECTOR);
        const int64_t to = std::min(end, page + (sector + 1) * TEAR_SECTOR);
        if (from >= to) continue;
        uint8_t* old = torn.data() + (from - offset);
        // Zeroed first because pread stops at the end of the file and leaves the rest of the
        // buffer alone.
        std::memset(old, 0, static_cast<size_t>(to - from));
        if (pread(fd, old, static_cast<size_t>(to - from), static_cast<off_t>(from)) < 0) _exit(HOST_CRASH_STATUS);
    }
    write_whole(fd, torn.data(), count, offset);
    _exit(HOST_CRASH_STATUS);
}

int open_counted(const char* path, int flags, mode_t mode) {
    ++counts.others;
    // O_RDONLY is zero on Linux, so it cannot be tested as a bit; the access mode has to be masked
    // out and compared.
    if (writable_open_error != 0 && (flags & O_ACCMODE) != O_RDONLY) {
        errno = writable_open_error;
        return failed();
    }
    // Creating a file would change the frozen disk. A file that exists is opened without O_CREAT;
    // a missing one, or any exclusive creation, fails with EROFS.
    if (frozen && (flags & O_CREAT) != 0) {
        struct stat status{};
        if ((flags & O_EXCL) != 0 || stat(path, &status) != 0) {
            errno = EROFS;
            return failed();
        }
        flags &= ~O_CREAT;
    }
    const int fd = open(path, flags | O_CLOEXEC, mode);
    if (fd < 0) return failed();
    fd_paths[fd] = path;
    return fd;
}

}  // namespace

int host_open(const char* path, int flags) { return open_counted(path, flags, 0666); }

int host_create_with_mode(const char* path, int flags, mode_t mode) {
    // Made private first, so that it is never more open than asked for.
    const int fd = open_counted(path, flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return -1;
    // The mode given to open is reduced by the umask; fchmod sets exactly the one asked for.
    if (fchmod(fd, mode) != 0) {
        // Saved because the close and unlink below can overwrite errno.
        const int error = errno;
        host_close(fd);
        unlink(path);
        errno = error;
        return failed();
    }
    return fd;
}

int host_close(int fd) {
    ++counts.others;
    // Forgotten even when close fails, since Linux releases the descriptor number anyway and may
    // reuse it.
    fd_paths.erase(fd);
    return close(fd) == 0 ? 0 : failed();
}

// Returns fewer bytes than `count` only at the end of the file; load_pages relies on this when it
// zeroes the rest of its pages. An error midway discards the count read so far.
int64_t host_pread(int fd, void* buffer, uint64_t count, int64_t offset) {
    ++counts.reads;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, bytes + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed();
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t host_pwrite(int fd, const void* buffer, uint64_t count, int64_t offset) {
    ++counts.writes;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    switch (change_verdict(HOST_CHANGE_WRITE, path_of(fd))) {
    case CHANGE_FAILS: return failed();
    // Reports full success, but later reads still return the old bytes.
    case CHANGE_SKIPPED: return static_cast<int64_t>(count);
    case CHANGE_TEARS: tear_and_stop(fd, bytes, count, offset, torn_sector);
    case CHANGE_PROCEEDS: break;
    }
    return write_whole(fd, bytes, count, offset);
}

int host_sync(int fd) {
    ++counts.syncs;
    switch (change_verdict(HOST_CHANGE_SYNC, path_of(fd))) {
    case CHANGE_FAILS: return failed();
    case CHANGE_SKIPPED: return 0;
    // host_fault_tear_at counts writes alone, so this verdict does not arise here; the case keeps
    // the switch complete.
    case CHANGE_TEARS:
    case CHANGE_PROCEEDS: break;
    }
    return fdatasync(fd) == 0 ? 0 : failed();
}

// Syncing a file does not by itself make its directory entry durable; after a creation, rename or
// deletion the directory needs its own fsync.
int host_sync_directory(const char* directory) {
    const int fd = host_open(directory, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -1;
    ++counts.syncs;
    int result = 0;
    switch (change_verdict(HOST_CHANGE_SYNC, directory)) {
    case CHANGE_FAILS: result = failed(); break;
    case CHANGE_SKIPPED: break;
    case CHANGE_TEARS:
    case CHANGE_PROCEEDS: result = fsync(fd) == 0 ? 0 : failed(); break;
    }
    // host_close may fail too and would then replace the error of the sync.
    const int saved = last_error;
    host_close(fd);
    last_error = saved;
    return result;
}

int host_sync_directory_of(const char* path) {
    const std::string text(path);
    const size_t slash = text.rfind('/');
    // "a.db" gives ".", "/a.db" gives "/", and "/x/a.db" gives "/x".
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    return host_sync_directory(directory.c_str());
}

int host_truncate(int fd, int64_t length) {
    ++counts.truncates;
    switch (change_verdict(HOST_CHANGE_TRUNCATE, path_of(fd))) {
    case CHANGE_FAILS: return failed();
    case CHANGE_SKIPPED: return 0;
    case CHANGE_TEARS:
    case CHANGE_PROCEEDS: break;
    }
    return ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : failed();
}

int host_chmod(const char* path, mode_t mode) {
    ++counts.others;
    return chmod(path, mode) == 0 ? 0 : failed();
}

int host_unlink(const char* path) {
    ++counts.others;
    switch (change_verdict(HOST_CHANGE_DELETE, path)) {
    case CHANGE_FAILS: return failed();
    case CHANGE_SKIPPED: return 0;
    case CHANGE_TEARS:
    case CHANGE_PROCEEDS: break;
    }
    return unlink(path) == 0 ? 0 : failed();
}

int host_rename(const char* from, const char* to) {
    ++counts.others;
    switch (change_verdict(HOST_CHANGE_RENAME, from)) {
    case CHANGE_FAILS: return failed();
    case CHANGE_SKIPPED: return 0;
    case CHANGE_TEARS:
    case CHANGE_PROCEEDS: break;
    }
    // With RENAME_NOREPLACE an existing target makes the call fail with EEXIST instead of being
    // overwritten.
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : failed();
}

int host_fstat(int fd, struct stat* status) {
    ++counts.stats;
    return fstat(fd, status) == 0 ? 0 : failed();
}

int host_stat(const char* path, struct stat* status) {
    ++counts.stats;
    return stat(path, status) == 0 ? 0 : failed();
}

int host_list_directory(const char* directory, std::vector<std::string>* names) {
    ++counts.listings;
    names->clear();
    if (listing_countdown > 0 && --listing_countdown == 0) {
        errno = listing_error;
        return failed();
    }
    DIR* dir = opendir(directory);
    if (dir == nullptr) return failed();
    for (;;) {
        // readdir returns null both at the end and on error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
    }
    const int error = errno;
    closedir(dir);
    if (error != 0) {
        errno = error;
        return failed();
    }
    return 0;
}

// Does not wait: a conflicting lock makes it fail. An open file description lock belongs to the
// open file, not the process, so closing another descriptor of the same file leaves it held, and
// file_state_open must take it again on a new descriptor.
int host_lock(int fd, short type) {
    ++counts.others;
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however it grows
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
        if (errno != EINTR) return failed();
    }
}

// Counts the blocks open to unprivileged users, in units of f_frsize. The fault limit can only
// lower the result: 1000 blocks of 4096 bytes under a limit of 1000000 give 1000000.
int host_free_space(const char* path, uint64_t* bytes) {
    ++counts.stats;
    struct statvfs status{};
    if (statvfs(path, &status) != 0) return failed();
    *bytes = std::min<uint64_t>(uint64_t{status.f_bavail} * status.f_frsize, free_space_limit);
    return 0;
}

int host_last_error() { return last_error; }

// Here and in the functions below, arming replaces the fault armed before; 1 means the next
// matching call, and 0 disarms.
void host_fault_crash_at(uint32_t nth) { fault = HOST_FAULT{nth, FAULT_CRASH, HOST_CHANGE_ANY, 0, 0}; }

void host_fault_fail_at(uint32_t nth, int error, uint32_t kinds) { fault = HOST_FAULT{nth, FAULT_FAIL, kinds, error, 0}; }

void host_fault_tear_at(uint32_t nth, uint32_t sector) {
    fault = HOST_FAULT{nth, FAULT_TEAR, HOST_CHANGE_WRITE, 0, sector};
}

void host_fault_freeze_at(uint32_t nth) { fault = HOST_FAULT{nth, FAULT_FREEZE, HOST_CHANGE_ANY, 0, 0}; }

void host_fault_refuse_writable_opens(int error) { writable_open_error = error; }

void host_fault_free_space(uint64_t bytes) { free_space_limit = bytes; }
void host_fault_fail_listing_at(uint32_t nth, int error) {
    listing_countdown = nth;
    listing_error = error;
}

// Leaves the counters and the trace running. `torn_sector` needs no reset, as it is read only
// after a tear has set it.
void host_fault_clear() {
    fault = HOST_FAULT{};
    frozen = false;
    writable_open_error = 0;
    free_space_limit = std::numeric_limits<uint64_t>::max();
    listing_countdown = 0;
}

HOST_CALL_COUNTS host_call_counts() { return counts; }

uint64_t host_changes_made() { return changes_made; }

void host_trace_start() {
    trace.clear();
    tracing = true;
}

std::vector<HOST_CHANGE> host_trace_stop() {
    tracing = false;
    // Moves the list out; host_trace_start clears it before the next recording.
    return std::move(trace);
}
