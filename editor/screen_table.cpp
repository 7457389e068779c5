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
