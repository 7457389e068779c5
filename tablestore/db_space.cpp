// Free space in the data file, and placing records into it.
//
// Every free block has exactly two entries in the table's index file, both
// handled through free_handle:
//   size entry      key 0xFF, size (2 bytes, big-endian)      value: position
//   position entry  key 0xFE, position (4 bytes, big-endian)  value: size
// Size entries sort after everything else, so the last entry of the tree is
// the largest free block (the one at the highest position among equals).
// A record always goes into the largest free block (worst fit) or at the end
// of the file; released space merges with free neighbours on both sides.
#include <cstdint>
#include <cstdlib>

#include "platform/files/dos_file.h"
#include "tablestore/datafile_format.h"
#include "tablestore/db_internal.h"

namespace {

struct FREE_BLOCK {
    bool present;
    uint32_t position;
    int32_t size;
};

// The free block whose position entry is under the cursor, if it is one.
FREE_BLOCK block_under_cursor(IXHANDLE* handle, int cursor_result, int32_t value) {
    FREE_BLOCK block = {false, 0, 0};
    if (cursor_result != IX_ON_ENTRY && cursor_result != IX_FOUND && cursor_result != IX_NOT_FOUND) return block;
    uint8_t key[POSITION_KEY_LENGTH + 1] = {};
    if (ix_read_key(handle, key, POSITION_KEY_LENGTH) != 1 || key[0] != KEY_FREE_BY_POSITION) return block;
    return {true, position_in_key(key), value};
}

// Replaces both entries of the free block (old_position, old_size) by those of
// (new_position, new_size).
int replace_entries(IXHANDLE* handle, uint32_t old_position, int32_t old_size, uint32_t new_position,
                    int32_t new_size) {
    uint8_t old_key[POSITION_KEY_LENGTH];
    uint8_t new_key[POSITION_KEY_LENGTH];
    size_key(old_key, old_size);
    size_key(new_key, new_size);
    if (ix_replace(handle, old_key, SIZE_KEY_LENGTH, static_cast<int32_t>(old_position), new_key,
                   SIZE_KEY_LENGTH, static_cast<int32_t>(new_position), 1) != 1)
        return db_fail(DBE_INDEX_ENGINE);
    position_key(old_key, old_position);
    position_key(new_key, new_position);
    if (ix_replace(handle, old_key, POSITION_KEY_LENGTH, old_size, new_key, POSITION_KEY_LENGTH, new_size, 1) != 1)
        return db_fail(DBE_INDEX_ENGINE);
    return 1;
}

int remove_entries(IXHANDLE* handle, uint32_t position, int32_t size) {
    uint8_t key[POSITION_KEY_LENGTH];
    size_key(key, size);
    if (ix_delete(handle, key, SIZE_KEY_LENGTH, static_cast<int32_t>(position)) != 1)
        return db_fail(DBE_INDEX_ENGINE);
    position_key(key, position);
    if (ix_delete(handle, key, POSITION_KEY_LENGTH, size) != 1) return db_fail(DBE_INDEX_ENGINE);
    return 1;
}

int insert_entries(IXHANDLE* handle, uint32_t position, int32_t size) {
    uint8_t key[POSITION_KEY_LENGTH];
    size_key(key, size);
    if (ix_insert(handle, key, SIZE_KEY_LENGTH, static_cast<int32_t>(position), 1) != 1)
        return db_fail(DBE_INDEX_ENGINE);
    position_key(key, position);
    if (ix_insert(handle, key, POSITION_KEY_LENGTH, size, 0) != 1) return db_fail(DBE_INDEX_ENGINE);
    return 1;
}

// Writes the free block's length word; its entries are the caller's.
int mark_free(DBTABLE* table, uint32_t position, int32_t size) {
    return write_length_word(table->data_fd, position, static_cast<int16_t>(-size));
}

bool mergeable(int64_t size) { return size > 0 && size <= MAX_SLOT_SIZE; }

// A free-space entry is trusted only where the data file agrees with it: the
// block lies among the entries, at or after the first record and at an
// offset a DOS file can have, and the length word there marks a free block
// of that size. Any other entry is damage of the index file, refused
// (DBE_INDEX_ENGINE; DBE_DATA_IO when the length word cannot be read) before
// a byte is written: a record or a merged free block put there would
// overwrite the field names or a live record.
int confirm_free_block(const DBTABLE* table, uint32_t position, int32_t size) {
    if (position < table->data_start || position > INT32_MAX) return db_fail(DBE_INDEX_ENGINE);
    int16_t length = 0;
    if (read_length_word(table->data_fd, position, &length) != 1) return -1;
    return length == -size ? 1 : db_fail(DBE_INDEX_ENGINE);
}

}  // namespace

