/*
 * Writes a whole table to a stream as CSV or as JSON lines, turning its code page 437 texts into
 * UTF-8. export_command opens and closes the table around write_records, which walks the physical
 * index and passes each record to write_record. Warnings and errors go to `err`, so `out` carries
 * nothing but data.
 */
#include "schema/schemas.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/cp437.h"
#include "tools/trivia-db/csv.h"
#include "tools/trivia-db/jsonl.h"
#include "tools/trivia-db/question_fields.h"
#include "tools/trivia-db/table_access.h"

namespace {

// The question number as the editor shows it. A stored value that is not a
// biased number (written by some other program) is exported as it stands,
// with a warning, so that nothing is lost or made up.
std::string visible_number(const std::string& stored, uint32_t record, std::ostream& err) {
    // At most nine digits, so the value fits in int32_t and std::stol cannot throw.
    const bool digits = !stored.empty() && stored.size() <= 9 &&
                        stored.find_first_not_of("0123456789") == std::string::npos;
    // A value equal to the bias is not taken as a question number either.
    if (digits && std::stol(stored) > QUESTION_NUMBER_BIAS) {
        return std::to_string(shown_question_number(static_cast<int32_t>(std::stol(stored))));
    }
    err << "trivia-db: warning: record " << record << ": Number \"" << cp437_to_utf8(stored)
        << "\" is not a stored question number; exported as it stands\n";
    return stored;
}

// Only JSON needs the names with each record; CSV has them in its header row.
void write_record(std::ostream& out, FILE_FORMAT format, const std::vector<std::string>& names,
                  const std::vector<std::string>& values) {
    if (format == FILE_FORMAT::CSV) {
        csv_write_record(out, values);
    } else {
        jsonl_write_record(out, names, values);
    }
}

// Writes the records in data file order; returns EXIT_OK or EXIT_FAILED.
int write_records(DBTABLE* table, const std::string& name, bool question_table,
                  FILE_FORMAT format, std::ostream& out, std::ostream& err) {
    const std::vector<std::string> fields = table_field_names(table);
    std::vector<std::string> names;
    for (const std::string& field : fields) names.push_back(cp437_to_utf8(field));
    // Written before the first record is sought, so an empty table still gives a header.
    if (format == FILE_FORMAT::CSV) csv_write_record(out, names);
    // -1 leaves all values of a table without questions as they are.
    const int number = question_table ? number_field_of(fields) : -1;
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
    uint32_t record = 0;
    std::vector<std::string> values;
    int rc = db_first_record(table, physical);
    while (rc == DB_ON_RECORD) {
        record++;
        // Leaves `rc` at DB_ON_RECORD, which the test after the loop takes as a failure.
        if (read_current_record(table, physical, values) != 1) break;
        for (std::string& value : values) value = cp437_to_utf8(value);
        if (number >= 0) values[number] = visible_number(values[number], record, err);
        write_record(out, format, names, values);
        rc = db_next_record(table, physical);
    }
    // Running past the last record is the one good way out. On any other the records already
    // written stay in `out`, and the exit status tells that the export is incomplete.
    if (rc == DB_PAST_END) return EXIT_OK;
    err << "trivia-db: " << name << ": record " << record << " cannot be read ("
        << db_error_text(db_errno) << ")\n";
    return EXIT_FAILED;
}

}  // namespace

int export_command(const std::string& table_name, FILE_FORMAT format, std::ostream& out,
                   std::ostream& err) {
    DBTABLE* table = open_table_for(table_name, false, err);
    if (table == nullptr) return EXIT_FAILED;
    const bool question_table = table_name == qvx_schema.name || table_name == advanced_schema.name;
    int status = write_records(table, table_name, question_table, format, out, err);
    // The close comes first in the condition so that it happens after a failed export too; its own
    // error is reported only if nothing failed before.
    if (db_close_table(table) != 1 && status == EXIT_OK) {
        err << "trivia-db: " << table_name << ": " << db_error_text(db_errno) << "\n";
        status = EXIT_FAILED;
    }
    // Reached after a failed read as well, so the records before the fault are passed on.
    out.flush();
    return status;
}
