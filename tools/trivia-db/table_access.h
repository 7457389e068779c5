#pragma once
// Reading tables through the table store, as the commands need it.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "schema/schemas.h"
#include "tablestore/db.h"

// Makes the host folder drive C: with C:\ as its current directory, where
// the table store looks for the tables. False when it cannot be used.
bool use_as_drive_c(const std::string& folder);

// The schema of one of the four tables, its name compared without regard to
// case; null for any other table.
const TABLE_SCHEMA* schema_named(const std::string& name);

constexpr const char* PHYSICAL_INDEX = "Physical Index";

// What a db_errno value means, in words.
std::string db_error_text(int16_t code);
// Why the last file service failed, naming the file: "QVX.DB: no space left
// on device"; empty when it did not say.
std::string file_error_text();
// Why a table store call failed: the file and the reason when the file
// services say, else db_error_text.
std::string failure_text(int16_t code);

// Why a read of `record` ("record 12") of the table `name` through `index`
// failed: "QVX.DB is damaged at offset 1040; run: trivia-db repair qvx" when
// the data file's bytes at the index's record make no record, else "qvx:
// record 12 cannot be read (WHY)". Call it before any other table store call.
std::string read_failure_text(DBTABLE* table, DBINDEX* index, const std::string& name, const std::string& record);

// Why the table `name` could not be opened, after a failed open that left
// `code` in db_errno.
std::string open_failure_text(const std::string& name, int16_t code = db_errno);
// The line that says opening undid an interrupted change.
std::string recovery_note(const std::string& name);

// Opens a table for reading (shared lock, files read-only) or for writing
// (exclusive lock). Says on `err` why a table cannot be opened (busy, an
// interrupted change that cannot be undone ...) and when opening undid an
// interrupted change. Null when it cannot be opened.
DBTABLE* open_table_for(const std::string& name, bool writing, std::ostream& err);

// The table's field names as its data file holds them.
std::vector<std::string> table_field_names(DBTABLE* table);

// Reads the record under the index's cursor, every field complete; fields
// missing from the stored record come back empty. Returns 1, the index's
// state when it is not on a record, or -1 (db_errno says why).
int read_current_record(DBTABLE* table, DBINDEX* index, std::vector<std::string>& values);

// Calls `visit` for every record of the table in data file order with its
// position and its field_count values (fields the record lacks are empty);
// the values are valid during the call only. `visit` returns false to stop.
// With `order`, a named index of the table, the records come in its order
// and their position is given as 0. 1, or -1 when a record cannot be read
// (db_errno says why; the index read through, physical or `order`, stays on
// that record, for read_failure_text).
using RECORD_VISIT = std::function<bool(uint32_t position, const char* const* values)>;
int scan_table(DBTABLE* table, const RECORD_VISIT& visit, DBINDEX* order = nullptr);

// As scan_table, with each record's slot length (the bytes after its length
// word) and `visit` called directly: visit(position, length, values).
template <typename VISIT>
int scan_records(DBTABLE* table, VISIT&& visit, DBINDEX* order = nullptr);

// The "Number" index of an open question table that is to be changed; null,
// said on `err` with the advice to repair, when the table was opened without
// a usable index file.
DBINDEX* number_index_to_change(DBTABLE* table, const std::string& name, std::ostream& err);

// The record buffer and the empty value that stands for a missing field both
// have READ_PADDING readable bytes after their last NUL, so that a reader may
// look at stored text sixteen bytes at a time (csv_output.h).
constexpr size_t READ_PADDING = 16;

template <typename VISIT>
int scan_records(DBTABLE* table, VISIT&& visit, DBINDEX* order) {
    static const char EMPTY[READ_PADDING] = {};
    DBINDEX* index = order != nullptr ? order : db_get_index(table, PHYSICAL_INDEX);
    std::vector<char> buffer;
    std::vector<char*> fields(static_cast<size_t>(table->field_count) + 1);
    std::vector<const char*> values(static_cast<size_t>(table->field_count) + 1, nullptr);
    int rc = db_first_record(table, index);
    for (; rc == DB_ON_RECORD; rc = db_next_record(table, index)) {
        int16_t length = 0;
        if (db_record_length(table, index, &length) != 1) return -1;
        // A record slot holds at least one byte: a length word of 0 or below
        // under a record is damage.
        if (length <= 0) {
            db_errno = DBE_DATA_IO;
            return -1;
        }
        // One byte more than the slot, so that every byte of it is read.
        if (buffer.size() < static_cast<size_t>(length) + 1 + READ_PADDING)
            buffer.resize(static_cast<size_t>(length) + 1 + READ_PADDING);
        if (db_read_record(table, index, fields.data(), buffer.data(), static_cast<uint16_t>(length + 1)) != 1)
            return -1;
        for (size_t i = 0; i + 1 < values.size(); i++) values[i] = fields[i] != nullptr ? fields[i] : EMPTY;
        if (!visit(order != nullptr ? 0 : index->position, length, values.data())) return 1;
    }
    return rc == DB_PAST_END ? 1 : -1;
}
