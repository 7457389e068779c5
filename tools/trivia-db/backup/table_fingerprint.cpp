/*
 * Stats a table's data file and the index file beside it, and compares two such snapshots to tell
 * whether the table changed in between. table_fingerprint derives the index path and both names
 * from the data path, then takes each file in turn. fingerprint_difference compares only the
 * files, not the table name or the kind of copy, and takes the names it prints from the later
 * snapshot.
 */
#include "tools/trivia-db/backup/table_fingerprint.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "platform/files/dos_path.h"
#include "platform/files/host_io.h"

namespace {

// A missing file is a result, not a failure: 1 is returned with `exists` false, whether the path
// lookup or the stat reports ENOENT.
int file_fingerprint(const std::string& path, FILE_FINGERPRINT& fingerprint) {
    fingerprint = {false, 0, 0};
    std::string host_path;
    const int error = dos_path_resolve_file(path.c_str(), DOS_PATH_EXISTING, &host_path);
    if (error == ENOENT) return 1;
    struct stat status{};
    if (error != 0 || host_stat(host_path.c_str(), &status) != 0) {
        if (error == 0 && host_last_error() == ENOENT) return 1;
        return -1;
    }
    constexpr int64_t NANOSECONDS = 1000000000;
    // Seconds and nanoseconds join in one count: 5 s and 20 ns give 5000000020.
    fingerprint = {true, static_cast<uint32_t>(status.st_size),
                   static_cast<int64_t>(status.st_mtim.tv_sec) * NANOSECONDS + status.st_mtim.tv_nsec};
    return 1;
}

std::string file_difference(const std::string& name, const FILE_FINGERPRINT& then, const FILE_FINGERPRINT& now,
                            const std::string& command) {
    // One reason is given per file, so the time is compared only when existence and size agree.
    if (then.exists != now.exists) return name + (now.exists ? " is there, and was not then" : " is missing");
    if (!now.exists) return "";
    if (then.size != now.size)
        return name + " is " + std::to_string(now.size) + " bytes, " + std::to_string(then.size) + " then";
    if (then.modified != now.modified) return name + " was written to after the " + command;
    return "";
}

}  // namespace

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
// string.
std::string dos_file_name(const std::string& dos_path) { return dos_path.substr(dos_path.find_last_of('\\') + 1); }

std::string index_path_beside(const std::string& data_path) {
    constexpr std::string_view DATA_EXTENSION = ".DB";
    if (!data_path.ends_with(DATA_EXTENSION)) return "";
    return data_path.substr(0, data_path.size() - DATA_EXTENSION.size()) + ".IDX";
}

int table_fingerprint(const std::string& table, const std::string& data_path, TABLE_FINGERPRINT& fingerprint) {
    const std::string index_path = index_path_beside(data_path);
    fingerprint = {table, COPY_OF_FILES, dos_file_name(data_path), dos_file_name(index_path), {}, {}};
    if (file_fingerprint(data_path, fingerprint.data) != 1) return -1;
    return file_fingerprint(index_path, fingerprint.index);
}

std::string fingerprint_difference(const TABLE_FINGERPRINT& then, const TABLE_FINGERPRINT& now,
                                   const std::string& command) {
    std::string text = file_difference(now.data_name, then.data, now.data, command);
    const std::string index = file_difference(now.index_name, then.index, now.index, command);
    if (!text.empty() && !index.empty()) text += ", ";
    return text + index;
}
