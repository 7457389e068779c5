// The import: one pass over the file, each row checked, numbered, compared
// and written as it is read, so that its memory does not grow with the
// file beyond a few bytes per row (import_numbers.h, import_duplicates.h).
//
// All or none: the rows go into one transaction, begun before the first
// record is written (after the copy kept for undo). Without --rejects the
// first refused row stops the writing, the rest of the file is still
// checked for the listing, and the transaction is rolled back at the end.
// What is written, and in which order, is what it would be if every row
// were checked first and the accepted ones written afterwards: the checks
// of a row never depend on what the import wrote before it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "tools/trivia-db/backup/auto_copy.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/import/import_duplicates.h"
#include "tools/trivia-db/import/import_numbers.h"
#include "tools/trivia-db/import/import_report.h"
#include "tools/trivia-db/import/import_rows.h"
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

ROW_OPTIONS row_options(const IMPORT_REQUEST& request) {
    ROW_OPTIONS options;
    options.strict = request.strict;
    options.keep_left_out = request.replace && !request.replace_whole;
    options.ignored = request.ignored_columns;
    return options;
}

// The rows of the file at `path`, for the progress bar; 0 for standard
// input, which can be read only once.
uint64_t rows_of(const IMPORT_REQUEST& request, const INPUT_FILE& opened) {
    std::error_code ignored;
    if (request.path == "-" || !std::filesystem::is_regular_file(request.path, ignored)) return 0;
    std::istringstream none;
    INPUT_FILE file;
    if (!open_input_file(request.path, none, &opened.format, opened.delimiter, file).empty()) return 0;
    INPUT_ROW row;
    std::string fault;
    uint64_t rows = 0;
    while (read_input_row(file, row, fault) == 1) rows++;
    return rows;
}

// One import as it runs.
struct IMPORT_RUN {
    DBTABLE* table;
    DBINDEX* number_index;
    const IMPORT_REQUEST& request;
    INPUT_FILE& file;
    std::ostream& err;
    std::string source;
    bool keep_rejects;
    ROW_CHECKS checks = {};
    NUMBER_CHECK numbers = {};
    DUPLICATE_CHECK duplicates = {};
    REJECTS_FILE rejects = {};
    LISTING refused = {};
    LISTING duplicated = {};
    IMPORT_COUNTS counts = {};
    AUTO_COPY copy = {};
    // Where the commit keeps the transaction's journal as the copy for undo
    // ("" for none), and whether it did.
    std::string keep_journal_at = {};
    bool journal_kept = false;
    bool begun = false;
    PROGRESS bar = {};
    // The row being imported.
    INPUT_ROW row = {};
    IMPORT_RECORD record = {};
    std::vector<std::string> stored = {};   // the question it replaces
    // Its values as the table will hold them, for the table store and for
    // the duplicate check.
    std::vector<const char*> values = {};
    std::vector<std::string_view> views = {};
    // A record written whose duplicate check waits until the next row has
    // been read, while the memory the check looks at is fetched.
    RECORD_TEXT waiting = {};
    bool text_waiting = false;
};

int cannot_read(IMPORT_RUN& run) {
    progress_finish(run.bar);
    run.err << "trivia-db: " << run.request.table << ": its questions cannot be read (" << failure_text(db_errno)
            << "); nothing was written\n";
    return EXIT_FAILED;
}

void refuse(IMPORT_RUN& run, const std::string& reason) {
    run.counts.refused++;
    run.refused.add(run.row.line, reason);
    if (run.keep_rejects) write_reject(run.rejects, run.row, "line " + std::to_string(run.row.line) + ": " + reason);
}

// The transaction begins before the first record is written; when there is
// a copy to keep for undo, its commit keeps the journal as that copy.
int begin_change(IMPORT_RUN& run, bool keeping_a_copy) {
    if (run.begun) return EXIT_OK;
    if (keeping_a_copy) run.keep_journal_at = auto_copy_journal_path(run.copy, run.table->data_path, run.err);
    dos_error_clear();
    if (db_begin(run.table) != 1) {
        progress_finish(run.bar);
        run.err << "trivia-db: " << run.request.table << ": the import cannot begin (" << failure_text(db_errno)
                << "); nothing was written\n";
        return EXIT_FAILED;
    }
    run.begun = true;
    if (!run.keep_journal_at.empty()) db_keep_journal(run.table, run.keep_journal_at.c_str(), &run.journal_kept);
    return EXIT_OK;
}

