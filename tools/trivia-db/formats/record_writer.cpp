/*
 * Writes a table's records as CSV or JSON Lines in two steps. output_columns first resolves column
 * names to positions among the table's fields; write_records then scans the table and formats
 * records from those positions, without looking names up again. CSV gathers in a CSV_OUTPUT buffer
 * that must be flushed at the end, while JSON Lines goes straight to the stream. Both formats
 * treat joined columns and question numbers alike, so a change to column_value belongs in
 * write_csv_record too.
 */
#include "tools/trivia-db/formats/record_writer.h"

#include "platform/files/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/formats/csv_output.h"
#include "tools/trivia-db/formats/jsonl.h"
#include "tools/trivia-db/formats/question_columns.h"
#include "tools/trivia-db/formats/word_wrap.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/table_access.h"

namespace {

static_assert(READ_PADDING > CSV_OUTPUT_OVERREAD, "stored values are read sixteen bytes at a time");

// The question number as the editor shows it, into `shown`. A stored value
// that is not a biased number (written by some other program) is written as
// it stands, with a warning, so that nothing is lost or made up: false then.
bool visible_number(const char* stored, uint32_t record, std::ostream& err, int32_t* shown) {
    if (shown_number_of(stored, shown)) return true;
    err << "trivia-db: warning: record " << record << ": Number \"" << cp437_to_utf8(stored)
        << "\" is not a stored question number; exported as it stands\n";
    return false;
}

// The stored text of a joined column: its lines joined by spaces.
std::string joined_text(const OUTPUT_COLUMN& column, const char* const* stored) {
    std::vector<std::string_view> lines;
    for (int field : column.fields) lines.emplace_back(stored[field]);
    return joined_lines(lines);
}

// The column `name`, or false when the table has none of that name.
bool output_column(const std::vector<std::string>& table_fields, bool question_table, const std::string& name,
                   OUTPUT_COLUMN& column) {
    // The table's own fields come first: a joined name counts only when no field is found under
    // it.
    const int field = field_position(table_fields, name);
    if (field >= 0) {
        const FIELD_RULE* rule = question_table ? question_field_rule(name) : nullptr;
        column = {cp437_to_utf8(table_fields[static_cast<size_t>(field)]), {field},
                  rule != nullptr && rule->question_number};
        return true;
    }
    const JOINED_COLUMN* joined = question_table ? joined_column_named(name) : nullptr;
    if (joined == nullptr) return false;
    // Lines the table lacks are left out. With one line left the column is handled like a plain
    // field; with none, the table has no such column.
    column = {joined->name, {}, false};
    for (size_t i = 0; i < joined->line_count; i++) {
        const int line = field_position(table_fields, joined->lines[i]);
        if (line >= 0) column.fields.push_back(line);
    }
    return !column.fields.empty();
}

std::string column_value(const OUTPUT_COLUMN& column, const char* const* stored, uint32_t record,
                         std::ostream& err) {
    // output_column never accepts an empty list, so a size other than 1 means several lines to
    // join. They are joined as stored and converted afterwards as one text.
    if (column.fields.size() != 1) return cp437_to_utf8(joined_text(column, stored));
    const char* value = stored[column.fields[0]];
    int32_t shown = 0;
    if (column.number && visible_number(value, record, err, &shown)) return std::to_string(shown);
    return cp437_to_utf8(value);
}

// A record straight into the CSV buffer: the hot path of an export.
void write_csv_record(CSV_OUTPUT& csv, const std::vector<OUTPUT_COLUMN>& columns, const char* const* stored,
                      uint32_t record, std::ostream& err) {
    for (const OUTPUT_COLUMN& column : columns) {
        if (column.fields.size() != 1) {
            // Padded as a record's values are, for the chunked read.
            std::string joined = joined_text(column, stored);
            // These fifteen NULs and the string's own terminator make sixteen, so a chunk that
            // starts right at the end of the text still lies within the string.
            joined.append(CSV_OUTPUT_OVERREAD, '\0');
            csv_output_cp437(csv, joined.c_str());
            continue;
        }
        const char* value = stored[column.fields[0]];
        int32_t shown = 0;
        // When visible_number refuses the value it has already warned, and the stored text is
        // written instead.
        if (column.number && visible_number(value, record, err, &shown)) {
            csv_output_number(csv, shown);
        } else {
            csv_output_cp437(csv, value);
        }
    }
    csv_output_end_record(csv);
}

}  // namespace

std::string output_columns(const std::string& table_name, const std::vector<std::string>& table_fields, bool joined,
                           const std::vector<std::string>& names, std::vector<OUTPUT_COLUMN>& columns) {
    columns.clear();
    const bool question_table = is_question_table(table_name);
    std::vector<std::string> wanted = names;
    if (wanted.empty()) wanted = question_table ? reader_order(table_fields, joined) : table_fields;
    for (const std::string& name : wanted) {
        OUTPUT_COLUMN column;
        // Columns found before the unknown name stay in `columns`, so the list is complete only
        // when the returned text is empty.
        if (!output_column(table_fields, question_table, name, column))
            return table_name + " has no column " + quoted_for_message(name);
        columns.push_back(std::move(column));
    }
    return "";
}

int write_records(DBTABLE* table, const std::string& name, FILE_FORMAT format,
                  const std::vector<OUTPUT_COLUMN>& columns, DBINDEX* order, std::ostream& out, std::ostream& err,
                  const RECORD_FILTER& wanted) {
    std::vector<std::string> names;
    for (const OUTPUT_COLUMN& column : columns) names.push_back(column.name);
    // Made for both formats; with JSON Lines nothing enters its buffer and the flush at the end
    // writes nothing.
    CSV_OUTPUT csv{out};
    if (format == FILE_FORMAT::CSV) {
        for (const std::string& column_name : names) csv_output_utf8(csv, column_name);
        csv_output_end_record(csv);
    }
    uint32_t record = 0;
    std::vector<std::string> values(columns.size());
    // The index the records come through: a failed scan leaves it on the
    // record that cannot be read.
    DBINDEX* reading = order != nullptr ? order : db_get_index(table, PHYSICAL_INDEX);
    dos_error_clear();
    const int rc = scan_records(
        table,
        [&](uint32_t, int16_t length, const char* const* stored) {
            // Counted before the filter, so the numbers in warnings and in the failure text are
            // places in the scan, not in the output.
            record++;
            if (wanted && !wanted(stored)) return true;
            if (format == FILE_FORMAT::CSV) {
                // Has to come before the record's fields, because csv_output_cp437 writes without
                // checking for room.
                csv_output_begin_record(csv, static_cast<size_t>(length), columns.size());
                write_csv_record(csv, columns, stored, record, err);
                return true;
            }
            for (size_t i = 0; i < columns.size(); i++) values[i] = column_value(columns[i], stored, record, err);
            jsonl_write_record(out, names, values);
            return true;
        },
        order);
    // Done before the result is looked at, so that records formatted ahead of a failure are still
    // handed to the stream.
    csv_output_flush(csv);
    if (rc == 1) return EXIT_OK;
    // `record` counts the records delivered, so the one that failed is the next: after 41 of them
    // the text names record 42.
    err << "trivia-db: " << read_failure_text(table, reading, name, "record " + std::to_string(record + 1)) << "\n";
    return EXIT_FAILED;
}
