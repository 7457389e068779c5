/*
 * Wraps a change to a table in a transaction and remembers which changes were committed.
 * run_as_one_change begins the transaction, runs the change and passes its status to
 * finish_change, which commits or rolls back. Successful commits are added to a list shared by the
 * whole process, from which changes_made_text builds the tail of a later message.
 */
#include "tools/trivia-db/one_change.h"

#include <csignal>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/termination.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

std::vector<std::string> changes_made;

}  // namespace

void note_change_made(const std::string& table_name, const std::string& what) {
    changes_made.push_back("the " + what + " of " + table_name);
}

void forget_changes_made() { changes_made.clear(); }

std::string changes_made_text() {
    if (changes_made.empty()) return "";
    return ", but " + listed_in_words(changes_made) + (changes_made.size() == 1 ? " was" : " were") + " made";
}

int interruption_status(std::ostream& err, const std::string& what) {
    const int signal_number = termination_pending();
    if (signal_number == 0) return EXIT_OK;
    const char* name = signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "SIGHUP";
    err << "trivia-db: interrupted by " << name << "; the " << what << " was undone, nothing was written\n";
    return 128 + signal_number;
}

int finish_change(DBTABLE* table, const std::string& table_name, const std::string& what, int status,
                  std::ostream& err) {
    // A signal is looked for only after a successful change, so the status of a failed one is
    // returned as it is.
    if (status == EXIT_OK) status = interruption_status(err, what);
    if (status != EXIT_OK) {
        db_rollback(table);
        return status;
    }
    dos_error_clear();
    if (db_commit(table) != 1) {
        err << "trivia-db: " << table_name << ": the " << what << " cannot be written (" << failure_text(db_errno)
            << "); nothing was written\n";
        return EXIT_FAILED;
    }
    // Noted only after the commit succeeded, so a change that was rolled back is never reported as
    // made.
    note_change_made(table_name, what);
    return EXIT_OK;
}

int run_as_one_change(DBTABLE* table, const std::string& table_name, const std::string& what,
                      const std::function<int()>& change, std::ostream& err, const std::function<void()>& begun) {
    dos_error_clear();
    if (db_begin(table) != 1) {
        err << "trivia-db: " << table_name << ": the " << what << " cannot begin (" << failure_text(db_errno)
            << "); nothing was written\n";
        return EXIT_FAILED;
    }
    if (begun) begun();
    // change() is an argument here, so it has finished before finish_change starts to end the
    // transaction.
    return finish_change(table, table_name, what, change(), err);
}
