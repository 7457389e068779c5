#include "tools/trivia-db/formats/record_writer.h"

#include "platform/files/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/formats/jsonl.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"

namespace {

// The question number as the editor shows it. A stored value that is not a
// biased number (written by some other program) is written as it stands,
// with a warning, so that nothing is lost or made up.
std::string visible_number(const char* stored, uint32_t record, std::ostream& err) {
    int32_t shown = 0;
    if (shown_number_of(stored, &shown)) return std::to_string(shown);
    err << "trivia-db: warning: record " << record << ": Number \"" << cp437_to_utf8(stored)
        << "\" is not a stored question number; exported as it stands\n";
    return stored;
}

void write_record(std::ostream& out, FILE_FORMAT format, const std::vector<std::string>& names,
                  const std::vector<std::string>& values) {
    if (format == FILE_FORMAT::CSV) {
        csv_write_record(out, values);
    } else {
        jsonl_write_record(out, names, values);
    }
}

}  // namespace

int write_records(DBTABLE* table, const std::string& name, FILE_FORMAT format, std::ostream& out,
                  std::ostream& err, const RECORD_FILTER& wanted) {
    const std::vector<std::string> fields = table_field_names(table);
    std::vector<std::string> names;
    for (const std::string& field : fields) names.push_back(cp437_to_utf8(field));
    if (format == FILE_FORMAT::CSV) csv_write_record(out, names);
    const int number = schema_named(name) != nullptr ? number_field_of(fields) : -1;
    uint32_t record = 0;
    std::vector<std::string> values(fields.size());
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
    dos_error_clear();
    const int rc = scan_table(table, [&](uint32_t, const char* const* stored) {
        record++;
        if (wanted && !wanted(stored)) return true;
        for (size_t i = 0; i < values.size(); i++) values[i] = cp437_to_utf8(stored[i]);
        if (number >= 0) values[static_cast<size_t>(number)] = visible_number(stored[number], record, err);
        write_record(out, format, names, values);
        return true;
    });
    if (rc == 1) return EXIT_OK;
    err << "trivia-db: " << read_failure_text(table, physical, name, "record " + std::to_string(record + 1)) << "\n";
    return EXIT_FAILED;
}
