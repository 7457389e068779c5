/*
 * Turns one JSON line into name and value pairs, and writes such pairs back as one line. Reading
 * is driven by the parser, which calls the handler as it meets keys and values: a key call sets
 * the name under which the next value is stored, and a false return ends the parse. Nested objects
 * and arrays are refused, so a row stays flat.
 */
#include "tools/trivia-db/formats/jsonl.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "tools/trivia-db/import/input_file.h"

namespace {

using JSON = nlohmann::ordered_json;

// Takes the members of one object line as the parser meets them, without
// building the object: its keys at the outermost level with their texts or
// whole numbers, each key seen once. The first fault stops the parse.
struct ROW_READER : nlohmann::json_sax<JSON> {
    JSONL_MEMBERS& row;
    int depth = 0;
    std::string current_key;
    std::unordered_set<std::string> keys;

    explicit ROW_READER(JSONL_MEMBERS& into) : row(into) {}

    bool fail(std::string fault) {
        row.fault = std::move(fault);
        return false;
    }
    // A value at the outermost level; `text` is its cell.
    bool member(std::string_view text) {
        if (depth == 0) return fail("not a JSON object");
        if (depth > 1) return true;
        // The lists grow only when a line has more members than they have slots; otherwise strings
        // of an earlier line are overwritten. After a line of five members, one of three fills
        // slots 0 to 2 and leaves stale text in 3 and 4, beyond count.
        if (row.count == row.names.size()) {
            row.names.emplace_back();
            row.values.emplace_back();
        }
        row.names[row.count] = current_key;
        row.values[row.count].assign(text);
        row.count++;
        return true;
    }
    bool not_text() {
        if (depth == 0) return fail("not a JSON object");
        return depth > 1 || fail("the value of " + quoted_for_message(current_key) + " is not a text");
    }

    bool null() override { return not_text(); }
    bool boolean(bool) override { return not_text(); }
    // The parser gives negative whole numbers here and the others to number_unsigned; 7.0, or a
    // number too large for 64 bits, arrives at number_float and is refused.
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

}  // namespace

void jsonl_read_line(std::string_view line, JSONL_MEMBERS& members) {
    members.count = 0;
    members.fault.clear();
    ROW_READER reader(members);
    if (!JSON::sax_parse(line, &reader) && members.fault.empty()) members.fault = "not valid JSON";
    // A fault may come after members were stored: {"a":1,"a":2} stores the first a and stops at
    // the second key, so the count goes back to 0.
    if (!members.fault.empty()) members.count = 0;
}

void jsonl_write_record(std::ostream& out, const std::vector<std::string>& names,
                        const std::vector<std::string>& values) {
    JSON object = JSON::object();
    for (size_t i = 0; i < names.size(); i++) object[names[i]] = values[i];
    // The indent of -1 keeps the object on one line. Bytes that are not valid UTF-8 become the
    // replacement character, where the default handler would throw.
    out << object.dump(-1, ' ', false, JSON::error_handler_t::replace) << '\n';
}
