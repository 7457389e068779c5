#include "tools/trivia-db/formats/jsonl.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace {

using JSON = nlohmann::ordered_json;

// Takes the members of one object line as the parser meets them, without
// building the object: its keys at the outermost level with their texts or
// whole numbers, each key seen once. The first fault stops the parse.
struct ROW_READER : nlohmann::json_sax<JSON> {
    INPUT_ROW& row;
    int depth = 0;
    std::string current_key;
    std::unordered_set<std::string> keys;

    explicit ROW_READER(INPUT_ROW& into) : row(into) {}

    bool fail(std::string fault) {
        row.fault = std::move(fault);
        return false;
    }
    // A value at the outermost level; `text` is its cell.
    bool member(const std::string& text) {
        if (depth == 0) return fail("not a JSON object");
        if (depth > 1) return true;
        row.cells.emplace_back(current_key, text);
        return true;
    }
    bool not_text() {
        if (depth == 0) return fail("not a JSON object");
        return depth > 1 || fail("the value of " + quoted_for_message(current_key) + " is not a text");
    }

    bool null() override { return not_text(); }
    bool boolean(bool) override { return not_text(); }
    bool number_integer(number_integer_t value) override { return member(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return member(std::to_string(value)); }
    bool number_float(number_float_t, const string_t&) override { return not_text(); }
    bool string(string_t& value) override { return member(value); }
    bool binary(binary_t&) override { return not_text(); }
    bool start_object(std::size_t) override {
        if (depth == 1 && !not_text()) return false;
        depth++;
        return true;
    }
    bool key(string_t& name) override {
        if (depth > 1) return true;
        if (!keys.insert(name).second) return fail("column " + quoted_for_message(name) + " is given twice");
        current_key = name;
        return true;
    }
    bool end_object() override {
        depth--;
        return true;
    }
    bool start_array(std::size_t) override {
        if (!not_text()) return false;
        depth++;
        return true;
    }
    bool end_array() override {
        depth--;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return fail("not valid JSON");
    }
};

INPUT_ROW parse_line(std::string_view line, uint32_t number) {
    INPUT_ROW row{number, {}, ""};
    ROW_READER reader(row);
    if (!JSON::sax_parse(line, &reader) && row.fault.empty()) row.fault = "not valid JSON";
    if (!row.fault.empty()) {
        row.cells.clear();
        row.source.assign(line);
    }
    return row;
}

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

std::vector<INPUT_ROW> jsonl_parse(std::string_view text) {
    std::vector<INPUT_ROW> rows;
    uint32_t number = 1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (!is_blank(line)) rows.push_back(parse_line(line, number));
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        number++;
    }
    return rows;
}

void jsonl_write_record(std::ostream& out, const std::vector<std::string>& names,
                        const std::vector<std::string>& values) {
    JSON object = JSON::object();
    for (size_t i = 0; i < names.size(); i++) object[names[i]] = values[i];
    out << object.dump(-1, ' ', false, JSON::error_handler_t::replace) << '\n';
}
