// Named indexes: creating one over the records present, finding one by name,
// and listing names and key fields.
#include <cstdlib>

#include "platform/ascii_case.h"
#include "tablestore/db_internal.h"

namespace {

// Ignores case because keys in the index file compare with letters folded. The physical index is
// found by name through this same list, so its name cannot be taken either.
bool table_has_index(const DBTABLE* table, const char* name) {
    for (const DBINDEX* index = table->indexes; index != nullptr; index = index->next)
        if (ascii_same_ignoring_case(index->name, name)) return true;
    return false;
}

bool table_has_field(const DBTABLE* table, const char* name) {
    for (int i = 0; i < table->field_count; ++i)
        if (ascii_same_ignoring_case(table->field_names[i], name)) return true;
    return false;
}

// Makes room for `entries` pointers in a cache. false when memory is short.
bool reserve(NAME_CACHE* cache, int entries) {
    // The old array is freed rather than copied, so callers refill every slot and a list returned
    // earlier may dangle. With room for 4, asking for 3 keeps the array, while asking for 6
    // replaces it. On failure names and capacity are both zero, so the next call allocates again.
    if (cache->capacity >= entries) return true;
    std::free(cache->names);
    cache->names = static_cast<const char**>(std::calloc(static_cast<size_t>(entries), sizeof(char*)));
    cache->capacity = cache->names != nullptr ? static_cast<uint16_t>(entries) : 0;
    return cache->names != nullptr;
}

void release(NAME_CACHE* cache) {
    std::free(cache->names);
    *cache = {nullptr, 0};
}

}  // namespace

// Keys every record of the table into the new index, in physical order.
// db_errno keeps the first failure, although the scan's own steps clear it.
int build_index(DBTABLE* table, DBINDEX* index) {
    DBINDEX* physical = db_get_index(table, PHYSICAL_INDEX_NAME);
    if (physical == nullptr) return -1;
    int result = 1;
    int16_t first_error = DBE_NONE;
    int rc = db_first_record(table, physical);
    // A record that cannot be loaded, keyed or inserted does not stop the scan: later records are
    // still keyed, and the result becomes -1.
    while (rc == DB_ON_RECORD) {
        RECORD_SLOT* record = load_record(table->data_fd, physical->position, table->field_count);
        int length = -1;
        if (record != nullptr) length = build_record_key(index, record->values, key_buffer.bytes, key_buffer.capacity);
        if (length >= 0 && ix_insert(index->handle, key_buffer.bytes, static_cast<int16_t>(length),
                                     static_cast<int32_t>(physical->position), 1) != 1)
            length = db_fail(DBE_INDEX_ENGINE);
        if (length < 0) {
            result = -1;
            if (first_error == DBE_NONE) first_error = db_errno;
        }
        // The values point into the slot's bytes, so the slot is released only after the key has
        // been built from them.
        release_record_slot();
        rc = db_next_record(table, physical);
    }
    if (rc == -1) return -1;
    if (result == -1) db_errno = first_error;
    return result;
}

int db_create_index(DBTABLE* table, const char* name, FIELDLIST fields) {
    if (!write_prologue(table)) return -1;
    // Both name checks come before the directory insert, so a refused name or field leaves the
    // index file unchanged.
    if (table_has_index(table, name)) return db_fail(DBE_INDEX_EXISTS);
    for (int i = 0; fields != nullptr && fields[i] != nullptr; ++i)
        if (!table_has_field(table, fields[i])) return db_fail(DBE_NO_SUCH_FIELD);
    const int length = build_directory_key(name, fields, key_buffer.bytes, key_buffer.capacity);
    if (length < 0) return -1;
    key_buffer.length = static_cast<uint16_t>(length);
    const int number = next_index_number(table);
    if (number < 0) return -1;
    if (table->dir_handle == nullptr ||
        ix_insert(table->dir_handle, key_buffer.bytes, static_cast<int16_t>(length), number, 0) != 1)
        return db_fail(DBE_INDEX_ENGINE);
    // The directory key must be used up here, since build_index overwrites key_buffer with record
    // keys.
    DBINDEX* index = make_index(table, key_buffer.bytes, length, number);
    if (index == nullptr) return -1;
    ++table->index_count;
    // The index has to be in the table's list before the closing db_first_record, whose prologue
    // checks the handles.
    list_push(reinterpret_cast<void**>(&table->indexes), index);
    const int built = build_index(table, index);
    if (built != 1) return built;
    // An empty table leaves the cursor past the end, which still counts as success. The call also
    // clears the db_errno that the physical scan leaves when it stops at the end of the file.
    return db_first_record(table, index) == -1 ? -1 : 1;
}

DBINDEX* db_get_index(DBTABLE* table, const char* name) {
    if (!table_prologue(table)) return nullptr;
    for (DBINDEX* index = table->indexes; index != nullptr; index = index->next)
        if (ascii_same_ignoring_case(index->name, name)) return index;
    // The error tells a table with no index file from one whose index file lacks this name.
    db_errno = table->index_path != nullptr ? DBE_INDEX_NOT_FOUND : DBE_INDEX_FILE;
    return nullptr;
}

FIELDLIST db_index_names(DBTABLE* table) {
    db_errno = DBE_NONE;
    if (table == nullptr) {
        release(&index_name_cache);
        return nullptr;
    }
    if (!table_prologue(table)) return nullptr;
    // The extra slot holds the closing null. With an index_count of 3, 4 slots are reserved, and
    // the loop stops at 3 names even if the list is longer.
    if (!reserve(&index_name_cache, table->index_count + 1)) {
        db_errno = DBE_NO_MEMORY;
        return nullptr;
    }
    int count = 0;
    for (const DBINDEX* index = table->indexes; index != nullptr && count < table->index_count; index = index->next)
        index_name_cache.names[count++] = index->name;
    index_name_cache.names[count] = nullptr;
    return index_name_cache.names;
}

// The array is a shared cache that the next call overwrites, and its strings belong to the table,
// so callers free neither. A null table releases the cache.
FIELDLIST db_index_fields(DBTABLE* table, DBINDEX* index) {
    db_errno = DBE_NONE;
    if (table == nullptr) {
        release(&key_field_cache);
        return nullptr;
    }
    if (!index_prologue(table, index)) return nullptr;
    if (!reserve(&key_field_cache, index->key_count + 1)) {
        db_errno = DBE_NO_MEMORY;
        return nullptr;
    }
    // key_fields holds field numbers, so the names come out in key order, not in the table's field
    // order.
    for (int i = 0; i < index->key_count; ++i) key_field_cache.names[i] = table->field_names[index->key_fields[i]];
    key_field_cache.names[index->key_count] = nullptr;
    return key_field_cache.names;
}
