#include "tools/trivia-db/import/import_rows.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "schema/schemas.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/wording.h"

namespace {

void note_unknown(ROW_CHECKS& checks, std::string_view name) {
    if (checks.unknown_seen.insert(ascii_upper_copy(name)).second) checks.unknown_columns.emplace_back(name);
}

// `give`: the column's fields are noted as given by it (and refused when
// another column gave them already); false when the header's givers stand.
void take_cell(ROW_CHECKS& checks, const IMPORT_COLUMN& column, std::string_view name, std::string_view text,
               IMPORT_RECORD& record, bool give) {
    if (column.role == COLUMN_ROLE::IGNORED) return;
    if (column.role == COLUMN_ROLE::UNKNOWN) {
        if (checks.has_header) return;  // the header's check refused the file for it
        note_unknown(checks, name);
        checks.faults.push_back("unknown column " + quoted_for_message(name));
        return;
    }
    std::string fault = give ? checks.givers.give(column, name, checks.table_fields) : "";
    if (fault.empty()) {
        fault = column_values(column, text, checks.table_fields, checks.options.strict, record.folded,
                              checks.cell_values);
    }
    if (!fault.empty()) {
        checks.faults.push_back(std::move(fault));
        for (const int field : column.filled) checks.refused[static_cast<size_t>(field)] = 1;
        return;
    }
    // Swapped, so that the strings of both keep their room for the next row.
    for (size_t i = 0; i < column.filled.count; i++)
        record.values[static_cast<size_t>(column.filled.fields[i])].swap(checks.cell_values[i]);
}

// A --default fills what the row leaves empty or out; a joined column's
// default only when the row gives none of its lines any text.
void apply_defaults(const ROW_CHECKS& checks, IMPORT_RECORD& record) {
    for (const COLUMN_DEFAULT& entry : checks.options.defaults) {
        bool holds = false;
        for (const int field : entry.column.filled) holds = holds || !record.values[static_cast<size_t>(field)].empty();
        if (holds) continue;
        for (size_t i = 0; i < entry.column.filled.count; i++)
            record.values[static_cast<size_t>(entry.column.filled.fields[i])] = entry.values[i];
    }
}

// A field is named as the row gave it: by a joined column when it is one of
// its lines.
std::string field_name(const ROW_CHECKS& checks, size_t field) {
    const JOINED_COLUMN* joined = joined_column_named(checks.givers.by[field]);
    return joined != nullptr ? joined->name : cp437_to_utf8(checks.table_fields[field]);
}

void check_rules(ROW_CHECKS& checks, IMPORT_RECORD& record) {
    for (size_t field = 0; field < checks.table_fields.size(); field++) {
        const FIELD_RULE* rule = checks.rules[field];
        if (rule == nullptr || checks.refused[field]) continue;
        std::string& value = record.values[field];
        if (rule->char_class & FIELD_CAPITALS) ascii_upper_in_place(value);
        if (field_faults(*rule, value) == 0) continue;
        const bool given = !checks.givers.by[field].empty();
        for (std::string& fault : rule_fault_texts(field_name(checks, field), *rule, value))
            checks.rule_faults.push_back({static_cast<int>(field), std::move(fault), given});
    }
}

// The row's cells: a CSV row's by the header's columns, a JSON Lines row's
// by their own names.
void take_cells(ROW_CHECKS& checks, const INPUT_ROW& row, IMPORT_RECORD& record) {
    if (checks.has_header) {
        if (checks.header_sound) checks.givers.by = checks.header_givers.by;
        for (size_t c = 0; c < row.values.size(); c++) {
            const IMPORT_COLUMN& column = checks.header_columns[c];
            take_cell(checks, column, checks.header_names[c], row.values[c], record, !checks.header_sound);
        }
        return;
    }
    for (size_t c = 0; c < row.values.size(); c++) {
        const IMPORT_COLUMN column = import_column(row.names[c], checks.table_fields, checks.options.ignored);
        take_cell(checks, column, row.names[c], row.values[c], record, true);
    }
}

void start_row(ROW_CHECKS& checks, const INPUT_ROW& row, IMPORT_RECORD& record) {
    const size_t count = checks.table_fields.size();
    record.line = row.line;
    record.values.resize(count);
    for (std::string& value : record.values) value.clear();
    record.faults_if_added.clear();
    record.folded = {0, 0};
    record.replaces = false;
    checks.givers.by.assign(count, {});
    checks.refused.assign(count, 0);
    checks.faults.clear();
    checks.rule_faults.clear();
}

// A row of a hostile file may break a rule in every one of thousands of
// cells; its line says the first few.
constexpr size_t FAULTS_PER_ROW = 10;

std::string joined(const std::vector<std::string>& faults) {
    std::string text;
    for (size_t i = 0; i < faults.size() && i < FAULTS_PER_ROW; i++) text += (text.empty() ? "" : "; ") + faults[i];
    if (faults.size() > FAULTS_PER_ROW)
        text += "; " + counted(faults.size() - FAULTS_PER_ROW, "more problem", "more problems");
    return text;
}

// Counts the fields a refused row lacked, each once.
void count_lacking(ROW_CHECKS& checks, const IMPORT_RECORD& record) {
    int counted_field = -1;
    for (const RULE_FAULT& fault : checks.rule_faults) {
        if (fault.field == counted_field || !record.values[static_cast<size_t>(fault.field)].empty()) continue;
        checks.refused_for_lack[static_cast<size_t>(fault.field)]++;
        counted_field = fault.field;
    }
}

// The row's number, or the next free one for a row without.
void number_row(ROW_CHECKS& checks, IMPORT_RECORD& record) {
    std::string& text = record.values[static_cast<size_t>(checks.number_field)];
    int64_t visible = digits_value(text);
    if (text.empty()) visible = checks.highest + 1;
    if (visible > HIGHEST_QUESTION_NUMBER)
        checks.faults.push_back("no question number above " + std::to_string(checks.highest) + " is left");
    checks.highest = std::max(checks.highest, visible);
    text = std::to_string(stored_question_number(static_cast<int32_t>(visible)));
}

}  // namespace

