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
//
// Invariants 4 and 5 say that two collections are the same: the entries the
// records call for (one per record and named index, two per free block) and
// the entries the index file holds. The check first walks the data file and
// the index file once each, in their own orders, and tallies each collection
// by an order-free sum of the entries' hashes: equal tallies mean the same
// collections, and a sound table passes in memory that does not grow with
// it. Only when the tallies differ, or an entry is wrong on its own, does a
// second walk find the first violation and say what it is: it keeps the
// position and kind of every data file entry (a few bytes each) and reads
// each record that an index entry points at.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "indexengine/ix_errors.h"
#include "platform/files/dos_file.h"
#include "platform/mix64.h"
#include "tablestore/datafile_format.h"
#include "tablestore/db_internal.h"

namespace {

struct CHECK {
    DBTABLE* table;
    std::vector<DBINDEX*> named;  // slot of each named index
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

// The key that the named index in `slot` gives a record; 0 bytes when it
// cannot be built.
int16_t record_key(const CHECK* check, size_t slot, const char* const* values, uint8_t* key) {
    const int length = build_record_key(check->named[slot], values, key, key_buffer.capacity);
    return static_cast<int16_t>(length > 0 ? length : 0);
}

// ---- The data file, read in order in large pieces.

constexpr uint32_t READ_PIECE = 60 * 1024;  // one DOS read
constexpr uint32_t WINDOW_BYTES = 2 * READ_PIECE + LENGTH_WORD_SIZE + MAX_SLOT_SIZE;

struct DATA_READER {
    int file;
    uint32_t end;  // the file's length
    std::vector<uint8_t> window;
    uint32_t window_start;  // file offset of window[0]
    uint32_t window_bytes;
};

// The `count` bytes at `position` (at most MAX_SLOT_SIZE + LENGTH_WORD_SIZE
// of them, all before the end of the file). The walk goes forward only:
// what lies before `position` is let go, and the window is filled on in
// pieces from where it ends. Null when the file cannot be read.
uint8_t* bytes_at(DATA_READER* reader, uint32_t position, uint32_t count) {
    const uint32_t window_end = reader->window_start + reader->window_bytes;
    if (position >= reader->window_start && position + count <= window_end)
        return reader->window.data() + (position - reader->window_start);
    const uint32_t kept = position < window_end ? window_end - position : 0;
    std::memmove(reader->window.data(), reader->window.data() + (reader->window_bytes - kept), kept);
    reader->window_start = position;
    reader->window_bytes = kept;
    const uint32_t from = position + kept;
    if (dos_seek(reader->file, static_cast<int32_t>(from), DOS_SEEK_SET) != static_cast<int32_t>(from)) return nullptr;
    while (reader->window_bytes + READ_PIECE <= WINDOW_BYTES && reader->window_start + reader->window_bytes < reader->end) {
        const uint32_t wanted = std::min(READ_PIECE, reader->end - (reader->window_start + reader->window_bytes));
        const int32_t got =
            dos_read(reader->file, reader->window.data() + reader->window_bytes, static_cast<uint16_t>(wanted));
        if (got <= 0) return nullptr;
        reader->window_bytes += static_cast<uint32_t>(got);
    }
    return reader->window_bytes >= count ? reader->window.data() : nullptr;
}

// Invariant 2, with every entry handed to the visitor in file order:
// visitor->record(position, length word, values) with a record's fields
// split (field_count + 1 values), visitor->free_block(position, length
// word); either returns false to stop the walk. 1, 0 with the violation
// reported, or -1 when the visitor stopped the walk.
template <typename VISITOR>
int walk_data_file(CHECK* check, VISITOR* visitor) {
    DBTABLE* table = check->table;
    const int32_t end = dos_seek(table->data_fd, 0, DOS_SEEK_END);
    if (end < 0) return report(check, "data file: cannot find its end");
    uint32_t position = table->data_start;
    if (static_cast<uint32_t>(end) < position)
        return report(check, "data file: %ld bytes, shorter than its header of %lu", static_cast<long>(end),
                      static_cast<unsigned long>(position));
    DATA_READER reader{table->data_fd, static_cast<uint32_t>(end), std::vector<uint8_t>(WINDOW_BYTES), 0, 0};
    std::vector<char*> values(static_cast<size_t>(table->field_count) + 1);
    while (position < static_cast<uint32_t>(end)) {
        const uint8_t* word = position + LENGTH_WORD_SIZE <= static_cast<uint32_t>(end)
                                  ? bytes_at(&reader, position, LENGTH_WORD_SIZE)
                                  : nullptr;
        if (word == nullptr)
            return report(check, "data file offset %lu: length word unreadable", static_cast<unsigned long>(position));
        const auto length = static_cast<int16_t>(get_word(word));
        const ENTRY_SPAN span = entry_span(position, length, static_cast<uint32_t>(end));
        if (span.fault == ENTRY_FAULT::ZERO_LENGTH)
            return report(check, "data file offset %lu: length word 0", static_cast<unsigned long>(position));
        if (span.fault == ENTRY_FAULT::PAST_END)
            return report(check, "data file offset %lu: entry of %lu bytes runs past the end of the file (%ld bytes)",
                          static_cast<unsigned long>(position), static_cast<unsigned long>(span.size),
                          static_cast<long>(end));
        if (span.record) {
            // The fields are read where they lie: a sound body ends each of
            // them with its NUL.
            auto* body = reinterpret_cast<char*>(bytes_at(&reader, position + LENGTH_WORD_SIZE, span.size));
            if (body == nullptr || body_fields_end(body, span.size, table->field_count) == NO_OFFSET)
                return report(check, "data file offset %lu: a field of the record has no NUL in its slot",
                              static_cast<unsigned long>(position));
            split_fields(body, static_cast<int32_t>(span.size), values.data(), table->field_count);
            if (!visitor->record(position, length, values.data())) return -1;
        } else if (!visitor->free_block(position, length)) {
            return -1;
        }
        position = span.end;
    }
    return 1;
}

// ---- The index file, walked in key order.

// Invariant 3, with every entry that is not the directory's handed to the
// visitor in key order, its ordinal counting every entry:
// visitor->named_entry(slot, key, length, value, ordinal) and
// visitor->free_entry(key, length, value, ordinal); either returns false to
// stop the walk. 1, 0 with the violation reported, or -1 when the visitor
// stopped the walk.
template <typename VISITOR>
int walk_index_file(CHECK* check, VISITOR* visitor) {
    IXHANDLE* walker = ix_open_read_only(check->table->index_path, table_key_compare);
    if (walker == nullptr) return report(check, "index file: cannot be opened (%s)", engine_failure().text);
    std::vector<uint8_t> key(key_buffer.capacity + 1u);
    int result = 1;
    for (long ordinal = 0; result == 1; ++ordinal) {
        int32_t value = 0;
        int16_t length = 0;
        const int rc = ix_next_key(walker, &value, key.data(), key_buffer.capacity, &length);
        if (rc == IX_PAST_END) break;
        if (rc != IX_ON_ENTRY || length <= 0 || length > key_buffer.capacity) {
            result = report(check, "index entry %ld: cannot be read (%s)", ordinal, engine_failure().text);
            break;
        }
        if (key[0] == KEY_DIRECTORY) continue;
        if (key[0] == KEY_FREE_BY_POSITION || key[0] == KEY_FREE_BY_SIZE) {
            if (length != (key[0] == KEY_FREE_BY_SIZE ? SIZE_KEY_LENGTH : POSITION_KEY_LENGTH)) {
                result = report(check, "free-space entry %ld: key of %d bytes", ordinal, length);
            } else if (!visitor->free_entry(key.data(), length, value, ordinal)) {
                result = -1;
            }
            continue;
        }
        const int slot = slot_of_number(check, key[0]);
        if (slot < 0) result = report(check, "index entry %ld: key prefix %d belongs to no index", ordinal, key[0]);
        else if (!visitor->named_entry(static_cast<size_t>(slot), key.data(), length, value, ordinal)) result = -1;
    }
    ix_close(walker);
    return result;
}

// The block a free-space entry describes: its position and size.
struct FREE_BLOCK {
    uint32_t position;
    int32_t size;
};

FREE_BLOCK block_of_free_entry(const uint8_t* key, int32_t value) {
    if (key[0] == KEY_FREE_BY_SIZE) return {static_cast<uint32_t>(value), size_in_key(key)};
    return {position_in_key(key), value};
}

// ---- First walk: the two collections tallied.

// An order-free tally of a collection of entries: their count and the sum
// of their hashes.
struct TALLY {
    uint64_t count = 0;
    uint64_t sum = 0;
    void add(uint64_t hash) {
        ++count;
        sum += hash;
    }
    bool operator==(const TALLY&) const = default;
};

uint64_t entry_hash(uint64_t kind, const uint8_t* key, int16_t length, uint32_t position) {
    uint64_t hash = mix64(kind << 48 ^ static_cast<uint64_t>(static_cast<uint16_t>(length)) << 32 ^ position);
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, key + i, sizeof word);
        hash = mix64(hash ^ word);
    }
    uint64_t tail = 0;
    for (int shift = 0; i < length; ++i, shift += 8) tail |= static_cast<uint64_t>(key[i]) << shift;
    return mix64(hash ^ tail);
}

