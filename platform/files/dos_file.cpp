// The DOS file services: a table of DOS handles over the file states of
// file_state.h, with fault injection and call counters for the tests.
#include "platform/files/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_state.h"
#include "platform/files/host_io.h"

// Handles 0-4 belong to the standard devices on DOS; files get 5 and up,
// at most DOS_MAX_HANDLES of them.
constexpr int DOS_FIRST_FILE_HANDLE = 5;
constexpr int DOS_MAX_HANDLES = 255;

// The file position is kept here, per handle; the bytes are the file
// state's, shared by every handle on the file.
struct OPEN_FILE {
    FILE_STATE* file;  // null when the handle is free
    bool writable;
    int64_t position;
};

// open_files[h] is what handle h stands for.
static std::vector<OPEN_FILE> open_files(DOS_FIRST_FILE_HANDLE, OPEN_FILE{nullptr, false, 0});

// Armed faults: the call of each kind that fails, counted down (0 = none).
struct DOS_FAULTS {
    uint32_t seek_countdown;
    uint32_t read_countdown;
    uint32_t write_countdown;
    bool write_is_short;
};
static DOS_FAULTS faults{};
static DOS_CALL_COUNTS counts{};
static FILE_LAYER_ERROR last_error{0, ""};
static std::string last_error_name;

int file_layer_fail(int error, const std::string& host_path) {
    last_error = FILE_LAYER_ERROR{error, host_path};
    return -1;
}

FILE_LAYER_ERROR file_layer_error() { return last_error; }

void file_layer_restore(const FILE_LAYER_ERROR& error) { last_error = error; }

// True when this call is the armed one (and disarms it).
static bool fault_fires(uint32_t* countdown) {
    if (*countdown == 0) return false;
    return --*countdown == 0;
}

// The open file of `handle`, or null for a handle that is not open.
static OPEN_FILE* open_file(int handle) {
    if (handle < DOS_FIRST_FILE_HANDLE || handle >= static_cast<int>(open_files.size())) return nullptr;
    OPEN_FILE* file = &open_files[handle];
    return file->file == nullptr ? nullptr : file;
}

// A new handle on `file`, or -1 when the table is full.
static int allocate_handle(FILE_STATE* file, bool writable) {
    size_t h = DOS_FIRST_FILE_HANDLE;
    while (h < open_files.size() && open_files[h].file != nullptr) ++h;
    if (h == open_files.size()) {
        if (open_files.size() >= DOS_MAX_HANDLES) {
            file_layer_fail(EMFILE, file->host_path);
            return -1;
        }
        open_files.push_back(OPEN_FILE{nullptr, false, 0});
    }
    open_files[h] = OPEN_FILE{file, writable, 0};
    ++file->handle_count;
    return static_cast<int>(h);
}

// Opens `path` through its file state. A creation inside a transaction that
// covers the file empties it through the journal instead of truncating it.
static int open_path(const char* path, DOS_PATH_USE use, bool writable, bool create) {
    std::string host_path;
    if (const int error = dos_path_resolve_file(path, use, &host_path)) {
        file_layer_fail(error, path != nullptr ? path : "");
        return -1;
    }
    FILE_STATE* file = file_state_get(host_path);
    if (file_state_open(file, writable, create) != 0 || (create && file_state_truncate(file, 0) != 0)) {
        file_state_release(file);
        return -1;
    }
    const int handle = allocate_handle(file, writable);
    if (handle < 0) file_state_release(file);
    return handle;
}

int dos_create(const char* path) { return open_path(path, DOS_PATH_CREATE, true, true); }

int dos_open(const char* path) { return open_path(path, DOS_PATH_EXISTING, true, false); }

int dos_open_read_only(const char* path) { return open_path(path, DOS_PATH_EXISTING, false, false); }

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
    case DOS_SEEK_END: base = file->file->length; break;
    default: return -1;
    }
    const int64_t position = base + offset;
    if (position < 0 || position > INT32_MAX) return -1;
    file->position = position;
    return static_cast<int32_t>(position);
}

// The bytes read (0 at the end of the file), or -1.
int32_t dos_read(int handle, void* buffer, uint16_t count) {
    ++counts.reads;
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr || fault_fires(&faults.read_countdown)) return -1;
    const int64_t done = file_state_read(file->file, static_cast<uint8_t*>(buffer), count, file->position);
    if (done < 0) return -1;
    file->position += done;
    return static_cast<int32_t>(done);
}

