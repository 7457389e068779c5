// trivia-db restore: puts the tables of a backup folder back. Every copy is
// checked first, and nothing is written unless all of them are sound; then
// each table's files get the copies' bytes, read a piece at a time, under
// their exclusive locks, as one transaction per table.
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "platform/files/termination.h"
#include "tablestore/db_salvage.h"
#include "tools/trivia-db/backup/restore_plan.h"
#include "tools/trivia-db/backup/restore_steps.h"
#include "tools/trivia-db/backup/table_copies.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/repair/data_layout.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"
#include "tools/trivia-db/wording.h"

namespace {

// 1 when the file is there, 0 when it is not, -1 when that cannot be told
// (the file error says why): a failing disk is not an absent file.
int file_presence(const std::string& path) {
    const int handle = dos_open_read_only(path.c_str());
    if (handle >= 0) {
        dos_close(handle);
        return 1;
    }
    return dos_error_code() == ENOENT ? 0 : -1;
}

// Why the backup's copy of the table cannot be restored; "" when it can, with
// its files noted in `copy` (nothing when the backup does not hold the
// table). Its bytes are read when they are put back.
std::string check_backup_copy(const TABLE_SCHEMA& schema, HELD_TABLE& copy) {
    const std::string base = ascii_upper_copy(schema.name);
    dos_error_clear();
    const int data = file_presence(base + ".DB"), index = file_presence(base + ".IDX"),
              journal = file_presence(base + ".JNL");
    if (data < 0 || index < 0 || journal < 0) return file_error_text();
    if (data == 0 && index == 0) return "";
    // Opening a copy with a journal would play it back, changing the backup.
    if (journal == 1) return "its copy comes with " + base + ".JNL, an interrupted change";
    if (data == 0 || index == 0) return "the backup holds " + base + (data == 1 ? ".DB but not " : ".IDX but not ") +
                                       base + (data == 1 ? ".IDX" : ".DB");
    dos_error_clear();
    DBTABLE* table = db_open_table_for_reading(schema.name);
    const TABLE_HEALTH health =
        table != nullptr ? check_table_health(table, schema.name) : unopened_table_health(schema.name);
    if (table != nullptr) db_close_table(table);
    if (health.state == HEALTH::DAMAGED) return "its copy is damaged: " + health.problem;
    if (health.state == HEALTH::UNCHECKED) return "its copy cannot be checked: " + health.problem;
    DBFILES files;
    dos_error_clear();
    if (db_hold_table_files(schema.name, DB_HOLD_SHARED, &files) != 1) return open_failure_text(schema.name);
    const int noted = held_table_of(files, schema.name, copy);
    db_release_table_files(&files);
    if (noted != 1) return failure_text(db_errno);
    // Both files were there when the copy was checked.
    if (!copy.has_index) return "its copy " + copy.index_name + " cannot be read any more";
    return "";
}

// Reads and checks the tables of the backup folder to put back (`only`;
// empty: all it holds), which is drive C: meanwhile. EXIT_OK when every copy
// to put back is sound.
int read_backup(const std::string& backup, const std::string& data_folder, const std::vector<std::string>& only,
                std::vector<HELD_TABLE>& copies, std::ostream& err) {
    if (!use_as_drive_c(backup)) {
        err << "trivia-db: restore: cannot use the folder " << shown_path(backup) << "\n";
        use_as_drive_c(data_folder);
        return EXIT_FAILED;
    }
    int status = EXIT_OK;
    for (const TABLE_SCHEMA* schema : all_tables) {
        if (!restores_table(only, schema->name)) continue;
        HELD_TABLE copy{};
        const std::string fault = check_backup_copy(*schema, copy);
        if (!fault.empty()) {
            err << "trivia-db: " << schema->name << ": " << fault << "\n";
            status = EXIT_FAILED;
        } else if (!copy.data_name.empty()) {
            copies.push_back(std::move(copy));
        }
    }
    db_shutdown();
    if (!use_as_drive_c(data_folder)) {
        err << "trivia-db: cannot use the data folder " << shown_path(data_folder) << "\n";
        return EXIT_FAILED;
    }
    if (status == EXIT_OK && !only.empty()) return check_wanted_copies(only, copies, backup, err);
    if (status == EXIT_OK && copies.empty()) {
        err << "trivia-db: " << shown_path(backup) << " holds no table\n";
        status = EXIT_FAILED;
    }
    return status;
}

void release_all(std::vector<DBFILES>& held) {
    for (DBFILES& files : held) db_release_table_files(&files);
    held.clear();
}

// Takes every table to restore exclusively, all of them or none. A journal
// that could not be played back is left for a repair: what it holds of the
// files' history is not the restore's to throw away.
bool hold_all(const std::vector<HELD_TABLE>& copies, std::vector<DBFILES>& held, std::ostream& err) {
    for (const HELD_TABLE& copy : copies) {
        DBFILES files;
        dos_error_clear();
        const bool taken = db_hold_table_files(copy.table.c_str(), DB_HOLD_EXCLUSIVE_CREATING, &files) == 1;
        if (taken) held.push_back(files);
        if (!taken || files.journal_kept) {
            err << "trivia-db: " << open_failure_text(copy.table, taken ? files.journal_problem : db_errno)
                << "; nothing was restored\n";
            release_all(held);
            return false;
        }
        if (files.recovered) err << recovery_note(copy.table);
    }
    return true;
}

// Whether the held data file of `size` bytes holds a table (its header, or a
// record where the header puts the records): 1, 0, or -1 when it cannot be
// read (db_errno says why).
int held_table_found(const DBFILES& files, const std::string& table, uint32_t size) {
    std::string header;
    if (read_held_header(files, size, header) != 1) return -1;
    const DATA_LAYOUT layout = data_layout(header, schema_named(table));
    SALVAGE salvage;
    if (db_salvage_walk(held_data_source(files, size), layout.data_start, layout.field_count,
                        [](const KEPT_RECORD&, const char* const*) { return true; }, salvage) != 1)
        return -1;
    return holds_a_table(layout, salvage) ? 1 : 0;
}

// Whether each live table that a restore would replace holds a table, and
// where a table file that is a symbolic link leads. False, said on `err`,
// when one holds none and `force` does not let it be replaced all the same.
bool live_files_may_be_replaced(const std::vector<HELD_TABLE>& copies, const std::vector<DBFILES>& held, bool force,
                                const std::string& data_folder, std::ostream& err) {
    bool replaceable = true;
    for (size_t i = 0; i < copies.size(); i++) {
        for (DB_TABLE_FILE file : {DB_DATA_FILE, DB_INDEX_FILE}) {
            const std::string link = link_out_of_folder_text(held[i], file, data_folder);
            if (!link.empty()) err << "trivia-db: " << copies[i].table << ": warning: " << link << "\n";
        }
        uint32_t size = 0;
        dos_error_clear();
        const int exists = db_held_file_size(&held[i], DB_DATA_FILE, &size);
        const int holds = exists == 1 ? held_table_found(held[i], copies[i].table, size) : 0;
        if (exists < 0 || holds < 0) {
            err << "trivia-db: " << copies[i].table << ": " << failure_text(db_errno) << "\n";
            replaceable = false;
            continue;
        }
        if (exists == 0 || force || holds == 1) continue;
        err << "trivia-db: " << copies[i].table << ": "
            << not_a_table_text(held_file_name(held[i], DB_DATA_FILE), size)
            << "; --force restores over it all the same\n";
        replaceable = false;
    }
    return replaceable;
}

int put_back(const std::string& command, const std::string& backup, const std::vector<HELD_TABLE>& copies,
             std::vector<DBFILES>& held, std::vector<std::string>& restored, std::ostream& out, std::ostream& err) {
    for (size_t i = 0; i < copies.size(); i++) {
        const HELD_TABLE& copy = copies[i];
        COPY_FILE data = open_copy_file(backup, copy.data_name, copy.data_size);
        COPY_FILE index = open_copy_file(backup, copy.index_name, copy.index_size);
        // A table that is missing comes back as private as its copy.
        held[i].created_modes[DB_DATA_FILE] = copy.data_mode;
        held[i].created_modes[DB_INDEX_FILE] = copy.index_mode;
        dos_error_clear();
        const int replaced = db_replace_held_files_from(&held[i], data.source, index.source);
        close_copy_file(data);
        close_copy_file(index);
        if (replaced != 1) {
            err << "trivia-db: " << copy.table << " cannot be restored (" << failure_text(db_errno)
                << "); it is as it was\n";
            return EXIT_FAILED;
        }
        note_change_made(copy.table, command);
        out << copy.table << ": restored " << copy_sizes_text(copy) << "\n";
        restored.push_back(copy.table);
        if (const int signal_number = termination_pending(); signal_number != 0) {
            err << "trivia-db: interrupted; the tables restored so far stay restored, the others are as they were\n";
            return 128 + signal_number;
        }
    }
    return EXIT_OK;
}

}  // namespace

