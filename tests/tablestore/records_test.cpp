// Record operations and cursors through the physical index and named indexes.
#include <functional>

#include "tests/tablestore/table_fixture.h"

namespace {

// Field lists end with a null pointer. A record of the users table gives its values in this order,
// so in what read_current returns, [0] is usernum, [1] is username and [2] is points.
const char* const user_fields[] = {"usernum", "username", "points", nullptr};
const char* const name_key[] = {"username", nullptr};
// Points come first and username second, so among records with equal points the names decide: "99"
// with bob comes before "99" with carol.
const char* const points_key[] = {"points", "username", nullptr};

using Record = std::vector<std::string>;

// Fixture with a users table that has two named indexes next to the physical one. The index
// handles belong to the table as it is currently open, so whatever reopens the table must fetch
// them again.
class RecordsTest : public TableStoreTest {
protected:
    DBINDEX* by_name = nullptr;
    DBINDEX* by_points = nullptr;

    // The indexes are created while the table is still empty, so the records a test adds enter
    // them one by one through db_add_record. A fatal failure here, also one inside lookup, keeps
    // the test body from running.
    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("users", user_fields);
        ASSERT_EQ(db_create_index(table, "Name", name_key), 1);
        ASSERT_EQ(db_create_index(table, "Pts", points_key), 1);
        lookup();
    }

    void lookup() {
        by_name = db_get_index(table, "Name");
        by_points = db_get_index(table, "Pts");
        ASSERT_NE(by_name, nullptr);
        ASSERT_NE(by_points, nullptr);
    }

    // The null index means that no cursor is asked to go to the new record. An ASSERT in a helper
    // returns from the helper alone, so a failed add is reported while the calling test goes on.
    void add(const Record& record) { ASSERT_EQ(db_add_record(table, nullptr, VALUES(record).get()), 1); }

    // Reopening puts the cursors back before the first record, which tests use to start from
    // DB_BEFORE_FIRST. The handles fetched before it must not be used afterwards, hence the second
    // lookup.
    void reopen() {
        reopen_table("users");
        lookup();
    }

    // Every record in the index's order, from first to past the end.
    std::vector<Record> walk(DBINDEX* index) {
        // The walk moves the cursor of the index it is given and leaves it past the end. A test
        // that needs the cursor's place must note it before calling this.
        std::vector<Record> records;
        for (int rc = db_first_record(table, index); rc == DB_ON_RECORD; rc = db_next_record(table, index))
            records.push_back(read_current(table, index));
        // The loop ends on any code other than DB_ON_RECORD, errors included. This check tells a
        // finished walk from one cut short by a failure.
        EXPECT_EQ(index->state, DB_PAST_END);
        return records;
    }

    // The result tells only whether the key was matched. Where the cursor landed is in
    // index->state, which can be DB_ON_RECORD after DB_NOT_FOUND.
    int find(DBINDEX* index, const Record& key) { return db_find_record(table, index, VALUES(key).get()); }
};

TEST_F(RecordsTest, EmptyTableHasNoRecordOnAnyIndex) {
    EXPECT_EQ(db_first_record(table, physical), DB_PAST_END);
    EXPECT_EQ(db_errno, DBE_DATA_IO);  // the scan ran into the end of the file
    EXPECT_EQ(db_first_record(table, by_name), DB_PAST_END);
    // Stepping to the last record of an empty index leaves the cursor before the first, so the
    // db_next_record that follows steps off the other side and gives DB_PAST_END.
    EXPECT_EQ(db_last_record(table, by_name), DB_BEFORE_FIRST);
    EXPECT_EQ(db_next_record(table, by_name), DB_PAST_END);
    EXPECT_EQ(find(by_name, {"x"}), DB_NOT_FOUND);
    // With no key equal to or greater than "x", the search has nothing to land on and ends past
    // the last entry.
    EXPECT_EQ(by_name->state, DB_PAST_END);
}

TEST_F(RecordsTest, NextAfterOpenGivesTheFirstRecordOfEachOrder) {
    add({"1", "carol", "99"});
    add({"2", "Alice", "100"});
    add({"3", "bob", "99"});
    // Adding may leave cursors anywhere; after the reopen they stand before the first record, and
    // one db_next_record must act like db_first_record.
    reopen();
    ASSERT_EQ(db_next_record(table, physical), DB_ON_RECORD);
    EXPECT_EQ(read_current(table, physical)[0], "1");
    ASSERT_EQ(db_next_record(table, by_name), DB_ON_RECORD);
    EXPECT_EQ(read_current(table, by_name)[1], "Alice");
    ASSERT_EQ(db_next_record(table, by_points), DB_ON_RECORD);
    // The keys are compared as text, so '1' against '9' decides, not the value of the number.
    EXPECT_EQ(read_current(table, by_points)[1], "Alice");  // "100" sorts before "99"
}

