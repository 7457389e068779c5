// trivia-db backup: copies the files of the four tables, each read under its
// shared lock (which plays back an interrupted change first), into a folder
// named after the date and time.
#include "platform/files/dos_file.h"
#include "tools/trivia-db/backup/backup_folder.h"
#include "tools/trivia-db/backup/table_copies.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

// Reads every table under its shared lock; all of them are held together,
// so that the copies show the tables at one moment.
int read_tables(std::vector<TABLE_COPY>& copies, std::ostream& err) {
    int status = EXIT_OK;
    std::vector<DBFILES> held;
    for (const TABLE_SCHEMA* schema : all_tables) {
        DBFILES files;
        dos_error_clear();
        if (db_hold_table_files(schema->name, DB_HOLD_SHARED, &files) != 1) {
            err << "trivia-db: " << schema->name << " is not copied: " << open_failure_text(schema->name) << "\n";
            status = EXIT_FAILED;
            continue;
        }
        if (files.recovered) err << recovery_note(schema->name);
        held.push_back(files);
        TABLE_COPY copy;
        dos_error_clear();
        if (read_table_copy(files, schema->name, copy) != 1) {
            err << "trivia-db: " << schema->name << " is not copied: " << failure_text(db_errno) << "\n";
            status = EXIT_FAILED;
            continue;
        }
        copies.push_back(std::move(copy));
    }
    for (DBFILES& files : held) db_release_table_files(&files);
    return status;
}

}  // namespace

int backup_command(const std::string& to, const std::string& data_folder, std::ostream& out, std::ostream& err) {
    std::vector<TABLE_COPY> copies;
    int status = read_tables(copies, err);
    if (copies.empty()) {
        err << "trivia-db: nothing was copied\n";
        return EXIT_FAILED;
    }
    std::string folder;
    std::string fault = make_backup_folder(to.empty() ? default_backup_parent(data_folder) : to, folder);
    for (const TABLE_COPY& copy : copies) {
        if (fault.empty())
            fault = write_backup_copy(folder, copy.data_name, copy.data.data(), copy.data.size(), copy.data_mode);
        if (fault.empty() && copy.has_index)
            fault = write_backup_copy(folder, copy.index_name, copy.index.data(), copy.index.size(), copy.index_mode);
        if (!fault.empty()) break;
        out << copy.table << ": copied " << copy_sizes_text(copy) << "\n";
    }
    if (!fault.empty()) {
        if (!folder.empty()) remove_empty_backup_folder(folder);
        err << "trivia-db: the backup cannot be written: " << fault << "\n";
        return EXIT_FAILED;
    }
    out << "the backup is in " << shown_path(folder) << "\n";
    return status;
}
