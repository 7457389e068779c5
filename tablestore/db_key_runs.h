#pragma once
// Records that share a key, found as neighbours in a named index: a walk of
// the index's keys alone, which reads no record.
#include <cstddef>
#include <cstdint>

#include "tablestore/db.h"

// Called for each run of two or more entries whose keys begin with the same
// first key field: its text ("" for records that lack the field) and the
// positions of the records, ascending.
using KEY_RUN_VISIT = void (*)(void* context, const char* text, const uint32_t* positions, size_t count);

// Walks the named index in key order and calls `visit` for each run, in key
// order (the order of the texts as bytes). Moves no cursor of the table.
// 1, or -1 with db_errno (DBE_PHYSICAL_INDEX for the physical index,
// DBE_INDEX_ENGINE when the index file cannot be read).
int db_key_runs(DBTABLE* table, DBINDEX* index, KEY_RUN_VISIT visit, void* context);
