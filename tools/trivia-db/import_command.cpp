/*
 * Imports questions from a file into one table so that its rows are stored together or not at all.
 * import_command reads and parses the file before it starts the engine and opens the table.
 * import_into then finds the highest question number in use, has the rows prepared against it, and
 * passes them to add_all_or_none only when none was refused. That function runs add_records inside
 * a transaction and rolls back on a failed row or a pending termination signal. The exit status
 * travels back up through these calls.
 */
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/termination.h"
#include "schema/schemas.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/import_rows.h"
#include "tools/trivia-db/progress.h"
#include "tools/trivia-db/question_fields.h"
#include "tools/trivia-db/table_access.h"

namespace {

constexpr uint16_t BLOCK_BYTES = 512;

bool read_whole_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return !in.bad();
}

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
    // A table without a question number field is no error: highest stays 0.
    if (number < 0) return 1;
    const long stored = std::strtol(values[number].c_str(), nullptr, 10);
    // Stored numbers carry a bias, and one at or below it leaves highest at 0. A larger one is
    // first capped at the stored form of HIGHEST_QUESTION_NUMBER, so narrowing it to int32_t
    // cannot overflow.
    if (stored > QUESTION_NUMBER_BIAS) {
        highest = shown_question_number(
            static_cast<int32_t>(std::min<long>(stored, stored_question_number(HIGHEST_QUESTION_NUMBER))));
    }
    return 1;
}

// A termination signal noted during the import: the exit status it asks for
// after saying so, or EXIT_OK when none came.
int interruption_status(std::ostream& err) {
    // The status is 128 plus the signal number: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
    // This only reports the signal; the caller still has to roll the transaction back.
    const int signal_number = termination_pending();
    if (signal_number == 0) return EXIT_OK;
    const char* name = signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "SIGHUP";
    err << "trivia-db: interrupted by " << name << "; the import was undone, nothing was written\n";
    return 128 + signal_number;
}

// Adds the rows inside the table's transaction, which the caller commits or
// rolls back.
int add_records(DBTABLE* table, const PREPARED_ROWS& prepared, const std::string& path,
                std::ostream& err, bool show_progress) {
    PROGRESS bar = progress_start(show_progress ? &err : nullptr,
                                  "importing", prepared.records.size());
    std::vector<const char*> values;
    int status = EXIT_OK;
    for (size_t r = 0; r < prepared.records.size() && status == EXIT_OK; r++) {
        // The pointers borrow from prepared, which does not change during the loop, and a null
        // pointer ends the list. Clearing it first keeps the previous row's values out.
        values.clear();
        for (const std::string& value : prepared.records[r]) values.push_back(value.c_str());
        values.push_back(nullptr);
        if (db_add_record(table, nullptr, values.data()) != 1) {
            // The bar's line is ended first so that the message does not run into it.
            progress_finish(bar);
            err << "trivia-db: " << path << ": line " << prepared.lines[r]
                << ": the question cannot be added (" << failure_text(db_errno) << "); nothing was written\n";
            return EXIT_FAILED;
        }
        progress_step(bar, r + 1);
        // Looking after each row lets a long import stop soon after a signal instead of at its
        // end.
        status = interruption_status(err);
    }
    progress_finish(bar);
    return status;
}

// The rows as one transaction: all of them reach the files, or none.
int add_all_or_none(DBTABLE* table, const std::string& table_name, const PREPARED_ROWS& prepared,
                    const std::string& path, std::ostream& err, bool show_progress) {
    if (db_begin(table) != 1) {
        err << "trivia-db: " << table_name << ": the import cannot begin (" << failure_text(db_errno)
            << "); nothing was written\n";
        return EXIT_FAILED;
    }
    int status = add_records(table, prepared, path, err, show_progress);
    // Catches a signal that came after the last row's check, or while there were no rows to add.
    if (status == EXIT_OK) status = interruption_status(err);
    if (status != EXIT_OK) {
        db_rollback(table);
        return status;
    }
    if (db_commit(table) != 1) {
        err << "trivia-db: " << table_name << ": the import cannot be written (" << failure_text(db_errno)
            << "); nothing was written\n";
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

void list_refusals(const PREPARED_ROWS& prepared, size_t row_count, const std::string& path,
                   std::ostream& err) {
    for (const REFUSAL& refusal : prepared.refusals) {
        err << "trivia-db: " << path << ": line " << refusal.line << ": " << refusal.reason << "\n";
    }
    err << "trivia-db: import refused (" << prepared.refusals.size() << " problems in "
        << row_count << " rows); nothing was written\n";
}

// Checks and adds the rows into the open table.
int import_into(DBTABLE* table, const std::string& table_name, const INPUT_FILE& file,
                const std::string& path, std::ostream& out, std::ostream& err,
                bool show_progress) {
    // highest_number walks this index to find the last question, so the import stops here without
    // it, before a transaction has begun.
    DBINDEX* number_index = db_get_index(table, NUMBER_INDEX);
    if (table->index_path == nullptr || number_index == nullptr) {
        err << "trivia-db: " << table_name << ": its index file cannot be used ("
            << db_error_text(db_errno) << "); nothing was written\n";
        return EXIT_FAILED;
    }
    int32_t highest = 0;
    if (highest_number(table, number_index, highest) != 1) {
        err << "trivia-db: " << table_name << ": the last question cannot be read ("
            << db_error_text(db_errno) << "); nothing was written\n";
        return EXIT_FAILED;
    }
    // Preparation comes before the transaction, so a refused row ends the import while there is
    // nothing to roll back, and the refusals are listed together.
    const PREPARED_ROWS prepared = prepare_rows(file, table_field_names(table), highest);
    if (!prepared.refusals.empty()) {
        list_refusals(prepared, file.rows.size(), path, err);
        return EXIT_FAILED;
    }
    const int status = add_all_or_none(table, table_name, prepared, path, err, show_progress);
    if (status == EXIT_OK) {
        out << "added " << prepared.records.size() << " questions to " << table_name << "\n";
    }
    return status;
}

}  // namespace

int import_command(const std::string& table_name, const std::string& path, FILE_FORMAT format,
                   std::ostream& out, std::ostream& err, bool show_progress) {
    std::string text;
    if (!read_whole_file(path, text)) {
        err << "trivia-db: cannot read " << path << "\n";
        return EXIT_FAILED;
    }
    INPUT_FILE file;
    const std::string fault = read_input_file(text, format, file);
    if (!fault.empty()) {
        err << "trivia-db: " << path << ": " << fault << "; nothing was written\n";
        return EXIT_FAILED;
    }
    if (db_init(IMPORT_BUFFERS, BLOCK_BYTES) != 1 && db_errno != DBE_ALREADY_STARTED) {
        err << "trivia-db: the database engine cannot start (" << db_error_text(db_errno) << ")\n";
        return EXIT_FAILED;
    }
    DBTABLE* table = open_table_for(table_name, true, err);
    if (table == nullptr) return EXIT_FAILED;
    int status = import_into(table, table_name, file, path, out, err, show_progress);
    // The table is closed whatever the import returned. A failed close changes the status only
    // when that was EXIT_OK, so an earlier failure or a signal's status such as 130 is kept.
    if (db_close_table(table) != 1 && status == EXIT_OK) {
        err << "trivia-db: " << table_name << ": the table cannot be closed cleanly ("
            << db_error_text(db_errno) << ")\n";
        status = EXIT_FAILED;
    }
    return status;
}
