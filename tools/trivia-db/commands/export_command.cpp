#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/record_writer.h"
#include "tools/trivia-db/table_access.h"

int export_command(const std::string& table_name, FILE_FORMAT format, std::ostream& out,
                   std::ostream& err) {
    DBTABLE* table = open_table_for(table_name, false, err);
    if (table == nullptr) return EXIT_FAILED;
    int status = write_records(table, table_name, format, out, err, nullptr);
    if (db_close_table(table) != 1 && status == EXIT_OK) {
        err << "trivia-db: " << table_name << ": " << failure_text(db_errno) << "\n";
        status = EXIT_FAILED;
    }
    out.flush();
    return status;
}
