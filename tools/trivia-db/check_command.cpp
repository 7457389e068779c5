/*
 * Checks the named tables, or all of the schema's when none is named, and prints one verdict line
 * for each. A table that fails to open or to pass does not stop the others; it only turns the exit
 * status to EXIT_FAILED.
 */
#include "platform/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/cp437.h"
#include "tools/trivia-db/table_access.h"

namespace {

constexpr uint32_t MESSAGE_BYTES = 512;

}  // namespace

int check_command(const std::vector<std::string>& tables, std::ostream& out, std::ostream& err) {
    std::vector<std::string> names = tables;
    if (names.empty()) {
        for (const TABLE_SCHEMA* schema : all_tables) names.emplace_back(schema->name);
    }
    int status = EXIT_OK;
    for (const std::string& name : names) {
        char message[MESSAGE_BYTES] = "";
        dos_error_clear();
        DBTABLE* table = db_open_table_for_reading(name.c_str());
        if (table == nullptr) {
            out << name << ": cannot be checked: " << open_failure_text(name) << "\n";
            status = EXIT_FAILED;
            continue;
        }
        // The note goes to `err`, so that `out` keeps one line per table.
        if (table->recovered) err << recovery_note(name);
        const int rc = db_check_table(name.c_str(), message, sizeof message);
        db_close_table(table);
        if (rc == 1) {
            out << name << ": sound\n";
            continue;
        }
        status = EXIT_FAILED;
        // 0 means damage was found, described in `message`; other results mean the check itself
        // failed.
        if (rc == 0) {
            out << name << ": damaged: " << cp437_to_utf8(message) << "\n";
        } else {
            out << name << ": cannot be checked: " << db_error_text(db_errno) << "\n";
        }
    }
    return status;
}
