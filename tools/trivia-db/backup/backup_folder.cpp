#include "tools/trivia-db/backup/backup_folder.h"

#include <fcntl.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "platform/files/host_io.h"
#include "tools/trivia-db/wording.h"

namespace fs = std::filesystem;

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
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return parent + ": " + error.message();
    for (int attempt = 1;; attempt++) {
        const fs::path folder = fs::path(parent) / (attempt == 1 ? name : name + "-" + std::to_string(attempt));
        if (fs::create_directory(folder, error)) {
            made = folder.string();
            if (host_sync_directory_of(made.c_str()) != 0) return made + ": " + error_reason(host_last_error());
            return "";
        }
        if (error) return folder.string() + ": " + error.message();
    }
}

std::string write_backup_copy(const std::string& folder, const std::string& name, const uint8_t* bytes,
                              size_t size) {
    const std::string path = (fs::path(folder) / name).string();
    const int fd = host_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) return name + ": " + error_reason(host_last_error());
    const bool written = host_pwrite(fd, bytes, size, 0) == static_cast<int64_t>(size) && host_sync(fd) == 0;
    const int error = host_last_error();
    host_close(fd);
    if (!written) return name + ": " + error_reason(error);
    if (host_sync_directory_of(path.c_str()) != 0) return name + ": " + error_reason(host_last_error());
    return "";
}
