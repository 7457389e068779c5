#include "tools/trivia-db/backup/table_fingerprint.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/files/dos_file.h"
#include "platform/files/journal_format.h"

namespace {

constexpr uint16_t CHUNK_BYTES = 32768;

int file_fingerprint(const std::string& path, FILE_FINGERPRINT& fingerprint) {
    // Chunk by chunk, so that a large table is never held in memory whole.
    uint64_t checksum = 0xCBF29CE484222325ull;
    uint64_t size = 0;
    const int rc = read_dos_file(path, [&](const uint8_t* bytes, uint32_t count) {
        checksum = (checksum ^ journal_checksum(bytes, count)) * 0x100000001B3ull;
        size += count;
    });
    fingerprint = {rc == 1, static_cast<uint32_t>(size), rc == 1 ? checksum : 0};
    return rc < 0 ? -1 : 1;
}

std::string file_difference(const std::string& name, const FILE_FINGERPRINT& then, const FILE_FINGERPRINT& now) {
    if (then.exists != now.exists) return name + (now.exists ? " is there, and was not then" : " is missing");
    if (!now.exists) return "";
    if (then.size != now.size)
        return name + " is " + std::to_string(now.size) + " bytes, " + std::to_string(then.size) + " then";
    if (then.checksum != now.checksum) return name + " holds other bytes of the same size";
    return "";
}

}  // namespace

std::string dos_file_name(const std::string& dos_path) { return dos_path.substr(dos_path.find_last_of('\\') + 1); }

std::string index_path_beside(const std::string& data_path) {
    constexpr std::string_view DATA_EXTENSION = ".DB";
    if (!data_path.ends_with(DATA_EXTENSION)) return "";
    return data_path.substr(0, data_path.size() - DATA_EXTENSION.size()) + ".IDX";
}

int read_dos_file(const std::string& dos_path, const CHUNK_VISIT& visit) {
    const int handle = dos_open_read_only(dos_path.c_str());
    if (handle < 0) return dos_error_code() == ENOENT ? 0 : -1;
    std::vector<uint8_t> chunk(CHUNK_BYTES);
    int rc = 1;
    for (;;) {
        const int32_t count = dos_read(handle, chunk.data(), CHUNK_BYTES);
        if (count < 0) rc = -1;
        if (count <= 0) break;
        visit(chunk.data(), static_cast<uint32_t>(count));
    }
    dos_close(handle);
    return rc;
}

int read_whole_dos_file(const std::string& dos_path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int handle = dos_open_read_only(dos_path.c_str());
    if (handle < 0) return dos_error_code() == ENOENT ? 0 : -1;
    bytes.reserve(static_cast<size_t>(std::max(dos_length(handle), 0)));
    dos_close(handle);
    return read_dos_file(dos_path, [&](const uint8_t* chunk, uint32_t count) { bytes.insert(bytes.end(), chunk, chunk + count); });
}

int table_fingerprint(const std::string& table, const std::string& data_path, TABLE_FINGERPRINT& fingerprint) {
    const std::string index_path = index_path_beside(data_path);
    fingerprint = {table, dos_file_name(data_path), dos_file_name(index_path), {}, {}};
    if (file_fingerprint(data_path, fingerprint.data) != 1) return -1;
    return file_fingerprint(index_path, fingerprint.index);
}

std::string fingerprint_difference(const TABLE_FINGERPRINT& then, const TABLE_FINGERPRINT& now) {
    std::string text = file_difference(now.data_name, then.data, now.data);
    const std::string index = file_difference(now.index_name, then.index, now.index);
    if (!text.empty() && !index.empty()) text += ", ";
    return text + index;
}
