#pragma once
// Moving a record between the table store and a screen's fixed-width text
// buffers without losing what the operator did not change.
//
// Records are written by the door program too, so a stored value may be
// longer than its form field. Such a value is shown cut to the field's width
// and kept whole beside the buffer: when the record is saved and the buffer
// still holds exactly the cut text, the whole stored value is written back.
#include <cstdint>
#include <string>
#include <vector>

#include "schema/field_rules.h"
#include "tablestore/db.h"

// One screen buffer (width + 1 bytes) bound to a field of a table.
struct FIELD_BINDING {
    int16_t field;  // field position in the table
    char* buffer;
    uint16_t width;
};

// The binding of field to buffer, as wide as the field's rule among rules
// (a table's rules in field order).
constexpr FIELD_BINDING bind_field(const FIELD_RULE* rules, int16_t field, char* buffer) {
    return {field, buffer, rules[field].width};
}

// The whole stored values of the last record loaded through bindings, by
// table field position ("" for a field the record does not have).
struct LOADED_RECORD {
    std::vector<std::string> values;
};

// Reads the record under the index into buffer (capacity bytes) and points
// values (field_count + 1 entries, null where the record has no value) into
// it. 1 when the record was read whole; 0 when its length is not available,
// it does not fit (capacity or more bytes) or the read fails.
int read_current_record(DBTABLE* table, DBINDEX* index, char* buffer, uint16_t capacity, char** values,
                        int field_count);

// Reads the record under the index whole, however long, into record and
// points values (field_count + 1 entries) into it: for screens that only
// show or search records. 1, or 0 when it cannot be read (values are then
// all null).
int read_whole_record(DBTABLE* table, DBINDEX* index, std::vector<char>* record, std::vector<char*>* values,
                      int field_count);

// The value of field, or "" when the record has none (a null value) or the
// table has no such field.
const char* field_or_empty(char* const* values, int field_count, int field);

// Copies each bound field of values (field_count entries) into its buffer,
// cut to the width, and keeps the whole values in loaded.
void load_bound_fields(LOADED_RECORD* loaded, char* const* values, int field_count,
                       const FIELD_BINDING* bindings, int binding_count);

// The text to store for binding: the whole loaded value when the buffer still
// holds its cut form, otherwise the buffer. A record that was never loaded
// (loaded holds no values) always gives the buffer.
const char* bound_field_value(const LOADED_RECORD* loaded, const FIELD_BINDING& binding);

// Fills values (one entry per table field, then a null) from the bindings.
void store_bound_fields(const LOADED_RECORD* loaded, const FIELD_BINDING* bindings, int binding_count,
                        const char** values, int field_count);
