/*
 * Splits a file into CSV records through one fixed buffer, and builds quoted records in a string.
 * csv_read alternates between read_field, which stops at a delimiter without taking it, and its
 * own handling of the comma or line end found there. peek refills the buffer once it is used up,
 * so r.at and r.end hold the whole reading position. The same reader must be passed from call to
 * call.
 */
#include "bench/sqlite-questions/csv_stream.h"

namespace {

constexpr int END = -1;

// Bytes come back as 0 to 255, so a 0xFF byte cannot be mistaken for END. The position does not
// move; a refill overwrites the old bytes.
int peek(CSV_READER& r) {
    if (r.at == r.end) {
        r.end = std::fread(r.buffer.data(), 1, r.buffer.size(), r.file);
        r.at = 0;
        if (r.end == 0) return END;
    }
    return static_cast<unsigned char>(r.buffer[r.at]);
}

bool is_line_end(int c) { return c == '\r' || c == '\n'; }

// Takes the line end (CR LF, LF or CR) at the reading position.
void skip_line_end(CSV_READER& r) {
    const int first = peek(r);
    ++r.at;
    // This second peek may refill the buffer, so a CR LF split across two reads still counts as
    // one line.
    if (first == '\r' && peek(r) == '\n') ++r.at;
    ++r.line;
}

void skip_byte_order_mark(CSV_READER& r) {
    r.started = true;
    // peek has to come first, because it fills the buffer that the length test and the next two
    // bytes rely on.
    if (peek(r) != 0xEF || r.end - r.at < 3) return;
    if (static_cast<unsigned char>(r.buffer[r.at + 1]) == 0xBB && static_cast<unsigned char>(r.buffer[r.at + 2]) == 0xBF)
        r.at += 3;
}

// Reads one field into `field`; the reading position is at its first byte.
// Returns the fault, or null when the field is sound. `bytes` counts the
// record's bytes so far.
const char* read_field(CSV_READER& r, std::string& field, size_t& bytes) {
    field.clear();
    int c = peek(r);
    if (c != '"') {
        // Runs of the buffer up to the first delimiter are taken whole.
        while (peek(r) != END) {
            size_t run = r.at;
            while (run < r.end && r.buffer[run] != ',' && r.buffer[run] != '\r' && r.buffer[run] != '\n' &&
                   r.buffer[run] != '"')
                ++run;
            bytes += run - r.at;
            // Tested before the append, so an overlong run is never copied into the field.
            if (bytes > CSV_LONGEST_RECORD) return "the row is longer than 1 MiB";
            field.append(r.buffer.data() + r.at, run - r.at);
            r.at = run;
            // A run that reaches r.end may go on in the next buffer, so only a delimiter ends the
            // field here.
            if (run < r.end) return r.buffer[run] == '"' ? "a quote inside an unquoted field" : nullptr;
        }
        return nullptr;
    }
    ++r.at;
    int previous = '"';
    for (;;) {
        c = peek(r);
        if (c == END) return "a quoted field is not closed";
        if (++bytes > CSV_LONGEST_RECORD) return "the row is longer than 1 MiB";
        ++r.at;
        // CR LF inside quotes counts once: the CR adds the line and the LF after it does not.
        if (c == '\r' || (c == '\n' && previous != '\r')) ++r.line;
        previous = c;
        if (c != '"') {
            field += static_cast<char>(c);
            continue;
        }
        // The byte after a quote decides its meaning: "a""b" gives a"b, since the second quote is
        // followed by another and the last by a delimiter.
        c = peek(r);
        if (c == '"') {
            field += '"';
            ++r.at;
        } else if (c == END || c == ',' || is_line_end(c)) {
            return nullptr;
        } else {
            return "unexpected text after a closing quote";
        }
    }
}

}  // namespace

bool csv_read(CSV_READER& r, CSV_ROW& row) {
    if (!r.started) skip_byte_order_mark(r);
    while (is_line_end(peek(r))) skip_line_end(r);
    if (peek(r) == END) return false;
    // Set after the empty lines are skipped, so it names the line where the record itself begins.
    row.line = r.line;
    row.count = 0;
    row.fault.clear();
    size_t bytes = 0;
    for (;;) {
        // fields only grows, so entries from row.count onwards may hold text of earlier rows.
        if (row.count == row.fields.size()) row.fields.emplace_back();
        if (const char* fault = read_field(r, row.fields[row.count++], bytes)) {
            row.fault = fault;
            while (peek(r) != END && !is_line_end(peek(r))) ++r.at;
            if (peek(r) != END) skip_line_end(r);
            return true;
        }
        const int c = peek(r);
        if (c == END) return true;
        if (is_line_end(c)) {
            skip_line_end(r);
            return true;
        }
        ++r.at;  // the comma
        // A comma that ends the record leaves one more, empty field: "a," has a count of 2.
        if (peek(r) == END || is_line_end(peek(r))) {
            if (row.count == row.fields.size()) row.fields.emplace_back();
            row.fields[row.count++].clear();
            if (peek(r) != END) skip_line_end(r);
            return true;
        }
    }
}

void csv_append_field(std::string& out, std::string_view field, bool first) {
    if (!first) out += ',';
    size_t plain = 0;
    while (plain < field.size() && field[plain] != ',' && field[plain] != '"' && field[plain] != '\r' &&
           field[plain] != '\n')
        ++plain;
    if (plain == field.size()) {
        out += field;
        return;
    }
    out += '"';
    // Inner quotes are doubled, so a"b is written as "a""b".
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void csv_append(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); i++) csv_append_field(out, fields[i], i == 0);
    out += "\r\n";
}