void size_key(uint8_t* key, int32_t size) {
    key[0] = KEY_FREE_BY_SIZE;
    key[1] = static_cast<uint8_t>((size >> 8) & 0xFF);
    key[2] = static_cast<uint8_t>(size & 0xFF);
}

int32_t size_in_key(const uint8_t* key) { return (key[1] << 8) | key[2]; }

uint32_t position_in_key(const uint8_t* key) {
    return (static_cast<uint32_t>(key[1]) << 24) | (static_cast<uint32_t>(key[2]) << 16) |
           (static_cast<uint32_t>(key[3]) << 8) | key[4];
}

void position_key(uint8_t* key, uint32_t position) {
    key[0] = KEY_FREE_BY_POSITION;
    key[1] = static_cast<uint8_t>(position >> 24);
    key[2] = static_cast<uint8_t>(position >> 16);
    key[3] = static_cast<uint8_t>(position >> 8);
    key[4] = static_cast<uint8_t>(position);
}

int largest_free_block(IXHANDLE* handle, int32_t* size, uint32_t* position) {
    int32_t value = 0;
    const int rc = ix_last(handle, &value);
    if (rc == -1) return db_fail(DBE_INDEX_ENGINE);
    if (rc != IX_ON_ENTRY) return 0;
    uint8_t key[SIZE_KEY_LENGTH + 1] = {};
    if (ix_read_key(handle, key, SIZE_KEY_LENGTH) != 1) return db_fail(DBE_INDEX_ENGINE);
    if (key[0] != KEY_FREE_BY_SIZE) return 0;
    *size = size_in_key(key);
    *position = static_cast<uint32_t>(value);
    return 1;
}

// Result: the position of the room found, 0 on failure. `need` is raised to
// the whole block when the record takes one.
uint32_t allocate_space(DBTABLE* table, int32_t* need) {
    int32_t size = 0;
    uint32_t position = 0;
    int found = 0;
    if (table->free_handle != nullptr) {
        found = largest_free_block(table->free_handle, &size, &position);
        if (found == -1) return 0;
    }
    if (found == 1 && *need <= size) {
        if (confirm_free_block(table, position, size) != 1) return 0;
        if (takes_whole_block(*need, size)) {
            *need = size;
            return remove_entries(table->free_handle, position, size) == 1 ? position : 0;
        }
        const int32_t rest = size - *need - LENGTH_WORD_SIZE;
        const uint32_t rest_position = position + static_cast<uint32_t>(*need) + LENGTH_WORD_SIZE;
        if (mark_free(table, rest_position, rest) != 1) return 0;
        return replace_entries(table->free_handle, position, size, rest_position, rest) == 1 ? position : 0;
    }
    const int32_t end = dos_seek(table->data_fd, 0, DOS_SEEK_END);
    if (end <= 0) {
        db_errno = DBE_DATA_IO;
        return 0;
    }
    return static_cast<uint32_t>(end);
}

