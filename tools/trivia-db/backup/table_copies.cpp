/*
 * Describes and reads table files, both the live ones held through DBFILES and the copies in a
 * backup folder. held_table_of notes names, sizes and permissions, and copy_held_file streams a
 * held file into a new copy. held_data_source and open_copy_file wrap a file as a DB_BYTE_SOURCE,
 * whose callback answers one piece at a time. A source only borrows its file, so the hold or the
 * descriptor must last as long as the source is read.
 */
#include "tools/trivia-db/backup/table_copies.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_io.h"
#include "tools/trivia-db/backup/backup_folder.h"
#include "tools/trivia-db/backup/table_fingerprint.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

constexpr mode_t OWNER_ONLY = 0600;

// The host path of an existing DOS file; empty when it cannot be told.
std::string host_path_of(const std::string& dos_path) {
    std::string host_path;
    return dos_path_resolve_file(dos_path.c_str(), DOS_PATH_EXISTING, &host_path) == 0 ? host_path : "";
}

}  // namespace

std::string held_file_name(const DBFILES& files, DB_TABLE_FILE file) { return dos_file_name(files.paths[file]); }

mode_t dos_file_mode(const std::string& dos_path) {
    struct stat status{};
    const std::string path = host_path_of(dos_path);
    // When the mode cannot be told, the strictest one is used, so that a copy is not opened to
    // others by mistake.
    if (path.empty() || stat(path.c_str(), &status) != 0) return OWNER_ONLY;
    return status.st_mode & 0777;
}

std::string link_out_of_folder_text(const DBFILES& files, DB_TABLE_FILE file, const std::string& data_folder) {
    const std::string path = host_path_of(files.paths[file]);
    struct stat status{};
    // lstat looks at the link itself; stat would follow it and never report one.
    if (path.empty() || lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return "";
    std::error_code target_error, folder_error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, target_error);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(data_folder, folder_error);
    const std::filesystem::path inside = target.lexically_relative(folder);
    // Compares resolved paths: for the folder /d/data, a target /d/data/old/QVX.DB gives
    // "old/QVX.DB", inside, while /d/other/QVX.DB gives "../other/QVX.DB", outside. A link that
    // stays inside is not mentioned.
    if (!target_error && !folder_error && !inside.empty() && *inside.begin() != "..") return "";
    return held_file_name(files, file) + " is a symbolic link to " + shown_path(target.string()) +
           ", outside the data folder";
}

int held_table_of(const DBFILES& files, const std::string& table, HELD_TABLE& held) {
    held = HELD_TABLE{table, held_file_name(files, DB_DATA_FILE), held_file_name(files, DB_INDEX_FILE), 0, 0, false,
                      dos_file_mode(files.paths[DB_DATA_FILE]), dos_file_mode(files.paths[DB_INDEX_FILE])};
    if (db_held_file_size(&files, DB_DATA_FILE, &held.data_size) != 1) {
        // A data file that is merely absent may set no error, so one is set here to give the
        // caller a reason to show.
        if (db_errno == DBE_NONE) db_errno = DBE_DATA_OPEN;
        return -1;
    }
    const int index = db_held_file_size(&files, DB_INDEX_FILE, &held.index_size);
    held.has_index = index == 1;
    // A missing index is no failure: has_index stays false and the caller decides. Only an index
    // whose size cannot be read gives -1.
    return index < 0 ? -1 : 1;
}

std::string copy_held_file(const DBFILES& files, DB_TABLE_FILE file, uint32_t size, const std::string& folder,
                           mode_t mode) {
    const std::string name = held_file_name(files, file);
    return write_backup_copy_from(folder, name, size, mode, [&](uint64_t offset, uint8_t* buffer, size_t piece) {
        dos_error_clear();
        // The offset fits in 32 bits because it stays below `size`, itself 32 bits wide.
        if (db_read_held_file_part(&files, file, static_cast<uint32_t>(offset), buffer, static_cast<uint32_t>(piece)) == 1)
            return std::string();
        return name + ": " + failure_text(db_errno);
    });
}

std::string copy_sizes_text(const HELD_TABLE& copy) {
    std::string text = copy.data_name + " (" + counted(copy.data_size, "byte", "bytes") + ")";
    if (copy.has_index) text += " and " + copy.index_name + " (" + counted(copy.index_size, "byte", "bytes") + ")";
    return text;
}

int read_held_header(const DBFILES& files, uint32_t size, std::string& header) {
    // A file shorter than the longest header gives a shorter string, not a failed read.
    header.resize(std::min(size, DB_HEADER_BYTES_AT_MOST));
    return db_read_held_file(&files, DB_DATA_FILE, reinterpret_cast<uint8_t*>(header.data()),
                             static_cast<uint32_t>(header.size()));
}

DB_BYTE_SOURCE held_data_source(const DBFILES& files, uint32_t size) {
    // Holds `files` by reference, so the DBFILES must neither move nor go away while the source is
    // in use.
    return {size, SALVAGE_PIECE_BYTES, [&files](uint32_t offset, uint8_t* buffer, uint32_t piece) {
                return db_read_held_file_part(&files, DB_DATA_FILE, offset, buffer, piece);
            }};
}

COPY_FILE open_copy_file(const std::string& folder, const std::string& name, uint32_t size) {
    const int fd = host_open((std::filesystem::path(folder) / name).c_str(), O_RDONLY);
    return {fd, {size, SALVAGE_PIECE_BYTES, [fd](uint32_t offset, uint8_t* buffer, uint32_t piece) {
                     // A failed open shows up here, as -1 at the first read. A short read fails
                     // too, so a copy that has shrunk since its size was noted is not taken as
                     // whole.
                     return fd >= 0 && host_pread(fd, buffer, piece, offset) == static_cast<int64_t>(piece) ? 1 : -1;
                 }}};
}

void close_copy_file(COPY_FILE& file) {
    if (file.fd >= 0) host_close(file.fd);
    // Makes a second close harmless; the source keeps its own copy of the old descriptor and must
    // not be read after this.
    file.fd = -1;
}
