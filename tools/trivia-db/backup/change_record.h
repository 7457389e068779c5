#pragma once
// The record of a bulk change that an automatic copy (auto_copy.h) keeps
// beside the tables' files: the command, when the copy was taken, and for
// each table the kind of copy (its whole files, or the change's journal
// QVX.JNL) and its fingerprint as the command left it: each file's size and
// modification time in nanoseconds. A text file, UNDO.TXT:
//
//     trivia-db change 2
//     command import
//     made 1766064612123456789                      (nanoseconds since 1970)
//     table qvx journal QVX.DB 1234 1766064613000123456 QVX.IDX 4096 1766064613000123456
//
// "files" in place of "journal" for whole files; a file that does not exist
// written as "QVX.IDX - -". A folder without it holds the copy of a command
// that never finished; undo passes it by, as it passes by the records of
// version 1, whose fingerprints were checksums.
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
