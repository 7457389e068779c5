// trivia-db find: the questions whose texts contain a text, found by the
// rule of the editor's question list (schema/question_search.h).
#include <optional>

#include "platform/files/dos_file.h"
#include "schema/question_search.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/formats/record_writer.h"
#include "tools/trivia-db/table_access.h"

namespace {

// How the records of one question table are matched.
struct MATCHER {
    // Borrowed from the caller, so the schema must outlive the matcher.
    const TABLE_SCHEMA* schema;
    std::string wanted;                 // code page 437
    int field;                          // the one field searched (table position), or -1 for every text field
    std::vector<int> schema_to_table;   // table position of each schema field, -1 when the table lacks it
    // Scratch row that each call refills with the record's value pointers. It keeps one slot more
    // than the schema has fields, and that last slot stays null.
    std::vector<const char*> in_schema_order;

    // Takes the values of one record in table order. It is not const because the search over all
    // text fields rewrites in_schema_order, so one matcher cannot serve two scans at once.
    bool operator()(const char* const* values) {
        if (field >= 0) return text_contains(values[field], wanted);
        // question_contains expects schema order, which the table's own field order need not
        // follow. With schema_to_table {2, 0, -1}, the row becomes values[2], values[0], null.
        for (size_t f = 0; f < schema_to_table.size(); f++)
            in_schema_order[f] = schema_to_table[f] >= 0 ? values[schema_to_table[f]] : nullptr;
        return question_contains(*schema, in_schema_order.data(), wanted);
    }
};

// The matcher of an open table; empty with `fault` set when the field asked
// for is not one of its text fields.
std::optional<MATCHER> matcher_of(DBTABLE* table, const TABLE_SCHEMA& schema, const FIND_REQUEST& request,
                                  const std::string& wanted, std::string& fault) {
    const std::vector<std::string> fields = table_field_names(table);
    MATCHER matcher{&schema, wanted, -1, {}, std::vector<const char*>(static_cast<size_t>(schema.field_count) + 1)};
    for (int f = 0; f < schema.field_count; f++)
        matcher.schema_to_table.push_back(field_position(fields, schema.fields[f]));
    // Without a field the matcher keeps its -1 and searches the whole question; the checks below
    // are only for a named field.
    if (request.field.empty()) return matcher;
    matcher.field = field_position(fields, request.field);
    const FIELD_RULE* rule = question_field_rule(request.field);
    // A missing field must be refused here: its position is -1, which the matcher would otherwise
    // take as a search of every text field.
    if (matcher.field < 0 || rule == nullptr || !field_holds_text(*rule)) {
        fault = schema.name + std::string(" has no text field ") + quoted_for_message(request.field);
        return std::nullopt;
    }
    return matcher;
}

// One line per question found: "qvx 12: What is ...".
int list_found(DBTABLE* table, const std::string& name, MATCHER& matcher, size_t& found, std::ostream& out) {
    const std::vector<std::string> fields = table_field_names(table);
    const int number = number_field_of(fields);
    const int first_line = field_position(fields, "Question1");
    // The visitor returns true for matches and non-matches alike, so the scan goes on to the last
    // record. The result is that of scan_table, and the caller takes anything but 1 as a read
    // failure.
    return scan_table(table, [&](uint32_t, const char* const* values) {
        if (!matcher(values)) return true;
        found++;
        out << name << " " << shown_number_text(number >= 0 ? values[number] : "") << ": "
            << (first_line >= 0 ? cp437_to_utf8(values[first_line]) : "") << "\n";
        return true;
    });
}

}  // namespace

// Searches the tables one after another, each opened, scanned and closed before the next. The
// first table that fails ends the command, after its status is known and it is closed; what was
// written before stays written. A field asked for must be a text field of each table searched.
int find_command(const FIND_REQUEST& request, std::ostream& out, std::ostream& err) {
    std::string wanted;
    // The stored texts are code page 437, so the wanted text is converted once, before any table
    // is opened. A character the code page lacks is a usage error rather than a search without
    // result.
    const CP437_RESULT converted = utf8_to_cp437(request.text, wanted);
    if (converted.fault != CP437_FAULT::NONE) {
        err << "trivia-db: find: TEXT: " << cp437_fault_text(converted) << "\n";
        return EXIT_USAGE;
    }
    std::vector<const TABLE_SCHEMA*> schemas = {&qvx_schema, &advanced_schema};
    if (!request.table.empty()) schemas = {schema_named(request.table)};
    // Counts across all searched tables, so a match in either one makes the command succeed.
    size_t found = 0;
    for (const TABLE_SCHEMA* schema : schemas) {
        DBTABLE* table = open_table_for(schema->name, false, err);
        if (table == nullptr) return EXIT_FAILED;
        std::string fault;
        std::optional<MATCHER> matcher = matcher_of(table, *schema, request, wanted, fault);
        int status = EXIT_OK;
        if (!matcher) {
            err << "trivia-db: find: --field: " << fault << "\n";
            status = EXIT_USAGE;
        } else if (request.lines) {
            // Fetched before dos_error_clear, so that an error state seen after the scan comes
            // from the scan and not from getting the index. It serves only the failure text.
            DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX);
            dos_error_clear();
            if (list_found(table, schema->name, *matcher, found, out) != 1) {
                err << "trivia-db: " << read_failure_text(table, physical, schema->name, "a record") << "\n";
                status = EXIT_FAILED;
            }
        } else {
            std::vector<OUTPUT_COLUMN> columns;
            output_columns(schema->name, table_field_names(table), false, {}, columns);
            // The null order leaves the records in data file order. The filter counts the matches
            // itself, because write_records hands back only a status.
            status = write_records(table, schema->name, request.format, columns, nullptr, out, err,
                                   [&](const char* const* values) {
                                       const bool match = (*matcher)(values);
                                       if (match) found++;
                                       return match;
                                   });
        }
        db_close_table(table);
        if (status != EXIT_OK) return status;
    }
    // Finding nothing is a failure status with a message on err, so a script can tell it from a
    // match without reading the output.
    if (found > 0) return EXIT_OK;
    err << "trivia-db: no question contains " << quoted_for_message(request.text) << "\n";
    return EXIT_FAILED;
}
