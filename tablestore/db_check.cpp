// Integrity check of a table: the data file's entries, every named index and
// the free-space entries against each other, and the index file itself.
//
// Invariants checked, in this order (the first violation is reported):
//   1. the index file is sound (ix_check);
//   2. the entries of the data file tile it from the end of the header to the
//      end of the file, and every record holds all of its fields;
//   3. every key of the index file belongs to the directory, to an index of
//      the table, or to the free-space list;
//   4. every entry of a named index points at a record and carries that
//      record's key, and every record has exactly one entry per named index;
//   5. every free block has exactly one size entry and one position entry,
//      and every free-space entry describes a free block.
// The check reads only; it moves no cursor of the table (it walks the tree
// through a handle of its own).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "indexengine/ix_errors.h"
#include "platform/files/dos_file.h"
#include "tablestore/datafile_format.h"
#include "tablestore/db_internal.h"

namespace {

struct DATA_ENTRY {
    int16_t length;                  // > 0 record, < 0 free block
    std::vector<std::string> keys;   // records: the key of each named index, by slot
    std::vector<int> key_entries;    // records: entries found per named index
    int size_entries;                // free blocks
    int position_entries;
};

struct CHECK {
    DBTABLE* table;
    std::vector<DBINDEX*> named;     // slot of each named index
    std::map<uint32_t, DATA_ENTRY> entries;
    char* message;
    uint32_t size;
};

int report(CHECK* check, const char* format, ...) {
    if (check->size > 0) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(check->message, check->size, format, arguments);
        va_end(arguments);
    }
    return 0;
}

// The index engine's last failure as the messages give it: its class, and
// the block when it concerns one.
struct ENGINE_FAILURE {
    char text[48];
};

ENGINE_FAILURE engine_failure() {
    ENGINE_FAILURE failure;
    if (ix_error_block >= 0)
        std::snprintf(failure.text, sizeof failure.text, "engine error %d at block %ld", ix_error,
                      static_cast<long>(ix_error_block));
    else
        std::snprintf(failure.text, sizeof failure.text, "engine error %d", ix_error);
    return failure;
}

int slot_of_number(const CHECK* check, int number) {
    for (size_t i = 0; i < check->named.size(); ++i)
        if (check->named[i]->number == number) return static_cast<int>(i);
    return -1;
}

// Invariant 2, and the record keys for invariant 4.
int check_data_file(CHECK* check) {
    DBTABLE* table = check->table;
    const int32_t end = dos_seek(table->data_fd, 0, DOS_SEEK_END);
    if (end < 0) return report(check, "data file: cannot find its end");
    uint32_t position = table->data_start;
    if (static_cast<uint32_t>(end) < position)
        return report(check, "data file: %ld bytes, shorter than its header of %lu", static_cast<long>(end),
                      static_cast<unsigned long>(position));
    std::vector<uint8_t> key_bytes(key_buffer.capacity);
    while (position < static_cast<uint32_t>(end)) {
        int16_t length = 0;
        if (read_length_word(table->data_fd, position, &length) != 1)
            return report(check, "data file offset %lu: length word unreadable", static_cast<unsigned long>(position));
        const ENTRY_SPAN span = entry_span(position, length, static_cast<uint32_t>(end));
        if (span.fault == ENTRY_FAULT::ZERO_LENGTH)
            return report(check, "data file offset %lu: length word 0", static_cast<unsigned long>(position));
        if (span.fault == ENTRY_FAULT::PAST_END)
            return report(check, "data file offset %lu: entry of %lu bytes runs past the end of the file (%ld bytes)",
                          static_cast<unsigned long>(position), static_cast<unsigned long>(span.size),
                          static_cast<long>(end));
        DATA_ENTRY entry = {length, {}, std::vector<int>(check->named.size(), 0), 0, 0};
        if (span.record) {
            RECORD_SLOT* record = load_record(table->data_fd, position, table->field_count);
            if (record == nullptr)
                return report(check, "data file offset %lu: a field of the record has no NUL in its slot",
                              static_cast<unsigned long>(position));
            for (DBINDEX* index : check->named) {
                const int key_length = build_record_key(index, record->values, key_bytes.data(), key_buffer.capacity);
                entry.keys.emplace_back(reinterpret_cast<const char*>(key_bytes.data()),
                                        key_length > 0 ? static_cast<size_t>(key_length) : 0);
            }
            release_record_slot();
        }
        check->entries.emplace(position, std::move(entry));
        position = span.end;
    }
    return 1;
}

// Invariants 3 and 4 for one index entry.
int check_index_entry(CHECK* check, const uint8_t* key, int16_t length, int32_t value, long ordinal) {
    const int slot = slot_of_number(check, key[0]);
    if (slot < 0) return report(check, "index entry %ld: key prefix %d belongs to no index", ordinal, key[0]);
    const DBINDEX* index = check->named[slot];
    auto found = check->entries.find(static_cast<uint32_t>(value));
    if (found == check->entries.end() || found->second.length <= 0)
        return report(check, "index \"%s\" entry %ld: position %ld is not a record", index->name, ordinal,
                      static_cast<long>(value));
    const std::string& expected = found->second.keys[slot];
    if (table_key_compare(key, length, reinterpret_cast<const uint8_t*>(expected.data()),
                          static_cast<int16_t>(expected.size())) != 0)
        return report(check, "index \"%s\" entry %ld: key does not match the record at %ld", index->name, ordinal,
                      static_cast<long>(value));
    if (++found->second.key_entries[slot] > 1)
        return report(check, "index \"%s\": record at %ld has more than one entry", index->name,
                      static_cast<long>(value));
    return 1;
}

