/*
 * Writes refused rows back in the shape of the input, each with its reason last. open_rejects_file
 * takes the layout from an INPUT_FILE that is already open, since it needs the format, delimiter
 * and header found there. write_reject then picks the writer for that format. A failed write is
 * not reported at once: the stream's state stops later rows, and the error waits in the
 * REJECTS_FILE until close_rejects_file returns it.
 */
#include "tools/trivia-db/import/rejects_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/ascii_case.h"
#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/formats/jsonl.h"
#include "tools/trivia-db/import/import_columns.h"
#include "tools/trivia-db/wording.h"

namespace {

bool is_reason(std::string_view name) { return ascii_same_ignoring_case(name, REASON_COLUMN); }

std::string failure(const REJECTS_FILE& rejects, int error) {
    return shown_path(rejects.path) + ": " + error_reason(error != 0 ? error : EIO);
}

void write_csv_row(REJECTS_FILE& rejects, const INPUT_ROW& row, const std::string& reason) {
    std::vector<std::string>& fields = rejects.values;
    fields.clear();
    // Tested before the fault, because a miscounted row has a fault as well and would otherwise
    // lose its separate fields.
    if (row.miscounted) {
        fields.assign(row.values.begin(), row.values.end());
    } else if (!row.fault.empty()) {
        // With 3 kept columns the row gets its text, two empty fields and the reason, as wide as
        // the header written.
        fields.assign(rejects.kept_columns, "");
        fields[0] = row.source;
    } else {
        // The values match the header one to one here, miscounted rows having gone the other way,
        // so `c` is a valid index into reason_columns.
        for (size_t c = 0; c < row.values.size(); c++)
            if (!rejects.reason_columns[c]) fields.emplace_back(row.values[c]);
    }
    fields.push_back(reason);
    csv_write_record(rejects.out, fields, rejects.delimiter);
}

void write_json_row(REJECTS_FILE& rejects, const INPUT_ROW& row, const std::string& reason) {
    rejects.names.clear();
    rejects.values.clear();
    for (size_t c = 0; c < row.values.size(); c++) {
        if (is_reason(row.names[c])) continue;
        rejects.names.emplace_back(row.names[c]);
        rejects.values.emplace_back(row.values[c]);
    }
    rejects.names.emplace_back(REASON_COLUMN);
    rejects.values.push_back(row.fault.empty() ? reason : reason + ": " + std::string(row.source));
    jsonl_write_record(rejects.out, rejects.names, rejects.values);
}

}  // namespace

std::string open_rejects_file(const std::string& path, const INPUT_FILE& file, REJECTS_FILE& rejects) {
    rejects.path = path;
    rejects.format = file.format;
    rejects.delimiter = file.delimiter;
    errno = 0;
    rejects.out.open(path, std::ios::binary | std::ios::trunc);
    if (!rejects.out) return failure(rejects, errno);
    if (file.format == FILE_FORMAT::CSV) {
        std::vector<std::string> header;
        for (const std::string& name : file.header) {
            // Dropped columns get a flag too, which keeps the positions equal to those of a row's
            // values. The flags are appended, so `rejects` must be a fresh one.
            rejects.reason_columns.push_back(is_reason(name));
            if (!is_reason(name)) header.push_back(name);
        }
        // At least 1, because write_csv_row puts the text of an unreadable row into the first
        // field.
        rejects.kept_columns = std::max<size_t>(header.size(), 1);
        header.emplace_back(REASON_COLUMN);
        csv_write_record(rejects.out, header, file.delimiter);
    }
    return "";
}

void write_reject(REJECTS_FILE& rejects, const INPUT_ROW& row, const std::string& reason) {
    // Nothing is written after a failure, so `error` keeps the cause of the first one.
    if (!rejects.out) return;
    errno = 0;
    if (rejects.format == FILE_FORMAT::CSV) {
        write_csv_row(rejects, row, reason);
    } else {
        write_json_row(rejects, row, reason);
    }
    // The stream buffers its output, so a failure may show at a later row than the one that caused
    // it.
    if (!rejects.out) rejects.error = errno;
}

std::string close_rejects_file(REJECTS_FILE& rejects) {
    if (!rejects.out) return failure(rejects, rejects.error);
    errno = 0;
    // Closing writes out what is still buffered, so a full disk may show only here.
    rejects.out.close();
    return rejects.out ? "" : failure(rejects, errno);
}