TEST_F(RecordsTest, OrdersAreByKeyTextWithCaseIgnored) {
    add({"1", "carol", "99"});
    add({"2", "Alice", "100"});
    add({"3", "bob", "99"});
    add({"4", "Bob", "100"});
    // Joins name and points, because two of the records differ in their names by case alone and
    // the expected lists have to tell them apart.
    auto names = [](const std::vector<Record>& records) {
        std::vector<std::string> out;
        for (const Record& r : records) out.push_back(r[1] + "/" + r[2]);
        return out;
    };
    // bob and Bob are equal keys here. The one added first, with the lower position in the file,
    // comes first, although its points text "99" is the greater one.
    EXPECT_EQ(names(walk(by_name)), (std::vector<std::string>{"Alice/100", "bob/99", "Bob/100", "carol/99"}));
    // Both 100s precede both 99s; within each pair the names decide: Alice before Bob, then bob
    // before carol.
    EXPECT_EQ(names(walk(by_points)), (std::vector<std::string>{"Alice/100", "Bob/100", "bob/99", "carol/99"}));
    EXPECT_EQ(names(walk(physical)), (std::vector<std::string>{"carol/99", "Alice/100", "bob/99", "Bob/100"}));
}

TEST_F(RecordsTest, PastTheEndStaysThereWithoutError) {
    add({"1", "a", "1"});
    for (DBINDEX* index : {physical, by_name}) {
        ASSERT_EQ(db_first_record(table, index), DB_ON_RECORD);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(db_next_record(table, index), DB_PAST_END);
            // The first step past the single record makes the physical scan read at the end of the
            // file, which leaves DBE_DATA_IO. The later steps start from DB_PAST_END and must
            // leave DBE_NONE, so the old error may not linger. The named index reports no error at
            // any step.
            EXPECT_EQ(db_errno, i == 0 && index == physical ? DBE_DATA_IO : DBE_NONE);
        }
    }
}

TEST_F(RecordsTest, FindIgnoresCaseAndLandsOnTheNextGreaterKey) {
    add({"1", "Smith", "5"});
    add({"2", "Jones", "7"});
    // The stored keys in order are Jones, Smith. "k" falls between them and lands on Smith; the
    // empty key comes before both and lands on Jones; "Smithy" extends Smith and so lies beyond
    // it, with nothing after it.
    const struct {
        const char* key;
        int result;
        int16_t state;
        const char* record;  // username of the record then read, or null
    } cases[] = {
        {"smith", DB_FOUND, DB_ON_RECORD, "Smith"},
        {"JONES", DB_FOUND, DB_ON_RECORD, "Jones"},
        {"k", DB_NOT_FOUND, DB_ON_RECORD, "Smith"},
        {"", DB_NOT_FOUND, DB_ON_RECORD, "Jones"},
        {"Smithy", DB_NOT_FOUND, DB_PAST_END, nullptr},
        {"zz", DB_NOT_FOUND, DB_PAST_END, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(by_name, {c.key}), c.result) << c.key;
        EXPECT_EQ(by_name->state, c.state) << c.key;
        // Past the end there is no record to read, so these cases stop at the state.
        if (c.record != nullptr) {
            EXPECT_EQ(read_current(table, by_name)[1], c.record) << c.key;
        }
    }
}

TEST_F(RecordsTest, EqualKeysRunByPosition) {
    add({"1", "same", "5"});
    add({"2", "SAME", "6"});
    // The key matches both records. The search has to land on the first of them, or a forward walk
    // from it would miss an entry with the same key.
    ASSERT_EQ(find(by_name, {"Same"}), DB_FOUND);
    EXPECT_EQ(read_current(table, by_name)[0], "1");
    ASSERT_EQ(db_next_record(table, by_name), DB_ON_RECORD);
    EXPECT_EQ(read_current(table, by_name)[0], "2");
    ASSERT_EQ(db_last_record(table, by_name), DB_ON_RECORD);
    EXPECT_EQ(read_current(table, by_name)[0], "2");
}

