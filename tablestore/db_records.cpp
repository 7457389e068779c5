// Adding, reading, updating and deleting records, with every named index kept
// in step. A failure part way leaves the data file and the indexes as far as
// they got, and the result reports it; inside a transaction the caller's
// rollback undoes it.
#include <cstdlib>
#include <cstring>

#include "tablestore/db_internal.h"

namespace {

// Inserts the record's key into every named index. 1, or -1 when any index
// failed (the others are still done).
int insert_keys(DBTABLE* table, const char* const* values, uint32_t position) {
    int result = 1;
    for (DBINDEX* index = table->indexes; index != nullptr; index = index->next) {
        if (index->number == 0) continue;
        const int length = build_record_key(index, values, key_buffer.bytes, key_buffer.capacity);
        if (length < 0) {
            result = -1;
            continue;
        }
        if (ix_insert(index->handle, key_buffer.bytes, static_cast<int16_t>(length),
                      static_cast<int32_t>(position), 1) != 1)
            result = db_fail(DBE_INDEX_ENGINE);
    }
    return result;
}

// Puts the given index on the record just added.
int position_on_new_record(DBINDEX* index, const char* const* values, uint32_t position) {
    index->state = DB_ON_RECORD;
    if (index->number == 0) {
        index->position = position;
        index->damage = 0;
        return 1;
    }
    const int length = build_record_key(index, values, key_buffer.bytes, key_buffer.capacity);
    if (length < 0) return -1;
    int32_t found = static_cast<int32_t>(position);
    if (ix_find_exact(index->handle, key_buffer.bytes, static_cast<int16_t>(length), &found) != IX_FOUND)
        return db_fail(DBE_INDEX_ENGINE);
    return 1;
}

// Replaces every named index's entry of the record (old values at old
// position) by one for the new values at the new position.
int rekey_indexes(DBTABLE* table, const char* const* old_values, uint32_t old_position,
                  const char* const* new_values, uint32_t new_position) {
    uint8_t* new_key = static_cast<uint8_t*>(std::malloc(key_buffer.capacity));
    if (new_key == nullptr) return db_fail(DBE_NO_MEMORY);
    int result = 1;
    for (DBINDEX* index = table->indexes; index != nullptr; index = index->next) {
        if (index->number == 0) {
            index->position = new_position;
            index->damage = 0;
            index->state = DB_ON_RECORD;
            continue;
        }
        const int old_length = build_record_key(index, old_values, key_buffer.bytes, key_buffer.capacity);
        const int new_length = build_record_key(index, new_values, new_key, key_buffer.capacity);
        if (old_length < 0 || new_length < 0) {
            result = -1;
            continue;
        }
        if (ix_replace(index->handle, key_buffer.bytes, static_cast<int16_t>(old_length),
                       static_cast<int32_t>(old_position), new_key, static_cast<int16_t>(new_length),
                       static_cast<int32_t>(new_position), 1) != 1)
            result = db_fail(DBE_INDEX_ENGINE);
        if (refresh_state(index) != 1) result = -1;
    }
    std::free(new_key);
    return result;
}

// Removes the record's entry from every named index and moves the physical
// index on by one record.
int remove_keys(DBTABLE* table, const char* const* values, uint32_t position) {
    int result = 1;
    for (DBINDEX* index = table->indexes; index != nullptr; index = index->next) {
        if (index->number == 0) {
            if (physical_next(table, index) == -1) result = -1;
            continue;
        }
        const int length = build_record_key(index, values, key_buffer.bytes, key_buffer.capacity);
        if (length < 0) {
            result = -1;
            continue;
        }
        if (ix_delete(index->handle, key_buffer.bytes, static_cast<int16_t>(length),
                      static_cast<int32_t>(position)) != 1)
            result = db_fail(DBE_INDEX_ENGINE);
        if (refresh_state(index) != 1) result = -1;
    }
    return result;
}

}  // namespace

