// The DOS file services on host files: a table of DOS handles over host file
// descriptors, with fault injection and call counters for the tests.
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/ascii_case.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// Handles 0-4 belong to the standard devices on DOS; files get 5 and up,
// at most DOS_MAX_HANDLES of them.
constexpr int DOS_FIRST_FILE_HANDLE = 5;
constexpr int DOS_MAX_HANDLES = 255;

// The file position is kept here rather than in the host descriptor, so a
// seek costs no host call and each read or write is one positional call.
struct OPEN_FILE {
    int fd;  // -1 when the handle is free
    int64_t position;
};

// open_files[h] is what handle h stands for.
static std::vector<OPEN_FILE> open_files(DOS_FIRST_FILE_HANDLE, OPEN_FILE{-1, 0});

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

// The open file of `handle`, or null for a handle that is not open.
static OPEN_FILE* open_file(int handle) {
    if (handle < DOS_FIRST_FILE_HANDLE || handle >= static_cast<int>(open_files.size())) return nullptr;
    OPEN_FILE* file = &open_files[handle];
    return file->fd < 0 ? nullptr : file;
}

// A new handle for `fd`, or -1 (closing fd) when the table is full.
static int allocate_handle(int fd) {
    for (size_t h = DOS_FIRST_FILE_HANDLE; h < open_files.size(); ++h) {
        if (open_files[h].fd < 0) {
            open_files[h] = OPEN_FILE{fd, 0};
            return static_cast<int>(h);
        }
    }
    if (open_files.size() >= DOS_MAX_HANDLES) {
        close(fd);
        return -1;
    }
    open_files.push_back(OPEN_FILE{fd, 0});
    return static_cast<int>(open_files.size() - 1);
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

// A position before the start of the file, or beyond what the 32-bit result
// can say, is refused and the file stays where it was.
int32_t dos_seek(int handle, int32_t offset, int whence) {
    ++counts.seeks;
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr || fault_fires(&faults.seek_countdown)) return -1;
    int64_t base;
    switch (whence) {
    case DOS_SEEK_SET: base = 0; break;
    case DOS_SEEK_CUR: base = file->position; break;
    case DOS_SEEK_END: {
        struct stat status;
        if (fstat(file->fd, &status) != 0) return -1;
        base = status.st_size;
        break;
    }
    default: return -1;
    }
    const int64_t position = base + offset;
    if (position < 0 || position > INT32_MAX) return -1;
    file->position = position;
    return static_cast<int32_t>(position);
}

// The bytes read (0 at the end of the file), or -1 when an error came before any.
int32_t dos_read(int handle, void* buffer, uint16_t count) {
    ++counts.reads;
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr || fault_fires(&faults.read_countdown)) return -1;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        ssize_t n = pread(file->fd, bytes + done, count - done, static_cast<off_t>(file->position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && done == 0) return -1;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    file->position += done;
    return done;
}

// Writes all `count` bytes at the file's position, looping over partial
// writes; the bytes written before an error, or -1 when none were.
static int32_t write_all(OPEN_FILE* file, const uint8_t* bytes, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(file->fd, bytes + done, count - done, static_cast<off_t>(file->position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    file->position += done;
    return done > 0 || count == 0 ? static_cast<int32_t>(done) : -1;
}

// A write of 0 bytes writes nothing and leaves the file's length alone.
int32_t dos_write(int handle, const void* buffer, uint16_t count) {
    ++counts.writes;
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr) return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (fault_fires(&faults.write_countdown)) {
        if (!faults.write_is_short) return -1;
        return write_all(file, bytes, count / 2u);
    }
    return write_all(file, bytes, count);
}

int dos_close(int handle) {
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr) return -1;
    const int fd = file->fd;
    *file = OPEN_FILE{-1, 0};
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
        text += ascii_upper_copy(name);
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
