#include <algorithm>
#include <cstdlib>

#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/import/import_numbers.h"
#include "tools/trivia-db/import/import_rows.h"
#include "tools/trivia-db/import/import_source.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/progress.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

// The import file as messages name it.
std::string source_name(const std::string& path) { return path == "-" ? "standard input" : path; }

// The highest visible question number of the table, as the editor's add mode
// finds it: the last record in "Number" order. 0 for an empty table. Returns
// 1, or -1 (db_errno says why).
int highest_number(DBTABLE* table, DBINDEX* number_index, int32_t& highest) {
    highest = 0;
    const int rc = db_last_record(table, number_index);
    if (rc == DB_BEFORE_FIRST || rc == DB_PAST_END) return 1;
    if (rc != DB_ON_RECORD) return -1;
    std::vector<std::string> values;
    if (read_current_record(table, number_index, values) != 1) return -1;
    const int number = number_field_of(table_field_names(table));
    if (number < 0) return 1;
    const long stored = std::strtol(values[number].c_str(), nullptr, 10);
    if (stored > QUESTION_NUMBER_BIAS) {
        highest = shown_question_number(
            static_cast<int32_t>(std::min<long>(stored, stored_question_number(HIGHEST_QUESTION_NUMBER))));
    }
    return 1;
}

// The records of the file's rows, numbered and checked against the table. 1,
// or -1 when the table cannot be read (db_errno says why).
int prepare_import(DBTABLE* table, DBINDEX* number_index, const INPUT_FILE& file, bool replace,
                   PREPARED_ROWS& prepared) {
    int32_t highest = 0;
    if (highest_number(table, number_index, highest) != 1) return -1;
    prepared = prepare_rows(file, table_field_names(table), highest);
    return check_import_numbers(table, number_index, replace, prepared);
}

struct IMPORT_COUNTS {
    size_t added;
    size_t replaced;
};

// A record replacing the question of its number, which one question holds
// (import_numbers.h made sure of it).
int replace_question(DBTABLE* table, DBINDEX* number_index, int number, const std::vector<const char*>& values) {
    const char* key[] = {values[static_cast<size_t>(number)], nullptr};
    if (db_find_record(table, number_index, key) != DB_FOUND) return -1;
    return db_update_record(table, number_index, values.data());
}

// Adds or replaces the records inside the table's transaction, which the
// caller ends.
int write_rows(DBTABLE* table, DBINDEX* number_index, const PREPARED_ROWS& prepared, const IMPORT_REQUEST& request,
               IMPORT_COUNTS& counts, std::ostream& err) {
    const int number = number_field_of(table_field_names(table));
    PROGRESS bar = progress_start(request.show_progress ? &err : nullptr, "importing", prepared.records.size());
    std::vector<const char*> values;
    for (size_t r = 0; r < prepared.records.size(); r++) {
        values.clear();
        for (const std::string& value : prepared.records[r]) values.push_back(value.c_str());
        values.push_back(nullptr);
        const bool replaces = prepared.replaces[r];
        dos_error_clear();
        const int rc = replaces ? replace_question(table, number_index, number, values)
                                : db_add_record(table, nullptr, values.data());
        if (rc != 1) {
            progress_finish(bar);
            err << "trivia-db: " << source_name(request.path) << ": line " << prepared.lines[r]
                << ": the question cannot be " << (replaces ? "replaced" : "added") << " (" << failure_text(db_errno)
                << "); nothing was written\n";
            return EXIT_FAILED;
        }
        (replaces ? counts.replaced : counts.added)++;
        progress_step(bar, r + 1);
        if (const int status = interruption_status(err, "import"); status != EXIT_OK) {
            progress_finish(bar);
            return status;
        }
    }
    progress_finish(bar);
    return EXIT_OK;
}

void list_refusals(const PREPARED_ROWS& prepared, size_t row_count, const std::string& source, std::ostream& err) {
    for (size_t i = 0; i < prepared.refusals.size() && i < LISTED_AT_MOST; i++) {
        err << "trivia-db: " << source << ": line " << prepared.refusals[i].line << ": " << prepared.refusals[i].reason
            << "\n";
    }
    if (prepared.refusals.size() > LISTED_AT_MOST) {
        err << "trivia-db: " << source << ": "
            << counted(prepared.refusals.size() - LISTED_AT_MOST, "more problem is", "more problems are")
            << " not listed\n";
    }
    err << "trivia-db: import refused (" << counted(prepared.refusals.size(), "problem", "problems") << " in "
        << counted(row_count, "row", "rows") << "); nothing was written\n";
}

// Checks the rows and adds (or replaces) them in the open table.
int import_into(DBTABLE* table, const INPUT_FILE& file, const IMPORT_REQUEST& request, std::ostream& out,
                std::ostream& err) {
    const std::string& name = request.table;
    DBINDEX* number_index = number_index_to_change(table, name, err);
    if (number_index == nullptr) return EXIT_FAILED;
    PREPARED_ROWS prepared;
    dos_error_clear();
    if (prepare_import(table, number_index, file, request.replace, prepared) != 1) {
        err << "trivia-db: " << name << ": its questions cannot be read (" << failure_text(db_errno)
            << "); nothing was written\n";
        return EXIT_FAILED;
    }
    if (!prepared.refusals.empty()) {
        list_refusals(prepared, file.rows.size(), source_name(request.path), err);
        return EXIT_FAILED;
    }
    IMPORT_COUNTS counts{0, 0};
    const int status = run_as_one_change(
        table, name, "import", [&] { return write_rows(table, number_index, prepared, request, counts, err); }, err);
    if (status == EXIT_OK) {
        out << "added " << counted(counts.added, "question", "questions") << " to " << name;
        if (counts.replaced > 0) out << " and replaced " << counted(counts.replaced, "question", "questions");
        out << "\n";
    }
    return status;
}

}  // namespace

bool start_bulk_engine(std::ostream& err) {
    if (db_init(IMPORT_BUFFERS, 512) == 1 || db_errno == DBE_ALREADY_STARTED) return true;
    err << "trivia-db: the database engine cannot start (" << db_error_text(db_errno) << ")\n";
    return false;
}

int import_command(const IMPORT_REQUEST& request, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string source = source_name(request.path);
    std::string text;
    std::string fault = read_import_text(request.path, in, text);
    if (!fault.empty()) {
        err << "trivia-db: " << source << ": " << fault << "; nothing was written\n";
        return EXIT_FAILED;
    }
    INPUT_FILE file;
    fault = read_input_file(text, request.format_given ? request.format : format_of_text(text), file);
    if (!fault.empty()) {
        err << "trivia-db: " << source << ": " << fault << "; nothing was written\n";
        return EXIT_FAILED;
    }
    if (!start_bulk_engine(err)) return EXIT_FAILED;
    DBTABLE* table = open_table_for(request.table, true, err);
    if (table == nullptr) return EXIT_FAILED;
    int status = import_into(table, file, request, out, err);
    if (db_close_table(table) != 1 && status == EXIT_OK) {
        err << "trivia-db: " << request.table << ": the table cannot be closed cleanly (" << failure_text(db_errno)
            << ")\n";
        status = EXIT_FAILED;
    }
    return status;
}