TEST_F(RecordsTest, AddGivenAnIndexPutsItOnTheNewRecord) {
    add({"1", "b", "5"});
    // The new name "a" sorts before "b", yet the cursor must stand on the record just added rather
    // than keep its place or go to a fixed end of the index.
    ASSERT_EQ(db_add_record(table, by_name, VALUES({"2", "a", "6"}).get()), 1);
    EXPECT_EQ(by_name->state, DB_ON_RECORD);
    EXPECT_EQ(read_current(table, by_name)[0], "2");
    ASSERT_EQ(db_add_record(table, physical, VALUES({"3", "c", "7"}).get()), 1);
    EXPECT_EQ(read_current(table, physical)[0], "3");
}

TEST_F(RecordsTest, EveryIndexTellsTheDataFileOffsetOfItsRecord) {
    for (const Record& record : {Record{"1", "b", "5"}, Record{"2", "a", "60"}, Record{"3", "c", "7"}}) add(record);
    reopen();
    // A start value other than 0 shows that the call clears the position even when the cursor
    // stands on no record.
    uint32_t position = 9;
    EXPECT_EQ(db_record_position(table, by_name, &position), DB_BEFORE_FIRST);
    EXPECT_EQ(position, 0u);
    std::vector<uint32_t> offsets;
    // The physical walk gives the offsets in file order, so offsets[n] belongs to the record with
    // usernum n + 1. The named indexes are then checked against these values.
    for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD; rc = db_next_record(table, physical)) {
        ASSERT_EQ(db_record_position(table, physical, &position), 1);
        EXPECT_EQ(position, physical->position);
        offsets.push_back(position);
    }
    ASSERT_EQ(offsets.size(), 3u);
    ASSERT_EQ(find(by_name, {"a"}), DB_FOUND);
    ASSERT_EQ(db_record_position(table, by_name, &position), 1);
    // The name "a" is that of the second record added, so its offset differs from that of the
    // first entry in file order.
    EXPECT_EQ(position, offsets[1]);
    ASSERT_EQ(db_first_record(table, by_points), DB_ON_RECORD);
    ASSERT_EQ(db_record_position(table, by_points, &position), 1);
    EXPECT_EQ(position, offsets[0]) << "\"5\" is the lowest points text";
}

TEST_F(RecordsTest, UpdateKeepsShrinksOrMovesTheSlot) {
    // The old record takes 2 + 11 + 2 = 15 bytes.
    const struct {
        const char* what;
        std::string new_name;
        bool same_position;
        int16_t slot;
    } cases[] = {
        {"same size", "abcdefghij", true, 15},
        {"one byte shorter", "abcdefghi", true, 15},
        {"two bytes shorter", "abcdefgh", true, 15},
        {"three bytes shorter", "abcdefg", true, 12},
        {"much shorter", "a", true, 6},
        {"longer", "abcdefghijk", false, 16},
    };
    for (const auto& c : cases) {
        add({"1", "0123456789", "5"});
        add({"2", "x", "6"});
        ASSERT_EQ(find(by_name, {"0123456789"}), DB_FOUND);
        // The update goes through by_name while the physical cursor stands on the same record, the
        // first in the file. Its position afterwards shows whether the record moved.
        ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
        const uint32_t old_position = physical->position;
        ASSERT_EQ(db_update_record(table, by_name, VALUES({"1", c.new_name, "5"}).get()), 1) << c.what;
        // Finding the record by its new name shows that the index entry was replaced along with
        // the data.
        ASSERT_EQ(find(by_name, {c.new_name}), DB_FOUND) << c.what;
        EXPECT_EQ(read_current(table, by_name), (Record{"1", c.new_name, "5"})) << c.what;
        EXPECT_EQ(physical->position == old_position, c.same_position) << c.what;
        int16_t slot = 0;
        ASSERT_EQ(db_record_length(table, physical, &slot), 1);
        EXPECT_EQ(slot, c.slot) << c.what;
        // When the slot was split, the tail's length word lies right behind the shortened record:
        // past the record's own word of 2 bytes and its c.slot bytes.
        if (c.same_position && c.slot < 15) {
            int16_t tail = 0;
            ASSERT_EQ(read_length_word(table->data_fd, old_position + 2 + c.slot, &tail), 1);
            // A free block stores its size as a negative number that leaves out its own word. From
            // 15 to 12 the word is -(15 - 12 - 2) = -1; from 15 to 6 it is -7.
            EXPECT_EQ(tail, -(15 - c.slot - 2)) << c.what;
        }
        EXPECT_EQ(walk(by_name).size(), 2u);
        expect_sound("users");
        // Each case needs a fresh table whose first slot is 15 bytes long. The last SetUp leaves
        // an open table for the TearDown that the framework itself calls.
        TearDown();
        SetUp();
    }
}

