#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "tools/trivia-db/backup/auto_copy.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/import/import_duplicates.h"
#include "tools/trivia-db/import/import_numbers.h"
#include "tools/trivia-db/import/import_report.h"
#include "tools/trivia-db/import/import_rows.h"
#include "tools/trivia-db/import/import_source.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/import/rejects_file.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/progress.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

// The import file as messages name it.
std::string source_name(const std::string& path) { return path == "-" ? "standard input" : shown_path(path); }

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
int prepare_import(DBTABLE* table, DBINDEX* number_index, const INPUT_FILE& file, const IMPORT_REQUEST& request,
                   const ROW_OPTIONS& options, PREPARED_ROWS& prepared) {
    int32_t highest = 0;
    if (highest_number(table, number_index, highest) != 1) return -1;
    prepared = prepare_rows(file, table_field_names(table), highest, options);
    if (!prepared.column_refusals.empty()) return 1;
    return check_import_numbers(table, number_index, request.replace, prepared);
}

// A record replacing the question of its number, which one question holds
// (import_numbers.h made sure of it). With `keep_left_out`, the fields the
// row did not give keep what the question holds.
int replace_question(DBTABLE* table, DBINDEX* number_index, int number, const std::vector<std::string>& record,
                     const RECORD_FACTS& facts, bool keep_left_out, std::vector<const char*>& values) {
    const char* key[] = {record[static_cast<size_t>(number)].c_str(), nullptr};
    if (db_find_record(table, number_index, key) != DB_FOUND) return -1;
    std::vector<std::string> stored;
    if (keep_left_out && read_current_record(table, number_index, stored) != 1) return -1;
    values.clear();
    for (size_t f = 0; f < record.size(); f++)
        values.push_back(keep_left_out && !facts.given[f] ? stored[f].c_str() : record[f].c_str());
    values.push_back(nullptr);
    return db_update_record(table, number_index, values.data());
}

// Adds or replaces the records inside the table's transaction, which the
// caller ends.
int write_rows(DBTABLE* table, DBINDEX* number_index, const PREPARED_ROWS& prepared, const IMPORT_REQUEST& request,
               IMPORT_COUNTS& counts, std::ostream& err) {
    const int number = number_field_of(table_field_names(table));
    const bool keep_left_out = !request.replace_whole;
    PROGRESS bar = progress_start(request.show_progress ? &err : nullptr, "importing", prepared.records.size());
    std::vector<const char*> values;
    for (size_t r = 0; r < prepared.records.size(); r++) {
        const std::vector<std::string>& record = prepared.records[r];
        const RECORD_FACTS& facts = prepared.facts[r];
        dos_error_clear();
        int rc = -1;
        if (facts.replaces) {
            rc = replace_question(table, number_index, number, record, facts, keep_left_out, values);
        } else {
            values.clear();
            for (const std::string& value : record) values.push_back(value.c_str());
            values.push_back(nullptr);
            rc = db_add_record(table, nullptr, values.data());
        }
        if (rc != 1) {
            progress_finish(bar);
            err << "trivia-db: " << source_name(request.path) << ": line " << facts.line
                << ": the question cannot be " << (facts.replaces ? "replaced" : "added") << " ("
                << failure_text(db_errno) << "); nothing was written\n";
            return EXIT_FAILED;
        }
        (facts.replaces ? counts.replaced : counts.added)++;
        progress_step(bar, r + 1);
        if (const int status = interruption_status(err, "import"); status != EXIT_OK) {
            progress_finish(bar);
            return status;
        }
    }
    progress_finish(bar);
    return EXIT_OK;
}

ROW_OPTIONS row_options(const IMPORT_REQUEST& request) {
    ROW_OPTIONS options;
    options.strict = request.strict;
    options.keep_left_out = request.replace && !request.replace_whole;
    options.ignored = request.ignored_columns;
    return options;
}

// Finds the rows that hold a question the table or an earlier row holds
// and, with --skip-duplicates, takes them out of `prepared`, with a refusal
// each in `left_out`. 1, or -1 when the table cannot be read (db_errno says
// why).
int sort_out_duplicates(DBTABLE* table, DBINDEX* number_index, const IMPORT_REQUEST& request, bool keep_left_out,
                        PREPARED_ROWS& prepared, std::vector<DUPLICATE_ROW>& duplicates,
                        std::vector<REFUSAL>& left_out) {
    if (find_import_duplicates(table, number_index, prepared, keep_left_out, duplicates) != 1) return -1;
    if (request.skip_duplicates) left_out = leave_out_duplicates(prepared, duplicates);
    return 1;
}

