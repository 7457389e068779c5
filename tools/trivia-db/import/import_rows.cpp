#include "tools/trivia-db/import/import_rows.h"

#include <algorithm>
#include <unordered_set>

#include "platform/ascii_case.h"
#include "schema/schemas.h"
#include "tools/trivia-db/formats/cp437.h"
#include "tools/trivia-db/import/question_fields.h"
#include "tools/trivia-db/wording.h"

namespace {

constexpr size_t NO_FIELD = static_cast<size_t>(-1);

size_t field_index(const std::vector<std::string>& table_fields, std::string_view name) {
    for (size_t i = 0; i < table_fields.size(); i++) {
        if (ascii_same_ignoring_case(table_fields[i], name)) return i;
    }
    return NO_FIELD;
}

// Why `value` (code page 437) of the field `name` breaks `rule`; empty when
// it does not.
std::vector<std::string> rule_faults(const std::string& name, const FIELD_RULE& rule, const std::string& value) {
    std::vector<std::string> faults;
    const uint16_t found = field_faults(rule, value);
    if (found & FIELD_TOO_LONG) {
        faults.push_back(name + " is longer than " + std::to_string(rule.width) + " characters");
    }
    if (found & FIELD_TOO_SHORT) {
        faults.push_back(rule.min_length == 1 ? name + " must not be empty"
                                              : name + " must have at least " +
                                                    std::to_string(rule.min_length) + " characters");
    }
    if (found & FIELD_OUT_OF_RANGE) {
        faults.push_back(name + " must be a number from " + std::to_string(rule.min_value) + " to " +
                         std::to_string(rule.max_value));
    }
    return faults;
}

// State of one row while it is checked.
struct ROW_CHECK {
    std::vector<std::string> values;  // code page 437, table field order
    std::vector<bool> given;
    std::vector<std::string> faults;
};

void take_cell(ROW_CHECK& check, const std::vector<std::string>& table_fields, bool header_checked,
               const std::string& name, const std::string& text) {
    const size_t field = field_index(table_fields, name);
    if (field == NO_FIELD) {
        if (!header_checked) check.faults.push_back("unknown column " + quoted_for_message(name));
        return;
    }
    if (check.given[field]) {
        check.faults.push_back("column " + quoted_for_message(name) + " is given twice");
        return;
    }
    check.given[field] = true;
    const CP437_RESULT converted = utf8_to_cp437(text, check.values[field]);
    if (converted.fault != CP437_FAULT::NONE) {
        check.faults.push_back(cp437_to_utf8(table_fields[field]) + ": " + cp437_fault_text(converted));
    }
}

std::vector<REFUSAL> check_header(const INPUT_FILE& file,
                                  const std::vector<std::string>& table_fields) {
    std::vector<REFUSAL> refusals;
    std::unordered_set<std::string> seen;
    for (const std::string& name : file.header) {
        if (field_index(table_fields, name) == NO_FIELD) {
            refusals.push_back({file.header_line, "unknown column " + quoted_for_message(name)});
        }
        if (!seen.insert(ascii_upper_copy(name)).second) {
            refusals.push_back({file.header_line, "column " + quoted_for_message(name) + " is given twice"});
        }
    }
    return refusals;
}

// The rule of each table field, null for fields the question forms lack.
using FIELD_RULES = std::vector<const FIELD_RULE*>;

FIELD_RULES rules_of(const std::vector<std::string>& table_fields) {
    FIELD_RULES rules;
    for (const std::string& field : table_fields) rules.push_back(question_field_rule(field));
    return rules;
}

ROW_CHECK check_row(const INPUT_ROW& row, const std::vector<std::string>& table_fields,
                    const FIELD_RULES& rules, bool header_checked) {
    ROW_CHECK check{std::vector<std::string>(table_fields.size()),
                    std::vector<bool>(table_fields.size(), false), {}};
    if (!row.fault.empty()) {
        check.faults.push_back(row.fault);
        return check;
    }
    for (const auto& [name, text] : row.cells) take_cell(check, table_fields, header_checked, name, text);
    for (size_t field = 0; field < table_fields.size(); field++) {
        const FIELD_RULE* rule = rules[field];
        if (rule == nullptr) continue;
        if (rule->char_class & FIELD_CAPITALS) ascii_upper_in_place(check.values[field]);
        for (std::string& fault : rule_faults(cp437_to_utf8(table_fields[field]), *rule, check.values[field])) {
            check.faults.push_back(std::move(fault));
        }
    }
    return check;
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

}  // namespace

PREPARED_ROWS prepare_rows(const INPUT_FILE& file, const std::vector<std::string>& table_fields,
                           int32_t highest_number) {
    PREPARED_ROWS prepared;
    prepared.refusals = check_header(file, table_fields);
    const bool header_checked = !file.header.empty();
    const int number = number_field_of(table_fields);
    const FIELD_RULES rules = rules_of(table_fields);
    int64_t highest = std::max<int64_t>(highest_number, 0);
    for (const INPUT_ROW& row : file.rows) {
        ROW_CHECK check = check_row(row, table_fields, rules, header_checked);
        if (number >= 0 && check.faults.empty()) {
            std::string& text = check.values[number];
            int64_t visible = digits_value(text);
            if (text.empty()) visible = highest + 1;
            if (visible > HIGHEST_QUESTION_NUMBER) {
                check.faults.push_back("no question number above " + std::to_string(highest) +
                                       " is left");
            }
            highest = std::max(highest, visible);
            text = std::to_string(stored_question_number(static_cast<int32_t>(visible)));
        }
        if (!check.faults.empty()) {
            prepared.refusals.push_back({row.line, joined(check.faults)});
            continue;
        }
        prepared.records.push_back(std::move(check.values));
        prepared.lines.push_back(row.line);
        prepared.replaces.push_back(false);
    }
    return prepared;
}
