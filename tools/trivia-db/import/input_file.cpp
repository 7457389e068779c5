#include "tools/trivia-db/import/input_file.h"

#include <cstdio>

#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/formats/jsonl.h"
#include "tools/trivia-db/wording.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

std::string read_csv_file(std::string_view text, INPUT_FILE& file, char delimiter) {
    if (format_of_text(text) == FILE_FORMAT::JSON_LINES) return "it holds JSON Lines, not CSV: give --format json";
    file.delimiter = delimiter != 0 ? delimiter : csv_delimiter_of(text);
    std::vector<CSV_RECORD> records = csv_parse(text, file.delimiter);
    if (records.empty()) return "the file has no header row";
    CSV_RECORD& header = records.front();
    if (!header.fault.empty()) return "line " + std::to_string(header.line) + ": " + header.fault;
    file.header = std::move(header.fields);
    file.header_line = header.line;
    for (size_t i = 1; i < records.size(); i++) {
        CSV_RECORD& record = records[i];
        INPUT_ROW row{record.line, {}, std::move(record.fault)};
        row.source = std::move(record.source);
        if (row.fault.empty() && record.fields.size() != file.header.size()) {
            row.fault = "has " + counted(record.fields.size(), "field", "fields") + ", the header has " +
                        std::to_string(file.header.size());
            row.fields_as_read = std::move(record.fields);
        }
        if (row.fault.empty()) {
            for (size_t c = 0; c < record.fields.size(); c++) {
                row.cells.emplace_back(file.header[c], std::move(record.fields[c]));
            }
        }
        file.rows.push_back(std::move(row));
    }
    return "";
}

}  // namespace

FILE_FORMAT format_of_text(std::string_view text) {
    if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{' ? FILE_FORMAT::JSON_LINES : FILE_FORMAT::CSV;
}

std::string read_input_file(std::string_view text, FILE_FORMAT format, INPUT_FILE& file, char delimiter) {
    file = INPUT_FILE{{}, 0, {}};
    if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
    if (format == FILE_FORMAT::CSV) return read_csv_file(text, file, delimiter);
    file.rows = jsonl_parse(text);
    return "";
}

std::string quoted_for_message(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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
