#include "platform/files/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>

namespace {

int last_error = 0;
HOST_CALL_COUNTS counts{};
uint64_t changes_made = 0;

struct HOST_FAULT {
    uint32_t countdown;  // 0: none armed
    bool crash;
    int error;
};
HOST_FAULT fault{};
int writable_open_error = 0;
uint64_t free_space_limit = std::numeric_limits<uint64_t>::max();

int failed() {
    last_error = errno;
    return -1;
}

// Called before every disk-changing call: false when the armed fault makes
// this one fail (errno set); never returns when it is a crash.
bool change_may_proceed() {
    ++changes_made;
    if (fault.countdown == 0 || --fault.countdown != 0) return true;
    if (fault.crash) _exit(HOST_CRASH_STATUS);
    errno = fault.error;
    fault = HOST_FAULT{};
    return false;
}

}  // namespace

int host_open(const char* path, int flags) {
    ++counts.others;
    if (writable_open_error != 0 && (flags & O_ACCMODE) != O_RDONLY) {
        errno = writable_open_error;
        return failed();
    }
    const int fd = open(path, flags | O_CLOEXEC, 0666);
    return fd < 0 ? failed() : fd;
}

int host_close(int fd) {
    ++counts.others;
    return close(fd) == 0 ? 0 : failed();
}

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
    if (!change_may_proceed()) return failed();
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t n = pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return failed();
        }
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

int host_sync(int fd) {
    ++counts.syncs;
    if (!change_may_proceed()) return failed();
    return fdatasync(fd) == 0 ? 0 : failed();
}

int host_sync_directory_of(const char* path) {
    std::string directory(path);
    const size_t slash = directory.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
    const int fd = host_open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -1;
    ++counts.syncs;
    const int result = !change_may_proceed() || fsync(fd) != 0 ? failed() : 0;
    const int saved = last_error;
    host_close(fd);
    last_error = saved;
    return result;
}

int host_truncate(int fd, int64_t length) {
    ++counts.truncates;
    if (!change_may_proceed()) return failed();
    return ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : failed();
}

int host_unlink(const char* path) {
    ++counts.others;
    if (!change_may_proceed()) return failed();
    return unlink(path) == 0 ? 0 : failed();
}

int host_fstat(int fd, struct stat* status) {
    ++counts.stats;
    return fstat(fd, status) == 0 ? 0 : failed();
}

int host_stat(const char* path, struct stat* status) {
    ++counts.stats;
    return stat(path, status) == 0 ? 0 : failed();
}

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

int host_free_space(const char* path, uint64_t* bytes) {
    ++counts.stats;
    struct statvfs status{};
    if (statvfs(path, &status) != 0) return failed();
    *bytes = std::min<uint64_t>(uint64_t{status.f_bavail} * status.f_frsize, free_space_limit);
    return 0;
}

int host_last_error() { return last_error; }

void host_fault_crash_at(uint32_t nth) { fault = HOST_FAULT{nth, true, 0}; }

void host_fault_fail_at(uint32_t nth, int error) { fault = HOST_FAULT{nth, false, error}; }

void host_fault_refuse_writable_opens(int error) { writable_open_error = error; }

void host_fault_free_space(uint64_t bytes) { free_space_limit = bytes; }

void host_fault_clear() {
    fault = HOST_FAULT{};
    writable_open_error = 0;
    free_space_limit = std::numeric_limits<uint64_t>::max();
}

HOST_CALL_COUNTS host_call_counts() { return counts; }

uint64_t host_changes_made() { return changes_made; }