// Free blocks are tallied twice, once for each kind of their entries.
constexpr uint64_t BY_SIZE = 1, BY_POSITION = 2, NAMED = 3;

uint64_t free_hash(uint64_t kind, const FREE_BLOCK& block) {
    const auto size = static_cast<uint32_t>(block.size);
    return entry_hash(kind, reinterpret_cast<const uint8_t*>(&size), sizeof size, block.position);
}

struct TALLIES {
    std::vector<TALLY> named;  // per slot
    TALLY by_size, by_position;
    bool operator==(const TALLIES&) const = default;
};

struct DATA_TALLY {
    const CHECK* check;
    TALLIES tallies;
    std::vector<uint8_t> key;
    DATA_TALLY(const CHECK* of, size_t slots) : check(of), key(key_buffer.capacity + 1u) { tallies.named.resize(slots); }
    bool record(uint32_t position, int16_t, const char* const* values) {
        for (size_t slot = 0; slot < tallies.named.size(); ++slot) {
            const int16_t length = record_key(check, slot, values, key.data());
            tallies.named[slot].add(entry_hash(NAMED + slot, key.data(), length, position));
        }
        return true;
    }
    bool free_block(uint32_t position, int16_t length) {
        const FREE_BLOCK block{position, -length};
        tallies.by_size.add(free_hash(BY_SIZE, block));
        tallies.by_position.add(free_hash(BY_POSITION, block));
        return true;
    }
};

