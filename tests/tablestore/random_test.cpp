// Randomised differential test: a table with three named indexes against a
// model (the records by id, and one ordered map per index of (key folded to
// upper case, record position) -> id). Adds, updates that grow, shrink by 1
// to 2 bytes and by more, deletes, finds, first, next and last, with the
// table reopened now and then and checked every few hundred steps.
#include <algorithm>
#include <cctype>
#include <map>
#include <random>

#include "tests/tablestore/table_fixture.h"

namespace {

// Applies the same random operations to a real table and to its model. run() seeds the generator,
// start() builds the empty table, and each step picks one operation; changes go to the table first
// and are then mirrored through leave() and enter(). Definitions, index handles and model orders
// are parallel vectors, so one number selects the same index in all three. A failed ASSERT returns
// only from the helper it stands in, which is why callers test HasFatalFailure() before going on.
const char* const fields[] = {"id", "k1", "k2", "data", nullptr};
// These number the columns of both the field list above and a Record, so the order must match that
// list.
enum FIELD { F_ID, F_K1, F_K2, F_DATA, FIELD_COUNT };

// key holds FIELD numbers, most significant first: "Pair" sorts by k2, then by k1.
struct INDEX_DEFINITION {
    const char* name;
    std::vector<int> key;
};
// Any list used here must begin with "Id" and "Pair": position_on(), update() and remove() work
// through entry 0, find() through entry 1.
const std::vector<INDEX_DEFINITION> three_indexes = {{"Id", {F_ID}}, {"Pair", {F_K2, F_K1}}, {"Data", {F_DATA}}};
// The highest-numbered index over mixed-case text: every handle that
// restructures the tree (the free-space handle among them) must place its
// separators in folded order. find() searches the second index, "Pair".
const std::vector<INDEX_DEFINITION> mixed_case_last = {
    {"Id", {F_ID}}, {"Pair", {F_K2, F_K1}}, {"Mixed", {F_K1, F_DATA}}};

using Record = std::vector<std::string>;
using ORDER = std::map<std::pair<std::string, uint32_t>, int>;  // (folded key, position) -> id

// Builds the byte string the model sorts by. The zero byte after each field keeps the boundaries
// and puts a shorter text before its extensions: k2 "1" with k1 "aB" gives "1\0AB\0". Only a to z
// are folded, whatever the locale.
std::string folded_key(const Record& record, const std::vector<int>& key) {
    std::string bytes;
    for (int field : key) {
        for (char c : record[field]) bytes.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        bytes.push_back('\0');
    }
    return bytes;
}

// slot is the length word stored at position. It can exceed the size of the record, so update()
// needs it to predict whether a changed record stays in place.
struct MODEL_RECORD {
    Record fields;
    uint32_t position;
    int16_t slot;
};

class RandomTest : public TableStoreTest {
protected:
    std::mt19937 random;
    // A test that wants other indexes must set this before run(), because start() creates the
    // indexes and sizes orders from it.
    std::vector<INDEX_DEFINITION> index_definitions = three_indexes;
    std::vector<DBINDEX*> indexes;
    std::map<int, MODEL_RECORD> records;
    std::vector<ORDER> orders;
    int next_id = 0;

    // Both ends are included. All random choices come through here, so a seed repeats its whole
    // run with the same standard library.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // The alphabet must not be empty, or the range handed to pick() would run from 0 to -1. A low
    // of 0 allows empty text.
    std::string text(const char* alphabet, int low, int high) {
        std::string out;
        const int length = pick(low, high);
        const int size = static_cast<int>(std::strlen(alphabet));
        for (int i = 0; i < length; ++i) out.push_back(alphabet[pick(0, size - 1)]);
        return out;
    }

    Record new_record(int id) {
        char number[16];
        std::snprintf(number, sizeof number, "id%06d", id);
        // The short k1 and k2 texts make equal folded keys common, while the id stays unique.
        // Braces evaluate left to right, which fixes the order of the random draws.
        return {number, text("aAbBcC", 0, 3), text("0123456789", 1, 2), text("abcdefghijklmnopqrstuvwxyz", 0, 120)};
    }

    // Must run after each create or reopen, since handles taken from a closed table do not belong
    // to the new one.
    void lookup() {
        indexes.assign(index_definitions.size(), nullptr);
        for (size_t i = 0; i < index_definitions.size(); ++i) {
            indexes[i] = db_get_index(table, index_definitions[i].name);
            ASSERT_NE(indexes[i], nullptr);
        }
    }

    void start() {
        orders.assign(index_definitions.size(), ORDER{});
        create_table("rnd", fields);
        for (const INDEX_DEFINITION& definition : index_definitions) {
            std::vector<const char*> key;
            for (int field : definition.key) key.push_back(fields[field]);
            key.push_back(nullptr);
            ASSERT_EQ(db_create_index(table, definition.name, key.data()), 1);
        }
        lookup();
    }

