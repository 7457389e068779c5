/*
 * Keeps what undo needs while a command changes tables, with an AUTO_COPY passed from step to step
 * as the shared state. It starts in auto_copy_begin, then tables are kept either as whole files
 * under their hold or as the journal of the change. Each kept table's fingerprint is noted after
 * its change, and auto_copy_finish writes the record or removes the folder. A failure on the way
 * goes to give_up, after which the remaining steps return without doing anything.
 * run_as_kept_change runs the journal sequence for one open table.
 */
#include "tools/trivia-db/backup/auto_copy.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/files/dos_file.h"
#include "platform/files/host_io.h"
#include "tools/trivia-db/backup/backup_folder.h"
#include "tools/trivia-db/backup/change_record.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace fs = std::filesystem;

namespace {

// Set by trivia_db_main for the run.
struct AUTO_COPY_SETTINGS {
    std::string data_folder;  // "": no copies
    bool wanted;
};
AUTO_COPY_SETTINGS settings{"", false};

// Wall-clock time since the epoch, finer than the one-second stamp in the folder name, so that
// auto_copy_folders can order copies made within the same second.
int64_t nanoseconds_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void give_up(AUTO_COPY& copy, const std::string& why, std::ostream& err) {
    err << "trivia-db: warning: no copy for undo is kept (" << why << "); the " << copy.command
        << " goes on without one\n";
    // Set even when no folder exists yet, because taking_copies reads it and stops later tables
    // from being kept. The whole folder goes, including tables kept earlier, so a partial copy
    // does not stay behind as if it were complete.
    copy.abandoned = true;
    if (!copy.folder.empty()) {
        std::error_code ignored;
        fs::remove_all(copy.folder, ignored);
    }
}

// Why the disk cannot take the copy of `bytes` more; "" when it can.
std::string room_problem(const AUTO_COPY& copy, const std::string& table, uint64_t bytes) {
    const std::string parent = default_backup_parent(settings.data_folder);
    std::error_code ignored;
    // Before the first backup the parent folder may not exist, and the free space is then asked of
    // the data folder.
    const std::string where = fs::exists(parent, ignored) ? parent : settings.data_folder;
    uint64_t free = 0;
    if (host_free_space(where.c_str(), &free) != 0) return shown_path(where) + ": " + error_reason(host_last_error());
    const uint64_t tables = copy.kept_bytes + bytes;
    // Room is needed for the new files plus twice all tables kept so far, this one included. With
    // 100 bytes kept and 50 more to copy, `tables` is 150 and the disk must have 50 + 2 * 150 =
    // 350 bytes free.
    if (free >= bytes + ROOM_BESIDE_COPY * tables) return "";
    return "a copy of " + table + " would leave less than twice the tables' " + counted(tables, "byte", "bytes") +
           " free on the disk, which has " + counted(free, "byte", "bytes") + " free";
}

// Makes the copy's folder the first time; "" or why not.
std::string make_copy_folder(AUTO_COPY& copy) {
    // Later tables of the same command share the folder and keep the time of the first one.
    if (!copy.folder.empty()) return "";
    const std::string name = AUTO_COPY_PREFIX + backup_stamp_now() + "-" + copy.command;
    const std::string fault = make_named_backup_folder(default_backup_parent(settings.data_folder), name, copy.folder);
    if (fault.empty()) copy.made = nanoseconds_now();
    return fault;
}

// Keeps the files of `table`, `bytes` of them whose permission bits are all
// in `mode`, which `write` puts into the copy's folder ("" or why not).
void keep_table(AUTO_COPY& copy, const std::string& table, uint64_t bytes, mode_t mode,
                const std::function<std::string()>& write, std::ostream& err) {
    // The room is checked before the folder is made, so a refusal for the first table leaves
    // nothing to remove. The totals below change only after `write` has succeeded.
    std::string fault = room_problem(copy, table, bytes);
    if (fault.empty()) fault = make_copy_folder(copy);
    if (fault.empty()) fault = write();
    if (!fault.empty()) {
        give_up(copy, fault, err);
        return;
    }
    copy.kept_bytes += bytes;
    // Only bits common to all kept files survive: starting from 0777, files of 0644 and 0600 leave
    // 0600.
    copy.shared_mode &= mode;
    copy.kept.push_back(table);
}

bool taking_copies(const AUTO_COPY& copy) { return copy.wanted && !copy.abandoned; }

std::string tables_in_words(const std::vector<TABLE_FINGERPRINT>& tables) {
    std::vector<std::string> names;
    for (const TABLE_FINGERPRINT& table : tables) names.push_back(table.table);
    return listed_in_words(names);
}

void remove_oldest_copies() {
    std::vector<AUTO_COPY_FOLDER> folders = auto_copy_folders(settings.data_folder);
    // The list is sorted oldest first, so removal starts at the front: with 12 folders, indexes 0
    // and 1 go. Adding on the left avoids subtracting from the unsigned size, which would wrap
    // with fewer than KEPT_AUTO_COPIES folders.
    for (size_t i = 0; i + KEPT_AUTO_COPIES < folders.size(); i++) {
        std::error_code ignored;
        fs::remove_all(folders[i].path, ignored);
    }
}

}  // namespace

