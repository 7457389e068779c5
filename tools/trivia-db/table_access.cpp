/*
 * Opens tables, reads their records into strings and turns failures into messages for the user. An
 * error text draws on two shared states, the table store's db_errno and the last DOS error, and
 * the DOS error wins when there is one because it can name the file and the reason. That is why
 * the DOS error is cleared before a table is opened and why the texts have to be built before
 * another call changes either state.
 */
#include "tools/trivia-db/table_access.h"

#include <ostream>

#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "tools/trivia-db/wording.h"

// The current directory is set only once the drive root is in place, and both have to succeed for
// true.
bool use_as_drive_c(const std::string& folder) {
    return dos_set_drive_root(folder.c_str()) == 0 && dos_set_current_directory("\\") == 0;
}

const TABLE_SCHEMA* schema_named(const std::string& name) {
    for (const TABLE_SCHEMA* schema : all_tables)
        if (ascii_same_ignoring_case(schema->name, name)) return schema;
    return nullptr;
}

std::string db_error_text(int16_t code) {
    switch (code) {
        case DBE_NONE: return "no error";
        case DBE_BAD_TABLE: return "the table is not open";
        case DBE_BAD_INDEX: return "the index does not belong to the table";
        case DBE_ALREADY_OPEN: return "the table is open already";
        case DBE_NO_RECORD: return "there is no current record";
        case DBE_NO_MEMORY: return "out of memory";
        case DBE_PHYSICAL_INDEX: return "the physical index cannot be searched";
        case DBE_DATA_IO: return "the data file cannot be read or written";
        case DBE_INDEX_NOT_FOUND: return "the table has no such index";
        case DBE_INDEX_ENGINE: return "the index file cannot be read or written";
        case DBE_DATA_OPEN: return "the data file cannot be opened";
        case DBE_KEY_TOO_LONG: return "a key is too long for the index";
        case DBE_INDEX_FILE: return "the index file is missing or does not match the data file";
        case DBE_TOO_MANY_INDEXES: return "the table has too many indexes";
        case DBE_BAD_NAME: return "the table name is not a valid DOS name";
        case DBE_INDEX_EXISTS: return "the index exists already";
        case DBE_NO_SUCH_FIELD: return "the table has no such field";
        case DBE_BLOCK_TOO_LARGE: return "the index block size is too large";
        case DBE_ALREADY_STARTED: return "the database engine is running already";
        case DBE_BUSY: return "the table is in use by another program";
        case DBE_READ_ONLY: return "the table was opened for reading only";
        case DBE_TRANSACTION: return "the change could not be made safely and was undone";
        case DBE_CANNOT_UNDO: return "an interrupted change cannot be undone here";
        case DBE_NEEDS_REPAIR: return "an interrupted change was left over files changed since";
        case DBE_JOURNAL_DAMAGED: return "the journal of an interrupted change cannot be trusted";
        case DBE_UNDO_FAILED: return "the change failed and could not be undone; its journal stays for the next open";
        case DBE_NOT_AS_LEFT: return "the table is not as the change left it";
        case DBE_CANNOT_PUT_BACK: return "the change's journal cannot put the table back";
    }
    // Reached by a code that has no case above, so the caller gets a text with the number in it
    // instead of an empty one.
    return "table store error " + std::to_string(code);
}

// An empty result means that no DOS error is recorded; failure_text relies on this to fall back to
// the table store's own text. The file is put in front only when its name is known.
std::string file_error_text() {
    if (dos_error_code() == 0) return "";
    const std::string reason = error_reason(dos_error_code());
    const std::string file = shown_path(dos_error_file());
    return file.empty() ? reason : file + ": " + reason;
}

std::string failure_text(int16_t code) {
    const std::string why = file_error_text();
    return why.empty() ? db_error_text(code) : why;
}

namespace {

std::string journal_name(const std::string& table_name) { return ascii_upper_copy(table_name) + ".JNL"; }

}  // namespace

// Tells a damaged record from a failed read. A data error without a DOS error means that the file
// could be read but its contents made no sense, so the message gives the offset and the repair
// advice; in other cases it gives the reason for the failure.
std::string read_failure_text(DBTABLE* table, DBINDEX* index, const std::string& name, const std::string& record) {
    // Kept first, since db_record_position below is another table store call and the message is
    // about the failure before it.
    const int16_t code = db_errno;
    const std::string why = failure_text(code);
    uint32_t position = 0;
    // The position is asked for last, only when the failure looks like damage; if it cannot be
    // had, the plain message is used.
    if (code != DBE_DATA_IO || dos_error_code() != 0 || db_record_position(table, index, &position) != 1)
        return name + ": " + record + " cannot be read (" + why + ")";
    const std::string path = table->data_path;
    // Only the file name is shown. Without a backslash, find_last_of gives npos, and npos + 1
    // wraps to 0, so the whole path is kept.
    return path.substr(path.find_last_of('\\') + 1) + " is damaged at offset " + std::to_string(position) + "; " +
           repair_advice(name);
}

