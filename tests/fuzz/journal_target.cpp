// Fuzz target: a journal found when a table is opened.
//
// Input: flags, the disk change at which the disk stops (4 bytes), then a
// script of changes to the journal and the files left.
//   flags bit 0     the smallest page cache, where pages spill inside the
//                   calls; else the default
//   flags bit 1     the table is opened for reading; else for writing
//   flags bits 2-4  the change: an import, saves, deletions, the table
//                   created afresh, its files replaced whole (mod 5)
//
// The table J is made once per process, and each change run to its commit
// once, giving the bytes before and the bytes committed. For an input the
// change runs again and the disk stops at the given change, as at a power
// cut (host_fault_freeze_at); the script then changes the journal and the
// files, and the table is opened. Properties: no crash and no sanitizer
// report; an open that plays the journal back leaves the bytes before (the
// bytes committed, when the change had committed); an open that leaves the
// files alone keeps the journal byte for byte, unless it deletes a journal
// that provably reached no file; with the journal and the files as the
// power cut left them, the open always succeeds. A script that gives the
// journal records or a header that check but are not the ones written (the
// fuzzer forged a checksum) is judged only for crashes.
//
// Script operations (operation byte mod 8, then its arguments):
//   0 pos          cut the journal to pos (mod its size + 1)
//   1 pos mask     flip bits of a journal byte
//   2 pos n bytes  write n (at most 32) bytes into the journal at pos
//   3 n bytes      append n bytes to the journal
//   4 f pos value  set a byte of file f (0: J.DB, 1: J.IDX) in a page that
//                  the change wrote or beyond the file's length before (the
//                  only changes a journal can tell from its own)
//   5 f length     cut file f to length (mod its size + 1)
//   6 f n          append n (at most 8192) zeros to file f
//   7              rename both files to lower case (the journal names them
//                  by DOS name)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/host_io.h"
#include "platform/files/journal_format.h"
#include "platform/files/page_pool.h"
#include "tablestore/db.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr uint64_t DEFAULT_CACHE = 64u << 20;
constexpr int CHANGE_KINDS = 5;
const char* const FIELDS[] = {"num", "text", "level", nullptr};
const char* const NUMBER_KEY[] = {"num", nullptr};
const char* const LEVEL_KEY[] = {"level", "num", nullptr};

struct TABLE_BYTES {
    BYTES data;
    BYTES index;
    bool operator==(const TABLE_BYTES&) const = default;
};

std::vector<std::string> record(int number, size_t length) {
    return {std::to_string(10000000 + number), std::string(length, static_cast<char>('a' + number % 26)),
            std::to_string(1 + number % 3)};
}

bool add(DBTABLE* table, int number, size_t length) {
    const std::vector<std::string> values = record(number, length);
    const char* const pointers[] = {values[0].c_str(), values[1].c_str(), values[2].c_str(), nullptr};
    return db_add_record(table, nullptr, pointers) == 1;
}

// Puts the Number index on the record; false when it is not there.
bool find(DBTABLE* table, int number) {
    const std::string key = std::to_string(10000000 + number);
    const char* const values[] = {key.c_str(), nullptr};
    return db_find_record(table, db_get_index(table, "Number"), values) == DB_FOUND;
}

bool update(DBTABLE* table, int number, size_t length) {
    const std::vector<std::string> values = record(number, length);
    const char* const pointers[] = {values[0].c_str(), values[1].c_str(), values[2].c_str(), nullptr};
    return find(table, number) && db_update_record(table, db_get_index(table, "Number"), pointers) == 1;
}

TABLE_BYTES table_on_disk() { return {fuzz_read_file("J.DB"), fuzz_read_file("J.IDX")}; }

void put_table(const TABLE_BYTES& bytes) {
    fuzz_enter_folder();
    for (const char* stale : {"J.JNL", "j.db", "j.idx"}) fuzz_write_file(stale, {});
    fuzz_write_file("J.DB", bytes.data);
    fuzz_write_file("J.IDX", bytes.index);
}

// The table before every change: records, two named indexes, free blocks.
const TABLE_BYTES& table_before() {
    static TABLE_BYTES before;
    if (!before.data.empty()) return before;
    fuzz_enter_folder();
    DBTABLE* table = db_create_table("J", 0, FIELDS);
    fuzz_require(table != nullptr && db_create_index(table, "Number", NUMBER_KEY) == 1 &&
                     db_create_index(table, "Level", LEVEL_KEY) == 1,
                 "cannot make the table");
    for (int i = 0; i < 120; ++i) fuzz_require(add(table, i, 20 + i * 13 % 70), "cannot fill the table");
    for (int i = 5; i < 120; i += 9)
        fuzz_require(find(table, i) && db_delete_record(table, db_get_index(table, "Number")) == 1,
                     "cannot free space in the table");
    fuzz_require(db_close_table(table) == 1 && db_shutdown() == 1, "cannot close the table");
    before = table_on_disk();
    return before;
}

bool end_change(DBTABLE* table, bool made) {
    const bool committed = made && db_commit(table) == 1;
    if (!made) db_rollback(table);
    return db_close_table(table) == 1 && committed;
}