// Invariant 5 for one free-space entry.
int check_free_entry(CHECK* check, const uint8_t* key, int16_t length, int32_t value, long ordinal) {
    const bool by_size = key[0] == KEY_FREE_BY_SIZE;
    if (length != (by_size ? SIZE_KEY_LENGTH : POSITION_KEY_LENGTH))
        return report(check, "free-space entry %ld: key of %d bytes", ordinal, length);
    const uint32_t position = by_size ? static_cast<uint32_t>(value) : position_in_key(key);
    const int32_t size = by_size ? size_in_key(key) : value;
    auto found = check->entries.find(position);
    if (found == check->entries.end() || found->second.length >= 0)
        return report(check, "free-space entry %ld: position %lu is not a free block", ordinal,
                      static_cast<unsigned long>(position));
    if (-found->second.length != size)
        return report(check, "free-space entry %ld: size %ld, but the free block at %lu has %d bytes", ordinal,
                      static_cast<long>(size), static_cast<unsigned long>(position), -found->second.length);
    int& seen = by_size ? found->second.size_entries : found->second.position_entries;
    if (++seen > 1)
        return report(check, "free block at %lu: more than one %s entry", static_cast<unsigned long>(position),
                      by_size ? "size" : "position");
    return 1;
}

int check_index_file(CHECK* check) {
    IXHANDLE* walker = ix_open_read_only(check->table->index_path, table_key_compare);
    if (walker == nullptr) return report(check, "index file: cannot be opened (%s)", engine_failure().text);
    std::vector<uint8_t> key(key_buffer.capacity + 1u);
    int result = 1;
    for (long ordinal = 0; result == 1; ++ordinal) {
        int32_t value = 0;
        const int rc = ix_next(walker, &value);
        if (rc == IX_PAST_END) break;
        int16_t length = 0;
        if (rc != IX_ON_ENTRY || ix_key_length(walker, &length) != 1 || length <= 0 || length > key_buffer.capacity ||
            ix_read_key(walker, key.data(), key_buffer.capacity) != 1) {
            result = report(check, "index entry %ld: cannot be read (%s)", ordinal, engine_failure().text);
            break;
        }
        if (key[0] == KEY_DIRECTORY) continue;
        if (key[0] == KEY_FREE_BY_POSITION || key[0] == KEY_FREE_BY_SIZE)
            result = check_free_entry(check, key.data(), length, value, ordinal);
        else
            result = check_index_entry(check, key.data(), length, value, ordinal);
    }
    ix_close(walker);
    return result;
}

int check_counts(CHECK* check) {
    for (const auto& [position, entry] : check->entries) {
        if (entry.length < 0 && (entry.size_entries != 1 || entry.position_entries != 1))
            return report(check, "free block at %lu: %d size and %d position entries",
                          static_cast<unsigned long>(position), entry.size_entries, entry.position_entries);
        for (size_t slot = 0; entry.length > 0 && slot < check->named.size(); ++slot)
            if (entry.key_entries[slot] != 1)
                return report(check, "index \"%s\": record at %lu has no entry", check->named[slot]->name,
                              static_cast<unsigned long>(position));
    }
    return 1;
}

// A table opened without its index file: why the file cannot be used, as
// a second look at it through a handle of the check's own finds it.
int report_unusable_index(CHECK* check, const char* name) {
    char data_path[PATH_BUFFER_SIZE], index_path[PATH_BUFFER_SIZE];
    if (table_paths(name, data_path, index_path) != 1)
        return report(check, "index file: missing or unusable, table opened without it");
    IXHANDLE* probe = ix_open_read_only(index_path, table_key_compare);
    if (probe == nullptr) {
        if (ix_error == IXE_OPEN) return report(check, "index file: missing or cannot be opened, table opened without it");
        return report(check, "index file: damaged (%s), table opened without it", engine_failure().text);
    }
    const int result = ix_check(probe, check->message, check->size) != 1
                           ? 0
                           : report(check, "index file: its directory does not fit the table, table opened without it");
    ix_close(probe);
    return result;
}

int check_open_table(CHECK* check, const char* name) {
    DBTABLE* table = check->table;
    if (table->index_path == nullptr) return report_unusable_index(check, name);
    for (DBINDEX* index = table->indexes; index != nullptr; index = index->next)
        if (index->number != 0) check->named.push_back(index);
    if (ix_check(table->dir_handle, check->message, check->size) != 1) return 0;
    if (check_data_file(check) != 1) return 0;
    if (check_index_file(check) != 1) return 0;
    return check_counts(check);
}

}  // namespace

int db_check_table(const char* name, char* message, uint32_t size) {
    if (size > 0) message[0] = '\0';
    DBTABLE* table = find_open_table(name);
    const bool opened_here = table == nullptr;
    if (opened_here) {
        table = db_open_table_for_reading(name);
        if (table == nullptr) return -1;
    }
    CHECK check = {table, {}, {}, message, size};
    const int result = check_open_table(&check, name);
    if (result == 1 && size > 0) message[0] = '\0';
    if (opened_here) db_close_table(table);
    db_errno = DBE_NONE;
    return result;
}