// An index argument that is not an index of the table is refused before
// anything is written.
int db_add_record(DBTABLE* table, DBINDEX* index, const char* const* values) {
    if (!write_prologue(table)) return -1;
    if (index != nullptr && !index_of_table(table, index)) return db_fail(DBE_BAD_INDEX);
    uint32_t position = 0;
    if (store_record(table, values, &position) != 1) return -1;
    int result = insert_keys(table, values, position);
    if (index != nullptr && result == 1) result = position_on_new_record(index, values, position);
    return result;
}

int db_record_length(DBTABLE* table, DBINDEX* index, int16_t* length) {
    *length = 0;
    if (!index_prologue(table, index)) return -1;
    if (index->state != DB_ON_RECORD) return index->state;
    uint32_t position = 0;
    const int rc = current_position(index, &position);
    if (rc != 1) return rc;
    index->state = DB_ON_RECORD;
    return read_length_word(table->data_fd, position, length);
}

int db_record_position(DBTABLE* table, DBINDEX* index, uint32_t* position) {
    *position = 0;
    if (!index_prologue(table, index)) return -1;
    if (index->number == 0 && index->damage != 0) {
        *position = index->damage;
        return 1;
    }
    if (index->state != DB_ON_RECORD) return index->state;
    return current_position(index, position);
}

// The buffer ends up holding at most size - 1 bytes of the body and a NUL
// after them; nothing is written at or past buffer[size].
int db_read_record(DBTABLE* table, DBINDEX* index, char** values, char* buffer, uint16_t size) {
    if (!index_prologue(table, index)) return -1;
    if (index->state != DB_ON_RECORD) return index->state;
    uint32_t position = 0;
    const int rc = current_position(index, &position);
    if (rc != 1) return rc;
    if (index->number == 0 && position == 0) return db_fail(DBE_NO_RECORD);
    index->state = DB_ON_RECORD;
    const int32_t count = read_record_into(table->data_fd, position, buffer, size);
    if (count < 0) return -1;
    if (size > 0) buffer[count] = '\0';
    split_fields(buffer, count, values, table->field_count);
    return 1;
}

int db_update_record(DBTABLE* table, DBINDEX* index, const char* const* values) {
    if (!index_prologue(table, index)) return -1;
    if (!write_prologue(table)) return -1;
    if (index->state != DB_ON_RECORD) return index->state;
    uint32_t old_position = 0;
    const int rc = current_position(index, &old_position);
    if (rc != 1) return rc;
    RECORD_SLOT* old = load_record(table->data_fd, old_position, table->field_count);
    if (old == nullptr) return -1;
    const int32_t old_size = old->count;

    int result = -1;
    uint16_t* lengths = static_cast<uint16_t*>(std::calloc(table->field_count + 1, sizeof(uint16_t)));
    const int32_t new_length = lengths != nullptr ? record_lengths(table, values, lengths) : db_fail(DBE_NO_MEMORY);
    if (new_length >= 0) {
        uint32_t new_position = old_position;
        int placed = -1;
        if (old_size < new_length) {
            placed = store_record(table, values, &new_position);
            if (placed == 1) placed = release_moved_slot(table, old_position, old_size);
        } else {
            placed = rewrite_record(table, values, lengths, old_position, new_length, old_size);
        }
        if (placed == 1)
            result = rekey_indexes(table, old->values, old_position, values, new_position);
        else
            result = placed;
    }
    std::free(lengths);
    release_record_slot();
    return result;
}

// Without free-space entries (physical-only mode) a record cannot be given
// up, and nothing is changed.
int db_delete_record(DBTABLE* table, DBINDEX* index) {
    if (!index_prologue(table, index)) return -1;
    if (!write_prologue(table)) return -1;
    if (index->state != DB_ON_RECORD) return db_fail(DBE_NO_RECORD);
    if (table->free_handle == nullptr) return db_fail(DBE_INDEX_ENGINE);
    uint32_t position = 0;
    const int rc = current_position(index, &position);
    if (rc != 1) return rc;
    RECORD_SLOT* record = load_record(table->data_fd, position, table->field_count);
    if (record == nullptr) return -1;
    int result = release_space(table, position, record->count);
    if (result == 1) result = remove_keys(table, record->values, position);
    release_record_slot();
    return result;
}
