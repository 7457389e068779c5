// Fuzz target: a bare index file through the ix_ operations.
//
// Input: flags, the index file (a part), then an operation script (the rest).
//   flags bit 0     the plain byte comparison (the table store's for free
//                   space) instead of the default one
//   flags bits 1-2  cache buffers of 512 bytes: 5, 6, 7, or the fewest, 4
// Each operation of the script is a code byte and its arguments (below);
// after the script a fixed round of walks, finds, changes and the check runs
// on whatever is left.
//
// Properties: no crash and no sanitizer report; no buffer pinned after an
// operation; every walk ends within the entries the file's blocks can hold;
// an operation on a file that the check finds sound leaves it sound, with an
// entry that was inserted found, one that was deleted gone, and every other
// entry still there (the entries are counted).
#include <filesystem>
#include <string>

#include "indexengine/cache.h"
#include "indexengine/ix.h"
#include "tablestore/db_internal.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr const char* FILE_NAME = "X.IDX";

struct SESSION {
    FUZZ_READER script;
    IXCOMPARE compare;
    IXHANDLE* handle;  // the operations'
    IXHANDLE* probe;   // the checks', so that they move no cursor of the operations
    // The check found the file sound, so it must stay sound, holding this
    // many entries.
    bool sound;
    long entries;
};

// A key of the script: a length byte below 128 and that many bytes, or
// (length - 128) * 4 copies of the next byte, to reach the longest keys.
std::string script_key(FUZZ_READER* script) {
    const uint8_t length = fuzz_byte(script);
    if (length >= 128) return std::string(static_cast<size_t>(length - 128) * 4, static_cast<char>(fuzz_byte(script)));
    std::string key;
    for (int i = 0; i < length; ++i) key.push_back(static_cast<char>(fuzz_byte(script)));
    return key;
}

// A record position: 16 bits, so that equal keys with equal positions are
// met often.
int32_t script_position(FUZZ_READER* script) {
    const uint8_t low = fuzz_byte(script);
    return static_cast<int16_t>(low | fuzz_byte(script) << 8);
}

int buffer_count(uint8_t flags) {
    const int n = (flags >> 1) & 3;
    return n == 3 ? 4 : 5 + n;
}

int16_t length_of(const std::string& key) { return static_cast<int16_t>(key.size()); }

// More entries than the file could hold (each takes an 8-byte slot at
// least): a walk that goes further goes round in a circle.
long entry_limit() {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(std::filesystem::path(fuzz_folder()) / FILE_NAME, error);
    return error ? 2 : static_cast<long>(bytes / 8) + 2;
}

// The entries of the file, walked through the probe; -1 when a step fails.
long count_entries(SESSION* s) {
    const long limit = entry_limit();
    int32_t position = 0;
    int rc = ix_find(s->probe, "", 0, &position);
    long entries = 0;
    for (; rc == IX_FOUND || rc == IX_NOT_FOUND || rc == IX_ON_ENTRY; rc = ix_next(s->probe, &position))
        fuzz_require(++entries <= limit, "a walk does not end");
    return rc == IX_PAST_END ? entries : -1;
}

void after_operation(SESSION* s) {
    fuzz_require(cache_pinned_count() == 0, "a buffer stays pinned after an operation");
    if (!s->sound) return;
    char message[160];
    const int checked = ix_check(s->probe, message, sizeof message);
    if (checked != 1) std::fprintf(stderr, "fuzz: the check now says: %s\n", message);
    fuzz_require(checked == 1, "an operation on a sound file left it damaged");
    fuzz_require(count_entries(s) == s->entries, "an operation on a sound file lost or gained entries");
}

// Steps until the end (or `steps` times); returns the entries passed.
long walk(SESSION* s, bool forward, long steps) {
    const long limit = entry_limit();
    long passed = 0;
    int32_t position = 0;
    for (; steps < 0 || passed < steps; ++passed) {
        const int rc = forward ? ix_next(s->handle, &position) : ix_prev(s->handle, &position);
        if (rc != IX_ON_ENTRY) break;
        fuzz_require(passed <= limit, "a walk does not end");
    }
    return passed;
}