// Without an index file (physical-only mode) the free block cannot be listed,
// but its length word is still written: the entries keep tiling the file and
// a moved record leaves no second copy behind. The result is then -1
// (DBE_INDEX_ENGINE).
int release_space(DBTABLE* table, uint32_t position, int32_t size) {
    IXHANDLE* handle = table->free_handle;
    if (handle == nullptr) {
        mark_free(table, position, size);
        return db_fail(DBE_INDEX_ENGINE);
    }
    uint8_t key[POSITION_KEY_LENGTH];
    position_key(key, position);
    int32_t value = 0;
    int rc = ix_find(handle, key, POSITION_KEY_LENGTH, &value);
    if (rc == -1) return db_fail(DBE_INDEX_ENGINE);
    const FREE_BLOCK next = block_under_cursor(handle, rc, value);
    rc = ix_prev(handle, &value);
    if (rc == -1) return db_fail(DBE_INDEX_ENGINE);
    const FREE_BLOCK previous = block_under_cursor(handle, rc, value);

    const bool previous_adjacent =
        previous.present && previous.position + static_cast<uint32_t>(previous.size) + LENGTH_WORD_SIZE == position;
    const bool next_adjacent =
        next.present && position + static_cast<uint32_t>(size) + LENGTH_WORD_SIZE == next.position;
    const int64_t both = int64_t{previous.size} + size + next.size + 2 * LENGTH_WORD_SIZE;
    const int64_t with_previous = int64_t{previous.size} + size + LENGTH_WORD_SIZE;
    const int64_t with_next = int64_t{size} + next.size + LENGTH_WORD_SIZE;
    if (previous_adjacent && confirm_free_block(table, previous.position, previous.size) != 1) return -1;
    if (next_adjacent && confirm_free_block(table, next.position, next.size) != 1) return -1;

    if (previous_adjacent && next_adjacent && mergeable(both)) {
        const int32_t merged = static_cast<int32_t>(both);
        if (mark_free(table, previous.position, merged) != 1) return -1;
        if (replace_entries(handle, previous.position, previous.size, previous.position, merged) != 1) return -1;
        return remove_entries(handle, next.position, next.size);
    }
    if (previous_adjacent && !next_adjacent && mergeable(with_previous)) {
        const int32_t merged = static_cast<int32_t>(with_previous);
        if (mark_free(table, previous.position, merged) != 1) return -1;
        return replace_entries(handle, previous.position, previous.size, previous.position, merged);
    }
    if (next_adjacent && !previous_adjacent && mergeable(with_next)) {
        const int32_t merged = static_cast<int32_t>(with_next);
        if (mark_free(table, position, merged) != 1) return -1;
        return replace_entries(handle, next.position, next.size, position, merged);
    }
    if (mark_free(table, position, size) != 1) return -1;
    return insert_entries(handle, position, size);
}

int release_moved_slot(DBTABLE* table, uint32_t position, int32_t size) {
    if (table->free_handle != nullptr) return release_space(table, position, size);
    if (mark_free(table, position, size) != 1) return -1;
    db_errno = DBE_INDEX_ENGINE;
    return 1;
}

int store_record(DBTABLE* table, const char* const* values, uint32_t* position) {
    uint16_t* lengths = static_cast<uint16_t*>(std::calloc(table->field_count + 1, sizeof(uint16_t)));
    if (lengths == nullptr) return db_fail(DBE_NO_MEMORY);
    int result = -1;
    int32_t total = record_lengths(table, values, lengths);
    if (total >= 0) {
        const uint32_t at = allocate_space(table, &total);
        if (at != 0 &&
            write_record_at(table->data_fd, at, static_cast<int16_t>(total), table->field_count, values, lengths) == 1) {
            *position = at;
            result = 1;
        }
    }
    std::free(lengths);
    return result;
}

int rewrite_record(DBTABLE* table, const char* const* values, const uint16_t* lengths, uint32_t position,
                   int32_t new_length, int32_t old_size) {
    if (takes_whole_block(new_length, old_size)) new_length = old_size;
    if (write_record_at(table->data_fd, position, static_cast<int16_t>(new_length), table->field_count, values,
                        lengths) != 1)
        return -1;
    if (new_length == old_size) return 1;
    return release_space(table, position + static_cast<uint32_t>(new_length) + LENGTH_WORD_SIZE,
                         old_size - new_length - LENGTH_WORD_SIZE);
}
