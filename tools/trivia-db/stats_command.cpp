/*
 * Prints one row per table with its record count, file sizes and free bytes, and reports a table
 * that cannot be opened or walked on the error stream before going on to the next. Each opened
 * table is measured by a walk along its physical index, gets its row only when that walk reached
 * the end, and is then closed. A single failure makes the whole command return EXIT_FAILED.
 */
#include <iomanip>

#include "platform/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/table_access.h"

namespace {

struct TABLE_STATS {
    uint32_t records;
    int64_t record_bytes;  // slots with their length words
    int32_t data_bytes;
    int32_t index_bytes;   // -1 when the table has no usable index file
};

// The size is the offset reached by seeking to the end. A null path and a file that cannot be
// opened both give -1, which print_row shows as a dash in the index column.
int32_t file_size(const char* path) {
    if (path == nullptr) return -1;
    const int fd = dos_open(path);
    if (fd < 0) return -1;
    const int32_t size = dos_seek(fd, 0, DOS_SEEK_END);
    dos_close(fd);
    return size;
}

// Walks the data file in file order. Returns 1, or -1 (db_errno says why).
int gather_stats(DBTABLE* table, TABLE_STATS& stats) {
    stats = {0, 0, file_size(table->data_path), file_size(table->index_path)};
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
    int rc = db_first_record(table, physical);
    while (rc == DB_ON_RECORD) {
        int16_t length = 0;
        if (db_record_length(table, physical, &length) != 1) return -1;
        stats.records++;
        // The 2 is the length word in front of the slot: a slot of 10 bytes adds 12.
        stats.record_bytes += 2 + length;
        rc = db_next_record(table, physical);
    }
    return rc == DB_PAST_END ? 1 : -1;
}

void print_row(std::ostream& out, const std::string& name, const TABLE_STATS& stats,
               uint32_t data_start) {
    out << std::left << std::setw(10) << name << std::right << std::setw(10) << stats.records
        << std::setw(12) << stats.data_bytes;
    if (stats.index_bytes < 0) {
        out << std::setw(12) << "-";
    } else {
        out << std::setw(12) << stats.index_bytes;
    }
    // Free bytes are what neither the header nor the records take up: 1000 data bytes with records
    // from offset 40 and 900 record bytes leave 60. The cast keeps the subtraction signed.
    out << std::setw(12) << (stats.data_bytes - static_cast<int64_t>(data_start) - stats.record_bytes)
        << "\n";
}

}  // namespace

int stats_command(std::ostream& out, std::ostream& err) {
    out << std::left << std::setw(10) << "table" << std::right << std::setw(10) << "records"
        << std::setw(12) << "data bytes" << std::setw(12) << "index bytes" << std::setw(12)
        << "free bytes" << "\n";
    int status = EXIT_OK;
    for (const TABLE_SCHEMA* schema : all_tables) {
        DBTABLE* table = db_open_table(schema->name);
        if (table == nullptr) {
            err << "trivia-db: cannot open " << schema->name << ": " << db_error_text(db_errno) << "\n";
            status = EXIT_FAILED;
            continue;
        }
        TABLE_STATS stats;
        if (gather_stats(table, stats) == 1) {
            print_row(out, schema->name, stats, table->data_start);
        } else {
            err << "trivia-db: " << schema->name << ": " << db_error_text(db_errno) << "\n";
            status = EXIT_FAILED;
        }
        db_close_table(table);
    }
    return status;
}