// Ends the import that cannot go on: the transaction is rolled back.
int abandon(IMPORT_RUN& run, int status) {
    if (run.begun) db_rollback(run.table);
    auto_copy_finish(run.copy, run.err);
    return status;
}

// The values of the record as the table will hold them: a question it
// replaces keeps the fields the row left out, unless --replace-whole. The
// number check left the "Number" index on that question. 1, or -1 when it
// cannot be read.
int final_values(IMPORT_RUN& run) {
    const std::vector<std::string>& given = run.record.values;
    const bool keep = run.record.replaces && !run.request.replace_whole;
    if (keep && read_current_record(run.table, run.number_index, run.stored) != 1) return -1;
    run.values.clear();
    run.views.clear();
    for (size_t f = 0; f < given.size(); f++) {
        const std::string& value = keep && !run.record.given[f] ? run.stored[f] : given[f];
        run.values.push_back(value.c_str());
        run.views.emplace_back(value);
    }
    run.values.push_back(nullptr);
    return 1;
}

int write_record(IMPORT_RUN& run) {
    if (const int status = begin_change(run, true); status != EXIT_OK) return status;
    dos_error_clear();
    const bool replaces = run.record.replaces;
    const int rc = replaces ? db_update_record(run.table, run.number_index, run.values.data())
                            : db_add_record(run.table, nullptr, run.values.data());
    if (rc != 1) {
        progress_finish(run.bar);
        run.err << "trivia-db: " << run.source << ": line " << run.row.line << ": the question cannot be "
                << (replaces ? "replaced" : "added") << " (" << failure_text(db_errno) << "); nothing was written\n";
        return EXIT_FAILED;
    }
    (replaces ? run.counts.replaced : run.counts.added)++;
    run.counts.imported(run.record);
    return EXIT_OK;
}

void note_duplicate(IMPORT_RUN& run, uint32_t line, const std::string& duplicate) {
    if (duplicate.empty()) return;
    run.counts.duplicates++;
    run.duplicated.add(line, duplicate_text(duplicate));
}

void check_waiting_text(IMPORT_RUN& run) {
    if (!run.text_waiting) return;
    run.text_waiting = false;
    note_duplicate(run, run.waiting.line, duplicate_of(run.duplicates, run.waiting));
}

// Checks, numbers and compares the row just read, and writes it unless it
// is refused, left out as a duplicate, or the import is already refused.
int import_row(IMPORT_RUN& run) {
    check_waiting_text(run);
    run.counts.read++;
    std::string refusal;
    if (!check_row(run.checks, run.row, run.record, refusal)) {
        refuse(run, refusal);
        return EXIT_OK;
    }
    if (check_number(run.numbers, run.record, run.checks.refused_for_lack, refusal) != 1) return cannot_read(run);
    if (!refusal.empty()) {
        refuse(run, refusal);
        return EXIT_OK;
    }
    // Without a rejects file a refusal refuses the whole import: the rows
    // after it are only checked, for the listing.
    const bool all_or_none_refused = run.refused.count > 0 && !run.keep_rejects;
    if (all_or_none_refused) return EXIT_OK;
    if (final_values(run) != 1) return cannot_read(run);
    RECORD_TEXT text;
    if (!record_text_of(run.duplicates, run.record, run.views.data(), text)) return write_record(run);
    // A duplicate that goes in anyway is only counted and listed.
    if (!run.request.skip_duplicates) {
        run.waiting = text;
        run.text_waiting = true;
        return write_record(run);
    }
    const std::string duplicate = duplicate_of(run.duplicates, text);
    if (duplicate.empty()) return write_record(run);
    note_duplicate(run, text.line, duplicate);
    if (run.keep_rejects)
        write_reject(run.rejects, run.row, "line " + std::to_string(run.row.line) + ": " + duplicate_text(duplicate));
    return EXIT_OK;
}

int read_rows(IMPORT_RUN& run) {
    for (;;) {
        std::string fault;
        const int rc = read_input_row(run.file, run.row, fault);
        if (rc == 0) break;
        if (rc < 0) {
            progress_finish(run.bar);
            run.err << "trivia-db: " << run.source << ": " << fault << "; nothing was written\n";
            return EXIT_FAILED;
        }
        if (const int status = import_row(run); status != EXIT_OK) return status;
        progress_step(run.bar, run.counts.read);
        if (run.begun) {
            if (const int status = interruption_status(run.err, "import"); status != EXIT_OK) {
                progress_finish(run.bar);
                return status;
            }
        }
    }
    check_waiting_text(run);
    progress_finish(run.bar);
    return EXIT_OK;
}