void auto_copies_configure(const std::string& data_folder, bool wanted) { settings = {data_folder, wanted}; }

AUTO_COPY auto_copy_begin(const std::string& command) {
    return {command, "", !settings.data_folder.empty() && settings.wanted, false, 0, 0, 0777, {}, {}};
}

// The held files are copied a piece at a time, never read whole.
void auto_copy_keep_held(AUTO_COPY& copy, const DBFILES& files, const std::string& name, std::ostream& err) {
    // A data file that the hold created means there was no table before, so nothing is kept. The
    // name then stays out of `kept`, and auto_copy_changed ignores the table.
    if (!taking_copies(copy) || files.created[DB_DATA_FILE]) return;
    HELD_TABLE before;
    dos_error_clear();
    if (held_table_of(files, name, before) != 1) {
        give_up(copy, name + " cannot be read: " + failure_text(db_errno), err);
        return;
    }
    // Clearing the flag leaves a newly created index out of the copy, the byte count and the
    // permission bits alike.
    if (files.created[DB_INDEX_FILE]) before.has_index = false;
    // The captures are references because copy.folder may still be empty here; keep_table fills it
    // before it calls `write`.
    const auto write = [&copy, &files, &before] {
        std::string fault = copy_held_file(files, DB_DATA_FILE, before.data_size, copy.folder, before.data_mode);
        if (fault.empty() && before.has_index)
            fault = copy_held_file(files, DB_INDEX_FILE, before.index_size, copy.folder, before.index_mode);
        return fault;
    };
    keep_table(copy, name, uint64_t{before.data_size} + (before.has_index ? before.index_size : 0),
               before.has_index ? before.data_mode & before.index_mode : before.data_mode, write, err);
}

void auto_copy_changed(AUTO_COPY& copy, const std::string& name, const std::string& data_path, std::ostream& err) {
    // A fingerprint is noted only for a table whose earlier state was kept, since otherwise there
    // would be nothing to put back.
    if (!taking_copies(copy) || std::find(copy.kept.begin(), copy.kept.end(), name) == copy.kept.end()) return;
    TABLE_FINGERPRINT after;
    dos_error_clear();
    if (table_fingerprint(name, data_path, after) != 1) {
        give_up(copy, name + " cannot be read after the " + copy.command + ": " + failure_text(DBE_DATA_IO), err);
        return;
    }
    copy.after.push_back(std::move(after));
}

std::string kept_journal_name(const std::string& data_name) {
    const std::string index = index_path_beside(data_name);
    return index.empty() ? data_name + ".JNL" : index.substr(0, index.size() - std::string_view(".IDX").size()) + ".JNL";
}

std::string auto_copy_journal_path(AUTO_COPY& copy, const std::string& data_path, std::ostream& err) {
    if (!taking_copies(copy)) return "";
    // The folder must exist before the change runs, as the commit moves the journal into it. If
    // the change then fails, auto_copy_finish finds no fingerprint and removes the folder.
    if (const std::string fault = make_copy_folder(copy); !fault.empty()) {
        give_up(copy, fault, err);
        return "";
    }
    return (fs::path(copy.folder) / kept_journal_name(dos_file_name(data_path))).string();
}