    // The record must already be in records. Its position is part of the map key, so records with
    // equal folded keys keep separate entries, ordered by position.
    void enter(int id) {
        const MODEL_RECORD& record = records.at(id);
        for (size_t i = 0; i < index_definitions.size(); ++i)
            orders[i].emplace(std::make_pair(folded_key(record.fields, index_definitions[i].key), record.position), id);
    }

    // Rebuilds the keys from the stored model record, so it must run before that record is
    // overwritten or erased.
    void leave(int id) {
        const MODEL_RECORD& record = records.at(id);
        for (size_t i = 0; i < index_definitions.size(); ++i)
            orders[i].erase({folded_key(record.fields, index_definitions[i].key), record.position});
    }

    // Reads the word from the table's own data file. The check is non-fatal because the method
    // returns a value; after a failed read that value may be 0.
    int16_t slot_at(uint32_t position) {
        int16_t length = 0;
        EXPECT_EQ(read_length_word(table->data_fd, position, &length), 1);
        return length;
    }

    // Each field costs its text and one terminator: id000001, "aB", "7" and empty data take 9 + 3
    // + 2 + 1 = 15 bytes.
    static int32_t record_size(const Record& record) {
        int32_t size = 0;
        for (const std::string& field : record) size += static_cast<int32_t>(field.size()) + 1;
        return size;
    }

    // Needs at least one record, which run() ensures by only adding while there are fewer than
    // five.
    int random_id() {
        auto at = records.begin();
        std::advance(at, pick(0, static_cast<int>(records.size()) - 1));
        return at->first;
    }

    void add() {
        const int id = next_id++;
        const Record record_fields = new_record(id);
        ASSERT_EQ(db_add_record(table, physical, VALUES(record_fields).get()), 1);
        // The record was added through physical, so that cursor now tells where it was placed; it
        // must be read before another call moves it.
        const uint32_t position = physical->position;
        const int16_t slot = slot_at(position);
        ASSERT_GE(slot, record_size(record_fields));
        // Up to two spare bytes may stay in the slot: a record of 50 bytes may get 50 to 52, not
        // 53.
        ASSERT_LE(slot, record_size(record_fields) + 2);
        records[id] = {record_fields, position, slot};
        enter(id);
    }

    // Puts the "Id" index on the record.
    void position_on(int id) {
        const VALUES key({records.at(id).fields[F_ID]});
        // Ids are unique, so an exact match can only be this record. The update or delete that
        // follows acts on the cursor left here.
        ASSERT_EQ(db_find_record(table, indexes[0], key.get()), DB_FOUND);
    }

    void update() {
        const int id = random_id();
        position_on(id);
        if (HasFatalFailure()) return;
        MODEL_RECORD& record = records.at(id);
        Record changed = record.fields;
        std::string& data = changed[F_DATA];
        // The shrinking cases clamp to the length at hand: cutting 2 bytes from 1 leaves empty
        // data rather than wrapping the unsigned size. The last case changes both key fields of
        // "Pair", so the index entry has to move.
        switch (pick(0, 3)) {
            case 0: data += text("xyz", 1, 20); break;                                        // grow
            case 1: data.resize(data.size() - std::min<size_t>(data.size(), pick(1, 2))); break;  // shrink 1-2
            case 2: data.resize(data.size() - std::min<size_t>(data.size(), pick(3, 40))); break; // shrink more
            default:
                changed[F_K1] = text("aAbBcC", 0, 3);
                changed[F_K2] = text("0123456789", 1, 2);
        }
        ASSERT_EQ(db_update_record(table, indexes[0], VALUES(changed).get()), 1);
        const int32_t size = record_size(changed);
        const uint32_t position = physical->position;
        // With a slot of 40, a size of 41 must move the record. Sizes 38 to 40 stay and keep the
        // slot at 40, as at most 2 bytes are spare; size 37 stays but cuts the slot to 37.
        if (size <= record.slot) {
            ASSERT_EQ(position, record.position);
            ASSERT_EQ(slot_at(position), size + 2 >= record.slot ? record.slot : size);
        } else {
            ASSERT_NE(position, record.position);
        }
        // The old keys must go before record is overwritten, and the new ones can only be built
        // afterwards.
        leave(id);
        record = {changed, position, slot_at(position)};
        enter(id);
    }

    void remove() {
        const int id = random_id();
        position_on(id);
        if (HasFatalFailure()) return;
        ASSERT_EQ(db_delete_record(table, indexes[0]), 1);
        // Needs the model record, hence before the erase.
        leave(id);
        records.erase(id);
    }

    // Gives -1 when no record could be read, which matches no id. The +2 skips the letters, so
    // id000042 gives 42.
    int id_of_current(DBINDEX* index) {
        const Record current = read_current(table, index);
        if (current.empty()) return -1;
        return std::atoi(current[F_ID].c_str() + 2);
    }

