#pragma once
// The record of a bulk change that an automatic copy (auto_copy.h) keeps
// beside the tables' files: the command, when the copy was taken, and the
// fingerprint of each table as the command left it. A text file, UNDO.TXT:
//
//     trivia-db change 1
//     command import
//     made 1766064612123456789                      (nanoseconds since 1970)
//     table qvx QVX.DB 1234 9f3c...e1 QVX.IDX 4096 07ab...52
//
// a file that does not exist written as "QVX.IDX - -". A folder without it
// holds the copy of a command that never finished; undo passes it by.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/trivia-db/backup/table_fingerprint.h"

constexpr const char* CHANGE_RECORD_NAME = "UNDO.TXT";

struct CHANGE_RECORD {
    std::string command;  // "import", "delete", ...
    int64_t made;         // when the copy was taken, nanoseconds since 1970
    std::vector<TABLE_FINGERPRINT> after;
};

// Writes the record into `folder` through the host calls, synced, with the
// permission bits `mode`. "" or why not.
std::string write_change_record(const std::string& folder, const CHANGE_RECORD& record, mode_t mode);

// Reads the record of `folder`: true, or false when there is none or it
// cannot be read.
bool read_change_record(const std::string& folder, CHANGE_RECORD& record);
