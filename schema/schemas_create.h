#pragma once
// Creating a table of the editor's schemas through the table store.
#include "schema/schemas.h"
#include "tablestore/db.h"

enum SCHEMA_CREATE_RESULT {
    SCHEMA_CREATED,        // the table and all its indexes exist; *table is open
    SCHEMA_TABLE_FAILED,   // the table could not be created; *table is null
    SCHEMA_INDEX_FAILED,   // an index could not be created; *table is still open
};

// Creates the table's files empty (replacing existing ones) with block size
// 0, then its named indexes in schema order, stopping at the first failure.
// All of it is one transaction, left running on *table: the caller adds
// what the new table must hold and commits it (db_commit or closing the
// table), or rolls it back, which leaves the files as they were before.
SCHEMA_CREATE_RESULT create_schema_table(const TABLE_SCHEMA& schema, DBTABLE** table);
