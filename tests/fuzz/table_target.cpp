// Fuzz targets: a table, its data file and its index file, through the db_
// operations; and the same table opened only to be read.
//
// Input: flags, the data file T.DB (a part), the index file T.IDX (a part),
// then the values for the changes (the rest: texts split at NUL bytes).
//   flags bits 0-1  the index the update and the delete go through: the
//                   physical index for 0, else the n-th index of the table
//   flags bit 2     the changes are rolled back; else committed
//
// fuzz_table opens the table, walks every index reading every record, finds
// and takes the last record of each named index, then, inside a transaction
// at the smallest page cache (so that changed pages spill before the
// commit), updates a record, adds one, deletes one, walks again, commits or
// rolls back, and checks the table. Properties: no crash, no sanitizer
// report, no buffer pinned at the end, every walk ends within the records
// the files can hold, no change writes into the data file's header (the
// field names), a table that the check finds sound stays sound when every
// change and the commit succeed, and changes that are rolled back, or whose
// commit fails, leave both files byte for byte as they were.
//
// fuzz_table_read_only opens the table to read, walks, reads, finds and
// checks it, and closes it. Property: both files are byte for byte as they
// were.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "indexengine/cache.h"
#include "platform/files/dos_file.h"
#include "tablestore/db.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr const char* TABLE = "T";
constexpr const char* DATA_FILE = "T.DB";
constexpr const char* INDEX_FILE = "T.IDX";

struct TABLE_INPUT {
    uint8_t flags;
    BYTES data;
    BYTES index;
    std::vector<std::string> texts;
};

TABLE_INPUT read_input(const uint8_t* data, size_t size) {
    FUZZ_READER reader{data, size, 0};
    TABLE_INPUT input{fuzz_byte(&reader), fuzz_part(&reader), fuzz_part(&reader), {}};
    const BYTES rest = fuzz_rest(&reader);
    std::string text;
    for (uint8_t byte : rest) {
        if (byte == 0) {
            input.texts.push_back(text);
            text.clear();
        } else {
            text.push_back(static_cast<char>(byte));
        }
    }
    input.texts.push_back(text);
    return input;
}

// One text per field of the table, taken in turn from the input's texts
// starting at `from`; the texts run out into empty fields.
struct FIELD_VALUES {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
    FIELD_VALUES(const TABLE_INPUT& input, size_t from, int count) {
        for (int i = 0; i < count; ++i) {
            const size_t at = from + static_cast<size_t>(i);
            texts.push_back(at < input.texts.size() ? input.texts[at] : "");
        }
        for (const std::string& text : texts) pointers.push_back(text.c_str());
        pointers.push_back(nullptr);
    }
    const char* const* get() const { return pointers.data(); }
};

// The table opened only to be read; the byte comparison around it says
// whether anything was written all the same.
DBTABLE* open_to_read(const char* name) { return db_open_table_for_reading(name); }

// More records than the two files could hold (a record takes 3 bytes of the
// data file at least, an index entry 8 of the index file).
long record_limit(const TABLE_INPUT& input) {
    return static_cast<long>(input.data.size() / 3 + input.index.size() / 8) + 2;
}

void read_current(DBTABLE* table, DBINDEX* index) {
    int16_t length = 0;
    if (db_record_length(table, index, &length) != DB_ON_RECORD || length < 0) return;
    std::vector<char*> values(static_cast<size_t>(table->field_count > 0 ? table->field_count : 0) + 1);
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    db_read_record(table, index, values.data(), buffer.data(), static_cast<uint16_t>(buffer.size()));
    char small[7];
    db_read_record(table, index, values.data(), small, static_cast<uint16_t>(1 + length % 7));
}

std::vector<std::string> index_names(DBTABLE* table) {
    std::vector<std::string> names;
    FIELDLIST list = db_index_names(table);
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i) names.emplace_back(list[i]);
    return names;
}

// Walks every index of the table to its end, reading every record, then
// finds a key in each named index and takes its last record.
void read_everything(DBTABLE* table, const TABLE_INPUT& input) {
    const long limit = record_limit(input);
    for (const std::string& name : index_names(table)) {
        DBINDEX* index = db_get_index(table, name.c_str());
        if (index == nullptr) continue;
        long records = 0;
        for (int rc = db_first_record(table, index); rc == DB_ON_RECORD; rc = db_next_record(table, index)) {
            fuzz_require(++records <= limit, "a walk of an index does not end");
            read_current(table, index);
        }
        if (index->number == 0) continue;
        const FIELD_VALUES key(input, 0, index->key_count);
        if (db_find_record(table, index, key.get()) == DB_FOUND) read_current(table, index);
        if (db_last_record(table, index) == DB_ON_RECORD) read_current(table, index);
    }
}

