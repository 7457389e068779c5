/*
 * Reads and writes tables as text with one JSON object per line. jsonl_parse cuts the text into
 * lines and turns each one that is not blank into a row; a bad line gets a fault in its own row,
 * so the lines after it are still parsed. jsonl_write_record does the reverse for one record.
 */
#include "tools/trivia-db/jsonl.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace {

using JSON = nlohmann::ordered_json;

// Parses `line` into `object` (discarded when it is not JSON). The parsed
// object would keep only one value of a key given twice, so the keys of the
// outermost object are watched while parsing; returns the first key given
// twice, or an empty optional.
std::optional<std::string> first_repeated_key(std::string_view line, JSON& object) {
    std::set<std::string> keys;
    std::optional<std::string> repeated;
    const JSON::parser_callback_t watch = [&](int depth, JSON::parse_event_t event, JSON& parsed) {
        // Keys of the outermost object come at depth 1. In {"a":1,"a":2} the second insert fails
        // and "a" is returned, while the inner key of {"a":{"a":1}} has depth 2 and is ignored.
        if (depth == 1 && event == JSON::parse_event_t::key && !repeated &&
            !keys.insert(parsed.get<std::string>()).second) {
            repeated = parsed.get<std::string>();
        }
        return true;
    };
    // The false turns exceptions off: a line that does not parse leaves a discarded value, which
    // parse_line tests before it looks at the repeated key.
    object = JSON::parse(line, watch, false);
    return repeated;
}

INPUT_ROW parse_line(std::string_view line, uint32_t number) {
    INPUT_ROW row{number, {}, ""};
    JSON object;
    const std::optional<std::string> repeated = first_repeated_key(line, object);
    if (object.is_discarded()) {
        row.fault = "not valid JSON";
        return row;
    }
    if (!object.is_object()) {
        row.fault = "not a JSON object";
        return row;
    }
    if (repeated) {
        row.fault = "column " + quoted_for_message(*repeated) + " is given twice";
        return row;
    }
    for (const auto& [name, value] : object.items()) {
        if (value.is_string()) {
            row.cells.emplace_back(name, value.get<std::string>());
        } else if (value.is_number_integer()) {
            // An integer becomes its decimal text, 12 giving "12". Fractions, true, null, arrays
            // and nested objects are faults.
            row.cells.emplace_back(name, value.dump());
        } else {
            row.fault = "the value of " + quoted_for_message(name) + " is not a text";
            return row;
        }
    }
    return row;
}

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::vector<INPUT_ROW> jsonl_parse(std::string_view text) {
    std::vector<INPUT_ROW> rows;
    // Blank lines are counted though they give no row, so "a\n\nb" yields rows numbered 1 and 3,
    // as an editor shows them.
    uint32_t number = 1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (!is_blank(line)) rows.push_back(parse_line(line, number));
        at = end + 1;
        number++;
    }
    return rows;
}

void jsonl_write_record(std::ostream& out, const std::vector<std::string>& names,
                        const std::vector<std::string>& values) {
    JSON object = JSON::object();
    // The ordered object keeps the columns in the order of names; values must be at least as long.
    for (size_t i = 0; i < names.size(); i++) object[names[i]] = values[i];
    // Line breaks inside a value are escaped, so a record stays on one line. Invalid UTF-8 is
    // replaced instead of throwing.
    out << object.dump(-1, ' ', false, JSON::error_handler_t::replace) << '\n';
}
