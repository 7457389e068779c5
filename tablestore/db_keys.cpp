// The key space of a table's index file, by the first key byte:
//   0x00        directory entry: index name, NUL, each key field name and a
//               NUL; value: the index number
//   1..127      index entry of that index number: each key field's text and
//               a NUL, in key order; value: the record's position
//   0xFE, 0xFF  free-space entries (db_space.cpp)
// Directory entries are outside input: make_index checks every name and
// number before it builds an index from one.
#include <cstdlib>
#include <cstring>

#include "platform/ascii_case.h"
#include "tablestore/db_internal.h"

namespace {

// Appends text and its NUL at *length; false when it does not fit.
bool append_text(uint8_t* buffer, int capacity, int* length, const char* text) {
    const size_t size = std::strlen(text) + 1;
    if (static_cast<size_t>(*length) + size > static_cast<size_t>(capacity)) return false;
    std::memcpy(buffer + *length, text, size);
    *length += static_cast<int>(size);
    return true;
}

bool number_in_use(const DBTABLE* table, int number) {
    for (const DBINDEX* index = table->indexes; index != nullptr; index = index->next)
        if (index->number == number) return true;
    return false;
}

int field_number(const DBTABLE* table, const char* name) {
    for (int i = 0; i < table->field_count; ++i)
        if (ascii_same_ignoring_case(table->field_names[i], name)) return i;
    return -1;
}

DBINDEX* new_index(DBTABLE* table, const char* name, size_t name_length, int16_t number, int key_count) {
    DBINDEX* index = static_cast<DBINDEX*>(std::calloc(1, sizeof(DBINDEX)));
    if (index == nullptr) return nullptr;
    index->name = copy_text(name, name_length);
    index->key_fields = static_cast<int16_t*>(std::calloc(key_count + 1, sizeof(int16_t)));
    if (index->name == nullptr || index->key_fields == nullptr) {
        free_index(index);
        return nullptr;
    }
    index->number = number;
    index->table = table;
    index->key_count = static_cast<int16_t>(key_count);
    index->state = DB_BEFORE_FIRST;
    return index;
}

DBINDEX* fail_index(DBINDEX* index, int16_t code) {
    free_index(index);
    db_errno = code;
    return nullptr;
}

}  // namespace

void free_index(DBINDEX* index) {
    if (index == nullptr) return;
    std::free(index->name);
    std::free(index->key_fields);
    std::free(index);
}

int build_directory_key(const char* name, FIELDLIST fields, uint8_t* buffer, int capacity) {
    int length = 0;
    if (capacity < 1) return db_fail(DBE_KEY_TOO_LONG);
    buffer[length++] = KEY_DIRECTORY;
    if (!append_text(buffer, capacity, &length, name)) return db_fail(DBE_KEY_TOO_LONG);
    for (int i = 0; fields != nullptr && fields[i] != nullptr; ++i)
        if (!append_text(buffer, capacity, &length, fields[i])) return db_fail(DBE_KEY_TOO_LONG);
    return length;
}

DBINDEX* make_physical_index(DBTABLE* table) {
    DBINDEX* index = new_index(table, PHYSICAL_INDEX_NAME, std::strlen(PHYSICAL_INDEX_NAME), 0, table->field_count);
    if (index == nullptr) {
        db_errno = DBE_NO_MEMORY;
        return nullptr;
    }
    for (int i = 0; i < table->field_count; ++i) index->key_fields[i] = static_cast<int16_t>(i);
    return index;
}

// A directory entry that is not terminated, repeats or exceeds an index
// number, or names a field the table does not have makes no index
// (DBE_INDEX_FILE).
DBINDEX* make_index(DBTABLE* table, const uint8_t* key, int length, int32_t number) {
    if (length < 2 || key[0] != KEY_DIRECTORY || number < 0 || number > MAX_INDEX_NUMBER ||
        number_in_use(table, number)) {
        db_errno = DBE_INDEX_FILE;
        return nullptr;
    }
    const char* name = reinterpret_cast<const char*>(key + 1);
    const char* name_end = static_cast<const char*>(std::memchr(name, '\0', static_cast<size_t>(length - 1)));
    if (name_end == nullptr) {
        db_errno = DBE_INDEX_FILE;
        return nullptr;
    }
    if (number == 0) {
        DBINDEX* index = make_physical_index(table);
        if (index == nullptr) return nullptr;
        char* own_name = copy_text(name, static_cast<size_t>(name_end - name));
        if (own_name == nullptr) return fail_index(index, DBE_NO_MEMORY);
        std::free(index->name);
        index->name = own_name;
        return index;
    }

    const char* fields = name_end + 1;
    const int32_t fields_size = length - 1 - static_cast<int32_t>(name_end - name) - 1;
    if (fields_size > 0 && fields[fields_size - 1] != '\0') {
        db_errno = DBE_INDEX_FILE;
        return nullptr;
    }
    const int key_count = count_fields(fields, fields_size);
    DBINDEX* index = new_index(table, name, static_cast<size_t>(name_end - name), static_cast<int16_t>(number), key_count);
    if (index == nullptr) {
        db_errno = DBE_NO_MEMORY;
        return nullptr;
    }
    const char* field = fields;
    for (int i = 0; i < key_count; ++i) {
        const int found = field_number(table, field);
        if (found < 0) return fail_index(index, DBE_INDEX_FILE);
        index->key_fields[i] = static_cast<int16_t>(found);
        field += std::strlen(field) + 1;
    }
    index->handle = open_index_handle(table, table->index_path, table_key_compare);
    if (index->handle == nullptr) return fail_index(index, DBE_INDEX_ENGINE);
    return index;
}

int next_index_number(const DBTABLE* table) {
    for (int number = 1; number <= MAX_INDEX_NUMBER; ++number)
        if (!number_in_use(table, number)) return number;
    return db_fail(DBE_TOO_MANY_INDEXES);
}

// A null value ends the key: the search then covers the fields before it.
int build_search_key(const DBINDEX* index, const char* const* values, uint8_t* buffer, int capacity) {
    if (capacity < 1) return -1;
    int length = 0;
    buffer[length++] = static_cast<uint8_t>(index->number & 0xFF);
    for (int i = 0; i < index->key_count && values[i] != nullptr; ++i)
        if (!append_text(buffer, capacity, &length, values[i])) return -1;
    return length;
}

int build_record_key(const DBINDEX* index, const char* const* values, uint8_t* buffer, int capacity) {
    if (capacity < 1) return db_fail(DBE_KEY_TOO_LONG);
    int length = 0;
    buffer[length++] = static_cast<uint8_t>(index->number & 0xFF);
    for (int i = 0; i < index->key_count; ++i) {
        const char* value = values[index->key_fields[i]];
        if (value == nullptr) break;
        if (!append_text(buffer, capacity, &length, value)) return db_fail(DBE_KEY_TOO_LONG);
    }
    return length;
}

int key_prefix_matches(DBINDEX* index) {
    uint8_t first[2] = {};
    const int rc = ix_read_key(index->handle, first, 1);
    if (rc == 1) return static_cast<int8_t>(first[0]) == index->number ? 1 : 0;
    if (rc == -1) return db_fail(DBE_INDEX_ENGINE);
    return db_fail(DBE_NO_RECORD);
}
