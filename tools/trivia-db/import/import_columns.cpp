/*
 * Maps a column name to the table positions it fills, then turns the column's text into one stored
 * value per position. The list of filled positions ties the steps together: import_column builds
 * it, column_values yields values in its order, and give marks its entries as taken.
 * parse_defaults runs these three on its NAME=VALUE words and checks the results against the field
 * rules.
 */
#include "tools/trivia-db/import/import_columns.h"

#include "platform/ascii_case.h"
#include "schema/schemas.h"
#include "tools/trivia-db/formats/word_wrap.h"
#include "tools/trivia-db/import/input_file.h"
#include "tools/trivia-db/import/question_fields.h"

namespace {

// What a column is called in messages: a field by the name its table gives
// it, a joined column by its own.
std::string shown_name(const IMPORT_COLUMN& column, const std::vector<std::string>& table_fields) {
    if (column.role == COLUMN_ROLE::JOINED) return column.joined->name;
    return cp437_to_utf8(table_fields[static_cast<size_t>(column.field)]);
}

// The lines go to the fields the table has, in line order.
std::string wrapped_lines(const IMPORT_COLUMN& column, std::string_view text,
                          const std::vector<std::string>& table_fields, std::vector<std::string>& values) {
    // The first line's rule sets the width for the whole joined column; LINE_RULE stands in when
    // that field has no rule.
    const FIELD_RULE* rule = question_field_rule(column.joined->lines[0]);
    const size_t width = (rule != nullptr ? *rule : LINE_RULE).width;
    const std::string_view long_word = wrap_words(text, width, values);
    const std::string name = shown_name(column, table_fields);
    if (!long_word.empty()) {
        return name + " holds a word longer than " + std::to_string(width) + " characters: " +
               quoted_for_message(cp437_to_utf8(long_word));
    }
    const size_t lines = column.filled.count;
    if (values.size() > lines) {
        return name + " needs " + std::to_string(values.size()) + " lines of " + std::to_string(width) +
               " characters, " + std::to_string(lines) + " at most";
    }
    // Pads with empty strings, so that values[i] belongs to filled.fields[i], as parse_defaults
    // expects; two lines of text in a five-line column leave three empty.
    values.resize(lines);
    return "";
}

}  // namespace

IMPORT_COLUMN import_column(std::string_view name, const std::vector<std::string>& table_fields,
                            const std::vector<std::string>& ignored) {
    // Ignored names are settled before the field lookup, so a table field called "reason" is left
    // alone too.
    if (ascii_same_ignoring_case(name, REASON_COLUMN)) return {COLUMN_ROLE::IGNORED};
    for (const std::string& left_out : ignored)
        if (ascii_same_ignoring_case(name, left_out)) return {COLUMN_ROLE::IGNORED};
    const int field = field_position(table_fields, name);
    if (field >= 0) {
        const FIELD_RULE* rule = question_field_rule(table_fields[static_cast<size_t>(field)]);
        // A lone field also gets a filled list, of one entry, so that give and parse_defaults can
        // treat both roles alike. A rule with a max_value above 0 marks a number.
        return {COLUMN_ROLE::FIELD, field, rule != nullptr && rule->max_value > 0, nullptr, {{field}, 1}};
    }
    const JOINED_COLUMN* joined = joined_column_named(name);
    if (joined == nullptr) return {COLUMN_ROLE::UNKNOWN};
    IMPORT_COLUMN column{COLUMN_ROLE::JOINED, -1, false, joined};
    for (size_t i = 0; i < joined->line_count; i++) {
        const int line_field = field_position(table_fields, joined->lines[i]);
        column.line_fields[i] = line_field;
        // Missing lines are skipped here but stay as -1 in line_fields: positions 7, -1, 8 give a
        // filled list of 7, 8.
        if (line_field >= 0) column.filled.fields[column.filled.count++] = line_field;
    }
    // A table without any of its lines has no such column.
    if (column.filled.count == 0) return {COLUMN_ROLE::UNKNOWN};
    return column;
}

