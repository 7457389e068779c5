// Moving the cursor of an index: first, next, last and find.
//
// The physical index walks the data file's entries and skips free blocks. A
// named index is the engine cursor of its own handle; it counts as on a
// record only while the key under that cursor starts with the index number.
#include "platform/files/dos_file.h"
#include "tablestore/datafile_format.h"
#include "tablestore/db_internal.h"

namespace {

int set_state(DBINDEX* index, int state) {
    index->state = static_cast<int16_t>(state);
    return state;
}

int physical_end(DBINDEX* index) {
    index->position = 0;
    return set_state(index, DB_PAST_END);
}

// Positions the physical index on the first record at or after `position`.
// The end of the file, where there is no whole length word, ends the scan
// (DBE_DATA_IO is left behind). Before it, a length word of 0 cannot start
// an entry (every field takes a byte): it is damage, and the scan fails
// there (DBE_DATA_IO, its offset in `damage`), as it fails at a read that
// fails: a scan that stopped there would look complete. A failed scan
// leaves the index where it was.
int physical_scan(DBTABLE* table, DBINDEX* index, uint32_t position) {
    index->damage = 0;
    for (;;) {
        const int32_t file_length = dos_length(table->data_fd);
        if (file_length < 0) return db_fail(DBE_DATA_IO);
        if (int64_t{position} + LENGTH_WORD_SIZE > file_length) {
            db_errno = DBE_DATA_IO;
            return physical_end(index);
        }
        int16_t length = 0;
        if (read_length_word(table->data_fd, position, &length) != 1) return -1;
        if (length == 0) {
            index->damage = position;
            return db_fail(DBE_DATA_IO);
        }
        if (length > 0) {
            index->position = position;
            return set_state(index, DB_ON_RECORD);
        }
        position = entry_end(position, length);
    }
}

// Turns the engine's cursor result into the index state after a positioning.
int state_from_prefix(DBINDEX* index, int on_other_keys) {
    const int matches = key_prefix_matches(index);
    if (matches == -1) return -1;
    return set_state(index, matches == 1 ? DB_ON_RECORD : on_other_keys);
}

}  // namespace

int physical_first(DBTABLE* table, DBINDEX* index) { return physical_scan(table, index, table->data_start); }

int physical_next(DBTABLE* table, DBINDEX* index) {
    if (index->state == DB_BEFORE_FIRST) return physical_first(table, index);
    if (index->state == DB_PAST_END) return DB_PAST_END;
    int16_t length = 0;
    if (read_length_word(table->data_fd, index->position, &length) != 1) return -1;
    return physical_scan(table, index, entry_end(index->position, length));
}

int current_position(DBINDEX* index, uint32_t* position) {
    if (index->number == 0) {
        *position = index->position;
        return 1;
    }
    int32_t value = 0;
    const int rc = ix_current(index->handle, &value);
    if (rc == IX_ON_ENTRY) {
        // A record lies after the data file's header: an entry naming a
        // position inside it (0 among them) is damage of the index file,
        // refused before the field names are read as a record, or written
        // over by an update or a deletion.
        if (static_cast<uint32_t>(value) < index->table->data_start) return db_fail(DBE_INDEX_ENGINE);
        *position = static_cast<uint32_t>(value);
        return 1;
    }
    if (rc == IX_BEFORE_FIRST || rc == IX_PAST_END) return set_state(index, rc);
    if (rc == -1) return db_fail(DBE_INDEX_ENGINE);
    return rc;
}

int refresh_state(DBINDEX* index) {
    int32_t value = 0;
    const int rc = ix_current(index->handle, &value);
    if (rc == IX_ON_ENTRY) {
        const int matches = key_prefix_matches(index);
        set_state(index, matches == 1 ? DB_ON_RECORD : DB_PAST_END);
        return matches == -1 ? -1 : 1;
    }
    if (rc == IX_BEFORE_FIRST || rc == IX_PAST_END) {
        set_state(index, rc);
        return 1;
    }
    return db_fail(DBE_INDEX_ENGINE);
}

int db_first_record(DBTABLE* table, DBINDEX* index) {
    if (!index_prologue(table, index)) return -1;
    if (index->number == 0) return physical_first(table, index);
    const uint8_t key = static_cast<uint8_t>(index->number & 0xFF);
    int32_t value = 0;
    const int rc = ix_find(index->handle, &key, 1, &value);
    if (rc == IX_FOUND || rc == IX_NOT_FOUND) return state_from_prefix(index, DB_PAST_END);
    if (rc == IX_PAST_END) return set_state(index, DB_PAST_END);
    db_errno = DBE_INDEX_ENGINE;
    return rc;
}

int db_next_record(DBTABLE* table, DBINDEX* index) {
    if (!index_prologue(table, index)) return -1;
    if (index->state == DB_BEFORE_FIRST) return db_first_record(table, index);
    if (index->state == DB_PAST_END) return DB_PAST_END;
    if (index->number == 0) return physical_next(table, index);
    int32_t value = 0;
    const int rc = ix_next(index->handle, &value);
    if (rc == IX_ON_ENTRY) return state_from_prefix(index, DB_PAST_END);
    if (rc == IX_BEFORE_FIRST || rc == IX_PAST_END) return set_state(index, rc);
    if (rc == -1) return db_fail(DBE_INDEX_ENGINE);
    return rc;
}

int db_last_record(DBTABLE* table, DBINDEX* index) {
    if (!index_prologue(table, index)) return -1;
    if (index->number == 0) return db_fail(DBE_PHYSICAL_INDEX);
    const uint8_t key = static_cast<uint8_t>((index->number + 1) & 0xFF);
    int32_t value = 0;
    if (ix_find(index->handle, &key, 1, &value) == -1) return db_fail(DBE_INDEX_ENGINE);
    const int rc = ix_prev(index->handle, &value);
    if (rc == IX_ON_ENTRY) return state_from_prefix(index, DB_BEFORE_FIRST);
    if (rc == IX_BEFORE_FIRST || rc == IX_PAST_END) return set_state(index, rc);
    if (rc == -1) return db_fail(DBE_INDEX_ENGINE);
    return rc;
}

int db_find_record(DBTABLE* table, DBINDEX* index, const char* const* key_values) {
    if (!index_prologue(table, index)) return -1;
    if (index->number == 0) return db_fail(DBE_PHYSICAL_INDEX);
    const int length = build_search_key(index, key_values, key_buffer.bytes, key_buffer.capacity);
    if (length < 0) return db_fail(DBE_KEY_TOO_LONG);
    key_buffer.length = static_cast<uint16_t>(length);
    int32_t value = 0;
    const int rc = ix_find(index->handle, key_buffer.bytes, static_cast<int16_t>(length), &value);
    if (rc == IX_FOUND) {
        set_state(index, DB_ON_RECORD);
        return DB_FOUND;
    }
    if (rc == IX_NOT_FOUND) {
        set_state(index, key_prefix_matches(index) == 1 ? DB_ON_RECORD : DB_PAST_END);
        return DB_NOT_FOUND;
    }
    if (rc == IX_BEFORE_FIRST || rc == IX_PAST_END) {
        set_state(index, rc);
        return DB_NOT_FOUND;
    }
    return db_fail(DBE_INDEX_ENGINE);
}