// Writes the refused rows and those left out, in line order, to the rejects
// file. "" or why it cannot be written.
std::string write_rejects(const IMPORT_REQUEST& request, const INPUT_FILE& file, const PREPARED_ROWS& prepared,
                          std::vector<REFUSAL> left_out) {
    std::vector<REFUSAL> rejects = prepared.refusals;
    rejects.insert(rejects.end(), left_out.begin(), left_out.end());
    std::stable_sort(rejects.begin(), rejects.end(), [](const REFUSAL& a, const REFUSAL& b) { return a.line < b.line; });
    return write_rejects_file(request.rejects_path, file, request.format, rejects);
}

// Checks the rows and adds (or replaces) them in the open table.
int import_into(DBTABLE* table, const INPUT_FILE& file, const IMPORT_REQUEST& request, std::ostream& out,
                std::ostream& err) {
    const std::string& name = request.table;
    const std::string source = source_name(request.path);
    DBINDEX* number_index = number_index_to_change(table, name, err);
    if (number_index == nullptr) return EXIT_FAILED;
    const std::vector<std::string> fields = table_field_names(table);
    ROW_OPTIONS options = row_options(request);
    const std::string fault = parse_defaults(request.defaults, name, fields, request.strict, options.defaults);
    if (!fault.empty()) {
        err << "trivia-db: import: " << fault << "\n";
        return EXIT_USAGE;
    }
    PREPARED_ROWS prepared;
    dos_error_clear();
    if (prepare_import(table, number_index, file, request, options, prepared) != 1) {
        err << "trivia-db: " << name << ": its questions cannot be read (" << failure_text(db_errno)
            << "); nothing was written\n";
        return EXIT_FAILED;
    }
    if (!prepared.column_refusals.empty()) {
        list_column_refusals(prepared, source, err);
        return EXIT_FAILED;
    }
    const bool keep_rejects = !request.rejects_path.empty();
    if (!prepared.refusals.empty() && !keep_rejects) {
        list_row_refusals(prepared, fields, file.rows.size(), source, err);
        return EXIT_FAILED;
    }
    IMPORT_COUNTS counts{file.rows.size(), 0, 0, prepared.refusals.size()};
    std::vector<DUPLICATE_ROW> duplicates;
    std::vector<REFUSAL> left_out;
    dos_error_clear();
    if (sort_out_duplicates(table, number_index, request, options.keep_left_out, prepared, duplicates, left_out) != 1) {
        err << "trivia-db: " << name << ": its questions cannot be read (" << failure_text(db_errno)
            << "); nothing was written\n";
        return EXIT_FAILED;
    }
    counts.duplicates = duplicates.size();
    counts.duplicates_left_out = request.skip_duplicates;
    if (keep_rejects) {
        const std::string unwritten = write_rejects(request, file, prepared, std::move(left_out));
        if (!unwritten.empty()) {
            err << "trivia-db: the rejects file cannot be written (" << unwritten << "); nothing was written\n";
            return EXIT_FAILED;
        }
        advise_options(prepared, fields, source, err);
    }
    // Rows left out are listed where the refused ones are: in the rejects
    // file when there is one.
    if (!request.skip_duplicates || !keep_rejects) list_duplicates(duplicates, request.skip_duplicates, source, err);
    const int status = run_as_kept_change(
        table, name, "import", "import", !prepared.records.empty(),
        [&] { return write_rows(table, number_index, prepared, request, counts, err); }, err);
    if (status == EXIT_OK) out << summary_line(name, counts, prepared, shown_path(request.rejects_path)) << "\n";
    return status;
}

// The rejects file must not take the place of the file being imported.
bool rejects_overwrite_input(const IMPORT_REQUEST& request) {
    if (request.rejects_path.empty() || request.path == "-") return false;
    std::error_code ignored;
    return std::filesystem::equivalent(request.path, request.rejects_path, ignored);
}

}  // namespace

bool start_bulk_engine(std::ostream& err) {
    if (db_init(IMPORT_BUFFERS, 512) == 1 || db_errno == DBE_ALREADY_STARTED) return true;
    err << "trivia-db: the database engine cannot start (" << db_error_text(db_errno) << ")\n";
    return false;
}

int import_command(const IMPORT_REQUEST& given, std::istream& in, std::ostream& out, std::ostream& err) {
    IMPORT_REQUEST request = given;
    const std::string source = source_name(request.path);
    if (rejects_overwrite_input(request)) {
        err << "trivia-db: import: --rejects " << shown_path(request.rejects_path) << " is the file being imported\n";
        return EXIT_USAGE;
    }
    std::string text;
    std::string fault = read_import_text(request.path, in, text);
    if (!fault.empty()) {
        err << "trivia-db: " << source << ": " << fault << "; nothing was written\n";
        return EXIT_FAILED;
    }
    if (!request.format_given) request.format = format_of_text(text);
    INPUT_FILE file;
    fault = read_input_file(text, request.format, file, request.delimiter);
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
