#include "tools/trivia-db/formats/csv.h"

namespace {

// Reading position in the text, the line it is on and where the record
// being read began.
struct CSV_READER {
    std::string_view text;
    char delimiter;
    size_t at;
    uint32_t line;
    size_t record_start;
};

constexpr const char* TOO_LONG = "the row is longer than 1 MiB";

bool at_end(const CSV_READER& r) { return r.at >= r.text.size(); }

bool too_long(const CSV_READER& r) { return r.at - r.record_start > CSV_MAX_RECORD_BYTES; }

// True when a line end (CR LF, LF or CR) starts at the reading position.
bool at_line_end(const CSV_READER& r) { return !at_end(r) && (r.text[r.at] == '\n' || r.text[r.at] == '\r'); }

void skip_line_end(CSV_READER& r) {
    const bool crlf = r.text[r.at] == '\r' && r.at + 1 < r.text.size() && r.text[r.at + 1] == '\n';
    r.at += crlf ? 2 : 1;
    r.line++;
}

// Skips the rest of a malformed record, up to and including its line end.
void skip_to_next_line(CSV_READER& r) {
    while (!at_end(r) && !at_line_end(r)) r.at++;
    if (!at_end(r)) skip_line_end(r);
}

// Reads a quoted field; the opening quote has been read. Returns the fault,
// empty when the field is sound.
std::string read_quoted(CSV_READER& r, std::string& field) {
    for (;;) {
        if (at_end(r)) return "a quoted field is not closed";
        if (too_long(r)) return TOO_LONG;
        const char c = r.text[r.at++];
        const bool crlf_end = c == '\n' && r.at >= 2 && r.text[r.at - 2] == '\r';
        if ((c == '\n' && !crlf_end) || c == '\r') r.line++;
        if (c != '"') {
            field += c;
        } else if (!at_end(r) && r.text[r.at] == '"') {
            field += '"';
            r.at++;
        } else if (at_end(r) || r.text[r.at] == r.delimiter || at_line_end(r)) {
            return "";
        } else {
            return "unexpected text after a closing quote";
        }
    }
}

// Reads an unquoted field up to the delimiter, a line end or the end of the
// text.
std::string read_plain(CSV_READER& r, std::string& field) {
    const size_t start = r.at;
    while (!at_end(r) && r.text[r.at] != r.delimiter && !at_line_end(r)) {
        if (r.text[r.at] == '"') return "a quote inside an unquoted field";
        if (too_long(r)) return TOO_LONG;
        ++r.at;
    }
    field.assign(r.text.substr(start, r.at - start));
    return "";
}

CSV_RECORD read_record(CSV_READER& r) {
    CSV_RECORD record{r.line, {}, ""};
    r.record_start = r.at;
    for (;;) {
        std::string field;
        const bool quoted = r.text[r.at] == '"';
        if (quoted) r.at++;
        record.fault = quoted ? read_quoted(r, field) : read_plain(r, field);
        if (!record.fault.empty()) {
            skip_to_next_line(r);
            record.source.assign(r.text.substr(r.record_start, r.at - r.record_start));
            while (!record.source.empty() && (record.source.back() == '\n' || record.source.back() == '\r'))
                record.source.pop_back();
            return record;
        }
        record.fields.push_back(std::move(field));
        if (at_end(r)) return record;
        if (at_line_end(r)) {
            skip_line_end(r);
            return record;
        }
        r.at++;  // the delimiter
        if (at_end(r) || at_line_end(r)) {
            record.fields.emplace_back();
            if (!at_end(r)) skip_line_end(r);
            return record;
        }
    }
}

bool needs_quotes(const std::string& field, char delimiter) {
    for (char c : field)
        if (c == delimiter || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

}  // namespace

std::vector<CSV_RECORD> csv_parse(std::string_view text, char delimiter) {
    std::vector<CSV_RECORD> records;
    CSV_READER r{text, delimiter, 0, 1, 0};
    while (!at_end(r)) {
        if (at_line_end(r)) {
            skip_line_end(r);
            continue;
        }
        records.push_back(read_record(r));
    }
    return records;
}

// The record is built whole and written with one call.
void csv_write_record(std::ostream& out, const std::vector<std::string>& fields, char delimiter) {
    std::string line;
    for (size_t i = 0; i < fields.size(); i++) {
        if (i > 0) line += delimiter;
        if (!needs_quotes(fields[i], delimiter)) {
            line += fields[i];
            continue;
        }
        line += '"';
        size_t run_start = 0;
        for (size_t at = fields[i].find('"'); at != std::string::npos; at = fields[i].find('"', at + 1)) {
            line.append(fields[i], run_start, at + 1 - run_start);
            line += '"';  // a quote inside is doubled
            run_start = at + 1;
        }
        line.append(fields[i], run_start);
        line += '"';
    }
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

char csv_delimiter_of(std::string_view text) {
    // csv_parse skips empty lines before the first record too.
    const size_t first = text.find_first_not_of("\r\n");
    if (first != std::string_view::npos) text.remove_prefix(first);
    size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}