ROW_CHECKS start_row_checks(const std::vector<std::string>& table_fields, int32_t highest_number,
                            const ROW_OPTIONS& options) {
    ROW_CHECKS checks;
    checks.table_fields = table_fields;
    checks.options = options;
    for (const std::string& field : table_fields) checks.rules.push_back(question_field_rule(field));
    checks.number_field = number_field_of(table_fields);
    checks.highest = std::max<int64_t>(highest_number, 0);
    checks.refused_for_lack.assign(table_fields.size(), 0);
    return checks;
}

std::vector<REFUSAL> check_header(ROW_CHECKS& checks, const std::vector<std::string>& header, uint32_t line) {
    checks.has_header = true;
    checks.header_names = header;
    checks.header_columns.clear();
    std::vector<REFUSAL> refusals;
    FIELD_GIVERS& givers = checks.header_givers;
    givers.by.assign(checks.table_fields.size(), {});
    for (const std::string& name : checks.header_names) {
        const IMPORT_COLUMN column = import_column(name, checks.table_fields, checks.options.ignored);
        checks.header_columns.push_back(column);
        if (column.role == COLUMN_ROLE::IGNORED) continue;
        if (column.role == COLUMN_ROLE::UNKNOWN) {
            note_unknown(checks, name);
            refusals.push_back({line, "unknown column " + quoted_for_message(name)});
            continue;
        }
        std::string fault = givers.give(column, name, checks.table_fields);
        if (!fault.empty()) refusals.push_back({line, std::move(fault)});
    }
    checks.header_sound = refusals.empty();
    return refusals;
}

bool check_row(ROW_CHECKS& checks, const INPUT_ROW& row, IMPORT_RECORD& record, std::string& refusal) {
    start_row(checks, row, record);
    if (!row.fault.empty()) {
        refusal = row.fault;
        return false;
    }
    take_cells(checks, row, record);
    apply_defaults(checks, record);
    check_rules(checks, record);
    const int number = checks.number_field;
    // A row that names a question may replace it and keep what it leaves out.
    const bool defer =
        checks.options.keep_left_out && number >= 0 && !record.values[static_cast<size_t>(number)].empty();
    for (const RULE_FAULT& fault : checks.rule_faults) {
        if (defer && !fault.given) {
            record.faults_if_added.push_back({fault.field, fault.fault});
        } else {
            checks.faults.push_back(fault.fault);
        }
    }
    if (number >= 0 && checks.faults.empty()) number_row(checks, record);
    if (!checks.faults.empty()) {
        count_lacking(checks, record);
        refusal = joined(checks.faults);
        return false;
    }
    record.given.resize(checks.table_fields.size());
    for (size_t field = 0; field < record.given.size(); field++)
        record.given[field] = checks.givers.by[field].empty() ? 0 : 1;
    return true;
}

std::string reason_for_lack(const IMPORT_RECORD& record, std::vector<size_t>& refused_for_lack) {
    std::vector<std::string> faults;
    int counted_field = -1;
    for (const LEFT_OUT_FAULT& fault : record.faults_if_added) {
        faults.push_back(fault.fault);
        if (fault.field != counted_field) refused_for_lack[static_cast<size_t>(fault.field)]++;
        counted_field = fault.field;
    }
    return joined(faults);
}