// After the last row: the refusals, or the rejects file, the advice and the
// duplicates, and the commit.
int finish_import(IMPORT_RUN& run, std::ostream& out) {
    const IMPORT_REQUEST& request = run.request;
    if (run.refused.count > 0 && !run.keep_rejects) {
        list_row_refusals(run.refused, run.checks, run.counts.read, run.source, run.err);
        return abandon(run, EXIT_FAILED);
    }
    if (run.keep_rejects) {
        const std::string unwritten = close_rejects_file(run.rejects);
        if (!unwritten.empty()) {
            run.err << "trivia-db: the rejects file cannot be written (" << unwritten << "); nothing was written\n";
            return abandon(run, EXIT_FAILED);
        }
        advise_options(run.checks, run.source, run.err);
    }
    // Rows left out are listed where the refused ones are: in the rejects
    // file when there is one.
    if (!request.skip_duplicates || !run.keep_rejects)
        list_duplicates(run.duplicated, request.skip_duplicates, run.source, run.err);
    if (const int status = begin_change(run, false); status != EXIT_OK) return abandon(run, status);
    const int status = finish_change(run.table, request.table, "import", EXIT_OK, run.err);
    if (status == EXIT_OK && !run.keep_journal_at.empty())
        auto_copy_journal_kept(run.copy, request.table, run.table->data_path, run.journal_kept, run.err);
    auto_copy_finish(run.copy, run.err);
    run.counts.duplicates_left_out = request.skip_duplicates;
    if (status == EXIT_OK) out << summary_line(request.table, run.counts, shown_path(request.rejects_path)) << "\n";
    return status;
}

// Checks the rows and adds (or replaces) them in the open table.
int import_into(DBTABLE* table, INPUT_FILE& file, const IMPORT_REQUEST& request, std::ostream& out,
                std::ostream& err) {
    const std::string& name = request.table;
    DBINDEX* number_index = number_index_to_change(table, name, err);
    if (number_index == nullptr) return EXIT_FAILED;
    IMPORT_RUN run{table, number_index, request, file, err, source_name(request.path), !request.rejects_path.empty()};
    const std::vector<std::string> fields = table_field_names(table);
    ROW_OPTIONS options = row_options(request);
    const std::string fault = parse_defaults(request.defaults, name, fields, request.strict, options.defaults);
    if (!fault.empty()) {
        err << "trivia-db: import: " << fault << "\n";
        return EXIT_USAGE;
    }
    dos_error_clear();
    int32_t highest = 0;
    if (highest_number(table, number_index, highest) != 1) return cannot_read(run);
    run.checks = start_row_checks(fields, highest, options);
    if (file.format == FILE_FORMAT::CSV) {
        const std::vector<REFUSAL> refusals = check_header(run.checks, file.header, file.header_line);
        if (!refusals.empty()) {
            list_column_refusals(refusals, run.checks, run.source, err);
            return EXIT_FAILED;
        }
    }
    if (start_number_checks(table, number_index, request.replace, run.numbers) != 1) return cannot_read(run);
    if (start_duplicate_check(table, run.duplicates) != 1) return cannot_read(run);
    run.numbers.largest_in_table = run.duplicates.largest_number;
    if (run.keep_rejects) {
        const std::string unwritten = open_rejects_file(request.rejects_path, file, run.rejects);
        if (!unwritten.empty()) {
            err << "trivia-db: the rejects file cannot be written (" << unwritten << "); nothing was written\n";
            return EXIT_FAILED;
        }
    }
    run.copy = auto_copy_begin("import");
    run.bar = progress_start(request.show_progress ? &err : nullptr, "importing",
                             request.show_progress ? rows_of(request, file) : 0);
    if (const int status = read_rows(run); status != EXIT_OK) return abandon(run, status);
    return finish_import(run, out);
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

int import_command(const IMPORT_REQUEST& request, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string source = source_name(request.path);
    if (rejects_overwrite_input(request)) {
        err << "trivia-db: import: --rejects " << shown_path(request.rejects_path) << " is the file being imported\n";
        return EXIT_USAGE;
    }
    INPUT_FILE file;
    const std::string fault =
        open_input_file(request.path, in, request.format_given ? &request.format : nullptr, request.delimiter, file);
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
