#include "tools/trivia-db/formats/record_writer.h"

#include "platform/files/dos_file.h"
#include "tools/trivia-db/commands.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/formats/jsonl.h"
#include "tools/trivia-db/formats/question_columns.h"
#include "tools/trivia-db/formats/word_wrap.h"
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

// The column `name`, or false when the table has none of that name.
bool output_column(const std::vector<std::string>& table_fields, bool question_table, const std::string& name,
                   OUTPUT_COLUMN& column) {
    const int field = field_position(table_fields, name);
    if (field >= 0) {
        const FIELD_RULE* rule = question_table ? question_field_rule(name) : nullptr;
        column = {cp437_to_utf8(table_fields[static_cast<size_t>(field)]), {field},
                  rule != nullptr && rule->question_number};
        return true;
    }
    const JOINED_COLUMN* joined = question_table ? joined_column_named(name) : nullptr;
    if (joined == nullptr) return false;
    column = {joined->name, {}, false};
    for (size_t i = 0; i < joined->line_count; i++) {
        const int line = field_position(table_fields, joined->lines[i]);
        if (line >= 0) column.fields.push_back(line);
    }
    return !column.fields.empty();
}

std::string column_value(const OUTPUT_COLUMN& column, const char* const* stored, uint32_t record,
                         std::ostream& err) {
    if (column.fields.size() == 1) {
        const char* value = stored[column.fields[0]];
        return column.number ? visible_number(value, record, err) : cp437_to_utf8(value);
    }
    std::vector<std::string_view> lines;
    for (int field : column.fields) lines.emplace_back(stored[field]);
    return cp437_to_utf8(joined_lines(lines));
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
    if (format == FILE_FORMAT::CSV) csv_write_record(out, names);
    uint32_t record = 0;
    std::vector<std::string> values(columns.size());
    dos_error_clear();
    const int rc = scan_table(
        table,
        [&](uint32_t, const char* const* stored) {
            record++;
            if (wanted && !wanted(stored)) return true;
            for (size_t i = 0; i < columns.size(); i++) values[i] = column_value(columns[i], stored, record, err);
            write_record(out, format, names, values);
            return true;
        },
        order);
    if (rc == 1) return EXIT_OK;
    err << "trivia-db: " << name << ": record " << record + 1 << " cannot be read (" << failure_text(db_errno)
        << ")\n";
    return EXIT_FAILED;
}
