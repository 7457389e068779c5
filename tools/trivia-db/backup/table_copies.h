#pragma once
// The bytes of a table's two files, read under its lock, as backup takes them
// and restore puts them back.
#include <cstdint>
#include <string>
#include <vector>

#include "tablestore/db.h"

struct TABLE_COPY {
    std::string table;
    std::string data_name;   // as the disk names the files: "QVX.DB"
    std::string index_name;  // "QVX.IDX"
    std::vector<uint8_t> data;
    std::vector<uint8_t> index;
    bool has_index;          // the index file exists
};

// The name of a held file as the disk has it: "QVX.DB".
std::string held_file_name(const DBFILES& files, DB_TABLE_FILE file);

// Reads the held file into `bytes`: 1, 0 when it does not exist, -1 (db_errno
// says why).
int read_held_bytes(const DBFILES& files, DB_TABLE_FILE file, std::vector<uint8_t>& bytes);

// Reads both held files into `copy`. 1, or -1 (db_errno says why).
int read_table_copy(const DBFILES& files, const std::string& table, TABLE_COPY& copy);

// "QVX.DB (1234 bytes) and QVX.IDX (2048 bytes)".
std::string copy_sizes_text(const TABLE_COPY& copy);