int restore_tables(const RESTORE_PLAN& plan, std::ostream& out, std::ostream& err) {
    std::vector<HELD_TABLE> copies;
    const std::string backup = std::filesystem::absolute(plan.backup_folder).string();
    if (read_backup(backup, plan.data_folder, plan.tables, copies, err) != EXIT_OK) {
        err << "trivia-db: nothing was restored\n";
        return EXIT_FAILED;
    }
    std::vector<DBFILES> held;
    if (!hold_all(copies, held, err)) return EXIT_FAILED;
    if (!live_files_may_be_replaced(copies, held, plan.force, plan.data_folder, err)) {
        release_all(held);
        err << "trivia-db: nothing was restored\n";
        return EXIT_FAILED;
    }
    if (plan.before_put_back) {
        if (const int refused = plan.before_put_back(held); refused != EXIT_OK) {
            release_all(held);
            return refused;
        }
    }
    AUTO_COPY kept = keep_held_tables(plan.command, copies, held, err);
    std::vector<std::string> restored;
    int status = put_back(plan.command, backup, copies, held, restored, out, err);
    note_restored_tables(kept, restored, held, err);
    release_all(held);
    auto_copy_finish(kept, err);
    for (const std::string& name : restored) {
        DBTABLE* table = open_table_for(name, false, err);
        if (table == nullptr) {
            status = EXIT_FAILED;
            continue;
        }
        const TABLE_HEALTH health = check_table_health(table, name);
        db_close_table(table);
        out << name << ": " << health_text(health, name) << "\n";
        if (health.state != HEALTH::SOUND && status == EXIT_OK) status = EXIT_FAILED;
    }
    return status;
}

int restore_command(const std::string& backup_folder, const std::string& data_folder,
                    const std::vector<std::string>& tables, bool force, std::ostream& out, std::ostream& err) {
    return restore_tables({backup_folder, data_folder, tables, "restore", {}, force}, out, err);
}