int dos_view(int handle, int32_t offset, uint16_t count, DOS_VIEW* view) {
    ++counts.reads;
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr || fault_fires(&faults.read_countdown)) return -1;
    return file_state_view(file->file, offset, count, view);
}

void dos_view_end(const DOS_VIEW& view) { file_state_end_view(view); }

bool dos_view_marked(const DOS_VIEW& view) { return file_state_view_marked(view); }

void dos_view_mark(const DOS_VIEW& view) { file_state_mark_view(view); }

static int32_t write_at_position(OPEN_FILE* file, const void* buffer, uint16_t count) {
    if (count == 0) return 0;
    if (!file->writable) {
        file_layer_fail(EBADF, file->file->host_path);
        return -1;
    }
    if (file_state_write(file->file, static_cast<const uint8_t*>(buffer), count, file->position) < 0) return -1;
    file->position += count;
    return count;
}

// A write of 0 bytes writes nothing and leaves the file's length alone.
int32_t dos_write(int handle, const void* buffer, uint16_t count) {
    ++counts.writes;
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr) return -1;
    if (fault_fires(&faults.write_countdown)) {
        if (!faults.write_is_short) return -1;
        return write_at_position(file, buffer, static_cast<uint16_t>(count / 2u));
    }
    return write_at_position(file, buffer, count);
}

int dos_truncate(int handle, int32_t length) {
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr || length < 0) return -1;
    if (!file->writable) {
        file_layer_fail(EBADF, file->file->host_path);
        return -1;
    }
    return file_state_truncate(file->file, length) == 0 ? 0 : -1;
}

int dos_sync(int handle) {
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr) return -1;
    if (file->file->transaction != nullptr || !file->writable) return 0;
    if (host_sync(file->file->fd) != 0) {
        file_layer_fail(host_last_error(), file->file->host_path);
        return -1;
    }
    return 0;
}

int32_t dos_length(int handle) {
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr || file->file->length > INT32_MAX) return -1;
    return static_cast<int32_t>(file->file->length);
}

int dos_close(int handle) {
    OPEN_FILE* file = open_file(handle);
    if (file == nullptr) return -1;
    FILE_STATE* state = file->file;
    *file = OPEN_FILE{nullptr, false, 0};
    --state->handle_count;
    file_state_release(state);
    return 0;
}

// A file inside a running transaction is not deleted: the transaction's
// rollback restores it.
int dos_delete(const char* path) {
    std::string host_path;
    if (const int error = dos_path_resolve_file(path, DOS_PATH_EXISTING, &host_path))
        return file_layer_fail(error, path != nullptr ? path : "");
    FILE_STATE* file = file_state_find(host_path);
    if (file != nullptr && file->transaction != nullptr) return -1;
    if (host_unlink(host_path.c_str()) != 0) {
        file_layer_fail(host_last_error(), host_path);
        return -1;
    }
    if (file != nullptr) file_state_drop_pages(file);
    return 0;
}

int dos_set_permissions(const char* path, uint32_t mode) {
    std::string host_path;
    if (const int error = dos_path_resolve_file(path, DOS_PATH_EXISTING, &host_path))
        return file_layer_fail(error, path != nullptr ? path : "");
    if (host_chmod(host_path.c_str(), static_cast<mode_t>(mode)) != 0)
        return file_layer_fail(host_last_error(), host_path);
    return 0;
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
    if (const int error = dos_path_resolve_directory(dos_directory, &components))
        return file_layer_fail(error, dos_directory != nullptr ? dos_directory : "");
    dos_path_set_current_directory(components);
    return 0;
}

int dos_error_code() { return last_error.code; }

const char* dos_error_file() {
    const size_t slash = last_error.host_path.find_last_of("/\\:");
    last_error_name = slash == std::string::npos ? last_error.host_path : last_error.host_path.substr(slash + 1);
    return last_error_name.c_str();
}

void dos_error_clear() { last_error = FILE_LAYER_ERROR{0, ""}; }

void dos_set_cache_bytes(uint64_t bytes) { file_state_set_cache_bytes(bytes); }

uint64_t dos_cache_bytes() { return page_pool_bytes(); }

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
