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
// Why the last file service failed, naming the file: "QVX.DB: no space left
// on device"; empty when it did not say.
std::string file_error_text();
// Why a table store call failed: the file and the reason when the file
// services say, else db_error_text.
std::string failure_text(int16_t code);

// Why the table `name` could not be opened, after a failed open.
std::string open_failure_text(const std::string& name);
// The line that says opening undid an interrupted change.
std::string recovery_note(const std::string& name);

// Opens a table for reading (shared lock, files read-only) or for writing
// (exclusive lock). Says on `err` why a table cannot be opened (busy, an
// interrupted change that cannot be undone ...) and when opening undid an
// interrupted change. Null when it cannot be opened.
DBTABLE* open_table_for(const std::string& name, bool writing, std::ostream& err);

// The table's field names as its data file holds them.
std::vector<std::string> table_field_names(DBTABLE* table);

// Reads the record under the index's cursor, every field complete; fields
// missing from the stored record come back empty. Returns 1, the index's
// state when it is not on a record, or -1 (db_errno says why).
int read_current_record(DBTABLE* table, DBINDEX* index, std::vector<std::string>& values);