TEST_F(RecordsTest, UpdateThroughThePhysicalIndexFollowsTheMove) {
    add({"1", "a", "5"});
    add({"2", "b", "6"});
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    const uint32_t old_position = physical->position;
    // The new record is longer than its slot, so it has to move. The cursor used for the update
    // must go along, or the read below would look at the slot left behind.
    ASSERT_EQ(db_update_record(table, physical, VALUES({"1", "a much longer name", "5"}).get()), 1);
    EXPECT_NE(physical->position, old_position);
    EXPECT_EQ(read_current(table, physical)[1], "a much longer name");
    EXPECT_EQ(walk(physical).size(), 2u);
    expect_sound("users");
}

TEST_F(RecordsTest, OperationsNeedingARecordReportTheState) {
    add({"1", "a", "5"});
    reopen();
    char buffer[64];
    char* values[4];
    // Starts at 7 so that the 0 expected below must have been written by db_record_length.
    int16_t length = 7;
    for (DBINDEX* index : {physical, by_name}) {
        ASSERT_EQ(index->state, DB_BEFORE_FIRST);
        EXPECT_EQ(db_read_record(table, index, values, buffer, sizeof buffer), DB_BEFORE_FIRST);
        EXPECT_EQ(db_record_length(table, index, &length), DB_BEFORE_FIRST);
        EXPECT_EQ(length, 0);
        // Read, length and update answer with the cursor's state and set no error. Delete differs:
        // it returns -1 with DBE_NO_RECORD, so callers cannot treat the four alike.
        EXPECT_EQ(db_update_record(table, index, VALUES({"1", "b", "5"}).get()), DB_BEFORE_FIRST);
        EXPECT_EQ(db_errno, DBE_NONE);
        EXPECT_EQ(db_delete_record(table, index), -1);
        EXPECT_EQ(db_errno, DBE_NO_RECORD);
    }
    // The physical index offers no step to the last record and no search by key; both are refused
    // with an error of their own, whatever the cursor's state.
    EXPECT_EQ(db_last_record(table, physical), -1);
    EXPECT_EQ(db_errno, DBE_PHYSICAL_INDEX);
    EXPECT_EQ(find(physical, {"a"}), -1);
    EXPECT_EQ(db_errno, DBE_PHYSICAL_INDEX);
}

TEST_F(RecordsTest, DeleteMovesThePhysicalIndexOnAndRemovesEveryKey) {
    add({"1", "a", "5"});
    add({"2", "b", "6"});
    add({"3", "c", "7"});
    ASSERT_EQ(find(by_name, {"b"}), DB_FOUND);
    // The physical cursor is put on record 1, not on the record to be deleted. After the delete it
    // must stand on record 3 all the same, since it goes to the deleted record's place and on from
    // there.
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    ASSERT_EQ(db_delete_record(table, by_name), 1);
    EXPECT_EQ(read_current(table, by_name)[0], "3");        // the following entry
    EXPECT_EQ(read_current(table, physical)[0], "3");       // moved on by one record
    EXPECT_EQ(walk(by_name).size(), 2u);
    EXPECT_EQ(walk(by_points).size(), 2u);
    EXPECT_EQ(walk(physical).size(), 2u);
    expect_sound("users");
}

TEST_F(RecordsTest, MissingValuesAreRefusedBeforeAnythingIsWritten) {
    // The null in the middle ends the list after one value, although the table has three fields;
    // the "5" behind it does not make the record complete.
    const char* values[] = {"1", nullptr, "5", nullptr};
    EXPECT_EQ(db_add_record(table, nullptr, values), -1);
    EXPECT_EQ(db_errno, DBE_NO_SUCH_FIELD);
    // The data file still holds no record, so the values are checked before the first write.
    EXPECT_EQ(db_first_record(table, physical), DB_PAST_END);
}

TEST_F(RecordsTest, RecordKeyEndsAtAMissingValue) {
    const char* values[] = {"1", nullptr, "77", nullptr};
    uint8_t key[16];
    // The key consists of one leading byte, the text and a NUL: 1 + 2 + 1 = 4 bytes. The points
    // come first in this index, and the missing username after them adds nothing.
    ASSERT_EQ(build_record_key(by_points, values, key, sizeof key), 4);
    // The literal is split because a hex escape would take in the 7s that follow it. The explicit
    // length 4 keeps the closing NUL in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 4), std::string("\x02" "77\0", 4));
    // Here the missing value is the first field of the key, so the leading byte alone remains.
    EXPECT_EQ(build_record_key(by_name, values, key, sizeof key), 1);
}

