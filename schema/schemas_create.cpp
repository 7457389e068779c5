/*
 * Builds an empty table and its named indexes from a schema description.
 */
#include "schema/schemas_create.h"

SCHEMA_CREATE_RESULT create_schema_table(const TABLE_SCHEMA& schema, DBTABLE** table) {
    *table = db_begin_create_table(schema.name, 0, schema.fields);
    if (*table == nullptr) return SCHEMA_TABLE_FAILED;
    // A schema with index_count 0 skips the loop and still succeeds.
    for (int i = 0; i < schema.index_count; ++i)
        if (db_create_index(*table, schema.indexes[i].name, schema.indexes[i].key_fields) != 1)
            return SCHEMA_INDEX_FAILED;
    return SCHEMA_CREATED;
}
