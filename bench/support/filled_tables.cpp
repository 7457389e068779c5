/*
 * Builds each question folder once per name and count, keeps its path in a map for later calls,
 * and removes all the folders at exit.
 */
#include "bench/support/filled_tables.h"

#include <cstdlib>
#include <map>
#include <utility>

#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"

namespace fs = std::filesystem;

namespace {

std::map<std::pair<std::string, int64_t>, fs::path> filled;

void remove_filled() {
    for (const auto& [key, folder] : filled) fs::remove_all(folder);
}

}  // namespace

fs::path fresh_folder(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

const fs::path& filled_tables(const std::string& name, int64_t count, const QUESTION_MAKER& make) {
    // The lookup inserts an empty path for a new key, and an empty path means not made yet. A
    // repeated call returns here without touching the drive root. References into a std::map
    // outlast later insertions.
    fs::path& folder = filled[{name, count}];
    if (!folder.empty()) return folder;
    // True only while the first folder is being made, so the handler is registered once.
    if (filled.size() == 1) std::atexit(remove_filled);
    folder = fresh_folder(name);
    dos_set_drive_root(folder.c_str());
    dos_set_current_directory("\\");
    dos_set_safe_writes(false);
    for (const TABLE_SCHEMA* schema : all_tables) {
        DBTABLE* table = nullptr;
        create_schema_table(*schema, &table);
        if (schema == &config_schema) db_add_record(table, nullptr, default_config_values);
        db_close_table(table);
    }
    DBTABLE* table = db_open_table(qvx_schema.name);
    std::vector<std::string> values(QVX_FIELD_COUNT);
    std::vector<const char*> pointers(QVX_FIELD_COUNT + 1, nullptr);
    for (int64_t n = 1; n <= count; n++) {
        make(n, values);
        // Taken anew for each question, since `make` may move a string's text; the extra last
        // pointer stays null.
        for (size_t f = 0; f < values.size(); f++) pointers[f] = values[f].c_str();
        db_add_record(table, nullptr, pointers.data());
    }
    db_close_table(table);
    db_shutdown();
    dos_set_safe_writes(true);
    return folder;
}