void auto_copy_journal_kept(AUTO_COPY& copy, const std::string& name, const std::string& data_path, bool kept,
                            std::ostream& err) {
    if (!taking_copies(copy)) return;
    if (!kept) {
        give_up(copy, "the journal of the " + copy.command + " could not be moved into " + shown_path(copy.folder), err);
        return;
    }
    copy.shared_mode &= dos_file_mode(data_path);
    // The name has to be in `kept` before the next call, which returns early for tables it does
    // not find there.
    copy.kept.push_back(name);
    auto_copy_changed(copy, name, data_path, err);
    // The fingerprint may have failed and given up the copy, so back() is touched only while
    // copying goes on; it is then the entry just added.
    if (taking_copies(copy)) copy.after.back().copy = COPY_BY_JOURNAL;
}

void auto_copy_finish(AUTO_COPY& copy, std::ostream& err) {
    if (!taking_copies(copy) || copy.folder.empty()) return;
    if (copy.after.empty()) {
        std::error_code ignored;
        fs::remove_all(copy.folder, ignored);
        return;
    }
    // The record comes before the message and the pruning: when it cannot be written, the new
    // folder is removed and the older copies stay.
    const std::string fault = write_change_record(copy.folder, {copy.command, copy.made, copy.after}, copy.shared_mode);
    if (!fault.empty()) {
        give_up(copy, fault, err);
        return;
    }
    const bool one = copy.after.size() == 1;
    err << "trivia-db: " << tables_in_words(copy.after) << (one ? " as it was" : " as they were") << " before the "
        << copy.command << (one ? " is in " : " are in ") << shown_path(copy.folder) << "; trivia-db undo puts "
        << (one ? "it" : "them") << " back\n";
    remove_oldest_copies();
}

int run_as_kept_change(DBTABLE* table, const std::string& name, const std::string& command, const std::string& what,
                       bool copy_first, const std::function<int()>& change, std::ostream& err) {
    AUTO_COPY copy = auto_copy_begin(command);
    const std::string keep_at = copy_first ? auto_copy_journal_path(copy, table->data_path, err) : "";
    // Passed by address to db_keep_journal and read after the change has run, so it lives here
    // beside `keep_at` rather than inside the lambda.
    bool kept = false;
    const auto keep_journal = [&] {
        if (!keep_at.empty()) db_keep_journal(table, keep_at.c_str(), &kept);
    };
    const int status = run_as_one_change(table, name, what, change, err, keep_journal);
    if (status == EXIT_OK && !keep_at.empty()) auto_copy_journal_kept(copy, name, table->data_path, kept, err);
    // Runs for a failed change too, to clear away the folder made for its journal. Without
    // `copy_first` no folder was made, and it returns at once.
    auto_copy_finish(copy, err);
    return status;
}

std::vector<AUTO_COPY_FOLDER> auto_copy_folders(const std::string& data_folder) {
    std::vector<AUTO_COPY_FOLDER> folders;
    std::error_code error;
    // With the error code passed in, a backup folder that is missing or cannot be opened gives an
    // empty list instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(default_backup_parent(data_folder), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(AUTO_COPY_PREFIX) || !entry.is_directory(error)) continue;
        CHANGE_RECORD record;
        const bool recorded = read_change_record(entry.path().string(), record);
        folders.push_back({entry.path().string(), recorded, recorded ? record.made : 0});
    }
    // "auto-20261218-153012-import": the stamp orders folders to the second.
    const size_t stamp = std::string_view(AUTO_COPY_PREFIX).size() + std::string_view("20261218-153012").size();
    std::sort(folders.begin(), folders.end(), [&](const AUTO_COPY_FOLDER& a, const AUTO_COPY_FOLDER& b) {
        const std::string a_stamp = fs::path(a.path).filename().string().substr(0, stamp);
        const std::string b_stamp = fs::path(b.path).filename().string().substr(0, stamp);
        if (a_stamp != b_stamp) return a_stamp < b_stamp;
        // Within one second the record's time decides. A folder without a readable record has 0
        // here and sorts as older than recorded ones; the path settles what is still equal.
        if (a.made != b.made) return a.made < b.made;
        return a.path < b.path;
    });
    return folders;
}