bool table_sound(const char* when) {
    char message[240];
    const int checked = db_check_table(TABLE, message, sizeof message);
    if (checked == 0 && when != nullptr) std::fprintf(stderr, "fuzz: the check %s says: %s\n", when, message);
    return checked == 1;
}

DBINDEX* chosen_index(DBTABLE* table, uint8_t flags) {
    const std::vector<std::string> names = index_names(table);
    const size_t n = flags & 3;
    if (n == 0 || n > names.size()) return db_get_index(table, "Physical Index");
    return db_get_index(table, names[n - 1].c_str());
}

// An update, an add and a delete; true when every one of them succeeded.
bool change_records(DBTABLE* table, const TABLE_INPUT& input) {
    const int fields = table->field_count;
    bool all_succeeded = true;
    DBINDEX* index = chosen_index(table, input.flags);
    if (index == nullptr) return false;
    const FIELD_VALUES changed(input, 1, fields), added(input, 1 + static_cast<size_t>(fields), fields);
    if (db_first_record(table, index) == DB_ON_RECORD) all_succeeded &= db_update_record(table, index, changed.get()) == 1;
    all_succeeded &= db_add_record(table, nullptr, added.get()) == 1;
    if (db_first_record(table, index) == DB_ON_RECORD) all_succeeded &= db_delete_record(table, index) == 1;
    return all_succeeded;
}

void write_table(const TABLE_INPUT& input) {
    fuzz_enter_folder();
    fuzz_write_file(DATA_FILE, input.data);
    fuzz_write_file(INDEX_FILE, input.index);
}

// The data file's header: the names size, the field count and the names.
BYTES data_header(const BYTES& data) {
    const size_t names = data.size() >= 2 ? static_cast<size_t>(data[0] | data[1] << 8) : 0;
    return BYTES(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), 4 + names)));
}

void finish() {
    db_shutdown();
    fuzz_require(cache_pinned_count() == 0, "a buffer stays pinned after shutdown");
}

}  // namespace

int fuzz_table(const uint8_t* data, size_t size) {
    const TABLE_INPUT input = read_input(data, size);
    write_table(input);
    const bool sound_before = table_sound(nullptr);
    const uint64_t cache = dos_cache_bytes();
    dos_set_cache_bytes(0);
    DBTABLE* table = db_open_table(TABLE);
    bool undone = false;
    if (table == nullptr) {
        fuzz_require(db_errno != DBE_NONE, "a refused open gives no db_errno");
    } else {
        read_everything(table, input);
        fuzz_require(db_begin(table) == 1, "a transaction does not begin");
        const bool changed = change_records(table, input);
        read_everything(table, input);
        const bool committed = changed && (input.flags & 4) == 0 && db_commit(table) == 1;
        if (!committed && table->transaction != nullptr) fuzz_require(db_rollback(table) == 1, "a rollback failed");
        undone = !committed;
        if (sound_before && committed) fuzz_require(table_sound("after the changes"), "changes to a sound table left it damaged");
        db_close_table(table);
    }
    finish();
    dos_set_cache_bytes(cache);
    if (undone) {
        fuzz_require(fuzz_read_file(DATA_FILE) == input.data, "changes undone left the data file changed");
        fuzz_require(fuzz_read_file(INDEX_FILE) == input.index, "changes undone left the index file changed");
    }
    const BYTES header = data_header(input.data);
    const BYTES after = fuzz_read_file(DATA_FILE);
    fuzz_require(after.size() >= header.size() && std::equal(header.begin(), header.end(), after.begin()),
                 "a change wrote into the data file's header");
    return 0;
}

int fuzz_table_read_only(const uint8_t* data, size_t size) {
    const TABLE_INPUT input = read_input(data, size);
    write_table(input);
    DBTABLE* table = open_to_read(TABLE);
    if (table != nullptr) {
        read_everything(table, input);
        table_sound(nullptr);
        db_close_table(table);
    }
    finish();
    fuzz_require(fuzz_read_file(DATA_FILE) == input.data, "reading the table changed its data file");
    fuzz_require(fuzz_read_file(INDEX_FILE) == input.index, "reading the table changed its index file");
    return 0;
}
