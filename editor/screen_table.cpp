#include "editor/screen_table.h"

#include "editor/app_errors.h"
#include "platform/ascii_case.h"
#include "schema/schemas.h"

namespace {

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

}  // namespace

DBTABLE* open_screen_table(const char* name, const char* index_name, DBINDEX** index, SCREEN_ACCESS access) {
    *index = nullptr;
    DBTABLE* table = access == SCREEN_WRITES ? db_open_table(name) : db_open_table_for_reading(name);
    if (table == nullptr) {
        show_app_error(open_error_of(name));
        return nullptr;
    }
    if (table->recovered) show_app_error(ERR_CHANGE_UNDONE);
    *index = db_get_index(table, index_name);
    if (*index != nullptr) return table;
    db_close_table(table);
    show_app_error(ERR_TABLE_OPEN);
    return nullptr;
}

namespace {

// Ends the transaction begun for a change: committed when the change was
// made, else rolled back.
bool end_change(DBTABLE* table, bool made) {
    if (made) return db_commit(table) == 1;
    db_rollback(table);
    return false;
}

}  // namespace

bool update_as_one_change(DBTABLE* table, DBINDEX* index, const char* const* values) {
    return db_begin(table) == 1 && end_change(table, db_update_record(table, index, values) == 1);
}

bool add_as_one_change(DBTABLE* table, const char* const* values) {
    return db_begin(table) == 1 && end_change(table, db_add_record(table, nullptr, values) == 1);
}

bool delete_as_one_change(DBTABLE* table, DBINDEX* index) {
    return db_begin(table) == 1 && end_change(table, db_delete_record(table, index) == 1);
}

int move_to_last_record(DBTABLE* table, DBINDEX* index) {
    int result = db_last_record(table, index);
    if (result == DB_ON_RECORD) return 1;
    return (result == DB_BEFORE_FIRST || result == DB_PAST_END) ? 0 : -1;
}

bool find_exact(DBTABLE* table, DBINDEX* index, const char* key) {
    const char* key_values[] = {key, nullptr};
    return db_find_record(table, index, key_values) == DB_FOUND;
}
