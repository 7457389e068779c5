// trivia-db repair: rebuilds a table from the records that its data file
// still holds. The original files are copied into a dated backup folder
// first; the new contents go into the same files under their exclusive locks,
// as one transaction that creates the table afresh.
#include <filesystem>
#include <utility>

#include "platform/files/dos_file.h"
#include "platform/files/host_io.h"
#include "tablestore/db_salvage.h"
#include "tools/trivia-db/backup/auto_copy.h"
#include "tools/trivia-db/backup/backup_folder.h"
#include "tools/trivia-db/backup/table_copies.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/repair/data_layout.h"
#include "tools/trivia-db/repair/lost_questions.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"
#include "tools/trivia-db/wording.h"

namespace {

// One named index: its name and key fields.
using INDEX_DEFINITION = std::pair<std::string, std::vector<std::string>>;

// The backup folder of this run, made when the first table needs it.
struct REPAIR_RUN {
    std::string data_folder;
    bool force;  // rebuild a data file that holds no table too
    std::string backup;
    std::ostream& out;
    std::ostream& err;
    AUTO_COPY kept = auto_copy_begin("repair");  // for undo, besides `backup`
};

// A held table's files as they were when the repair began, and the first
// bytes of its data file, where the header is.
struct ORIGINALS {
    HELD_TABLE files;
    uint32_t journal_size;  // of the kept journal of an interrupted change; 0 when none
    std::string header;
};

// A file that goes into the backup folder.
struct BACKUP_COPY {
    std::string name;
    DB_TABLE_FILE file;
    uint32_t size;
    mode_t mode;
};

std::vector<BACKUP_COPY> backup_copies(const DBFILES& files, const ORIGINALS& originals) {
    std::vector<BACKUP_COPY> copies = {
        {originals.files.data_name, DB_DATA_FILE, originals.files.data_size, originals.files.data_mode}};
    if (originals.files.has_index)
        copies.push_back({originals.files.index_name, DB_INDEX_FILE, originals.files.index_size,
                          originals.files.index_mode});
    if (files.journal_kept)
        copies.push_back({held_file_name(files, DB_JOURNAL_FILE), DB_JOURNAL_FILE, originals.journal_size,
                          dos_file_mode(files.paths[DB_JOURNAL_FILE])});
    return copies;
}

// Notes the held files, as they are before anything changes, and reads the
// data file's header. "" or why not.
std::string read_originals(const DBFILES& files, const std::string& name, ORIGINALS& originals) {
    dos_error_clear();
    if (held_table_of(files, name, originals.files) != 1 ||
        (files.journal_kept && db_held_file_size(&files, DB_JOURNAL_FILE, &originals.journal_size) != 1))
        return failure_text(db_errno);
    if (read_held_header(files, originals.files.data_size, originals.header) != 1) return failure_text(db_errno);
    return "";
}

// Copies the originals into the run's backup folder, each with the
// permissions of its file. "" or why not; a folder this call made stays only
// when a copy is in it.
std::string keep_originals(const DBFILES& files, REPAIR_RUN& run, const ORIGINALS& originals) {
    const bool made_now = run.backup.empty();
    if (made_now) {
        const std::string fault = make_backup_folder(default_backup_parent(run.data_folder), run.backup);
        if (!fault.empty()) return fault;
    }
    for (const BACKUP_COPY& copy : backup_copies(files, originals)) {
        const std::string fault = copy_held_file(files, copy.file, copy.size, run.backup, copy.mode);
        if (fault.empty()) continue;
        if (made_now && remove_empty_backup_folder(run.backup)) run.backup.clear();
        return fault;
    }
    return "";
}

// The indexes the rebuilt table gets: a table of the four has its schema's;
// any other the ones its old index directory lists, when that can be read.
std::vector<INDEX_DEFINITION> index_definitions(const DBFILES& files, const std::string& name, bool index_exists,
                                                std::string& note) {
    std::vector<INDEX_DEFINITION> definitions;
    if (const TABLE_SCHEMA* schema = schema_named(name)) {
        for (int i = 0; i < schema->index_count; i++) {
            std::vector<std::string> fields;
            for (const char** field = schema->indexes[i].key_fields; *field != nullptr; field++)
                fields.emplace_back(*field);
            definitions.emplace_back(schema->indexes[i].name, std::move(fields));
        }
        return definitions;
    }
    DBINDEXDEF* listed = nullptr;
    int16_t count = 0;
    if (!index_exists || db_held_index_directory(&files, &listed, &count) != 1) {
        note = "its index definitions cannot be read from " + held_file_name(files, DB_INDEX_FILE) +
               ", so it has no named index now";
        return definitions;
    }
    for (int16_t i = 0; i < count; i++) {
        std::vector<std::string> fields;
        for (char** field = listed[i].key_fields; *field != nullptr; field++) fields.emplace_back(*field);
        definitions.emplace_back(listed[i].name, std::move(fields));
    }
    db_free_index_directory(listed, count);
    return definitions;
}

struct REBUILT {
    std::vector<std::string> indexes;  // the named indexes made
    std::vector<std::string> notes;
};

// Creates the named indexes inside the transaction of the table's creation.
int create_indexes(DBTABLE* table, const std::string& name, const std::vector<INDEX_DEFINITION>& definitions,
                   REBUILT& rebuilt, std::ostream& err) {
    for (const auto& [index, fields] : definitions) {
        std::vector<const char*> key;
        for (const std::string& field : fields) key.push_back(field.c_str());
        key.push_back(nullptr);
        dos_error_clear();
        if (db_create_index(table, index.c_str(), key.data()) == 1) {
            rebuilt.indexes.push_back(index);
        } else if (db_errno == DBE_NO_SUCH_FIELD || db_errno == DBE_INDEX_EXISTS) {
            rebuilt.notes.push_back("the index " + quoted_for_message(cp437_to_utf8(index)) +
                                    " names a field the table does not have, and was left out");
        } else {
            err << "trivia-db: " << name << ": the index " << quoted_for_message(cp437_to_utf8(index))
                << " cannot be made (" << failure_text(db_errno) << ")\n";
            return EXIT_FAILED;
        }
    }
    return EXIT_OK;
}

// Adds the kept records inside the transaction of the table's creation,
// which the caller ends, walking the copy of the data file in the backup
// folder (the data file itself is being rebuilt). The walk must find what
// the plan found in the data file.
int add_kept_records(DBTABLE* table, const std::string& name, const std::string& backup, const HELD_TABLE& original,
                     const DATA_LAYOUT& layout, const SALVAGE& planned, std::ostream& err) {
    COPY_FILE copy = open_copy_file(backup, original.data_name, original.data_size);
    int added = EXIT_OK;
    SALVAGE walked;
    const int result = db_salvage_walk(
        copy.source, layout.data_start, layout.field_count,
        [&](const KEPT_RECORD& record, const char* const* values) {
            dos_error_clear();
            if (db_add_record(table, nullptr, values) != 1) {
                err << "trivia-db: " << name << ": the record at offset " << record.position << " cannot be added ("
                    << failure_text(db_errno) << ")\n";
                added = EXIT_FAILED;
                return false;
            }
            added = interruption_status(err, "repair");
            return added == EXIT_OK;
        },
        walked);
    const int error = host_last_error();
    close_copy_file(copy);
    if (added != EXIT_OK) return added;
    const std::string copy_path = (std::filesystem::path(backup) / original.data_name).string();
    if (result != 1) {
        err << "trivia-db: " << name << ": " << shown_path(copy_path) << ": " << error_reason(error) << "\n";
        return EXIT_FAILED;
    }
    if (walked.kept != planned.kept || walked.skipped.size() != planned.skipped.size() ||
        walked.free_blocks != planned.free_blocks) {
        err << "trivia-db: " << name << ": " << shown_path(copy_path)
            << " does not hold what the data file held when it was read\n";
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

std::string joined_names(const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (const std::string& name : names) shown.push_back(cp437_to_utf8(name));
    return listed_in_words(shown);
}

void report(const std::string& name, const DBFILES& files, const ORIGINALS& originals, const SALVAGE& salvage,
            const DATA_LAYOUT& layout, const REBUILT& rebuilt, const REPAIR_RUN& run) {
    std::ostream& out = run.out;
    std::vector<std::string> copied;
    for (const BACKUP_COPY& copy : backup_copies(files, originals)) copied.push_back(copy.name);
    out << name << ": the files as they were are in " << shown_path(run.backup) << " (" << joined_names(copied)
        << ")\n";
    if (!layout.header_note.empty())
        out << name << ": " << originals.files.data_name << ": " << layout.header_note << "\n";
    out << name << ": kept " << counted(salvage.kept, "record", "records");
    if (salvage.free_blocks > 0) out << ", left out " << counted(salvage.free_blocks, "free block", "free blocks");
    if (salvage.skipped.empty()) {
        out << "; nothing in " << originals.files.data_name << " was damaged\n";
    } else {
        out << "; " << counted(salvage.skipped.size(), "problem", "problems") << " in " << originals.files.data_name
            << ":\n";
    }
    for (size_t i = 0; i < salvage.skipped.size() && i < LISTED_AT_MOST; i++) {
        const SKIPPED_STRETCH& stretch = salvage.skipped[i];
        out << name << ":   offset " << stretch.offset;
        if (stretch.length > 0) out << ", " << counted(stretch.length, "byte", "bytes") << " skipped";
        out << ": " << stretch.why << "\n";
    }
    if (salvage.skipped.size() > LISTED_AT_MOST)
        out << name << ":   " << counted(salvage.skipped.size() - LISTED_AT_MOST, "more problem", "more problems")
            << " not listed\n";
    for (const std::string& note : rebuilt.notes) out << name << ": " << note << "\n";
    out << name << ": rebuilt " << originals.files.data_name << " and " << originals.files.index_name
        << (rebuilt.indexes.empty() ? " with no named index" : " with the indexes " + joined_names(rebuilt.indexes))
        << "\n";
}

// Says why the held table cannot be repaired and releases it.
int refuse(DBFILES& files, const std::string& name, const std::string& why, const REPAIR_RUN& run) {
    db_release_table_files(&files);
    run.err << "trivia-db: cannot repair " << name << ": " << why << "; nothing was changed\n";
    return EXIT_FAILED;
}

// Everything that decides whether and how the held table is rebuilt, read
// before anything is written: "" or why it is not rebuilt.
std::string plan_rebuild(const DBFILES& files, const std::string& name, const ORIGINALS& originals,
                         const REPAIR_RUN& run, DATA_LAYOUT& layout, SALVAGE& salvage) {
    for (DB_TABLE_FILE file : {DB_DATA_FILE, DB_INDEX_FILE}) {
        const std::string link = link_out_of_folder_text(files, file, run.data_folder);
        if (!link.empty()) run.err << "trivia-db: " << name << ": warning: " << link << "\n";
    }
    layout = data_layout(originals.header, schema_named(name));
    if (!layout.refusal.empty()) return originals.files.data_name + ": " + layout.refusal;
    dos_error_clear();
    if (db_salvage_walk(held_data_source(files, originals.files.data_size), layout.data_start, layout.field_count,
                        [](const KEPT_RECORD&, const char* const*) { return true; }, salvage) != 1)
        return failure_text(db_errno);
    if (!holds_a_table(layout, salvage) && !run.force)
        return not_a_table_text(originals.files.data_name, originals.files.data_size) +
               "; --force repairs it all the same";
    return "";
}

// Rebuilds the held table. The files are released whatever happens.
int rebuild(DBFILES& files, const std::string& name, REPAIR_RUN& run) {
    ORIGINALS originals;
    DATA_LAYOUT layout;
    SALVAGE salvage;
    std::string fault = read_originals(files, name, originals);
    if (fault.empty()) fault = plan_rebuild(files, name, originals, run, layout, salvage);
    if (!fault.empty()) return refuse(files, name, fault, run);
    // The old index file names the questions lost; the rebuild replaces it.
    REBUILT rebuilt{{}, lost_question_lines(files, originals.files.has_index, layout, salvage)};
    std::string note;
    const std::vector<INDEX_DEFINITION> definitions = index_definitions(files, name, originals.files.has_index, note);
    if (!note.empty()) rebuilt.notes.push_back(note);
    fault = keep_originals(files, run, originals);
    if (!fault.empty()) return refuse(files, name, fault, run);
    auto_copy_keep_held(run.kept, files, name, run.err);
    dos_error_clear();
    if (files.journal_kept && db_remove_kept_journal(&files) != 1)
        return refuse(files, name, failure_text(db_errno), run);
    std::vector<const char*> field_names;
    for (const std::string& field : layout.field_names) field_names.push_back(field.c_str());
    field_names.push_back(nullptr);
    DBTABLE* table = db_begin_rebuild_table(&files, 0, field_names.data());
    if (table == nullptr) {
        run.err << "trivia-db: cannot repair " << name << ": " << failure_text(db_errno) << "; nothing was changed\n";
        return EXIT_FAILED;
    }
    int status = create_indexes(table, name, definitions, rebuilt, run.err);
    if (status == EXIT_OK)
        status = add_kept_records(table, name, run.backup, originals.files, layout, salvage, run.err);
    status = finish_change(table, name, "repair", status, run.err);
    if (status == EXIT_OK) auto_copy_changed(run.kept, name, table->data_path, run.err);
    if (db_close_table(table) != 1 && status == EXIT_OK) {
        run.err << "trivia-db: " << name << ": the table cannot be closed cleanly (" << failure_text(db_errno)
                << ")\n";
        status = EXIT_FAILED;
    }
    if (status == EXIT_OK) report(name, files, originals, salvage, layout, rebuilt, run);
    return status;
}

// Holds the table, rebuilds it and checks the result.
int repair_table(const std::string& name, REPAIR_RUN& run) {
    DBFILES files;
    dos_error_clear();
    if (db_hold_table_files(name.c_str(), DB_HOLD_EXCLUSIVE, &files) != 1) {
        run.err << "trivia-db: cannot repair " << name << ": " << open_failure_text(name) << "\n";
        return EXIT_FAILED;
    }
    if (files.recovered) run.err << recovery_note(name);
    // The table store keeps a journal that its files were changed since, or
    // that is damaged or not theirs; it goes into the backup folder.
    if (files.journal_kept) {
        run.out << name << ": the interrupted change (" << held_file_name(files, DB_JOURNAL_FILE)
                << ") was not undone, because "
                << (files.journal_problem == DBE_JOURNAL_DAMAGED ? "its journal cannot be trusted"
                                                                 : "the files were changed since")
                << "\n";
    }
    const int status = rebuild(files, name, run);
    if (status != EXIT_OK) return status;
    DBTABLE* table = open_table_for(name, false, run.err);
    if (table == nullptr) return EXIT_FAILED;
    const TABLE_HEALTH health = check_table_health(table, name);
    db_close_table(table);
    run.out << name << ": " << health_text(health, name) << "\n";
    for (const std::string& warning : health.warnings) run.out << name << ": warning: " << warning << "\n";
    return health.state == HEALTH::SOUND ? EXIT_OK : EXIT_FAILED;
}

// Whether a table needs repairing, as check sees it; says so when it does
// not, or when it cannot be told.
bool needs_repair(const std::string& name, std::ostream& out, int& status) {
    dos_error_clear();
    DBTABLE* table = db_open_table_for_reading(name.c_str());
    if (table == nullptr && (db_errno == DBE_NEEDS_REPAIR || db_errno == DBE_JOURNAL_DAMAGED)) return true;
    const TABLE_HEALTH health = table != nullptr ? check_table_health(table, name) : unopened_table_health(name);
    if (table != nullptr) db_close_table(table);
    if (health.state == HEALTH::DAMAGED) return true;
    out << name << ": " << health_text(health, name) << (health.state == HEALTH::SOUND ? ", nothing to repair" : "")
        << "\n";
    if (health.state != HEALTH::SOUND) status = EXIT_FAILED;
    return false;
}

}  // namespace

int repair_command(const std::vector<std::string>& tables, const std::string& data_folder, bool force,
                   std::ostream& out, std::ostream& err) {
    if (!start_bulk_engine(err)) return EXIT_FAILED;
    REPAIR_RUN run{data_folder, force, "", out, err};
    std::vector<std::string> names = tables;
    if (names.empty()) {
        for (const TABLE_SCHEMA* schema : all_tables) names.emplace_back(schema->name);
    }
    int status = EXIT_OK;
    for (const std::string& name : names) {
        if (tables.empty() && !needs_repair(name, out, status)) continue;
        const int repaired = repair_table(name, run);
        if (repaired > EXIT_USAGE) {  // a termination signal
            auto_copy_finish(run.kept, err);
            return repaired;
        }
        if (repaired != EXIT_OK) status = EXIT_FAILED;
    }
    auto_copy_finish(run.kept, err);
    return status;
}
