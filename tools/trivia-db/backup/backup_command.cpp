// trivia-db backup: copies the files of the four tables, each read a piece
// at a time under its shared lock (which plays back an interrupted change
// first), into a folder named after the date and time.
#include "platform/files/dos_file.h"
#include "tools/trivia-db/backup/backup_folder.h"
#include "tools/trivia-db/backup/table_copies.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

// A table held under its shared lock for the copy.
struct HELD_COPY {
    DBFILES files;
    HELD_TABLE table;
};

// Holds every table under its shared lock; all of them are held together,
// so that the copies show the tables at one moment.
int hold_tables(std::vector<HELD_COPY>& tables, std::ostream& err) {
    int status = EXIT_OK;
    for (const TABLE_SCHEMA* schema : all_tables) {
        HELD_COPY held;
        dos_error_clear();
        if (db_hold_table_files(schema->name, DB_HOLD_SHARED, &held.files) != 1) {
            err << "trivia-db: " << schema->name << " is not copied: " << open_failure_text(schema->name) << "\n";
            status = EXIT_FAILED;
            continue;
        }
        if (held.files.recovered) err << recovery_note(schema->name);
        dos_error_clear();
        if (held_table_of(held.files, schema->name, held.table) != 1) {
            err << "trivia-db: " << schema->name << " is not copied: " << failure_text(db_errno) << "\n";
            db_release_table_files(&held.files);
            status = EXIT_FAILED;
            continue;
        }
        tables.push_back(std::move(held));
    }
    return status;
}

// Copies the held tables into `folder` a piece at a time. "" or why not.
std::string copy_tables(const std::vector<HELD_COPY>& tables, const std::string& folder, std::ostream& out) {
    for (const HELD_COPY& held : tables) {
        std::string fault =
            copy_held_file(held.files, DB_DATA_FILE, held.table.data_size, folder, held.table.data_mode);
        if (fault.empty() && held.table.has_index)
            fault = copy_held_file(held.files, DB_INDEX_FILE, held.table.index_size, folder, held.table.index_mode);
        if (!fault.empty()) return fault;
        out << held.table.table << ": copied " << copy_sizes_text(held.table) << "\n";
    }
    return "";
}

}  // namespace

int backup_command(const std::string& to, const std::string& data_folder, std::ostream& out, std::ostream& err) {
    std::vector<HELD_COPY> tables;
    int status = hold_tables(tables, err);
    if (tables.empty()) {
        err << "trivia-db: nothing was copied\n";
        return EXIT_FAILED;
    }
    std::string folder;
    std::string fault = make_backup_folder(to.empty() ? default_backup_parent(data_folder) : to, folder);
    if (fault.empty()) fault = copy_tables(tables, folder, out);
    for (HELD_COPY& held : tables) db_release_table_files(&held.files);
    if (!fault.empty()) {
        if (!folder.empty()) remove_empty_backup_folder(folder);
        err << "trivia-db: the backup cannot be written: " << fault << "\n";
        return EXIT_FAILED;
    }
    out << "the backup is in " << shown_path(folder) << "\n";
    return status;
}
