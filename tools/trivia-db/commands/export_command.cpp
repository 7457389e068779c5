#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/record_writer.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"
#include "tools/trivia-db/wording.h"

namespace {

// The "Number" index of a question table, so that its questions go out in
// number order and two exports of the same questions compare line by line;
// null for the other tables. A question table whose index file cannot be
// used is written in data file order, with a warning, so that its
// questions can still be saved.
DBINDEX* export_order(DBTABLE* table, const std::string& name, std::ostream& err) {
    if (!is_question_table(name)) return nullptr;
    DBINDEX* index = table->index_path != nullptr ? db_get_index(table, NUMBER_INDEX) : nullptr;
    if (index == nullptr) {
        err << "trivia-db: warning: " << name << ": its index file cannot be used ("
            << db_error_text(table->index_path == nullptr ? DBE_INDEX_FILE : db_errno)
            << "); exported in data file order; " << repair_advice(name) << "\n";
    }
    return index;
}

}  // namespace

int export_command(const EXPORT_REQUEST& request, std::ostream& out, std::ostream& err) {
    if (request.joined && !is_question_table(request.table)) {
        err << "trivia-db: export: --joined is for the question tables qvx and advanced\n";
        return EXIT_USAGE;
    }
    DBTABLE* table = open_table_for(request.table, false, err);
    if (table == nullptr) return EXIT_FAILED;
    std::vector<OUTPUT_COLUMN> columns;
    const std::string fault =
        output_columns(request.table, table_field_names(table), request.joined, request.columns, columns);
    int status = EXIT_USAGE;
    if (!fault.empty()) {
        err << "trivia-db: export: --columns: " << fault << "\n";
    } else {
        DBINDEX* order = export_order(table, request.table, err);
        status = write_records(table, request.table, request.format, columns, order, out, err, nullptr);
    }
    if (db_close_table(table) != 1 && status == EXIT_OK) {
        err << "trivia-db: " << request.table << ": " << failure_text(db_errno) << "\n";
        status = EXIT_FAILED;
    }
    out.flush();
    return status;
}
