#include "tools/trivia-db/import/rejects_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/ascii_case.h"
#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/formats/jsonl.h"
#include "tools/trivia-db/import/import_columns.h"
#include "tools/trivia-db/wording.h"

namespace {

bool is_reason(const std::string& name) { return ascii_same_ignoring_case(name, REASON_COLUMN); }

std::string reason_of(const REFUSAL& refusal) {
    return "line " + std::to_string(refusal.line) + ": " + refusal.reason;
}

void write_csv_row(std::ostream& out, const INPUT_FILE& file, const INPUT_ROW& row, const REFUSAL& refusal,
                   size_t kept_columns) {
    std::vector<std::string> fields;
    if (!row.fields_as_read.empty()) {
        fields = row.fields_as_read;
    } else if (row.cells.empty()) {
        fields.assign(kept_columns, "");
        fields[0] = row.source;
    } else {
        for (size_t c = 0; c < row.cells.size(); c++)
            if (!is_reason(file.header[c])) fields.push_back(row.cells[c].second);
    }
    fields.push_back(reason_of(refusal));
    csv_write_record(out, fields, file.delimiter);
}

void write_json_row(std::ostream& out, const INPUT_ROW& row, const REFUSAL& refusal) {
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const auto& [name, value] : row.cells) {
        if (is_reason(name)) continue;
        names.push_back(name);
        values.push_back(value);
    }
    names.emplace_back(REASON_COLUMN);
    values.push_back(row.fault.empty() ? reason_of(refusal) : reason_of(refusal) + ": " + row.source);
    jsonl_write_record(out, names, values);
}

}  // namespace

std::string write_rejects_file(const std::string& path, const INPUT_FILE& file, FILE_FORMAT format,
                               const std::vector<REFUSAL>& refusals) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return shown_path(path) + ": " + error_reason(errno != 0 ? errno : EIO);
    if (format == FILE_FORMAT::CSV) {
        std::vector<std::string> header;
        for (const std::string& name : file.header)
            if (!is_reason(name)) header.push_back(name);
        const size_t kept_columns = std::max<size_t>(header.size(), 1);
        header.emplace_back(REASON_COLUMN);
        csv_write_record(out, header, file.delimiter);
        for (const REFUSAL& refusal : refusals)
            if (refusal.row != NO_ROW) write_csv_row(out, file, file.rows[refusal.row], refusal, kept_columns);
    } else {
        for (const REFUSAL& refusal : refusals)
            if (refusal.row != NO_ROW) write_json_row(out, file.rows[refusal.row], refusal);
    }
    out.flush();
    if (!out) return shown_path(path) + ": " + error_reason(errno != 0 ? errno : EIO);
    return "";
}
