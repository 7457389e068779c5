#include "platform/files/dos_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files/dos_path.h"
#include "platform/files/file_state.h"
#include "platform/files/host_io.h"

namespace {

constexpr auto RETRY_INTERVAL = std::chrono::milliseconds(50);

bool conflicting(int error) { return error == EAGAIN || error == EACCES; }

using CLOCK = std::chrono::steady_clock;

// Takes the lock on the state's descriptor, waiting until the deadline for
// a conflicting holder to go. 0, or -1 with the error kept.
int wait_for_lock(FILE_STATE* file, short type, CLOCK::time_point deadline) {
    while (host_lock(file->fd, type) != 0) {
        const int error = host_last_error();
        if (!conflicting(error) || CLOCK::now() >= deadline)
            return file_layer_fail(conflicting(error) ? EAGAIN : error, file->host_path);
        std::this_thread::sleep_for(RETRY_INTERVAL);
    }
    return 0;
}

// Whether the path still names the file that the descriptor has open: the
// program that held the lock may have deleted or replaced it meanwhile (a
// rollback removes the files it created). 1, 0, or -1 with the error kept.
int path_names_descriptor(const FILE_STATE* file) {
    struct stat by_path{}, by_descriptor{};
    if (host_fstat(file->fd, &by_descriptor) != 0) return file_layer_fail(host_last_error(), file->host_path);
    if (host_stat(file->host_path.c_str(), &by_path) != 0)
        return host_last_error() == ENOENT ? 0 : file_layer_fail(host_last_error(), file->host_path);
    return by_path.st_dev == by_descriptor.st_dev && by_path.st_ino == by_descriptor.st_ino ? 1 : 0;
}

// Gives up the descriptor of a state that nothing else uses, so that the
// next open reaches the file the path names now.
void forget_descriptor(FILE_STATE* file) {
    host_close(file->fd);
    file->fd = -1;
    file->writable = false;
}

}  // namespace

// Another program may have changed the file while it held the lock that
// this one waited for, or before this one took its lock at all: whatever
// was read of the file before the lock (its length, cached pages) is read
// afresh once the lock is granted.
int dos_lock(const char* path, DOS_LOCK_MODE mode, bool create, uint32_t wait_ms) {
    std::string host_path;
    if (const int error = dos_path_resolve_file(path, create ? DOS_PATH_CREATE : DOS_PATH_EXISTING, &host_path)) {
        file_layer_fail(error, path != nullptr ? path : "");
        return -1;
    }
    FILE_STATE* file = file_state_get(host_path);
    const bool exclusive = mode == DOS_LOCK_EXCLUSIVE;
    const short type = exclusive ? F_WRLCK : F_RDLCK;
    const auto deadline = CLOCK::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        struct stat status{};
        const bool existed = host_stat(host_path.c_str(), &status) == 0;
        if (file_state_open(file, exclusive, create) != 0 || wait_for_lock(file, type, deadline) != 0) {
            file_state_release(file);
            return -1;
        }
        const int same = file->transaction != nullptr ? 1 : path_names_descriptor(file);
        if (same < 0) {
            file_state_release(file);
            return -1;
        }
        if (same == 1) {
            if (!existed) file->created_by_lock = true;
            break;
        }
        if (file->handle_count > 0 || file->lock_type != F_UNLCK) {
            file_layer_fail(ESTALE, host_path);
            file_state_release(file);
            return -1;
        }
        forget_descriptor(file);
    }
    file->lock_type = type;
    if (file->transaction == nullptr) {
        if (file_state_drop_pages(file) != 0) {
            dos_unlock(path);
            return -1;
        }
        // Another program may have written the file this one made while it
        // waited: then it was not this program's to remove.
        if (file->created_by_lock && file->length > 0) file->created_by_lock = false;
    }
    return 0;
}

int dos_unlock(const char* path) {
    std::string host_path;
    FILE_STATE* file =
        dos_path_resolve_file(path, DOS_PATH_CREATE, &host_path) == 0 ? file_state_find(host_path) : nullptr;
    if (file == nullptr || file->lock_type == F_UNLCK) return -1;
    const int result = host_lock(file->fd, F_UNLCK);
    file->lock_type = F_UNLCK;
    file->created_by_lock = false;
    file_state_drop_pages(file);
    file_state_release(file);
    if (result != 0) file_layer_fail(host_last_error(), host_path);
    return result == 0 ? 0 : -1;
}
