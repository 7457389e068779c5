#include "editor/screen_table.h"

#include "editor/app_errors.h"

DBTABLE* open_screen_table(const char* name, const char* index_name, DBINDEX** index) {
    *index = nullptr;
    DBTABLE* table = db_open_table(name);
    if (table != nullptr) *index = db_get_index(table, index_name);
    if (*index != nullptr) return table;
    if (table != nullptr) db_close_table(table);
    show_app_error(ERR_TABLE_OPEN);
    return nullptr;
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