struct ENTRY {
    std::string key;
    int32_t position;
    bool present;
};

ENTRY under_cursor(SESSION* s) {
    ENTRY entry{"", 0, false};
    int16_t length = 0;
    if (ix_current(s->handle, &entry.position) != IX_ON_ENTRY || ix_key_length(s->handle, &length) != IX_ON_ENTRY ||
        length < 0)
        return entry;
    entry.key.resize(static_cast<size_t>(length));
    entry.present = ix_read_key(s->handle, entry.key.data(), length) == IX_ON_ENTRY;
    return entry;
}

bool stored(SESSION* s, const std::string& key, int32_t position) {
    int32_t found = position;
    return ix_find_exact(s->probe, key.data(), length_of(key), &found) == IX_FOUND;
}

void insert(SESSION* s, const std::string& key, int32_t position, int duplicates) {
    const int rc = ix_insert(s->handle, key.data(), length_of(key), position, duplicates);
    if (rc == 1) ++s->entries;
    after_operation(s);
    if (s->sound && rc == 1) fuzz_require(stored(s, key, position), "an inserted entry is not found");
}

void remove(SESSION* s, const std::string& key, int32_t position) {
    const int rc = ix_delete(s->handle, key.data(), length_of(key), position);
    if (rc == 1) --s->entries;
    after_operation(s);
    if (s->sound && rc == 1) fuzz_require(!stored(s, key, position), "a deleted entry is still found");
}

void replace(SESSION* s, const ENTRY& old_entry, const std::string& key, int32_t position) {
    const int rc = ix_replace(s->handle, old_entry.key.data(), length_of(old_entry.key), old_entry.position,
                              key.data(), length_of(key), position, 1);
    after_operation(s);
    // Replacing a pair by itself changes nothing, stored or not.
    const IXCOMPARE compare = s->compare ? s->compare : ix_default_compare;
    const bool same = compare(reinterpret_cast<const uint8_t*>(old_entry.key.data()), length_of(old_entry.key),
                              reinterpret_cast<const uint8_t*>(key.data()), length_of(key)) == 0 &&
                      old_entry.position == position;
    if (s->sound && rc == 1 && !same) fuzz_require(stored(s, key, position), "a replacing entry is not found");
}

// Opens the operations' handle and the probe; false when the file is refused.
bool open_handles(SESSION* s) {
    s->handle = ix_open(FILE_NAME, s->compare);
    s->probe = s->handle != nullptr ? ix_open(FILE_NAME, s->compare) : nullptr;
    return s->probe != nullptr;
}

// Closes every handle, which writes the file back, and opens it again.
void reopen(SESSION* s) {
    ix_close(s->probe);
    ix_close(s->handle);
    if (!open_handles(s)) s->handle = nullptr;
}