// Runs change `kind` on the table as one transaction; true when it committed.
bool run_change(int kind, const TABLE_BYTES& replacement) {
    if (kind == 3) {
        DBTABLE* table = db_begin_create_table("J", 0, FIELDS);
        if (table == nullptr) return false;
        bool made = db_create_index(table, "Number", NUMBER_KEY) == 1;
        for (int i = 0; made && i < 30; ++i) made = add(table, 200 + i, 40);
        return end_change(table, made);
    }
    if (kind == 4) {
        DBFILES files;
        if (db_hold_table_files("J", DB_HOLD_EXCLUSIVE, &files) != 1) return false;
        const bool replaced = db_replace_held_files(&files, replacement.data.data(),
                                                    static_cast<uint32_t>(replacement.data.size()),
                                                    replacement.index.data(),
                                                    static_cast<uint32_t>(replacement.index.size())) == 1;
        return db_release_table_files(&files) == 1 && replaced;
    }
    DBTABLE* table = db_open_table("J");
    if (table == nullptr) return false;
    if (db_begin(table) != 1) {
        db_close_table(table);
        return false;
    }
    bool made = true;
    for (int i = 0; made && i < 40; ++i) {
        if (kind == 0) made = add(table, 300 + i, 10 + i * 7 % 90);
        // Numbers 5, 14, 23 ... were deleted before.
        if (kind == 1 && i < 12) made = update(table, i * 9, i % 3 == 0 ? 5 : 150);
        if (kind == 2 && i < 10) made = find(table, 3 + i * 9) && db_delete_record(table, db_get_index(table, "Number")) == 1;
    }
    return end_change(table, made);
}

struct COMMITTED {
    TABLE_BYTES bytes;
    uint32_t changes;  // disk changes of the whole change
};

// The bytes each change commits, and its disk changes, at each cache size.
const COMMITTED& committed(int kind, bool smallest_cache) {
    static std::map<int, COMMITTED> made;
    const int key = kind * 2 + (smallest_cache ? 1 : 0);
    const auto found = made.find(key);
    if (found != made.end()) return found->second;
    const TABLE_BYTES replacement = kind == 4 ? committed(0, smallest_cache).bytes : TABLE_BYTES{};
    put_table(table_before());
    dos_set_cache_bytes(smallest_cache ? 0 : DEFAULT_CACHE);
    const uint64_t start = host_changes_made();
    fuzz_require(run_change(kind, replacement), "a change does not commit");
    fuzz_require(db_shutdown() == 1, "the engine does not shut down");
    return made[key] = COMMITTED{table_on_disk(), static_cast<uint32_t>(host_changes_made() - start)};
}

// The files as found after the power cut and the script, under the names
// they have then.
struct LEFT {
    BYTES journal;
    bool journal_there;
    TABLE_BYTES files;
    std::string data_name = "J.DB";
    std::string index_name = "J.IDX";
};

// Whether byte `at` of `now` lies beyond the file's length before, or in a
// page that differs from the page before (or that the file no longer
// holds whole).
bool page_was_written(const BYTES& before, const BYTES& now, size_t at) {
    if (at >= before.size()) return true;
    const size_t page = at / PAGE_SIZE * PAGE_SIZE;
    const size_t end = std::min(page + PAGE_SIZE, before.size());
    if (end > now.size()) return true;
    return !std::equal(before.begin() + static_cast<std::ptrdiff_t>(page),
                       before.begin() + static_cast<std::ptrdiff_t>(end), now.begin() + static_cast<std::ptrdiff_t>(page));
}

void apply_script(FUZZ_READER* reader, const TABLE_BYTES& before, LEFT* left) {
    while (!fuzz_at_end(reader)) {
        const uint8_t operation = fuzz_byte(reader) % 8;
        BYTES& journal = left->journal;
        if (operation <= 3) left->journal_there = true;
        if (operation == 0) journal.resize(fuzz_u32(reader) % (journal.size() + 1));
        if (operation == 1) {
            const uint32_t at = fuzz_u32(reader);
            const uint8_t mask = fuzz_byte(reader);
            if (!journal.empty()) journal[at % journal.size()] ^= mask;
        }
        if (operation == 2 || operation == 3) {
            size_t at = operation == 3 ? journal.size() : fuzz_u32(reader) % (journal.size() + 1);
            const uint8_t count = fuzz_byte(reader) % 33;
            for (uint8_t i = 0; i < count; ++i, ++at) {
                if (at >= journal.size()) journal.resize(at + 1);
                journal[at] = fuzz_byte(reader);
            }
        }
        if (operation >= 4 && operation <= 6) {
            const bool data = fuzz_byte(reader) % 2 == 0;
            BYTES& file = data ? left->files.data : left->files.index;
            const BYTES& original = data ? before.data : before.index;
            if (operation == 4) {
                const uint32_t at = fuzz_u32(reader);
                const uint8_t value = fuzz_byte(reader);
                if (!file.empty() && page_was_written(original, file, at % file.size())) file[at % file.size()] = value;
            }
            if (operation == 5) file.resize(fuzz_u32(reader) % (file.size() + 1));
            if (operation == 6) file.resize(file.size() + (fuzz_u32(reader) & 0x1FFF), 0);
        }
        if (operation == 7) {
            left->data_name = "j.db";
            left->index_name = "j.idx";
        }
    }
}

