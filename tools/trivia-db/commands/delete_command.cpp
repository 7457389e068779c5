// trivia-db delete: removes questions by number, as one transaction.
#include <set>

#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "tools/trivia-db/backup/auto_copy.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/number_ranges.h"
#include "tools/trivia-db/one_change.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/table_health.h"
#include "tools/trivia-db/wording.h"

namespace {

struct FOUND_QUESTION {
    std::string stored;      // its stored number
    std::string first_line;  // UTF-8
};

// What find_range gathers and delete_found works through. While the ranges are read, `found` can
// hold a number twice if two ranges overlap; delete_from drops the repeats before deleting.
struct DELETION {
    DBTABLE* table;
    DBINDEX* number_index;
    int number_field;
    int first_line_field;  // -1 when the table has no Question1
    std::vector<FOUND_QUESTION> found;  // in number order, each number once
    std::set<std::string> shared;       // stored numbers that more than one question holds
};

std::string stored_text(int32_t shown) { return std::to_string(stored_question_number(shown)); }

// Adds the questions of the range, walking the "Number" index from its first
// number. 1 with the count found, or -1 (db_errno says why).
int find_range(DELETION& deletion, const NUMBER_RANGE& range, size_t& count) {
    // `count` takes in every record in the range, also those sharing a number, so 0 means that the
    // range holds no question. Three records with one number give a count of 3, one entry in
    // `found` and one in `shared`.
    count = 0;
    const std::string from = stored_text(range.from), to = stored_text(range.to);
    const char* key[] = {from.c_str(), nullptr};
    int rc = db_find_record(deletion.table, deletion.number_index, key);
    if (rc == -1) return -1;
    std::vector<std::string> values;
    std::string previous;
    DBINDEX* index = deletion.number_index;
    // The walk starts from the index's state, not from the result of the search, because the
    // range's first number need not exist: 5-9 must still find 7 when there is no 5.
    for (rc = index->state; rc == DB_ON_RECORD; rc = db_next_record(deletion.table, index)) {
        if (read_current_record(deletion.table, index, values) != 1) return -1;
        const std::string& stored = values[static_cast<size_t>(deletion.number_field)];
        // Keys run in text order, which is number order for eight digits.
        if (stored > to) break;
        const int64_t value = digits_value(stored);
        // A key of another length can sort inside the range as text and still lie outside it by
        // value: "100000051" sorts between "10000005" and "10000009".
        if (value < stored_question_number(range.from) || value > stored_question_number(range.to)) continue;
        count++;
        // Equal keys are neighbours in the index, so comparing with the previous one is enough to
        // find a shared number.
        if (stored == previous) {
            deletion.shared.insert(stored);
            continue;
        }
        previous = stored;
        const std::string line =
            deletion.first_line_field >= 0 ? values[static_cast<size_t>(deletion.first_line_field)] : "";
        deletion.found.push_back({stored, cp437_to_utf8(line)});
    }
    // Leaving the loop by the break, or at the end of the index, is success; only -1 is a failed
    // read.
    return rc == -1 ? -1 : 1;
}

int field_named(const std::vector<std::string>& fields, const char* name) {
    for (size_t i = 0; i < fields.size(); i++)
        if (fields[i] == name) return static_cast<int>(i);
    return -1;
}

// Says which numbers are held by more than one question, and by which records.
void list_shared(DELETION& deletion, const std::string& name, std::ostream& err) {
    SHARED_NUMBERS shared;
    // If the positions cannot be read nothing is listed, but the caller still refuses the
    // deletion.
    if (shared_numbers(deletion.table, shared) != 1) return;
    for (const auto& [stored, positions] : shared)
        if (deletion.shared.count(stored) != 0)
            err << "trivia-db: " << name << ": " << shared_number_text(stored, positions) << "\n";
}

// Searches for each question afresh, since a deletion changes the index that a walk would stand
// on. The number must be matched exactly, and must belong to one question, or the search could not
// tell which to delete. Stops at the first failure and leaves db_errno for the caller's message.
int delete_found(DELETION& deletion) {
    for (const FOUND_QUESTION& question : deletion.found) {
        const char* key[] = {question.stored.c_str(), nullptr};
        dos_error_clear();
        if (db_find_record(deletion.table, deletion.number_index, key) != DB_FOUND ||
            db_delete_record(deletion.table, deletion.number_index) != 1)
            return EXIT_FAILED;
    }
    return EXIT_OK;
}

// Reads every range before it changes anything, so that all missing numbers are reported together
// and a refusal leaves the table untouched.
int delete_from(DBTABLE* table, const std::string& name, const std::vector<NUMBER_RANGE>& ranges,
                bool ignore_missing, std::ostream& out, std::ostream& err) {
    const std::vector<std::string> fields = table_field_names(table);
    DELETION deletion{table, number_index_to_change(table, name, err), number_field_of(fields),
                      field_named(fields, "Question1"), {}, {}};
    if (deletion.number_index == nullptr) return EXIT_FAILED;
    bool missing = false;
    for (const NUMBER_RANGE& range : ranges) {
        size_t count = 0;
        dos_error_clear();
        if (find_range(deletion, range, count) != 1) {
            err << "trivia-db: " << name << ": its questions cannot be read (" << failure_text(db_errno)
                << "); nothing was deleted\n";
            return EXIT_FAILED;
        }
        if (count > 0) continue;
        missing = true;
        err << "trivia-db: " << name << ": there " << (range.from == range.to ? "is no " : "are no ")
            << range_in_words(range) << "\n";
    }
    // This comes before the test for missing numbers and does not look at `ignore_missing`, so
    // that option cannot get a shared number deleted.
    if (!deletion.shared.empty()) {
        list_shared(deletion, name, err);
        err << "trivia-db: a number held by more than one question is not deleted (tell them apart in the editor "
               "first); nothing was deleted\n";
        return EXIT_FAILED;
    }
    if (missing && !ignore_missing) {
        err << "trivia-db: nothing was deleted (give --ignore-missing to delete the others)\n";
        return EXIT_FAILED;
    }
    // With the ranges 5-9 and 7, question 7 is found twice. Deleting it a second time would fail
    // the search in delete_found and with it the whole command, so the first entry of each number
    // is kept.
    std::set<std::string> seen;
    std::vector<FOUND_QUESTION> unique;
    for (FOUND_QUESTION& question : deletion.found)
        if (seen.insert(question.stored).second) unique.push_back(std::move(question));
    deletion.found = std::move(unique);
    const int status = run_as_kept_change(table, name, "delete", "deletion", !deletion.found.empty(), [&] {
        const int deleted = delete_found(deletion);
        if (deleted != EXIT_OK) {
            err << "trivia-db: " << name << ": a question cannot be deleted (" << failure_text(db_errno) << ")\n";
            return deleted;
        }
        // Asked last but still inside the change, so an interruption during the deletions gives
        // the change a failing status.
        return interruption_status(err, "deletion");
    }, err);
    if (status != EXIT_OK) return status;
    // Listed only once the change has succeeded, so `out` never names a question as deleted when
    // the command failed.
    for (const FOUND_QUESTION& question : deletion.found)
        out << "deleted " << number_in_words(question.stored) << ": " << question.first_line << "\n";
    out << "deleted " << counted(deletion.found.size(), "question", "questions") << " from " << name << "\n";
    return EXIT_OK;
}

}  // namespace

int delete_command(const std::string& table_name, const std::vector<std::string>& numbers, bool ignore_missing,
                   std::ostream& out, std::ostream& err) {
    std::vector<NUMBER_RANGE> ranges;
    // The numbers are parsed before the table is opened, so a mistyped range ends in EXIT_USAGE
    // without touching it.
    const std::string fault = parse_number_ranges(numbers, ranges);
    if (!fault.empty()) {
        err << "trivia-db: delete: " << fault << "\n";
        return EXIT_USAGE;
    }
    DBTABLE* table = open_table_for(table_name, true, err);
    if (table == nullptr) return EXIT_FAILED;
    int status = delete_from(table, table_name, ranges, ignore_missing, out, err);
    // The close stands first in the condition so that it runs whatever the status; its failure is
    // reported only when no earlier error was.
    if (db_close_table(table) != 1 && status == EXIT_OK) {
        err << "trivia-db: " << table_name << ": the table cannot be closed cleanly (" << failure_text(db_errno)
            << ")\n";
        status = EXIT_FAILED;
    }
    return status;
}
