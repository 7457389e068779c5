#include "tools/trivia-db/formats/csv.h"

#include <algorithm>
#include <bit>

#include "tools/trivia-db/formats/eight_bytes.h"

namespace {

constexpr const char* TOO_LONG = "the row is longer than 1 MiB";

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

enum class STEP { DONE, FAULT, MORE };

// One record being read. Nothing reaches the reader or the caller's
// position until the record is whole.
struct PARSE {
    CSV_READER& reader;
    std::string_view text;
    bool whole;
    size_t at;
    uint32_t line;
    size_t start = 0;  // of the record
    std::string fault = {};

    // Bytes of the record read so far exceed the limit at `i`.
    bool too_long(size_t i) const { return i - start > CSV_MAX_RECORD_BYTES; }
    // The first position the limit refuses.
    size_t limit() const { return start + CSV_MAX_RECORD_BYTES + 1; }
    STEP fail(const char* why, size_t i) {
        fault = why;
        at = i;
        return STEP::FAULT;
    }
};

// Takes the line end (CR LF, LF or CR) at the reading position.
STEP skip_line_end(PARSE& p) {
    if (p.text[p.at] == '\r') {
        if (p.at + 1 == p.text.size() && !p.whole) return STEP::MORE;
        p.at += p.at + 1 < p.text.size() && p.text[p.at + 1] == '\n' ? 2 : 1;
    } else {
        p.at++;
    }
    p.line++;
    return STEP::DONE;
}

// Skips the rest of a malformed record, up to and including its line end.
STEP skip_to_next_line(PARSE& p) {
    while (p.at < p.text.size() && !is_line_end(p.text[p.at])) p.at++;
    if (p.at < p.text.size()) return skip_line_end(p);
    return p.whole ? STEP::DONE : STEP::MORE;
}

constexpr uint64_t ONES = 0x0101010101010101ull;

// The top bit of each byte of the word that is `byte`, and maybe of bytes
// above the lowest such one (a borrow runs upwards), never below it.
uint64_t bytes_equal(uint64_t word, uint8_t byte) {
    const uint64_t zeroed = word ^ (ONES * byte);
    return (zeroed - ONES) & ~zeroed & (ONES << 7);
}

// The first byte in [i, end) that stops an unquoted field, or `end`; eight
// bytes at a time, the first stop found from the lowest marked byte.
size_t plain_run_end(const CSV_READER& reader, std::string_view text, size_t i, size_t end) {
    const auto delimiter = static_cast<uint8_t>(reader.delimiter);
    for (; i + 8 <= end; i += 8) {
        const uint64_t word = load_eight(text.data() + i);
        const uint64_t stops = bytes_equal(word, delimiter) | bytes_equal(word, '"') | bytes_equal(word, '\r') |
                               bytes_equal(word, '\n');
        if (stops != 0) return i + static_cast<size_t>(std::countr_zero(stops) / 8);
    }
    while (i < end && !reader.stops[static_cast<uint8_t>(text[i])]) ++i;
    return i;
}

// Reads an unquoted field up to the delimiter, a line end or the end of the
// text. Runs of ordinary bytes are passed over without a test each for the
// limit, which is only near once the record is long.
STEP read_plain(PARSE& p, std::string_view& field) {
    const std::string_view text = p.text;
    size_t i = plain_run_end(p.reader, text, p.at, std::min(text.size(), std::max(p.at, p.limit())));
    if (i == text.size()) {
        if (!p.whole) return STEP::MORE;
    } else if (text[i] == '"') {
        return p.fail("a quote inside an unquoted field", i);
    } else if (!p.reader.stops[static_cast<uint8_t>(text[i])]) {
        return p.fail(TOO_LONG, i);
    }
    field = text.substr(p.at, i - p.at);
    p.at = i;
    return STEP::DONE;
}

// Reads a quoted field; the opening quote is at the reading position. A
// field without doubled quotes is a view of the text, one with them is
// copied into the reader without the doubling.
STEP read_quoted(PARSE& p, std::string_view& field) {
    const std::string_view text = p.text;
    std::string& unquoted = p.reader.unquoted;
    const size_t copied_from = unquoted.size();
    size_t i = p.at + 1;
    size_t run = i;  // start of the bytes not yet copied
    bool doubled = false;
    for (;;) {
        const size_t fast_end = std::min(text.size(), std::max(i, p.limit()));
        while (i < fast_end && text[i] != '"' && !is_line_end(text[i])) ++i;
        if (i == text.size()) {
            if (!p.whole) return STEP::MORE;
            return p.fail("a quoted field is not closed", i);
        }
        if (p.too_long(i)) return p.fail(TOO_LONG, i);
        const char c = text[i++];
        if (c == '\r' || (c == '\n' && text[i - 2] != '\r')) p.line++;
        if (c != '"') continue;
        if (i == text.size() && !p.whole) return STEP::MORE;
        if (i < text.size() && text[i] == '"') {
            unquoted.append(text, run, i - run);  // with one of the two quotes
            run = ++i;
            doubled = true;
        } else if (i == text.size() || text[i] == p.reader.delimiter || is_line_end(text[i])) {
            if (doubled) {
                unquoted.append(text, run, i - 1 - run);
                field = std::string_view(unquoted).substr(copied_from);
            } else {
                field = text.substr(p.at + 1, i - 1 - (p.at + 1));
            }
            p.at = i;
            return STEP::DONE;
        } else {
            return p.fail("unexpected text after a closing quote", i);
        }
    }
}

STEP read_fields(PARSE& p, CSV_RECORD& record) {
    for (;;) {
        std::string_view field;
        const STEP step = p.text[p.at] == '"' ? read_quoted(p, field) : read_plain(p, field);
        if (step != STEP::DONE) return step;
        record.fields.push_back(field);
        if (p.at == p.text.size()) return p.whole ? STEP::DONE : STEP::MORE;
        if (is_line_end(p.text[p.at])) return skip_line_end(p);
        p.at++;  // the delimiter
        if (p.at == p.text.size() && !p.whole) return STEP::MORE;
        if (p.at == p.text.size() || is_line_end(p.text[p.at])) {
            record.fields.emplace_back();
            return p.at == p.text.size() ? STEP::DONE : skip_line_end(p);
        }
    }
}

bool needs_quotes(std::string_view field, char delimiter) {
    for (char c : field)
        if (c == delimiter || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

// The record is built whole and written with one call.
void write_record(std::ostream& out, const std::vector<std::string>& fields, char delimiter) {
    std::string line;
    for (size_t i = 0; i < fields.size(); i++) {
        const std::string_view field = fields[i];
        if (i > 0) line += delimiter;
        if (!needs_quotes(field, delimiter)) {
            line += field;
            continue;
        }
        line += '"';
        size_t run_start = 0;
        for (size_t at = field.find('"'); at != std::string_view::npos; at = field.find('"', at + 1)) {
            line.append(field, run_start, at + 1 - run_start);
            line += '"';  // a quote inside is doubled
            run_start = at + 1;
        }
        line.append(field, run_start);
        line += '"';
    }
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace

CSV_READER csv_reader(char delimiter) {
    CSV_READER reader;
    reader.delimiter = delimiter;
    for (const char c : {delimiter, '"', '\r', '\n'}) reader.stops[static_cast<uint8_t>(c)] = true;
    // A record's fields never hold more bytes than the record, so the views
    // into this copy stay valid while the record is read.
    reader.unquoted.reserve(CSV_MAX_RECORD_BYTES + 1);
    return reader;
}

CSV_READ csv_next_record(CSV_READER& reader, std::string_view text, bool whole, size_t& at, CSV_RECORD& record) {
    PARSE p{reader, text, whole, at, reader.line};
    // Empty lines are taken as they come, so that a run of them never
    // has to fit in the text at once.
    while (p.at < text.size() && is_line_end(text[p.at])) {
        if (skip_line_end(p) == STEP::MORE) return CSV_READ::MORE;
        at = p.at;
        reader.line = p.line;
    }
    if (p.at == text.size()) return whole ? CSV_READ::END : CSV_READ::MORE;
    p.start = p.at;
    record.line = p.line;
    record.fields.clear();
    record.fault.clear();
    record.source = {};
    reader.unquoted.clear();
    STEP step = read_fields(p, record);
    if (step == STEP::FAULT) {
        record.fault = std::move(p.fault);
        step = skip_to_next_line(p);
        std::string_view source = text.substr(p.start, p.at - p.start);
        while (!source.empty() && is_line_end(source.back())) source.remove_suffix(1);
        record.source = source;
    }
    if (step == STEP::MORE) return CSV_READ::MORE;
    at = p.at;
    reader.line = p.line;
    return CSV_READ::READ;
}

void csv_write_record(std::ostream& out, const std::vector<std::string>& fields, char delimiter) {
    write_record(out, fields, delimiter);
}

char csv_delimiter_of(std::string_view text) {
    // Empty lines before the first record are skipped in reading too.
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
