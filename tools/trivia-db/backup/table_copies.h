#pragma once
// A table's two files held under its lock, as backup, restore and repair
// copy them a piece at a time (HELD_TABLE, copy_held_file, the sources).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tablestore/db.h"
#include "tablestore/db_salvage.h"

// The name of a held file as the disk has it: "QVX.DB".
std::string held_file_name(const DBFILES& files, DB_TABLE_FILE file);

// The permission bits of the file at a DOS path (a held file, a file of a
// table open here); 0600 when they cannot be read, so that a copy is then
// kept from everyone else.
mode_t dos_file_mode(const std::string& dos_path);

// "QVX.DB is a symbolic link to /home/op/notes.txt, outside the data folder"
// for a held file that is a symbolic link leading out of `data_folder`,
// where repair and restore would change a file that is not the table's;
// empty otherwise.
std::string link_out_of_folder_text(const DBFILES& files, DB_TABLE_FILE file, const std::string& data_folder);

// A held table's files as they are, without their bytes, which are copied a
// piece at a time.
struct HELD_TABLE {
    std::string table;
    std::string data_name;
    std::string index_name;
    uint32_t data_size;
    uint32_t index_size;
    bool has_index;
    mode_t data_mode;
    mode_t index_mode;
};

// The held table's files: 1, or -1 (db_errno says why; DBE_DATA_OPEN when
// the data file does not exist).
int held_table_of(const DBFILES& files, const std::string& table, HELD_TABLE& held);

// Copies the `size` bytes of a held file into `folder` under its own name,
// a piece at a time through the file layer (under the hold's lock), with
// the permission bits `mode`. "" or why not: write_backup_copy's faults, or
// "QVX.DB: " and failure_text's when a piece cannot be read.
std::string copy_held_file(const DBFILES& files, DB_TABLE_FILE file, uint32_t size, const std::string& folder,
                           mode_t mode);

// "QVX.DB (1234 bytes) and QVX.IDX (2048 bytes)".
std::string copy_sizes_text(const HELD_TABLE& copy);

// Reads the first bytes of the held data file of `size` bytes, where its
// header is (DB_HEADER_BYTES_AT_MOST, or all of a shorter file), into
// `header`. 1, or -1 (db_errno says why).
int read_held_header(const DBFILES& files, uint32_t size, std::string& header);

// The held data file of `size` bytes, read a piece at a time under the
// hold's lock.
DB_BYTE_SOURCE held_data_source(const DBFILES& files, uint32_t size);

// A file of a backup folder, read a piece at a time by its source: `size`
// bytes are read, and a file that is shorter or cannot be opened fails the
// read. Closed by close_copy_file.
struct COPY_FILE {
    int fd;
    DB_BYTE_SOURCE source;
};
COPY_FILE open_copy_file(const std::string& folder, const std::string& name, uint32_t size);
void close_copy_file(COPY_FILE& file);
