#pragma once
// Opening the table a screen works on, together with the named index it
// reads and writes the table through.
#include <string>

#include "tablestore/db.h"

// Whether a screen changes the table (it then holds it exclusively) or only
// reads it (others may read it meanwhile).
enum SCREEN_ACCESS { SCREEN_WRITES, SCREEN_READS };

// Opens the table and looks the index up. A table whose index file is
// missing or damaged opens without its named indexes; a screen working on it
// would take it for empty and add records that no index knows, so such a
// table counts as not opened: it is closed again, error 259 is shown and the
// result is null. A table in use by another program shows its 266 to 269,
// and an unfinished change that could not be undone 271 or 272, both with a
// null result; one that was undone is said with 270 and the screen goes on.
// Otherwise *index is the named index.
DBTABLE* open_screen_table(const char* name, const char* index_name, DBINDEX** index, SCREEN_ACCESS access);

// A screen's save (F10) or deletion as one transaction: true when the change
// reached the files whole, false when nothing of it did (it failed, or the
// files could not take it, and it was rolled back). After a rollback the
// table's cursors stand before the first record.
bool update_as_one_change(DBTABLE* table, DBINDEX* index, const char* const* values);
bool add_as_one_change(DBTABLE* table, const char* const* values);
bool delete_as_one_change(DBTABLE* table, DBINDEX* index);
// After one of them failed: the file and why, as the file services said
// ("QVX.DB: no space left on device"), or "" when no file service failed.
std::string change_failure_text();

// db_last_record on a named index: 1 with the index on its last record, 0
// when the index holds no record, -1 when the index cannot be read. A damaged
// index is not an empty table: a screen that took it for one would offer
// question number 1 again.
int move_to_last_record(DBTABLE* table, DBINDEX* index);

// db_find_record with a one-field key: true only when a record with exactly
// that key was found. A failed search leaves the cursor wherever it was, so
// it counts as not found rather than reading the record there.
bool find_exact(DBTABLE* table, DBINDEX* index, const char* key);