TEST_F(RecordsTest, KeyLengthLimits) {
    const char* const key_field[] = {"k", nullptr};
    DBTABLE* keys = db_create_table("keys", 0, key_field);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(db_create_index(keys, "K", key_field), 1);
    // A key on one field takes its text plus 2 bytes. Two limits apply, and which error comes back
    // depends on which is met first: 510 letters make 512 bytes, which fit the key buffer but not
    // the engine, while 511 make 513 and fail before that.
    const struct {
        size_t text_length;
        int result;
        int16_t error;
    } cases[] = {
        {482, 1, DBE_NONE},           // key of 484 bytes
        {483, -1, DBE_INDEX_ENGINE},  // 485: refused by the engine
        {510, -1, DBE_INDEX_ENGINE},  // 512
        {511, -1, DBE_KEY_TOO_LONG},  // 513: does not fit the key buffer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db_add_record(keys, nullptr, VALUES({std::string(c.text_length, 'n')}).get()), c.result)
            << c.text_length;
        EXPECT_EQ(db_errno, c.error) << c.text_length;
    }
    DBINDEX* by_key = db_get_index(keys, "K");
    ASSERT_EQ(db_first_record(keys, by_key), DB_ON_RECORD);
    EXPECT_EQ(db_next_record(keys, by_key), DB_PAST_END);  // only the first record has a key
    char message[200];
    // A failed add can thus leave a record in the data file without an entry; the table check is
    // what notices it.
    EXPECT_EQ(db_check_table("keys", message, sizeof message), 0);  // the others are in no index
    EXPECT_NE(std::string(message).find("has no entry"), std::string::npos) << message;
}

TEST_F(RecordsTest, StaleAndForeignHandlesAreReported) {
    DBTABLE* other = db_create_table("other", 0, user_fields);
    ASSERT_NE(other, nullptr);
    DBINDEX* foreign = db_get_index(other, "Physical Index");
    const VALUES record({"1", "a", "5"});
    char buffer[32];
    char* values[4];
    int16_t length = 0;
    // The differing signatures are wrapped into one shape so that each operation can be tried with
    // the same wrong pair of handles, first a foreign index and then a closed table.
    const struct {
        const char* what;
        std::function<int(DBTABLE*, DBINDEX*)> call;
    } operations[] = {
        {"read", [&](DBTABLE* t, DBINDEX* i) { return db_read_record(t, i, values, buffer, sizeof buffer); }},
        {"length", [&](DBTABLE* t, DBINDEX* i) { return db_record_length(t, i, &length); }},
        {"update", [&](DBTABLE* t, DBINDEX* i) { return db_update_record(t, i, record.get()); }},
        {"delete", [&](DBTABLE* t, DBINDEX* i) { return db_delete_record(t, i); }},
        {"first", [&](DBTABLE* t, DBINDEX* i) { return db_first_record(t, i); }},
        {"next", [&](DBTABLE* t, DBINDEX* i) { return db_next_record(t, i); }},
        {"last", [&](DBTABLE* t, DBINDEX* i) { return db_last_record(t, i); }},
        {"find", [&](DBTABLE* t, DBINDEX* i) { return db_find_record(t, i, record.get()); }},
        {"add", [&](DBTABLE* t, DBINDEX* i) { return db_add_record(t, i, record.get()); }},
    };
    for (const auto& op : operations) {
        // Both handles are valid on their own, but the index belongs to the other table, and that
        // pairing must be refused.
        EXPECT_EQ(op.call(table, foreign), -1) << op.what;
        EXPECT_EQ(db_errno, DBE_BAD_INDEX) << op.what;
    }
    EXPECT_EQ(db_first_record(table, physical), DB_PAST_END);  // the add above wrote nothing
    ASSERT_EQ(db_close_table(other), 1);
    for (const auto& op : operations) {
        // Both handles are stale now. The error is DBE_BAD_TABLE and not DBE_BAD_INDEX, so the
        // table is judged before the index.
        EXPECT_EQ(op.call(other, foreign), -1) << op.what;
        EXPECT_EQ(db_errno, DBE_BAD_TABLE) << op.what;
    }
    EXPECT_EQ(db_close_table(other), -1);
    EXPECT_EQ(db_errno, DBE_BAD_TABLE);
    EXPECT_EQ(db_flush_table(other), -1);
    EXPECT_EQ(db_field_names(other), nullptr);
    EXPECT_EQ(db_get_index(other, "Physical Index"), nullptr);
    EXPECT_EQ(db_index_names(other), nullptr);
    EXPECT_EQ(db_index_fields(other, foreign), nullptr);
    EXPECT_EQ(db_create_index(other, "x", name_key), -1);
    EXPECT_EQ(db_errno, DBE_BAD_TABLE);
}

