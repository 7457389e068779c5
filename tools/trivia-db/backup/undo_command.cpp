// trivia-db undo: puts back the tables of the newest automatic copy
// (auto_copy.h), when nothing has changed them since the command that kept
// it: each table's files must be as that command left them (their sizes and
// modification times). A copy of whole files is put back as restore puts it
// back, checked first; a kept journal is applied to the held files
// (db_undo_held_change), which checks besides that every sector the change
// wrote is unchanged. One transaction per table; the undo keeps a copy of
// its own, of the same kind, so that it can be undone too.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <istream>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "tools/trivia-db/backup/auto_copy.h"
#include "tools/trivia-db/backup/backup_folder.h"
#include "tools/trivia-db/backup/change_record.h"
#include "tools/trivia-db/backup/restore_plan.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace fs = std::filesystem;

namespace {

// "the import of 2026-12-18 15:30:12".
std::string change_in_words(const CHANGE_RECORD& record) {
    const auto made = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(record.made)));
    const std::time_t seconds = std::chrono::system_clock::to_time_t(made);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return "the " + shown_path(record.command) + " of " + stamp;
}

std::string tables_in_words(const CHANGE_RECORD& record) {
    std::vector<std::string> names;
    for (const TABLE_FINGERPRINT& table : record.after) names.push_back(shown_path(table.table));
    return listed_in_words(names);
}

// The newest automatic copy with a record of its change; false when there
// is none.
bool newest_change(const std::string& data_folder, std::string& folder, CHANGE_RECORD& record) {
    const std::vector<AUTO_COPY_FOLDER> folders = auto_copy_folders(data_folder);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (it->recorded && read_change_record(it->path, record)) {
            folder = it->path;
            return true;
        }
    }
    return false;
}

// EXIT_OK when every held table is as the change left it; else names each
// table that differs and what differs.
int check_unchanged(const CHANGE_RECORD& record, const std::vector<DBFILES>& held, std::ostream& err) {
    int status = EXIT_OK;
    for (const DBFILES& files : held) {
        for (const TABLE_FINGERPRINT& then : record.after) {
            if (!ascii_same_ignoring_case(then.table, files.name)) continue;
            TABLE_FINGERPRINT now;
            std::string difference;
            if (table_fingerprint(then.table, files.paths[DB_DATA_FILE], now) != 1) {
                difference = "its files cannot be read: " + failure_text(DBE_DATA_IO);
            } else {
                difference = fingerprint_difference(then, now, record.command);
            }
            if (difference.empty()) continue;
            err << "trivia-db: undo: " << then.table << " was changed after " << change_in_words(record) << " ("
                << difference << ")\n";
            status = EXIT_FAILED;
        }
    }
    if (status != EXIT_OK) err << "trivia-db: nothing was undone\n";
    return status;
}

// Applies the kept journal of each held table (held[i] holds the table of
// record.after[i]), each in a transaction whose own journal the undo keeps.
int apply_kept_journals(const CHANGE_RECORD& record, const std::string& folder, std::vector<DBFILES>& held,
                        std::ostream& out, std::ostream& err) {
    AUTO_COPY copy = auto_copy_begin("undo");
    int status = EXIT_OK;
    size_t undone = 0;
    for (size_t i = 0; i < held.size() && status == EXIT_OK; i++) {
        const TABLE_FINGERPRINT& then = record.after[i];
        const std::string data_path = held[i].paths[DB_DATA_FILE];
        const std::string kept_at = (fs::path(folder) / kept_journal_name(then.data_name)).string();
        const std::string keep_at = auto_copy_journal_path(copy, data_path, err);
        bool kept = false;
        std::string difference;
        dos_error_clear();
        if (db_undo_held_change(&held[i], kept_at.c_str(), keep_at.empty() ? nullptr : keep_at.c_str(), &kept,
                                &difference) == 1) {
            ++undone;
            out << then.table << ": put back as it was before the " << shown_path(record.command) << "\n";
            note_change_made(then.table, "undo");
            if (!keep_at.empty()) auto_copy_journal_kept(copy, then.table, data_path, kept, err);
            continue;
        }
        if (difference.empty()) difference = failure_text(db_errno);
        if (db_errno == DBE_NOT_AS_LEFT)
            err << "trivia-db: undo: " << then.table << " was changed after " << change_in_words(record) << " ("
                << difference << ")\n";
        else
            err << "trivia-db: undo: " << then.table << " cannot be put back (" << difference << ")\n";
        status = EXIT_FAILED;
    }
    auto_copy_finish(copy, err);
    if (undone == 0 && status != EXIT_OK) err << "trivia-db: nothing was undone\n";
    return status;
}

// The undo of a change whose copies are its kept journals: every table held
// exclusively and checked before any is changed.
int undo_by_journal(const CHANGE_RECORD& record, const std::string& folder, std::ostream& out, std::ostream& err) {
    std::vector<DBFILES> held;
    int status = EXIT_OK;
    for (const TABLE_FINGERPRINT& table : record.after) {
        DBFILES files;
        dos_error_clear();
        if (db_hold_table_files(table.table.c_str(), DB_HOLD_EXCLUSIVE, &files) != 1) {
            err << "trivia-db: undo: " << table.table << ": " << failure_text(db_errno) << "\n"
                << "trivia-db: nothing was undone\n";
            status = EXIT_FAILED;
            break;
        }
        held.push_back(files);
    }
    if (status == EXIT_OK) status = check_unchanged(record, held, err);
    if (status == EXIT_OK) status = apply_kept_journals(record, folder, held, out, err);
    for (DBFILES& files : held) db_release_table_files(&files);
    return status;
}

// True when the operator types YES.
bool confirmed(const std::string& what, std::istream& in, std::ostream& err) {
    err << what << "\nType YES to undo it: " << std::flush;
    std::string answer;
    std::getline(in, answer);
    if (answer == "YES") return true;
    err << "trivia-db: nothing was undone\n";
    return false;
}

}  // namespace

int undo_command(const UNDO_REQUEST& request, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string folder;
    CHANGE_RECORD record;
    if (!newest_change(request.data_folder, folder, record)) {
        err << "trivia-db: undo: there is no automatic copy to undo from in "
            << shown_path(default_backup_parent(request.data_folder)) << "\n";
        return EXIT_FAILED;
    }
    const std::string what = "trivia-db: undo puts back " + tables_in_words(record) + " as before " +
                             change_in_words(record) + ", from " + shown_path(folder);
    if (!request.yes) {
        if (!request.asking_allowed) {
            err << what << "\ntrivia-db: undo: give --yes to undo without being asked\n";
            return EXIT_USAGE;
        }
        if (!confirmed(what, in, err)) return EXIT_FAILED;
    }
    // A record holds copies of one kind: kept journals (import, delete, the
    // undo of those) or whole files (repair, restore, the undo of those).
    const bool by_journal = !record.after.empty() && record.after.front().copy == COPY_BY_JOURNAL;
    std::vector<std::string> tables;
    for (const TABLE_FINGERPRINT& table : record.after) tables.push_back(table.table);
    const int status = by_journal ? undo_by_journal(record, folder, out, err) : restore_tables(
        {folder, request.data_folder, tables, "undo",
         [&](const std::vector<DBFILES>& held) { return check_unchanged(record, held, err); }},
        out, err);
    if (status == EXIT_OK) out << "undid " << change_in_words(record) << " (" << tables_in_words(record) << ")\n";
    return status;
}