std::string column_values(const IMPORT_COLUMN& column, std::string_view text,
                          const std::vector<std::string>& table_fields, bool strict, CP437_FOLDED& folded,
                          std::vector<std::string>& values) {
    // The strings are reused from call to call; a plain field sets values[0] alone, so entries
    // left by an earlier column may follow it.
    if (values.empty()) values.emplace_back();
    std::string& converted = values[0];
    const CP437_RESULT result =
        strict ? utf8_to_cp437(text, converted) : utf8_to_cp437_folding(text, converted, folded);
    if (result.fault != CP437_FAULT::NONE) return shown_name(column, table_fields) + ": " + cp437_fault_text(result);
    if (column.role == COLUMN_ROLE::FIELD) {
        if (column.number) {
            const std::string_view trimmed = without_blanks(converted);
            // The trimmed view points into converted, so its characters are copied out before
            // converted is replaced.
            if (trimmed.size() != converted.size()) converted = std::string(trimmed);
        }
        return "";
    }
    // wrap_words clears values, and converted is values[0], so the text it cuts must be a separate
    // copy.
    const std::string whole = converted;
    return wrapped_lines(column, whole, table_fields, values);
}

std::string FIELD_GIVERS::give(const IMPORT_COLUMN& column, std::string_view name,
                               const std::vector<std::string>& table_fields) {
    const auto take = [&](int field) -> std::string {
        // The vector needs one entry per table field before the first call, and it stores views,
        // so the names must outlive it.
        std::string_view& giver = by[static_cast<size_t>(field)];
        if (giver.empty()) {
            giver = name;
            return "";
        }
        // After "Question" has taken its lines, "QUESTION" gets this message, while "Question2"
        // finds a different giver and gets the next one.
        if (ascii_same_ignoring_case(giver, name)) return "column " + quoted_for_message(name) + " is given twice";
        return "columns " + quoted_for_message(giver) + " and " + quoted_for_message(name) + " both give " +
               cp437_to_utf8(table_fields[static_cast<size_t>(field)]);
    };
    for (const int field : column.filled) {
        std::string fault = take(field);
        if (!fault.empty()) return fault;
    }
    return "";
}

std::string parse_defaults(const std::vector<std::string>& words, const std::string& table_name,
                           const std::vector<std::string>& table_fields, bool strict,
                           std::vector<COLUMN_DEFAULT>& defaults) {
    defaults.clear();
    FIELD_GIVERS givers{std::vector<std::string_view>(table_fields.size())};
    for (const std::string& word : words) {
        const std::string said = "--default " + quoted_for_message(word) + ": ";
        // Splits at the first '=', so "Hint1=a=b" gives the value "a=b", and "Hint1=" an empty
        // one.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) return said + "give it as NAME=VALUE";
        const std::string_view name = std::string_view(word).substr(0, equals);
        // REASON_COLUMN comes back as IGNORED even with an empty list, so it is refused below
        // along with unknown names.
        const IMPORT_COLUMN column = import_column(name, table_fields, {});
        if (column.role != COLUMN_ROLE::FIELD && column.role != COLUMN_ROLE::JOINED)
            return said + table_name + " has no column " + quoted_for_message(name);
        if (column.role == COLUMN_ROLE::FIELD) {
            const FIELD_RULE* rule = question_field_rule(table_fields[static_cast<size_t>(column.field)]);
            if (rule != nullptr && rule->question_number)
                return said + "rows without a Number get the next free numbers";
        }
        std::string fault = givers.give(column, name, table_fields);
        if (!fault.empty()) return said + fault;
        COLUMN_DEFAULT entry{column, {}};
        CP437_FOLDED folded{0, 0};
        fault = column_values(column, std::string_view(word).substr(equals + 1), table_fields, strict, folded,
                              entry.values);
        if (!fault.empty()) return said + fault;
        // A value every row would be refused for is refused once, here.
        for (size_t i = 0; i < column.filled.count; i++) {
            const std::string& field = table_fields[static_cast<size_t>(column.filled.fields[i])];
            const FIELD_RULE* rule = question_field_rule(field);
            if (rule == nullptr) continue;
            // Wrapped lines are checked one by one, the empty padding included; the first fault
            // ends the parse, with the words accepted earlier still in defaults.
            const std::vector<std::string> faults = rule_fault_texts(cp437_to_utf8(field), *rule, entry.values[i]);
            if (!faults.empty()) return said + faults[0];
        }
        defaults.push_back(std::move(entry));
    }
    return "";
}