void run_operation(SESSION* s, uint8_t code) {
    FUZZ_READER* script = &s->script;
    int32_t position = 0;
    switch (code % 15) {
    case 0: {
        const std::string key = script_key(script);
        ix_find(s->handle, key.data(), length_of(key), &position);
        break;
    }
    case 1: {
        const std::string key = script_key(script);
        position = script_position(script);
        ix_find_exact(s->handle, key.data(), length_of(key), &position);
        break;
    }
    case 2:
    case 3: {
        const uint8_t steps = fuzz_byte(script);
        walk(s, code % 15 == 2, steps == 255 ? -1 : steps);
        break;
    }
    case 4:
        ix_last(s->handle, &position);
        break;
    case 5: {
        char buffer[8];
        ix_read_key(s->handle, buffer, fuzz_byte(script) % 9);
        under_cursor(s);
        break;
    }
    case 6: {
        const std::string key = script_key(script);
        position = script_position(script);
        insert(s, key, position, fuzz_byte(script) & 1);
        break;
    }
    case 7: {
        const std::string key = script_key(script);
        remove(s, key, script_position(script));
        break;
    }
    case 8: {
        const ENTRY entry = under_cursor(s);
        if (entry.present) remove(s, entry.key, entry.position);
        break;
    }
    case 9: {
        const ENTRY entry = under_cursor(s);
        const std::string key = script_key(script);
        position = script_position(script);
        if (entry.present) replace(s, entry, key, position);
        break;
    }
    case 10: {
        const ENTRY old_entry{script_key(script), script_position(script), true};
        const std::string key = script_key(script);
        replace(s, old_entry, key, script_position(script));
        break;
    }
    case 11:
        ix_flush(s->handle);
        break;
    case 12:
        reopen(s);
        break;
    case 13: {
        // A run of keys that grows the tree quickly: a prefix and a counter.
        const std::string prefix = script_key(script);
        const int count = fuzz_byte(script) % 64;
        const int duplicates = fuzz_byte(script) & 1;
        for (int i = 0; i < count && s->handle; ++i)
            insert(s, prefix + static_cast<char>('A' + i / 26) + static_cast<char>('a' + i % 26), i, duplicates);
        break;
    }
    case 14: {
        const int count = fuzz_byte(script) % 64;
        for (int i = 0; i < count; ++i) {
            ix_find(s->handle, "", 0, &position);
            const ENTRY entry = under_cursor(s);
            if (!entry.present) break;
            remove(s, entry.key, entry.position);
        }
        break;
    }
    }
    after_operation(s);
}

// The fixed round after the script: both walks in full, finds, changes at
// both ends of the order and the check.
void final_round(SESSION* s) {
    ix_find(s->handle, "", 0, nullptr);
    ix_prev(s->handle, nullptr);
    const long forward = walk(s, true, -1);
    const long backward = walk(s, false, -1);
    if (s->sound) fuzz_require(forward == backward, "the walks forwards and backwards differ");
    for (const char* key : {"a", "m", "z", "\xff"}) ix_find(s->handle, key, 1, nullptr);
    for (int i = 0; i < 8; ++i) insert(s, std::string(static_cast<size_t>(i * 9 + 1), static_cast<char>('k' + i)), i, i & 1);
    ix_find(s->handle, "", 0, nullptr);
    const ENTRY first = under_cursor(s);
    if (first.present) remove(s, first.key, first.position);
    ix_last(s->handle, nullptr);
    const ENTRY last = under_cursor(s);
    if (last.present) replace(s, last, "replaced", 7);
    char message[160];
    ix_check(s->handle, message, sizeof message);
    after_operation(s);
}

}  // namespace

int fuzz_index_file(const uint8_t* data, size_t size) {
    FUZZ_READER input{data, size, 0};
    const uint8_t flags = fuzz_byte(&input);
    const BYTES file = fuzz_part(&input);
    fuzz_enter_folder();
    fuzz_write_file(FILE_NAME, file);
    fuzz_require(ix_init(buffer_count(flags), 512) == 1, "the engine does not start");
    SESSION s{input, (flags & 1) ? free_space_compare : nullptr, nullptr, nullptr, false, 0};
    if (!open_handles(&s)) {
        fuzz_require(ix_error != 0, "a refused open gives no error class");
    } else {
        char message[160];
        s.sound = ix_check(s.probe, message, sizeof message) == 1;
        if (s.sound) s.entries = count_entries(&s);
        fuzz_require(s.entries >= 0, "a walk of a sound file fails");
        while (!fuzz_at_end(&s.script) && s.handle != nullptr) run_operation(&s, fuzz_byte(&s.script));
        if (s.handle != nullptr) final_round(&s);
    }
    ix_shutdown();
    fuzz_require(cache_pinned_count() == 0, "a buffer stays pinned after shutdown");
    return 0;
}
