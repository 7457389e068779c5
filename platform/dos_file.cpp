// The DOS file services on host files: a table of DOS handles over host file
// descriptors, with fault injection and call counters for the tests.
#include "platform/dos_file.h"
#include "platform/dos_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// Handles 0-4 belong to the standard devices on DOS; files get 5 and up,
// at most DOS_MAX_HANDLES of them.
constexpr int DOS_FIRST_FILE_HANDLE = 5;
constexpr int DOS_MAX_HANDLES = 255;

// open_fds[h] is the host descriptor of handle h, or -1 when h is free.
static std::vector<int> open_fds(DOS_FIRST_FILE_HANDLE, -1);

// Armed faults: the call of each kind that fails, counted down (0 = none).
struct DOS_FAULTS {
    uint32_t seek_countdown;
    uint32_t read_countdown;
    uint32_t write_countdown;
    bool write_is_short;
};
static DOS_FAULTS faults{};
static DOS_CALL_COUNTS counts{};

// True when this call is the armed one (and disarms it).
static bool fault_fires(uint32_t* countdown) {
    if (*countdown == 0) return false;
    return --*countdown == 0;
}

static int host_fd(int handle) {
    if (handle < DOS_FIRST_FILE_HANDLE || handle >= static_cast<int>(open_fds.size())) return -1;
    return open_fds[handle];
}

// A new handle for `fd`, or -1 (closing fd) when the table is full.
static int allocate_handle(int fd) {
    for (size_t h = DOS_FIRST_FILE_HANDLE; h < open_fds.size(); ++h) {
        if (open_fds[h] < 0) {
            open_fds[h] = fd;
            return static_cast<int>(h);
        }
    }
    if (open_fds.size() >= DOS_MAX_HANDLES) {
        close(fd);
        return -1;
    }
    open_fds.push_back(fd);
    return static_cast<int>(open_fds.size() - 1);
}

static int open_host(const char* path, DOS_PATH_USE use, int flags) {
    std::string host_path;
    if (!dos_path_resolve_file(path, use, &host_path)) return -1;
    int fd = open(host_path.c_str(), flags | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    return allocate_handle(fd);
}

int dos_create(const char* path) { return open_host(path, DOS_PATH_CREATE, O_CREAT | O_TRUNC); }

int dos_open(const char* path) { return open_host(path, DOS_PATH_EXISTING, 0); }

int32_t dos_seek(int handle, int32_t offset, int whence) {
    ++counts.seeks;
    int fd = host_fd(handle);
    if (fd < 0 || fault_fires(&faults.seek_countdown)) return -1;
    static constexpr int HOST_WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < DOS_SEEK_SET || whence > DOS_SEEK_END) return -1;
    // A position beyond what the 32-bit result can say is refused and the file
    // stays where it was; an absolute seek always fits, so it needs no save.
    const bool may_overflow = whence != DOS_SEEK_SET;
    off_t here = may_overflow ? lseek(fd, 0, SEEK_CUR) : 0;
    off_t position = lseek(fd, offset, HOST_WHENCE[whence]);
    if (position < 0) return -1;
    if (position > INT32_MAX) {
        lseek(fd, here, SEEK_SET);
        return -1;
    }
    return static_cast<int32_t>(position);
}

int32_t dos_read(int handle, void* buffer, uint16_t count) {
    ++counts.reads;
    int fd = host_fd(handle);
    if (fd < 0 || fault_fires(&faults.read_countdown)) return -1;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

// Writes all `count` bytes, looping over partial writes; the bytes written
// before an error, or -1 when none were.
static int32_t write_all(int fd, const uint8_t* bytes, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? static_cast<int32_t>(done) : -1;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

// A write of 0 bytes writes nothing and leaves the file's length alone.
int32_t dos_write(int handle, const void* buffer, uint16_t count) {
    ++counts.writes;
    int fd = host_fd(handle);
    if (fd < 0) return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (fault_fires(&faults.write_countdown)) {
        if (!faults.write_is_short) return -1;
        return write_all(fd, bytes, count / 2u);
    }
    return write_all(fd, bytes, count);
}

int dos_close(int handle) {
    int fd = host_fd(handle);
    if (fd < 0) return -1;
    open_fds[handle] = -1;
    return close(fd) == 0 ? 0 : -1;
}

int dos_delete(const char* path) {
    std::string host_path;
    if (!dos_path_resolve_file(path, DOS_PATH_EXISTING, &host_path)) return -1;
    return unlink(host_path.c_str()) == 0 ? 0 : -1;
}

char dos_current_drive() { return 'C'; }

int dos_current_directory(char drive, char* out, uint32_t size) {
    if (drive != 0 && drive != 'C' && drive != 'c') return -1;
    std::string text;
    for (const std::string& name : dos_path_current_directory()) {
        if (!text.empty()) text += '\\';
        text += dos_upper_case(name);
    }
    if (out == nullptr || text.size() + 1 > size) return -1;
    text.copy(out, text.size());
    out[text.size()] = 0;
    return 0;
}

int dos_set_drive_root(const char* host_directory) { return dos_path_set_drive_root(host_directory) ? 0 : -1; }

int dos_set_current_directory(const char* dos_directory) {
    std::vector<std::string> components;
    if (!dos_path_resolve_directory(dos_directory, &components)) return -1;
    dos_path_set_current_directory(components);
    return 0;
}

void dos_fault_arm(DOS_FAULT_KIND kind, uint32_t nth) {
    switch (kind) {
    case DOS_FAULT_SEEK: faults.seek_countdown = nth; break;
    case DOS_FAULT_READ: faults.read_countdown = nth; break;
    case DOS_FAULT_WRITE:
    case DOS_FAULT_SHORT_WRITE:
        faults.write_countdown = nth;
        faults.write_is_short = kind == DOS_FAULT_SHORT_WRITE;
        break;
    }
}

void dos_fault_clear() { faults = DOS_FAULTS{}; }

DOS_CALL_COUNTS dos_call_counts() { return counts; }
