#include "editor/screen_table.h"

#include <cstring>

#include "editor/app_errors.h"
#include "platform/ascii_case.h"
#include "platform/files/dos_file.h"
#include "schema/schemas.h"

namespace {

// A name matching none of the first three tables falls through to the advanced error, so a further
// table needs its own test here.
uint16_t busy_error_of(const char* name) {
    if (ascii_same_ignoring_case(name, userfile_schema.name)) return ERR_USERFILE_BUSY;
    if (ascii_same_ignoring_case(name, config_schema.name)) return ERR_CONFIG_BUSY;
    if (ascii_same_ignoring_case(name, qvx_schema.name)) return ERR_QVX_BUSY;
    return ERR_ADVANCED_BUSY;
}

uint16_t open_error_of(const char* name) {
    switch (db_errno) {
    case DBE_BUSY: return busy_error_of(name);
    case DBE_CANNOT_UNDO: return ERR_CANNOT_UNDO;
    case DBE_NEEDS_REPAIR: return ERR_NEEDS_REPAIR;
    case DBE_JOURNAL_DAMAGED: return ERR_JOURNAL_DAMAGED;
    }
    return ERR_TABLE_OPEN;
}

// True when db_errno says that the table's files are there but damaged, which
// trivia-db's repair mends (a missing data file is not: it needs creating).
bool damaged_files() {
    return db_errno == DBE_DATA_IO || db_errno == DBE_INDEX_ENGINE || db_errno == DBE_INDEX_FILE;
}

}  // namespace

DBTABLE* open_screen_table(const char* name, const char* index_name, DBINDEX** index, SCREEN_ACCESS access) {
    *index = nullptr;
    DBTABLE* table = access == SCREEN_WRITES ? db_open_table(name) : db_open_table_for_reading(name);
    if (table == nullptr) {
        const uint16_t code = open_error_of(name);
        show_app_error_detail(code, code == ERR_TABLE_OPEN && damaged_files() ? repair_advice(name) : "");
        return nullptr;
    }
    if (table->recovered) show_app_error(ERR_CHANGE_UNDONE);
    *index = db_get_index(table, index_name);
    if (*index != nullptr) return table;
    db_close_table(table);
    // The table opened without its named indexes: its index file is missing
    // or damaged.
    show_app_error_detail(ERR_TABLE_OPEN, repair_advice(name));
    return nullptr;
}

namespace {

// Begins the transaction of a change, forgetting any earlier failure of the
// file services, so that change_failure_text speaks of this change only.
bool begin_change(DBTABLE* table) {
    dos_error_clear();
    return db_begin(table) == 1;
}

// Ends the transaction begun for a change: committed when the change was
// made, else rolled back.
bool end_change(DBTABLE* table, bool made) {
    if (made) return db_commit(table) == 1;
    db_rollback(table);
    return false;
}

}  // namespace

bool update_as_one_change(DBTABLE* table, DBINDEX* index, const char* const* values) {
    return begin_change(table) && end_change(table, db_update_record(table, index, values) == 1);
}

bool add_as_one_change(DBTABLE* table, const char* const* values) {
    return begin_change(table) && end_change(table, db_add_record(table, nullptr, values) == 1);
}

bool delete_as_one_change(DBTABLE* table, DBINDEX* index) {
    return begin_change(table) && end_change(table, db_delete_record(table, index) == 1);
}

std::string change_failure_text() {
    if (dos_error_code() == 0) return "";
    std::string reason = std::strerror(dos_error_code());
    // It follows the file name: "QVX.DB: no space left on device".
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    const std::string file = dos_error_file();
    return file.empty() ? reason : file + ": " + reason;
}

int move_to_last_record(DBTABLE* table, DBINDEX* index) {
    int result = db_last_record(table, index);
    if (result == DB_ON_RECORD) return 1;
    // Either end position after a failed move means no record to stand on; other results count as
    // a read failure.
    return (result == DB_BEFORE_FIRST || result == DB_PAST_END) ? 0 : -1;
}

bool find_exact(DBTABLE* table, DBINDEX* index, const char* key) {
    const char* key_values[] = {key, nullptr};
    return db_find_record(table, index, key_values) == DB_FOUND;
}
