// Named indexes and the index directory: creation, numbering, lookup, the
// listing caches, loading at open, and directory entries that do not match.
#include <cstdio>

#include "tests/tablestore/table_fixture.h"

namespace {

const char* const qvx_fields[] = {"hint1",     "hint2",     "Question1", "Question5", "Number",  "Answer1",
                                  "keyw1",     "keyw2",     "keyw3",     "Question2", "Question3", "Question4",
                                  "keyw4",     "keyw5",     "keyw6",     "retries",   "difflevel", nullptr};
const char* const number_key[] = {"Number", nullptr};
const char* const difficulty_key[] = {"difflevel", "Number", nullptr};
const char* const user_fields[] = {"usernum", "username", "points", nullptr};

// Copies the names out, because the lists returned by the table store are overwritten by later
// calls. A null list gives an empty vector.
std::vector<std::string> strings(FIELDLIST list) {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i) out.push_back(list[i]);
    return out;
}

class IndexTest : public TableStoreTest {
protected:
    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("qvx", qvx_fields);
    }

    // Fills just the two fields the indexes use: "Number" is entry 4 and "difflevel" entry 16 of
    // the 17 fields. The others are empty strings.
    VALUES question(const std::string& number, const std::string& difficulty) {
        std::vector<std::string> values(17, "");
        values[4] = number;
        values[16] = difficulty;
        return VALUES(values);
    }
};

TEST_F(IndexTest, IndexesAreNumberedAndListedInReverseNameOrder) {
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    ASSERT_EQ(db_create_index(table, "difficulty", difficulty_key), 1);
    EXPECT_EQ(db_get_index(table, "Number")->number, 1);
    EXPECT_EQ(db_get_index(table, "DIFFICULTY")->number, 2);
    // Numbers are given in order of creation, but after reopening the list is built from the
    // directory and comes out in reverse name order. Case is ignored in that order: by plain byte
    // values "difficulty" would sort behind "Physical Index" and be listed first.
    reopen_table("qvx");
    EXPECT_EQ(db_errno, DBE_NONE);
    EXPECT_EQ(strings(db_index_names(table)), (std::vector<std::string>{"Physical Index", "Number", "difficulty"}));
    EXPECT_EQ(table->index_count, 3);
    EXPECT_EQ(strings(db_index_fields(table, db_get_index(table, "difficulty"))),
              (std::vector<std::string>{"difflevel", "Number"}));
    // The physical index has no key fields of its own, and the table's 17 fields are given for it.
    EXPECT_EQ(strings(db_index_fields(table, db_get_index(table, "Physical Index"))).size(), 17u);
    EXPECT_EQ(db_get_index(table, "Number")->number, 1);
    EXPECT_EQ(db_get_index(table, "nosuch"), nullptr);
    EXPECT_EQ(db_errno, DBE_INDEX_NOT_FOUND);
}

TEST_F(IndexTest, KeysStartWithTheIndexNumber) {
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    ASSERT_EQ(db_create_index(table, "difficulty", difficulty_key), 1);
    DBINDEX* difficulty = db_get_index(table, "difficulty");
    // Adding through an index leaves it on the new record's entry, so its handle can be asked for
    // the key directly.
    ASSERT_EQ(db_add_record(table, difficulty, question("10000001", "2").get()), 1);
    uint8_t key[32];
    ASSERT_EQ(ix_read_key(difficulty->handle, key, sizeof key), 1);
    // The key is the index number 2, then each key field with its NUL: 1 + 2 + 9 = 12 bytes. The
    // literal is split so that the digits after \x02 and \0 are not taken into the escapes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 12), std::string("\x02" "2\0" "10000001\0", 12));
}

