#include <iomanip>
#include <string_view>

#include "platform/files/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"

namespace {

struct TABLE_STATS {
    uint32_t records;
    int64_t record_bytes;  // slots with their length words
    int32_t data_bytes;
    int32_t index_bytes;   // -1 when the table has no index file
};

// Free blocks with their length words: whatever the records leave of the
// entries area.
int64_t free_bytes(const TABLE_STATS& stats, uint32_t data_start) {
    return stats.data_bytes - static_cast<int64_t>(data_start) - stats.record_bytes;
}

int32_t file_size(const std::string& path) {
    if (path.empty()) return -1;
    const int fd = dos_open_read_only(path.c_str());
    if (fd < 0) return -1;
    const int32_t size = dos_length(fd);
    dos_close(fd);
    return size;
}

// The index file beside the data file: a table opened without its index
// (missing or unusable) has no index path of its own, yet the file may be
// there and take room.
std::string index_path_of(const std::string& data_path) {
    constexpr std::string_view DATA_EXTENSION = ".DB";
    if (!data_path.ends_with(DATA_EXTENSION)) return "";
    return data_path.substr(0, data_path.size() - DATA_EXTENSION.size()) + ".IDX";
}

// Walks the data file in file order. Returns an empty string, or why the
// figures cannot be given.
std::string gather_stats(DBTABLE* table, TABLE_STATS& stats) {
    stats = {0, 0, file_size(table->data_path), file_size(index_path_of(table->data_path))};
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
    int rc = db_first_record(table, physical);
    while (rc == DB_ON_RECORD) {
        int16_t length = 0;
        if (db_record_length(table, physical, &length) != 1) return failure_text(db_errno);
        stats.records++;
        stats.record_bytes += 2 + length;
        rc = db_next_record(table, physical);
    }
    if (rc != DB_PAST_END) return failure_text(db_errno);
    // The last record of a cut data file reaches beyond the file's end.
    if (free_bytes(stats, table->data_start) < 0) {
        return "the data file is damaged: its records run past its end (see trivia-db check)";
    }
    return "";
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
    out << std::setw(12) << free_bytes(stats, data_start) << "\n";
}

}  // namespace

int stats_command(std::ostream& out, std::ostream& err) {
    out << std::left << std::setw(10) << "table" << std::right << std::setw(10) << "records"
        << std::setw(12) << "data bytes" << std::setw(12) << "index bytes" << std::setw(12)
        << "free bytes" << "\n";
    int status = EXIT_OK;
    for (const TABLE_SCHEMA* schema : all_tables) {
        DBTABLE* table = open_table_for(schema->name, false, err);
        if (table == nullptr) {
            status = EXIT_FAILED;
            continue;
        }
        TABLE_STATS stats;
        const std::string fault = gather_stats(table, stats);
        if (fault.empty()) {
            print_row(out, schema->name, stats, table->data_start);
            const TABLE_HEALTH health = check_table_health(table, schema->name);
            if (health.state != HEALTH::SOUND) {
                err << "trivia-db: " << schema->name << ": " << health_text(health, schema->name) << "\n";
                status = EXIT_FAILED;
            }
        } else {
            err << "trivia-db: " << schema->name << ": " << fault << "\n";
            status = EXIT_FAILED;
        }
        if (db_close_table(table) != 1 && fault.empty()) {
            err << "trivia-db: " << schema->name << ": the table cannot be closed cleanly ("
                << failure_text(db_errno) << ")\n";
            status = EXIT_FAILED;
        }
    }
    return status;
}
