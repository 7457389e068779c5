#pragma once
// What a table's files hold, in a few bytes: each file's size and a checksum
// of its bytes. A command that changes a table in bulk records them after its
// change, so that undo can tell whether anything changed the table since.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FILE_FINGERPRINT {
    bool exists;
    uint32_t size;
    uint64_t checksum;
};

struct TABLE_FINGERPRINT {
    std::string table;
    std::string data_name;  // as the disk names the files: "QVX.DB"
    std::string index_name;
    FILE_FINGERPRINT data;
    FILE_FINGERPRINT index;
};

// The file name of a DOS path: "QVX.DB" of "C:\QVX.DB".
std::string dos_file_name(const std::string& dos_path);
// The index file beside a data file: "C:\QVX.IDX" of "C:\QVX.DB".
std::string index_path_beside(const std::string& data_path);

// Calls `visit` with the bytes of the DOS file in order, a chunk at a time,
// through the file layer (so that a file this program holds locked is read
// as it holds it). 1, 0 when the file does not exist, or -1 when it cannot be
// read (the file error says why).
using CHUNK_VISIT = std::function<void(const uint8_t* bytes, uint32_t count)>;
int read_dos_file(const std::string& dos_path, const CHUNK_VISIT& visit);

// The whole DOS file into `bytes`, as read_dos_file reads it.
int read_whole_dos_file(const std::string& dos_path, std::vector<uint8_t>& bytes);

// The fingerprint of the table whose data file is `data_path`, with the
// index file beside it. 1, or -1 when a file cannot be read.
int table_fingerprint(const std::string& table, const std::string& data_path, TABLE_FINGERPRINT& fingerprint);

// Why `now` is not `then`, naming each file that differs ("QVX.DB is 1300
// bytes, 1234 then"; "QVX.IDX holds other bytes of the same size"); "" when
// they are the same.
std::string fingerprint_difference(const TABLE_FINGERPRINT& then, const TABLE_FINGERPRINT& now);