TEST_F(IndexTest, CreationRefusesTakenNamesAndUnknownFields) {
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    const char* const unknown[] = {"Number", "nosuch", nullptr};
    const char* const upper_case[] = {"NUMBER", nullptr};
    const std::string long_name(600, 'x');
    // Index names are compared without regard to case, including that of the physical index. One
    // unknown field is enough for a refusal even if the others exist, and a name of 600 characters
    // cannot fit in a key within a 512-byte block. Field names ignore case too, so "NUMBER" is
    // accepted.
    const struct {
        const char* name;
        FIELDLIST fields;
        int result;
        int16_t error;
    } cases[] = {
        {"number", number_key, -1, DBE_INDEX_EXISTS},
        {"physical index", number_key, -1, DBE_INDEX_EXISTS},
        {"Other", unknown, -1, DBE_NO_SUCH_FIELD},
        {long_name.c_str(), number_key, -1, DBE_KEY_TOO_LONG},
        {"Upper", upper_case, 1, DBE_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db_create_index(table, c.name, c.fields), c.result) << c.name;
        EXPECT_EQ(db_errno, c.error) << c.name;
    }
    // The index keeps the table's own spelling of the field, not the one passed in.
    EXPECT_EQ(strings(db_index_fields(table, db_get_index(table, "Upper"))), (std::vector<std::string>{"Number"}));
    reopen_table("qvx");
    // The physical index, "Number" and "Upper": the refused creations left no entry in the
    // directory.
    EXPECT_EQ(table->index_count, 3);
}

TEST_F(IndexTest, NewIndexCoversTheRecordsPresentAndStandsOnTheSmallest) {
    // Added out of order, so that the ascending result below can come only from the index.
    for (const char* number : {"10000003", "10000001", "10000002"})
        ASSERT_EQ(db_add_record(table, nullptr, question(number, "1").get()), 1);
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    DBINDEX* index = db_get_index(table, "Number");
    EXPECT_EQ(index->state, DB_ON_RECORD);
    std::vector<std::string> numbers;
    // The loop begins with a read and not with db_first_record, because creating the index already
    // leaves it on the smallest key.
    for (int rc = DB_ON_RECORD; rc == DB_ON_RECORD; rc = db_next_record(table, index))
        numbers.push_back(read_current(table, index)[4]);
    EXPECT_EQ(numbers, (std::vector<std::string>{"10000001", "10000002", "10000003"}));
    ASSERT_EQ(db_last_record(table, index), DB_ON_RECORD);
    EXPECT_EQ(read_current(table, index)[4], "10000003");
    expect_sound("qvx");
}

TEST_F(IndexTest, IndexNumbersRunOut) {
    // Number 0 belongs to the physical index, which leaves 1 to 127 for named ones. The next
    // creation finds no free number and is refused.
    for (int i = 1; i <= 127; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "i%d", i);
        ASSERT_EQ(db_create_index(table, name, number_key), 1) << i;
    }
    EXPECT_EQ(db_create_index(table, "one more", number_key), -1);
    EXPECT_EQ(db_errno, DBE_TOO_MANY_INDEXES);
    EXPECT_EQ(next_index_number(table), -1);
}

TEST_F(IndexTest, NameCachesAreSharedAndReleased) {
    DBTABLE* users = db_create_table("userfile", 0, user_fields);
    ASSERT_NE(users, nullptr);
    const char* const name_key[] = {"USERNAME", nullptr};
    ASSERT_EQ(db_create_index(users, "Name", name_key), 1);
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    FIELDLIST first = db_index_names(table);
    // An index created while the table is open goes to the front of the list.
    EXPECT_EQ(strings(first), (std::vector<std::string>{"Number", "Physical Index"}));
    FIELDLIST second = db_index_names(users);
    // Both calls return the same storage, so the second replaces what the first pointer shows. A
    // caller that needs a list for longer has to copy it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(strings(first), (std::vector<std::string>{"Name", "Physical Index"}));
    EXPECT_EQ(strings(db_index_fields(users, db_get_index(users, "Name"))), (std::vector<std::string>{"username"}));
    // A null table is the way to release the cached list: the result is null, but no error is set.
    EXPECT_EQ(db_index_names(nullptr), nullptr);
    EXPECT_EQ(db_errno, DBE_NONE);
    EXPECT_EQ(index_name_cache.names, nullptr);
    EXPECT_EQ(db_index_fields(nullptr, nullptr), nullptr);
    EXPECT_EQ(key_field_cache.names, nullptr);
    // The index belongs to the other table, which is refused although both tables are open.
    EXPECT_EQ(db_index_fields(users, db_get_index(table, "Number")), nullptr);
    EXPECT_EQ(db_errno, DBE_BAD_INDEX);
}