// A table whose index file is missing opens with its physical index alone.
class PhysicalOnlyTest : public TableStoreTest {
protected:
    // The index and the record are made first and the table is closed before the file is removed,
    // so the data file holds one complete record with a slot of 15 bytes.
    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("users", user_fields);
        ASSERT_EQ(db_create_index(table, "Name", name_key), 1);
        ASSERT_EQ(db_add_record(table, nullptr, VALUES({"1", "0123456789", "5"}).get()), 1);
        ASSERT_EQ(db_close_table(table), 1);
        std::filesystem::remove(root / "USERS.IDX");
        table = db_open_table("users");
        ASSERT_NE(table, nullptr);
        // The open succeeds and still sets an error. A caller has to look at db_errno, not just at
        // the returned pointer, to learn that the named indexes are gone.
        EXPECT_EQ(db_errno, DBE_INDEX_FILE);
        physical = db_get_index(table, "Physical Index");
        ASSERT_NE(physical, nullptr);
    }

    // Collects the usernames in file order. Free blocks are stepped over, so a slot given up by a
    // move does not appear.
    std::vector<std::string> scan() {
        std::vector<std::string> names;
        for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD; rc = db_next_record(table, physical))
            names.push_back(read_current(table, physical)[1]);
        return names;
    }
};

TEST_F(PhysicalOnlyTest, OnlyThePhysicalIndexIsThere) {
    EXPECT_EQ(table->index_count, 1);
    EXPECT_EQ(table->index_path, nullptr);
    EXPECT_EQ(db_get_index(table, "Name"), nullptr);
    EXPECT_EQ(db_errno, DBE_INDEX_FILE);
    // Creating an index needs the index file, so a table opened without it cannot be given a new
    // one in this way.
    EXPECT_EQ(db_create_index(table, "Other", name_key), -1);
    EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
    FIELDLIST names = db_index_names(table);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "Physical Index");
    EXPECT_EQ(names[1], nullptr);
}

TEST_F(PhysicalOnlyTest, RecordsAreAppended) {
    ASSERT_EQ(db_add_record(table, physical, VALUES({"2", "b", "6"}).get()), 1);
    const uint32_t second = physical->position;
    // The first record takes its length word of 2 bytes and a slot of 15, and the new one starts
    // right behind it.
    EXPECT_EQ(second, table->data_start + 2 + 15);
    EXPECT_EQ(scan(), (std::vector<std::string>{"0123456789", "b"}));
}

TEST_F(PhysicalOnlyTest, UpdatesWithoutFreeSpaceEntriesKeepTheFileTiled) {
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    // Keeping the slot needs no free space.
    EXPECT_EQ(db_update_record(table, physical, VALUES({"1", "01234567", "5"}).get()), 1);
    EXPECT_EQ(db_errno, DBE_NONE);
    // Shrinking by 3 or more writes the record; its tail cannot be listed.
    EXPECT_EQ(db_update_record(table, physical, VALUES({"1", "01234", "5"}).get()), -1);
    EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
    EXPECT_EQ(read_current(table, physical)[1], "01234");
    // Moving succeeds; the old slot is marked free all the same.
    EXPECT_EQ(db_update_record(table, physical, VALUES({"1", "a longer name now", "5"}).get()), 1);
    EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a longer name now"}));
}

TEST_F(PhysicalOnlyTest, DeleteChangesNothing) {
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    // Comparing the whole file before and after shows that the delete was refused without a byte
    // changed, which the scan alone would not prove.
    const Bytes before = file_bytes("USERS.DB");
    EXPECT_EQ(db_delete_record(table, physical), -1);
    EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
    EXPECT_EQ(file_bytes("USERS.DB"), before);
    EXPECT_EQ(scan(), (std::vector<std::string>{"0123456789"}));
}

}  // namespace
