#pragma once
// What a table's files are, in a few bytes: each file's size and the time it
// was last written (nanoseconds), from one stat per file. A command that
// changes a table in bulk records them after its change, so that undo can
// tell whether anything changed the table since.
//
// This is enough because every writer, this program, the editor and the
// game alike, changes a file's modification time when it writes to it; and
// an undo from a kept journal checks besides that every sector the change
// wrote still holds what it wrote. What it does not catch: a write that
// keeps the size and falls within the file system's timestamp granularity
// of the command's last write (a few milliseconds on most), touching no
// sector the command wrote (or, for a copy of whole files, any sector).
#include <cstdint>
#include <string>

struct FILE_FINGERPRINT {
    bool exists;
    uint32_t size;
    int64_t modified;  // nanoseconds since 1970
};

// How an automatic copy holds a table as it was before its change: its
// whole files, or the change's own journal, kept at its commit.
enum TABLE_COPY_KIND { COPY_OF_FILES, COPY_BY_JOURNAL };

struct TABLE_FINGERPRINT {
    std::string table;
    TABLE_COPY_KIND copy;  // what the copy beside the fingerprint holds
    std::string data_name;  // as the disk names the files: "QVX.DB"
    std::string index_name;
    FILE_FINGERPRINT data;
    FILE_FINGERPRINT index;
};

// The file name of a DOS path: "QVX.DB" of "C:\QVX.DB".
std::string dos_file_name(const std::string& dos_path);
// The index file beside a data file: "C:\QVX.IDX" of "C:\QVX.DB".
std::string index_path_beside(const std::string& data_path);

// The fingerprint of the table whose data file is `data_path`, with the
// index file beside it. 1, or -1 when a file cannot be looked at.
int table_fingerprint(const std::string& table, const std::string& data_path, TABLE_FINGERPRINT& fingerprint);

// Why `now` is not `then`, naming each file that differs ("QVX.DB is 1300
// bytes, 1234 then"; "QVX.IDX was written to after the import", `command`
// being "import"); "" when they are the same.
std::string fingerprint_difference(const TABLE_FINGERPRINT& then, const TABLE_FINGERPRINT& now,
                                   const std::string& command);