struct INDEX_TALLY {
    TALLIES tallies;
    explicit INDEX_TALLY(size_t slots) { tallies.named.resize(slots); }
    bool named_entry(size_t slot, const uint8_t* key, int16_t length, int32_t value, long) {
        tallies.named[slot].add(entry_hash(NAMED + slot, key, length, static_cast<uint32_t>(value)));
        return true;
    }
    bool free_entry(const uint8_t* key, int16_t, int32_t value, long) {
        const bool by_size = key[0] == KEY_FREE_BY_SIZE;
        (by_size ? tallies.by_size : tallies.by_position)
            .add(free_hash(by_size ? BY_SIZE : BY_POSITION, block_of_free_entry(key, value)));
        return true;
    }
};

// ---- Second walk: the first violation of invariants 4 and 5 found.

// A data file entry: where it is, its length word, and the entries seen for
// it so far.
struct DATA_ENTRY {
    uint32_t position;
    int16_t length;  // > 0 record, < 0 free block
    uint8_t size_entries;
    uint8_t position_entries;
};

struct DATA_ENTRIES {
    std::vector<DATA_ENTRY> entries;  // in file order, so by position
    bool record(uint32_t position, int16_t length, const char* const*) {
        entries.push_back({position, length, 0, 0});
        return true;
    }
    bool free_block(uint32_t position, int16_t length) {
        entries.push_back({position, length, 0, 0});
        return true;
    }
};

struct INDEX_AGAINST_RECORDS {
    CHECK* check;
    std::vector<DATA_ENTRY>& entries;
    std::vector<uint8_t> key_entries;  // per data entry and slot: the named entries seen
    std::vector<uint8_t> expected;
    int verdict = 1;
    INDEX_AGAINST_RECORDS(CHECK* of, std::vector<DATA_ENTRY>& data)
        : check(of), entries(data), key_entries(data.size() * of->named.size()), expected(key_buffer.capacity + 1u) {}

