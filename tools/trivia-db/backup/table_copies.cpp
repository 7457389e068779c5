#include "tools/trivia-db/backup/table_copies.h"

#include "tools/trivia-db/backup/table_fingerprint.h"
#include "tools/trivia-db/wording.h"

std::string held_file_name(const DBFILES& files, DB_TABLE_FILE file) { return dos_file_name(files.paths[file]); }

int read_held_bytes(const DBFILES& files, DB_TABLE_FILE file, std::vector<uint8_t>& bytes) {
    uint32_t size = 0;
    const int exists = db_held_file_size(&files, file, &size);
    if (exists != 1) return exists;
    bytes.resize(size);
    return db_read_held_file(&files, file, bytes.data(), size);
}

int read_table_copy(const DBFILES& files, const std::string& table, TABLE_COPY& copy) {
    copy = TABLE_COPY{table, held_file_name(files, DB_DATA_FILE), held_file_name(files, DB_INDEX_FILE), {}, {}, false};
    if (read_held_bytes(files, DB_DATA_FILE, copy.data) != 1) {
        if (db_errno == DBE_NONE) db_errno = DBE_DATA_OPEN;
        return -1;
    }
    const int index = read_held_bytes(files, DB_INDEX_FILE, copy.index);
    copy.has_index = index == 1;
    return index < 0 ? -1 : 1;
}

std::string copy_sizes_text(const TABLE_COPY& copy) {
    std::string text = copy.data_name + " (" + counted(copy.data.size(), "byte", "bytes") + ")";
    if (copy.has_index) text += " and " + copy.index_name + " (" + counted(copy.index.size(), "byte", "bytes") + ")";
    return text;
}
