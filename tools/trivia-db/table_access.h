#pragma once
// Reading tables through the table store, as the commands need it.
#include <cstdint>
#include <string>
#include <vector>

#include "schema/schemas.h"
#include "tablestore/db.h"

// The four tables, in the order in which initialisation creates them.
extern const TABLE_SCHEMA* const all_tables[4];

constexpr const char* PHYSICAL_INDEX = "Physical Index";

// What a db_errno value means, in words.
std::string db_error_text(int16_t code);

// The table's field names as its data file holds them.
std::vector<std::string> table_field_names(DBTABLE* table);

// Reads the record under the index's cursor, every field complete; fields
// missing from the stored record come back empty. Returns 1, the index's
// state when it is not on a record, or -1 (db_errno says why).
int read_current_record(DBTABLE* table, DBINDEX* index, std::vector<std::string>& values);