// The texts of the four cases here begin with the table's name, while the fallback at the end does
// not. open_table_for depends on this difference when it decides whether to name the table itself.
std::string open_failure_text(const std::string& name, int16_t code) {
    switch (code) {
        case DBE_BUSY: return name + " is in use by another program";
        case DBE_CANNOT_UNDO:
            return name + " has an interrupted change (" + journal_name(name) + ") that cannot be undone here";
        case DBE_NEEDS_REPAIR:
            return name + " has an interrupted change (" + journal_name(name) +
                   ") but its files were changed since by another program; " + repair_advice(name);
        case DBE_JOURNAL_DAMAGED:
            return name + " has an interrupted change (" + journal_name(name) +
                   ") whose journal is damaged or not its own; " + repair_advice(name);
    }
    return failure_text(code);
}

std::string recovery_note(const std::string& name) {
    return "trivia-db: " + name + ": an interrupted change was undone (" + journal_name(name) + ")\n";
}

DBTABLE* open_table_for(const std::string& name, bool writing, std::ostream& err) {
    // A DOS error left by earlier work would otherwise be taken by failure_text as the reason this
    // open failed.
    dos_error_clear();
    DBTABLE* table = writing ? db_open_table(name.c_str()) : db_open_table_for_reading(name.c_str());
    if (table != nullptr) {
        // The table is open and usable here; the note only tells the user that an interrupted
        // change was undone on the way.
        if (table->recovered) err << recovery_note(name);
        return table;
    }
    // These codes have to match the cases of open_failure_text. A code added there but not here
    // would have the table named twice in the message.
    const bool names_the_table = db_errno == DBE_BUSY || db_errno == DBE_CANNOT_UNDO || db_errno == DBE_NEEDS_REPAIR ||
                                 db_errno == DBE_JOURNAL_DAMAGED;
    err << "trivia-db: " << (names_the_table ? "" : "cannot open " + name + ": ") << open_failure_text(name) << "\n";
    return nullptr;
}

std::vector<std::string> table_field_names(DBTABLE* table) {
    std::vector<std::string> names;
    FIELDLIST fields = db_field_names(table);
    // The list ends at a null pointer; a null list gives no names.
    for (int i = 0; fields != nullptr && fields[i] != nullptr; i++) names.emplace_back(fields[i]);
    return names;
}

// Returns 1 when the record was read; otherwise it passes on the table store's result, or -1 for a
// negative length, and leaves `values` as it was. The fields are copied into strings because the
// pointers refer to a buffer that ends with this call.
int read_current_record(DBTABLE* table, DBINDEX* index, std::vector<std::string>& values) {
    int16_t length = 0;
    int rc = db_record_length(table, index, &length);
    if (rc != 1) return rc;
    if (length < 0) return -1;
    // One byte more than the slot, so that every byte of it is read.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vector<char*> fields(static_cast<size_t>(table->field_count) + 1, nullptr);
    rc = db_read_record(table, index, fields.data(), buffer.data(),
                        static_cast<uint16_t>(buffer.size()));
    if (rc != 1) return rc;
    values.assign(static_cast<size_t>(table->field_count), std::string());
    for (size_t i = 0; i < values.size(); i++) {
        // A pointer still null after the read leaves its value empty, so `values` has one entry
        // per field of the table even then.
        if (fields[i] != nullptr) values[i] = fields[i];
    }
    return 1;
}

// Adapts a visitor that has no use for the second argument of scan_records; the visitor's result
// is handed back unchanged.
int scan_table(DBTABLE* table, const RECORD_VISIT& visit, DBINDEX* order) {
    return scan_records(
        table, [&](uint32_t position, int16_t, const char* const* values) { return visit(position, values); }, order);
}

// Gives the number index, or null after telling the user why, so a caller has to get it before
// writing anything: the message promises that nothing was written.
DBINDEX* number_index_to_change(DBTABLE* table, const std::string& name, std::ostream& err) {
    DBINDEX* index = table->index_path != nullptr ? db_get_index(table, NUMBER_INDEX) : nullptr;
    if (index != nullptr) return index;
    // Without an index path no table store call was made, so db_errno says nothing about this
    // failure and DBE_INDEX_FILE supplies the text instead.
    err << "trivia-db: " << name << ": its index file cannot be used ("
        << db_error_text(table->index_path == nullptr ? DBE_INDEX_FILE : db_errno) << "); nothing was written; "
        << repair_advice(name) << "\n";
    return nullptr;
}