// Writes the file even when it is empty, which fuzz_write_file takes for
// no file: a change may leave a file or the journal empty.
void write_as_left(const std::string& name, const BYTES& bytes) {
    std::ofstream out(std::filesystem::path(fuzz_folder()) / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fuzz_require(static_cast<bool>(out), "cannot write a scratch file");
}

void put_left(const LEFT& left) {
    for (const char* name : {"J.DB", "J.IDX", "J.JNL", "j.db", "j.idx"}) fuzz_write_file(name, {});
    write_as_left(left.data_name, left.files.data);
    write_as_left(left.index_name, left.files.index);
    if (left.journal_there) write_as_left("J.JNL", left.journal);
}

// Whether a journal provably describes no change that reached the files, so
// that an open may delete it and leave the files as it found them: there is
// none, it has no whole header, or nothing of it was sealed.
bool describes_no_change(const LEFT& left) {
    if (!left.journal_there) return true;
    JOURNAL_CONTENTS contents;
    const JOURNAL_PARSE parsed = journal_parse(left.journal, &contents);
    return parsed == JOURNAL_NO_HEADER || (parsed == JOURNAL_WHOLE && contents.version == 2 && contents.sealed_length == 0);
}

// A journal whose header or sealed records check but differ from those the
// change wrote: the fuzzer forged checksums, and the bytes of pages the
// journal holds are whatever it wrote.
bool forged(const BYTES& written, const BYTES& found) {
    JOURNAL_CONTENTS mine, theirs;
    if (journal_parse(found, &theirs) != JOURNAL_WHOLE) return false;
    if (journal_parse(written, &mine) != JOURNAL_WHOLE) return true;
    if (mine.sealed_length != theirs.sealed_length || mine.files.size() != theirs.files.size()) return true;
    for (size_t i = 0; i < mine.files.size(); ++i)
        if (mine.files[i].original_length != theirs.files[i].original_length || mine.files[i].name != theirs.files[i].name)
            return true;
    const size_t sealed = static_cast<size_t>(mine.sealed_length);
    return !std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(sealed), found.begin());
}

bool exists(const std::string& name) { return std::filesystem::exists(std::filesystem::path(fuzz_folder()) / name); }

}  // namespace

int fuzz_journal(const uint8_t* data, size_t size) {
    FUZZ_READER reader{data, size, 0};
    const uint8_t flags = fuzz_byte(&reader);
    const bool smallest_cache = (flags & 1) != 0, reading = (flags & 2) != 0;
    const int kind = (flags >> 2) % CHANGE_KINDS;
    const uint32_t stop_raw = fuzz_u32(&reader);
    const TABLE_BYTES& before = table_before();
    const COMMITTED& done = committed(kind, smallest_cache);
    const TABLE_BYTES replacement = kind == 4 ? committed(0, smallest_cache).bytes : TABLE_BYTES{};
    dos_set_cache_bytes(smallest_cache ? 0 : DEFAULT_CACHE);

    // The change, with the disk stopping at one of its changes (or never).
    put_table(before);
    host_fault_freeze_at(1 + stop_raw % (done.changes + 1));
    run_change(kind, replacement);
    db_shutdown();
    host_fault_clear();
    LEFT left{fuzz_read_file("J.JNL"), exists("J.JNL"), table_on_disk()};
    const LEFT as_cut = left;
    apply_script(&reader, before, &left);
    put_left(left);
    const bool untouched = left.journal == as_cut.journal && left.journal_there == as_cut.journal_there &&
                           left.files == as_cut.files && left.data_name == as_cut.data_name;
    const bool judged = !forged(as_cut.journal, left.journal);

    DBTABLE* table = reading ? db_open_table_for_reading("J") : db_open_table("J");
    if (table != nullptr) db_close_table(table);
    db_shutdown();
    dos_set_cache_bytes(DEFAULT_CACHE);
    const TABLE_BYTES now{fuzz_read_file(left.data_name), fuzz_read_file(left.index_name)};
    const bool journal_kept = exists("J.JNL") && fuzz_read_file("J.JNL") == left.journal;
    if (untouched) {
        fuzz_require(table != nullptr, "the journal a power cut left is not played back");
        fuzz_require(now == before || now == done.bytes, "the open after a power cut leaves neither before nor after");
    }
    if (!judged) return 0;
    if (table == nullptr) {
        fuzz_require((now == left.files && (journal_kept || !left.journal_there)) || (now == before && !exists("J.JNL")),
                     "a refused open changed the journal or the files");
        return 0;
    }
    fuzz_require(!exists("J.JNL"), "an open left the journal");
    fuzz_require(now == before || now == done.bytes || (now == left.files && describes_no_change(left)),
                 "an open left the files neither as before, as committed, nor as found");
    return 0;
}
