#pragma once
// Opening the table a screen works on, together with the named index it
// reads and writes the table through.
#include "tablestore/db.h"

// Opens the table and looks the index up. A table whose index file is
// missing or damaged opens without its named indexes; a screen working on it
// would take it for empty and add records that no index knows, so such a
// table counts as not opened: it is closed again, error 259 is shown and the
// result is null. Otherwise *index is the named index.
DBTABLE* open_screen_table(const char* name, const char* index_name, DBINDEX** index);
