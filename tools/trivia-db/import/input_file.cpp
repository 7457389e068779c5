/*
 * Turns the buffered input into rows, CSV or JSON Lines, behind one pair of calls. open_input_file
 * comes first: it fills the buffer, settles the format and, for CSV, reads the header against
 * which later rows are counted. read_input_row then goes to the reader of that format, and both
 * readers take their bytes from the same IMPORT_SOURCE, refilling it only when the buffered text
 * does not finish a row. A fault of one row travels in the row, while a fault of the input ends
 * the reading with -1.
 */
#include "tools/trivia-db/import/input_file.h"

#include <cstdio>

#include "tools/trivia-db/wording.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// JSON_LINES when the first byte of `text` that is not blank is '{'.
FILE_FORMAT format_of_text(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Empty or blank text counts as CSV, so read_header gets to report the missing header.
    return first != std::string_view::npos && text[first] == '{' ? FILE_FORMAT::JSON_LINES : FILE_FORMAT::CSV;
}

// The next CSV record, reading on as it needs. 1, 0 at the end, -1 with the
// fault.
int next_record(INPUT_FILE& file, std::string& fault) {
    for (;;) {
        size_t at = 0;
        const std::string_view text = source_text(file.source);
        const CSV_READ read = csv_next_record(file.csv, text, file.source.whole, at, file.record);
        // Taken before any refill, because `at` counts from the present front of the text and
        // source_read_more moves that front.
        source_take(file.source, at);
        if (read == CSV_READ::READ) return 1;
        if (read == CSV_READ::END) return 0;
        fault = source_read_more(file.source);
        if (!fault.empty()) return -1;
    }
}

std::string read_header(INPUT_FILE& file, char delimiter) {
    // Only a caller that asked for CSV can meet this fault: without a given format, the same test
    // has already chosen JSON Lines.
    if (format_of_text(source_text(file.source)) == FILE_FORMAT::JSON_LINES)
        return "it holds JSON Lines, not CSV: give --format json";
    file.delimiter = delimiter != 0 ? delimiter : csv_delimiter_of(source_text(file.source));
    file.csv = csv_reader(file.delimiter);
    std::string fault;
    const int rc = next_record(file, fault);
    if (rc < 0) return fault;
    if (rc == 0) return "the file has no header row";
    if (!file.record.fault.empty()) return "line " + std::to_string(file.record.line) + ": " + file.record.fault;
    // The names are copied into strings because file.record is reused for each row that follows.
    file.header.assign(file.record.fields.begin(), file.record.fields.end());
    file.header_line = file.record.line;
    return "";
}

int read_csv_row(INPUT_FILE& file, INPUT_ROW& row, std::string& fault) {
    const int rc = next_record(file, fault);
    if (rc != 1) return rc;
    CSV_RECORD& record = file.record;
    row.line = record.line;
    row.fault = record.fault;
    row.source = record.source;
    row.values = record.fields;
    // With 5 header names, a row of 4 fields is miscounted and keeps its 4 values. A row with a
    // fault of its own is not counted, so that fault is not overwritten below.
    row.miscounted = row.fault.empty() && record.fields.size() != file.header.size();
    if (row.miscounted) {
        row.fault = "has " + counted(record.fields.size(), "field", "fields") + ", the header has " +
                    std::to_string(file.header.size());
    }
    return 1;
}

// The next line that is not blank, without its line end, reading on as it
// needs. 1, 0 at the end, -1 with the fault.
int next_json_line(INPUT_FILE& file, std::string_view& line, uint32_t& number, std::string& fault) {
    for (;;) {
        const std::string_view text = source_text(file.source);
        const size_t end = text.find_first_of("\r\n");
        // A CR at the end of what is read may be the first half of CR LF.
        const bool cut = end == std::string_view::npos || (end + 1 == text.size() && text[end] == '\r');
        // With "{}" and a CR buffered, the line waits for more input: taken now, an LF that
        // follows would be counted as a line of its own. Once the input is whole, a last CR or a
        // line without an end is accepted.
        if (cut && !file.source.whole) {
            fault = source_read_more(file.source);
            if (!fault.empty()) return -1;
            continue;
        }
        // Empty text counts as cut, so this is reached only after the input has ended.
        if (text.empty()) return 0;
        const size_t length = end == std::string_view::npos ? text.size() : end;
        const size_t taken = end == std::string_view::npos ? length : length + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        line = text.substr(0, length);
        // Blank lines are numbered too, before they are passed over, so that the numbers in
        // messages match the file.
        number = file.next_line++;
        // Taking only advances an index, so `line` stays readable until the next refill.
        source_take(file.source, taken);
        if (line.find_first_not_of(" \t") != std::string_view::npos) return 1;
    }
}

int read_json_row(INPUT_FILE& file, INPUT_ROW& row, std::string& fault) {
    std::string_view line;
    const int rc = next_json_line(file, line, row.line, fault);
    if (rc != 1) return rc;
    JSONL_MEMBERS& members = file.members;
    jsonl_read_line(line, members);
    row.fault = members.fault;
    row.source = row.fault.empty() ? std::string_view() : line;
    row.miscounted = false;
    // Only the first `count` entries belong to this line; the members object is shared by all
    // rows.
    row.names.assign(members.names.begin(), members.names.begin() + static_cast<std::ptrdiff_t>(members.count));
    row.values.assign(members.values.begin(), members.values.begin() + static_cast<std::ptrdiff_t>(members.count));
    return 1;
}

}  // namespace

std::string open_input_file(const std::string& path, std::istream& standard_input, const FILE_FORMAT* format,
                            char delimiter, INPUT_FILE& file) {
    std::string fault = open_import_source(path, standard_input, file.source);
    if (fault.empty()) fault = source_read_more(file.source);
    if (!fault.empty()) return fault;
    // The mark must go before the format is guessed: its first byte is neither blank nor '{', so
    // JSON Lines would be taken for CSV.
    if (source_text(file.source).starts_with(UTF8_BOM)) source_take(file.source, UTF8_BOM.size());
    file.format = format != nullptr ? *format : format_of_text(source_text(file.source));
    return file.format == FILE_FORMAT::CSV ? read_header(file, delimiter) : "";
}

int read_input_row(INPUT_FILE& file, INPUT_ROW& row, std::string& fault) {
    return file.format == FILE_FORMAT::CSV ? read_csv_row(file, row, fault) : read_json_row(file, row, fault);
}

std::string quoted_for_message(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Unsigned, because a negative char would be printed by %02X with its sign extended; the
        // byte 0xE9 comes out as \xE9.
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out + "\"";
}
