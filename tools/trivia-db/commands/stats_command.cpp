// trivia-db stats: figures of each table from one read of its records
// through the table store: per question table its questions by difficulty
// and retry limit, those without hints or key words, the most frequent key
// words, duplicates, shared numbers and the highest number; the players and
// the best of them; and for every table its records and file sizes. It
// does not check the tables (that is check's job): it fails, naming check,
// only when what it reads is damaged.
#include <sstream>

#include "platform/files/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/curate/figures_report.h"
#include "tools/trivia-db/curate/table_figures.h"
#include "tools/trivia-db/table_access.h"

namespace {

std::string check_advice(const std::string& name) { return "run: trivia-db check " + name; }

// The figures of one table; `error` says why there are none.
TABLE_REPORT table_report(const std::string& name, int64_t today, int& status, std::ostream& err) {
    TABLE_REPORT report{TABLE_FIGURES{name, {}, false, {}, false, {}}, ""};
    std::ostringstream why;
    DBTABLE* table = open_table_for(name, false, why);
    if (table == nullptr) {
        const std::string said = why.str();
        err << said;
        const std::string prefix = "trivia-db: ";
        report.error = said.substr(said.starts_with(prefix) ? prefix.size() : 0);
        if (report.error.ends_with('\n')) report.error.pop_back();
        status = EXIT_FAILED;
        return report;
    }
    dos_error_clear();
    report.error = gather_figures(table, name, today, report.figures);
    if (!report.error.empty()) {
        err << "trivia-db: " << name << ": " << report.error << "; " << check_advice(name) << "\n";
        status = EXIT_FAILED;
    } else if (table->index_path == nullptr) {
        // Opening refused the index file: the table store found it damaged.
        err << "trivia-db: " << name << ": its index file cannot be used; " << check_advice(name) << "\n";
        status = EXIT_FAILED;
    }
    if (db_close_table(table) != 1 && report.error.empty()) {
        err << "trivia-db: " << name << ": the table cannot be closed cleanly (" << failure_text(db_errno) << ")\n";
        status = EXIT_FAILED;
    }
    return report;
}

}  // namespace

int stats_command(bool json, std::ostream& out, std::ostream& err) {
    const int64_t today = today_number();
    int status = EXIT_OK;
    std::vector<TABLE_REPORT> reports;
    for (const TABLE_SCHEMA* schema : all_tables) {
        reports.push_back(table_report(schema->name, today, status, err));
        if (!json && reports.back().error.empty()) write_figures_text(reports.back().figures, out);
    }
    if (json) write_figures_json(reports, out);
    return status;
}