    // db_find_record on "Pair" with a key in random case: the cursor must be
    // on the first entry at or after the key.
    void find() {
        // About one probe in four is freshly made and may match nothing; the others copy an
        // existing record. The copy lets the case be changed without touching the model.
        Record probe = records.empty() || pick(0, 3) == 0 ? new_record(0) : records.at(random_id()).fields;
        for (char& c : probe[F_K1]) c = pick(0, 1) ? static_cast<char>(std::tolower(c)) : static_cast<char>(std::toupper(c));
        const std::string key = folded_key(probe, index_definitions[1].key);
        // Position 0 sorts at or before each entry with the same key, so this finds the first of
        // several duplicates.
        const auto expected = orders[1].lower_bound({key, 0});
        const VALUES values({probe[F_K2], probe[F_K1]});
        const int rc = db_find_record(table, indexes[1], values.get());
        if (expected == orders[1].end()) {
            ASSERT_EQ(rc, DB_NOT_FOUND);
            ASSERT_EQ(indexes[1]->state, DB_PAST_END);
            return;
        }
        // A miss still leaves the cursor on the next higher key, so the id is compared in both
        // cases.
        ASSERT_EQ(rc, expected->first.first == key ? DB_FOUND : DB_NOT_FOUND);
        ASSERT_EQ(id_of_current(indexes[1]), expected->second);
    }

    void first_and_next() {
        const int which = pick(0, static_cast<int>(index_definitions.size()) - 1);
        DBINDEX* index = indexes[which];
        auto expected = orders[which].begin();
        int rc = db_first_record(table, index);
        // Each rc is checked on the following turn. If the model runs out first, the last rc must
        // be DB_PAST_END; this covers an empty table too, where the loop never starts.
        for (int steps = pick(1, 20); steps > 0 && expected != orders[which].end(); --steps, ++expected) {
            ASSERT_EQ(rc, DB_ON_RECORD);
            ASSERT_EQ(id_of_current(index), expected->second);
            rc = db_next_record(table, index);
        }
        if (expected == orders[which].end()) {
            ASSERT_EQ(rc, DB_PAST_END);
        }
    }

    void last() {
        const int which = pick(0, static_cast<int>(index_definitions.size()) - 1);
        const int rc = db_last_record(table, indexes[which]);
        if (orders[which].empty()) {
            // On an empty index the last record reports DB_BEFORE_FIRST, whereas the first record
            // reports DB_PAST_END.
            ASSERT_EQ(rc, DB_BEFORE_FIRST);
            return;
        }
        ASSERT_EQ(rc, DB_ON_RECORD);
        ASSERT_EQ(id_of_current(indexes[which]), orders[which].rbegin()->second);
    }

    void reopen() {
        reopen_table("rnd");
        lookup();
    }

    // Every index walked whole against the model, the physical order against
    // the positions, and the integrity check.
    void compare_all() {
        for (size_t i = 0; i < index_definitions.size(); ++i) {
            std::vector<int> walked, expected;
            for (int rc = db_first_record(table, indexes[i]); rc == DB_ON_RECORD; rc = db_next_record(table, indexes[i]))
                walked.push_back(id_of_current(indexes[i]));
            for (const auto& [key, id] : orders[i]) expected.push_back(id);
            ASSERT_EQ(walked, expected) << index_definitions[i].name;
        }
        // records is sorted by id, so it is sorted again by position to give the order expected of
        // the physical walk.
        std::map<uint32_t, int> by_position;
        for (const auto& [id, record] : records) by_position[record.position] = id;
        std::vector<int> walked, expected;
        for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD; rc = db_next_record(table, physical))
            walked.push_back(id_of_current(physical));
        for (const auto& [position, id] : by_position) expected.push_back(id);
        ASSERT_EQ(walked, expected) << "physical order";
        char message[200];
        ASSERT_EQ(db_check_table("rnd", message, sizeof message), 1) << message;
    }

    void run(uint32_t seed, int steps) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        random.seed(seed);
        start();
        if (HasFatalFailure()) return;
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Per thousand steps about 300 adds stand against 130 deletes, so the table grows by
            // some 170 records, or roughly 3400 over 20000 steps.
            const int choice = pick(0, 999);
            if (choice < 300 || records.size() < 5)
                add();
            else if (choice < 600)
                update();
            else if (choice < 730)
                remove();
            else if (choice < 850)
                find();
            else if (choice < 930)
                first_and_next();
            else if (choice < 995)
                last();
            else
                reopen();
            // A failed step skips the comparison, as table and model may already disagree.
            if (!HasFatalFailure() && step % 400 == 0) compare_all();
            if (HasFatalFailure()) return;
        }
        compare_all();
        if (HasFatalFailure()) return;
        // The second comparison works on what was read back from the files, not on state kept
        // since the last change.
        reopen();
        compare_all();
    }
};

TEST_F(RandomTest, MatchesTheModelSeed1) { run(1, 20000); }
TEST_F(RandomTest, MatchesTheModelSeed20261218) { run(20261218, 20000); }
TEST_F(RandomTest, MixedCaseTextIndexCreatedLastMatchesTheModel) {
    index_definitions = mixed_case_last;
    run(7, 20000);
}

}  // namespace