    // The data entry at `position`, or null.
    DATA_ENTRY* entry_at(uint32_t position) {
        auto found = std::lower_bound(entries.begin(), entries.end(), position,
                                      [](const DATA_ENTRY& entry, uint32_t at) { return entry.position < at; });
        return found != entries.end() && found->position == position ? &*found : nullptr;
    }
    bool fail(int reported) {
        verdict = reported;
        return false;
    }
    bool named_entry(size_t slot, const uint8_t* key, int16_t length, int32_t value, long ordinal) {
        const DBINDEX* index = check->named[slot];
        DATA_ENTRY* found = entry_at(static_cast<uint32_t>(value));
        if (found == nullptr || found->length <= 0)
            return fail(report(check, "index \"%s\" entry %ld: position %ld is not a record", index->name, ordinal,
                               static_cast<long>(value)));
        RECORD_SLOT* record = load_record(check->table->data_fd, found->position, check->table->field_count);
        const int16_t expected_length = record ? record_key(check, slot, record->values, expected.data()) : 0;
        release_record_slot();
        if (record == nullptr || table_key_compare(key, length, expected.data(), expected_length) != 0)
            return fail(report(check, "index \"%s\" entry %ld: key does not match the record at %ld", index->name,
                               ordinal, static_cast<long>(value)));
        uint8_t& seen = key_entries[static_cast<size_t>(found - entries.data()) * check->named.size() + slot];
        if (seen == 1)
            return fail(report(check, "index \"%s\": record at %ld has more than one entry", index->name,
                               static_cast<long>(value)));
        seen = 1;
        return true;
    }
    bool free_entry(const uint8_t* key, int16_t, int32_t value, long ordinal) {
        const bool by_size = key[0] == KEY_FREE_BY_SIZE;
        const FREE_BLOCK block = block_of_free_entry(key, value);
        DATA_ENTRY* found = entry_at(block.position);
        if (found == nullptr || found->length >= 0)
            return fail(report(check, "free-space entry %ld: position %lu is not a free block", ordinal,
                               static_cast<unsigned long>(block.position)));
        if (-found->length != block.size)
            return fail(report(check, "free-space entry %ld: size %ld, but the free block at %lu has %d bytes",
                               ordinal, static_cast<long>(block.size), static_cast<unsigned long>(block.position),
                               -found->length));
        uint8_t& seen = by_size ? found->size_entries : found->position_entries;
        if (seen == 1)
            return fail(report(check, "free block at %lu: more than one %s entry",
                               static_cast<unsigned long>(block.position), by_size ? "size" : "position"));
        seen = 1;
        return true;
    }
    // The counts, in position order.
    int check_counts() {
        for (size_t at = 0; at < entries.size(); ++at) {
            const DATA_ENTRY& entry = entries[at];
            if (entry.length < 0 && (entry.size_entries != 1 || entry.position_entries != 1))
                return report(check, "free block at %lu: %d size and %d position entries",
                              static_cast<unsigned long>(entry.position), entry.size_entries, entry.position_entries);
            for (size_t slot = 0; entry.length > 0 && slot < check->named.size(); ++slot)
                if (key_entries[at * check->named.size() + slot] != 1)
                    return report(check, "index \"%s\": record at %lu has no entry", check->named[slot]->name,
                                  static_cast<unsigned long>(entry.position));
        }
        return 1;
    }
};

// The walks of the data file and the index file. 1 when sound, else 0
// with the first violation reported.
int check_entries(CHECK* check) {
    DATA_TALLY data(check, check->named.size());
    const int data_walked = walk_data_file(check, &data);
    if (data_walked != 1) return 0;
    INDEX_TALLY index(check->named.size());
    if (walk_index_file(check, &index) == 1 && index.tallies == data.tallies) return 1;
    DATA_ENTRIES layout;
    if (walk_data_file(check, &layout) != 1) return 0;
    INDEX_AGAINST_RECORDS against(check, layout.entries);
    const int walked = walk_index_file(check, &against);
    if (walked == 0) return 0;
    if (walked < 0) return against.verdict;
    return against.check_counts();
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
    return check_entries(check);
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
    CHECK check = {table, {}, message, size};
    const int result = check_open_table(&check, name);
    if (result == 1 && size > 0) message[0] = '\0';
    if (opened_here) db_close_table(table);
    db_errno = DBE_NONE;
    return result;
}
