#include "tools/trivia-db/backup/backup_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/files/host_io.h"
#include "tools/trivia-db/wording.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t PERMISSION_BITS = 0777;

// A copy is read and written in pieces of this size.
constexpr uint64_t COPY_PIECE_BYTES = 1 << 20;

std::string fault_of(const fs::path& path, int error) { return shown_path(path.string()) + ": " + error_reason(error); }

// Makes the folder, 1 when it was made, 0 when it exists already, -1 (errno
// set) when it cannot be made. A folder made is synced into its parent, so
// that it outlasts a power cut as the copies in it must; one that cannot be
// synced is removed again (it is empty), so that no copy given up leaves a
// folder behind.
int make_folder(const fs::path& folder) {
    if (mkdir(folder.c_str(), PERMISSION_BITS) != 0) return errno == EEXIST ? 0 : -1;
    if (host_sync_directory_of(folder.c_str()) != 0) {
        const int error = host_last_error();
        rmdir(folder.c_str());
        errno = error;
        return -1;
    }
    return 1;
}

// Makes `folder` and every missing folder above it. "" or why not.
std::string make_folders(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return "";
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        const std::string fault = make_folders(folder.parent_path());
        if (!fault.empty()) return fault;
    }
    return make_folder(folder) < 0 ? fault_of(folder, errno) : "";
}

}  // namespace

std::string backup_stamp_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

std::string default_backup_parent(const std::string& data_folder) {
    return (fs::path(data_folder) / "backup").string();
}

std::string make_backup_folder(const std::string& parent, std::string& made) {
    return make_named_backup_folder(parent, backup_stamp_now(), made);
}

std::string make_named_backup_folder(const std::string& parent, const std::string& name, std::string& made) {
    const std::string fault = make_folders(fs::path(parent).lexically_normal());
    if (!fault.empty()) return fault;
    for (int attempt = 1;; attempt++) {
        const fs::path folder = fs::path(parent) / (attempt == 1 ? name : name + "-" + std::to_string(attempt));
        const int result = make_folder(folder);
        if (result < 0) return fault_of(folder, errno);
        if (result == 1) {
            made = folder.string();
            return "";
        }
    }
}

std::string write_backup_copy(const std::string& folder, const std::string& name, const uint8_t* bytes,
                              size_t size, mode_t mode) {
    return write_backup_copy_from(folder, name, size, mode, [bytes](uint64_t offset, uint8_t* buffer, size_t piece) {
        std::memcpy(buffer, bytes + offset, piece);
        return std::string();
    });
}

// The copy has `mode` before a byte is written (whatever the umask).
std::string write_backup_copy_from(const std::string& folder, const std::string& name, uint64_t size, mode_t mode,
                                   const COPY_READER& read) {
    const std::string path = (fs::path(folder) / name).string();
    const int fd = host_create_with_mode(path.c_str(), O_WRONLY, mode & PERMISSION_BITS);
    if (fd < 0) return shown_path(name) + ": " + error_reason(host_last_error());
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size, COPY_PIECE_BYTES)));
    std::string fault;
    int error = 0;
    for (uint64_t done = 0; done < size && fault.empty() && error == 0;) {
        const auto piece = static_cast<size_t>(std::min<uint64_t>(size - done, COPY_PIECE_BYTES));
        fault = read(done, buffer.data(), piece);
        if (fault.empty() && host_pwrite(fd, buffer.data(), piece, static_cast<int64_t>(done)) != static_cast<int64_t>(piece))
            error = host_last_error();
        done += piece;
    }
    if (fault.empty() && error == 0 && host_sync(fd) != 0) error = host_last_error();
    host_close(fd);
    if (fault.empty() && error == 0 && host_sync_directory_of(path.c_str()) != 0) error = host_last_error();
    if (fault.empty() && error == 0) return "";
    unlink(path.c_str());
    return fault.empty() ? shown_path(name) + ": " + error_reason(error) : fault;
}

bool remove_empty_backup_folder(const std::string& folder) { return rmdir(folder.c_str()) == 0; }
