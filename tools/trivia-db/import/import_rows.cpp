#include "tools/trivia-db/import/import_rows.h"

#include <algorithm>
#include <unordered_set>

#include "platform/ascii_case.h"
#include "schema/schemas.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/wording.h"

namespace {

// What every row of one file is checked against.
struct FILE_CHECK {
    const std::vector<std::string>& table_fields;
    const ROW_OPTIONS& options;
    std::vector<const FIELD_RULE*> rules;  // per field; null for fields the question forms lack
    bool header_checked;                   // a CSV header: its columns were checked once for all rows
    std::vector<std::string>& unknown_columns;
    std::unordered_set<std::string> unknown_seen;  // in capitals

    void note_unknown(std::string_view name) {
        if (unknown_seen.insert(ascii_upper_copy(name)).second) unknown_columns.emplace_back(name);
    }
};

// A fault of a field's value against its rule.
struct RULE_FAULT {
    int field;
    std::string fault;
    bool given;  // the row holds the field
};

// State of one row while it is checked.
struct ROW_CHECK {
    std::vector<std::string> values;  // code page 437, table field order
    std::vector<bool> refused;        // per field: its cell was refused already, its rule is not checked
    FIELD_GIVERS givers;
    std::vector<std::string> faults;
    std::vector<RULE_FAULT> rule_faults;
    CP437_FOLDED folded;
    std::vector<std::string> cell_values;  // of the cell being taken
};

void take_cell(ROW_CHECK& check, FILE_CHECK& file, const std::string& name, const std::string& text) {
    const IMPORT_COLUMN column = import_column(name, file.table_fields, file.options.ignored);
    if (column.role == COLUMN_ROLE::IGNORED) return;
    if (column.role == COLUMN_ROLE::UNKNOWN) {
        if (file.header_checked) return;
        file.note_unknown(name);
        check.faults.push_back("unknown column " + quoted_for_message(name));
        return;
    }
    std::string fault = check.givers.give(column, name, file.table_fields);
    if (fault.empty()) {
        fault = column_values(column, text, file.table_fields, file.options.strict, check.folded, check.cell_values);
    }
    if (!fault.empty()) {
        check.faults.push_back(std::move(fault));
        for (int field : fields_filled(column)) check.refused[static_cast<size_t>(field)] = true;
        return;
    }
    if (column.role == COLUMN_ROLE::FIELD) {
        check.values[static_cast<size_t>(column.field)] = std::move(check.cell_values[0]);
        return;
    }
    size_t line = 0;
    for (int field : column.line_fields)
        if (field >= 0) check.values[static_cast<size_t>(field)] = std::move(check.cell_values[line++]);
}

// A --default fills what the row leaves empty or out; a joined column's
// default only when the row gives none of its lines any text.
void apply_defaults(ROW_CHECK& check, const FILE_CHECK& file) {
    for (const COLUMN_DEFAULT& entry : file.options.defaults) {
        const std::vector<int> fields = fields_filled(entry.column);
        bool holds = false;
        for (int field : fields) holds = holds || !check.values[static_cast<size_t>(field)].empty();
        if (holds) continue;
        for (size_t i = 0; i < fields.size(); i++) check.values[static_cast<size_t>(fields[i])] = entry.values[i];
    }
}

// A field is named as the row gave it: by a joined column when it is one of
// its lines.
std::string field_name(const ROW_CHECK& check, const FILE_CHECK& file, size_t field) {
    const JOINED_COLUMN* joined = joined_column_named(check.givers.by[field]);
    return joined != nullptr ? joined->name : cp437_to_utf8(file.table_fields[field]);
}

void check_rules(ROW_CHECK& check, const FILE_CHECK& file) {
    for (size_t field = 0; field < file.table_fields.size(); field++) {
        const FIELD_RULE* rule = file.rules[field];
        if (rule == nullptr || check.refused[field]) continue;
        if (rule->char_class & FIELD_CAPITALS) ascii_upper_in_place(check.values[field]);
        const bool given = !check.givers.by[field].empty();
        for (std::string& fault : rule_fault_texts(field_name(check, file, field), *rule, check.values[field])) {
            check.rule_faults.push_back({static_cast<int>(field), std::move(fault), given});
        }
    }
}

ROW_CHECK check_row(const INPUT_ROW& row, FILE_CHECK& file) {
    const size_t count = file.table_fields.size();
    ROW_CHECK check{std::vector<std::string>(count), std::vector<bool>(count, false),
                    {std::vector<std::string_view>(count)}, {}, {}, {0, 0}, {}};
    if (!row.fault.empty()) {
        check.faults.push_back(row.fault);
        return check;
    }
    for (const auto& [name, text] : row.cells) take_cell(check, file, name, text);
    apply_defaults(check, file);
    check_rules(check, file);
    return check;
}

std::vector<REFUSAL> check_header(const INPUT_FILE& input, FILE_CHECK& file) {
    std::vector<REFUSAL> refusals;
    FIELD_GIVERS givers{std::vector<std::string_view>(file.table_fields.size())};
    for (const std::string& name : input.header) {
        const IMPORT_COLUMN column = import_column(name, file.table_fields, file.options.ignored);
        if (column.role == COLUMN_ROLE::IGNORED) continue;
        if (column.role == COLUMN_ROLE::UNKNOWN) {
            file.note_unknown(name);
            refusals.push_back({input.header_line, "unknown column " + quoted_for_message(name)});
            continue;
        }
        std::string fault = givers.give(column, name, file.table_fields);
        if (!fault.empty()) refusals.push_back({input.header_line, std::move(fault)});
    }
    return refusals;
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
void count_lacking(const ROW_CHECK& check, std::vector<size_t>& refused_for_lack) {
    int counted_field = -1;
    for (const RULE_FAULT& fault : check.rule_faults) {
        if (fault.field == counted_field || !check.values[static_cast<size_t>(fault.field)].empty()) continue;
        refused_for_lack[static_cast<size_t>(fault.field)]++;
        counted_field = fault.field;
    }
}

}  // namespace

PREPARED_ROWS prepare_rows(const INPUT_FILE& input, const std::vector<std::string>& table_fields,
                           int32_t highest_number, const ROW_OPTIONS& options) {
    PREPARED_ROWS prepared;
    prepared.refused_for_lack.assign(table_fields.size(), 0);
    FILE_CHECK file{table_fields, options, {}, !input.header.empty(), prepared.unknown_columns, {}};
    for (const std::string& field : table_fields) file.rules.push_back(question_field_rule(field));
    prepared.column_refusals = check_header(input, file);
    const int number = number_field_of(table_fields);
    int64_t highest = std::max<int64_t>(highest_number, 0);
    for (size_t r = 0; r < input.rows.size(); r++) {
        const INPUT_ROW& row = input.rows[r];
        ROW_CHECK check = check_row(row, file);
        // A row that names a question may replace it and keep what it leaves out.
        const bool defer = options.keep_left_out && number >= 0 && !check.values[static_cast<size_t>(number)].empty();
        RECORD_FACTS facts{row.line, r, {}, {}, check.folded, false};
        for (RULE_FAULT& fault : check.rule_faults) {
            if (defer && !fault.given) {
                facts.faults_if_added.push_back({fault.field, fault.fault});
            } else {
                check.faults.push_back(fault.fault);
            }
        }
        if (number >= 0 && check.faults.empty()) {
            std::string& text = check.values[static_cast<size_t>(number)];
            int64_t visible = digits_value(text);
            if (text.empty()) visible = highest + 1;
            if (visible > HIGHEST_QUESTION_NUMBER) {
                check.faults.push_back("no question number above " + std::to_string(highest) + " is left");
            }
            highest = std::max(highest, visible);
            text = std::to_string(stored_question_number(static_cast<int32_t>(visible)));
        }
        if (!check.faults.empty()) {
            count_lacking(check, prepared.refused_for_lack);
            prepared.refusals.push_back({row.line, joined(check.faults), r});
            continue;
        }
        for (const std::string_view giver : check.givers.by) facts.given.push_back(!giver.empty());
        prepared.records.push_back(std::move(check.values));
        prepared.facts.push_back(std::move(facts));
    }
    return prepared;
}

REFUSAL refusal_for_lack(const RECORD_FACTS& facts, std::vector<size_t>& refused_for_lack) {
    std::vector<std::string> faults;
    int counted_field = -1;
    for (const LEFT_OUT_FAULT& fault : facts.faults_if_added) {
        faults.push_back(fault.fault);
        if (fault.field != counted_field) refused_for_lack[static_cast<size_t>(fault.field)]++;
        counted_field = fault.field;
    }
    return {facts.line, joined(faults), facts.row};
}