// Directory entries written behind the table store's back: each makes the
// table open in physical-only mode with DBE_INDEX_FILE.
TEST_F(IndexTest, DirectoryEntriesThatDoNotMatchTheTable) {
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    ASSERT_EQ(db_close_table(table), 1);
    const Bytes good_index = file_bytes("QVX.IDX");
    // A proper entry is a zero byte, the index name with its NUL and each field name with its NUL:
    // "Bad" on "Number" takes 1 + 4 + 7 = 12 bytes. A length of 11 therefore drops just the final
    // NUL. The valid numbers for a new entry here are 2 to 127, as 0 and 1 are in use.
    const struct {
        const char* what;
        std::string key;
        int32_t number;
    } cases[] = {
        {"unknown key field", std::string("\0Bad\0nosuch\0", 12), 5},
        {"field name without its NUL", std::string("\0Bad\0Number", 11), 5},
        {"name without its NUL", std::string("\0Badname", 8), 5},
        {"number above 127", std::string("\0Bad\0Number\0", 12), 300},
        {"negative number", std::string("\0Bad\0Number\0", 12), -1},
        {"number in use", std::string("\0Bad\0Number\0", 12), 1},
        {"a second physical index", std::string("\0Bad\0", 5), 0},
        {"empty entry", std::string("\0", 1), 7},
    };
    for (const auto& c : cases) {
        // Each case starts again from the good file, otherwise the bad entry of the case before
        // would still be there.
        write_file("QVX.IDX", good_index);
        // Opened with the table store's own comparison, so that the entry is inserted in the order
        // the table expects.
        IXHANDLE* handle = ix_open("QVX.IDX", table_key_compare);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(ix_insert(handle, c.key.data(), static_cast<int16_t>(c.key.size()), c.number, 0), 1) << c.what;
        ASSERT_EQ(ix_close(handle), 1);
        table = db_open_table("qvx");
        ASSERT_NE(table, nullptr) << c.what;
        EXPECT_EQ(db_errno, DBE_INDEX_FILE) << c.what;
        // One bad entry costs the table all its named indexes: the intact "Number" is gone too,
        // and just the physical index remains.
        EXPECT_EQ(table->index_count, 1) << c.what;
        EXPECT_EQ(table->index_path, nullptr) << c.what;
        EXPECT_EQ(db_get_index(table, "Number"), nullptr) << c.what;
        ASSERT_EQ(db_close_table(table), 1);
    }
}

// The directory is taken as it stands: without the physical index's entry
// the table has only its named indexes, which records still reach.
TEST_F(IndexTest, DirectoryWithoutThePhysicalEntryGivesTheNamedIndexesAlone) {
    ASSERT_EQ(db_close_table(table), 1);
    // Replaces the index file with an empty one, which then gets a single directory entry: index
    // "N" on field "Number" with number 1. The table has no records yet, so no record keys are
    // missing.
    IXHANDLE* handle = ix_create("QVX.IDX", table_key_compare, 0);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(ix_insert(handle, std::string("\0N\0Number\0", 10).data(), 10, 1, 0), 1);
    ASSERT_EQ(ix_close(handle), 1);
    table = db_open_table("qvx");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(db_errno, DBE_NONE);
    EXPECT_EQ(strings(db_index_names(table)), (std::vector<std::string>{"N"}));
    EXPECT_EQ(db_get_index(table, "Physical Index"), nullptr);
    EXPECT_EQ(db_errno, DBE_INDEX_NOT_FOUND);
    EXPECT_EQ(db_create_index(table, "difficulty", difficulty_key), -1);  // nothing to build it from
    DBINDEX* by_number = db_get_index(table, "N");
    ASSERT_NE(by_number, nullptr);
    ASSERT_EQ(db_add_record(table, by_number, question("10000001", "2").get()), 1);
    ASSERT_EQ(db_first_record(table, by_number), DB_ON_RECORD);
    EXPECT_EQ(read_current(table, by_number)[4], "10000001");
}

}  // namespace
