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

}  // namespace

int dos_lock(const char* path, DOS_LOCK_MODE mode, bool create, uint32_t wait_ms) {
    std::string host_path;
    if (!dos_path_resolve_file(path, create ? DOS_PATH_CREATE : DOS_PATH_EXISTING, &host_path)) {
        file_layer_fail(ENOENT, path != nullptr ? path : "");
        return -1;
    }
    struct stat status{};
    const bool existed = host_stat(host_path.c_str(), &status) == 0;
    FILE_STATE* file = file_state_get(host_path);
    const bool exclusive = mode == DOS_LOCK_EXCLUSIVE;
    if (file_state_open(file, exclusive, create) != 0) {
        file_state_release(file);
        return -1;
    }
    if (!existed) file->created_by_lock = true;
    const short type = exclusive ? F_WRLCK : F_RDLCK;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (host_lock(file->fd, type) != 0) {
        const int error = host_last_error();
        if (!conflicting(error) || std::chrono::steady_clock::now() >= deadline) {
            file_layer_fail(conflicting(error) ? EAGAIN : error, host_path);
            file_state_release(file);
            return -1;
        }
        std::this_thread::sleep_for(RETRY_INTERVAL);
    }
    file->lock_type = type;
    return 0;
}

int dos_unlock(const char* path) {
    std::string host_path;
    FILE_STATE* file = dos_path_resolve_file(path, DOS_PATH_CREATE, &host_path) ? file_state_find(host_path) : nullptr;
    if (file == nullptr || file->lock_type == F_UNLCK) return -1;
    const int result = host_lock(file->fd, F_UNLCK);
    file->lock_type = F_UNLCK;
    file->created_by_lock = false;
    file_state_drop_pages(file);
    file_state_release(file);
    if (result != 0) file_layer_fail(host_last_error(), host_path);
    return result == 0 ? 0 : -1;
}
