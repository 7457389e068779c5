// The integrity check: a sound table passes; each kind of damage is reported
// in words, and the check changes nothing.
#include <filesystem>
#include <functional>

#include <map>

#include "tablestore/db_key_runs.h"
#include "tests/tablestore/table_fixture.h"

namespace {

// Builds one small sound table, keeps its two files as bytes, and runs the table check on copies
// that are each spoiled in one way. SetUp leaves the table closed with eight records and two free
// blocks, and the positions it notes let a case aim its damage at a chosen record or block. Cases
// change the index file through the index engine or rewrite raw bytes, and both files are compared
// before and after the check. Separate tests cover runs of equal keys and the limit of the message
// buffer.
const char* const fields[] = {"id", "name", nullptr};
const char* const name_key[] = {"name", nullptr};

class CheckTest : public TableStoreTest {
protected:
    // Both files as SetUp left them; the damage test writes them back before each case.
    Bytes good_data, good_index;
    std::vector<uint32_t> records;  // positions of the records left
    // Position and size of each deleted record's block; the size leaves out the two bytes of the
    // length word.
    std::vector<std::pair<uint32_t, int32_t>> free_blocks;

    // The header takes 4 + 8 bytes, and a record is a 2-byte length word and 8 bytes of text ("0",
    // NUL, "name0", NUL), so record i stands at 12 + 10 * i. The free blocks are therefore at 32
    // and 72.
    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("c", fields);
        ASSERT_EQ(db_create_index(table, "Name", name_key), 1);
        std::vector<uint32_t> all;
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(db_add_record(table, physical, VALUES({std::to_string(i), "name" + std::to_string(i)}).get()), 1);
            all.push_back(physical->position);
        }
        // Records 2 and 6 have live records on both sides, so the two freed blocks cannot merge
        // and each keeps its size of 8.
        for (int i : {2, 6}) {
            // Deletion acts on the record the index stands on, and the adds left it on the last
            // one, so state and position are set by hand.
            physical->state = DB_ON_RECORD;
            physical->position = all[i];
            ASSERT_EQ(db_delete_record(table, physical), 1);
            free_blocks.push_back({all[i], 8});
        }
        for (int i : {0, 1, 3, 4, 5, 7, 8, 9}) records.push_back(all[i]);
        ASSERT_EQ(db_close_table(table), 1);
        good_data = file_bytes("C.DB");
        good_index = file_bytes("C.IDX");
    }

    // The compare function goes with the kind of key: the cases pass free_space_compare for size
    // and position entries, table_key_compare for record keys and the directory.
    void on_index(IXCOMPARE compare, const std::function<void(IXHANDLE*)>& change) {
        on_index_file("C.IDX", compare, change);
    }
};

TEST_F(CheckTest, SoundTablePasses) {
    // The buffer starts with text in it, so the empty string expected below proves that the check
    // writes its message for a sound table too.
    char message[200] = "untouched";
    EXPECT_EQ(db_check_table("c", message, sizeof message), 1);
    EXPECT_STREQ(message, "");
    // A table that cannot be opened gives -1, apart from 0 for a damaged one and 1 for a sound
    // one.
    EXPECT_EQ(db_check_table("nosuch", message, sizeof message), -1);
    EXPECT_EQ(db_errno, DBE_DATA_OPEN);
}

TEST_F(CheckTest, DamageIsReportedAndNothingIsChanged) {
    uint8_t size_key_bytes[3], position_key_bytes[5];
    // Both free blocks have size 8, so their size entries share this key and only the value, the
    // position, tells them apart.
    size_key(size_key_bytes, 8);
    position_key(position_key_bytes, free_blocks[0].first);
    // A record key is the number of its index, the field text and a NUL: 1 + 5 + 1 = 7 bytes, the
    // last being the literal's own NUL.
    const std::string name1("\x01" "name1", 7);
    const struct {
        const char* what;
        std::function<void()> damage;
        const char* expected;  // part of the message
    } cases[] = {
        {"free block without its size entry",
         [&] {
             // Only the size entry goes; the position entry of the same block stays, hence the
             // counts 0 and 1 in the message.
             on_index(free_space_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_delete(h, size_key_bytes, 3, static_cast<int32_t>(free_blocks[0].first)), 1);
             });
         },
         "0 size and 1 position entries"},
        {"position entry with the wrong size",
         [&] {
             // The key stays and its value changes from 8 to 9, while the block in the data file
             // still says 8.
             on_index(free_space_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_replace(h, position_key_bytes, 5, 8, position_key_bytes, 5, 9, 1), 1);
             });
         },
         "size 9, but the free block"},
        {"free-space entry for a record",
         [&] {
             // Gives live record 0 a position entry with its true size of 8, so only the data file
             // can show that no free block is there.
             uint8_t key[5];
             position_key(key, records[0]);
             on_index(free_space_compare, [&](IXHANDLE* h) { ASSERT_EQ(ix_insert(h, key, 5, 8, 0), 1); });
         },
         "is not a free block"},
        {"index entry pointing at a free block",
         [&] {
             // Record 1 keeps its own entry; this is a second one with the same key, whose value
             // is the free block at 32.
             on_index(table_key_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_insert(h, name1.data(), 7, static_cast<int32_t>(free_blocks[0].first), 1), 1);
             });
         },
         "is not a record"},
        // Damage that leaves every count as it was: only the entries
        // themselves tell.
        {"index entry moved from its record to a free block",
         [&] {
             on_index(table_key_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_replace(h, name1.data(), 7, static_cast<int32_t>(records[1]), name1.data(), 7,
                                      static_cast<int32_t>(free_blocks[0].first), 1),
                           1);
             });
         },
         "is not a record"},
        {"two records' index entries exchanged",
         [&] {
             // The first replacement leaves both keys on record 1 for a moment, the second moves
             // name1 to record 0. Afterwards each record still has one entry, but under the
             // other's key.
             const std::string name0("\x01" "name0", 7);
             on_index(table_key_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_replace(h, name0.data(), 7, static_cast<int32_t>(records[0]), name0.data(), 7,
                                      static_cast<int32_t>(records[1]), 1),
                           1);
                 ASSERT_EQ(ix_replace(h, name1.data(), 7, static_cast<int32_t>(records[1]), name1.data(), 7,
                                      static_cast<int32_t>(records[0]), 1),
                           1);
             });
         },
         "key does not match the record at"},
        {"record missing from an index",
         [&] {
             on_index(table_key_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_delete(h, name1.data(), 7, static_cast<int32_t>(records[1])), 1);
             });
         },
         "has no entry"},
        {"index key that does not match its record",
         [&] {
             // Five bytes: index number 1, "zzz" and a NUL. The position stays right, so only
             // comparing the key with the record's text finds this.
             const std::string other("\x01" "zzz", 5);
             on_index(table_key_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_replace(h, name1.data(), 7, static_cast<int32_t>(records[1]), other.data(), 5,
                                      static_cast<int32_t>(records[1]), 1),
                           1);
             });
         },
         "key does not match"},
        {"key of no index",
         [&] {
             // The key is 0x05, 'x' and the NUL, 3 bytes. The table's one keyed index has number
             // 1, so nothing owns a key that starts with 5.
             on_index(table_key_compare, [&](IXHANDLE* h) { ASSERT_EQ(ix_insert(h, "\x05x", 3, 0, 1), 1); });
         },
         "belongs to no index"},
        {"entry running past the end of the data file",
         [&] {
             // The length word promises 7 bytes, low byte first, but only the 'x' follows.
             Bytes data = good_data;
             data.push_back(7);
             data.push_back(0);
             data.push_back('x');
             write_file("C.DB", data);
         },
         "runs past the end"},
        {"length word 0",
         [&] {
             Bytes data = good_data;
             data.push_back(0);
             data.push_back(0);
             write_file("C.DB", data);
         },
         "length word 0"},
        {"record whose first two fields ran together",
         [&] {
             Bytes data = good_data;
             // The length word takes offsets 0 and 1 and the digit offset 2, so the NUL is at 3.
             // The body becomes "0xname0" and a NUL, one field in place of two, and the name that
             // the index entry holds is gone.
             data[records[0] + 3] = 'x';  // the NUL of the one-digit id
             write_file("C.DB", data);
         },
         "key does not match"},
        {"record whose last field has no NUL",
         [&] {
             Bytes data = good_data;
             // Record 9 is live and last in the file, so the file's last byte is the NUL of its
             // name.
             data.back() = 'x';
             write_file("C.DB", data);
         },
         "has no NUL"},
        {"index file refused",
         [&] {
             Bytes index = good_index;
             index[24] ^= 1;  // check word
             write_file("C.IDX", index);
         },
         "index file"},
        {"index file whose check word is altered",
         [&] {
             Bytes index = good_index;
             index[24] ^= 1;
             write_file("C.IDX", index);
         },
         "index file: damaged (engine error 12 at block 0), table opened without it"},
        // A table opened without its index file: the message says why,
        // naming the block of the damage.
        {"index file missing", [&] { std::filesystem::remove(root / "C.IDX"); },
         "index file: missing or cannot be opened, table opened without it"},
        {"index file whose last block is beyond its end",
         [&] { write_file("C.IDX", Bytes(good_index.begin(), good_index.end() - 512)); },
         "index file: damaged (engine error 20 at block 0), table opened without it"},
        {"directory entry naming no field of the table",
         [&] {
             // A directory entry is a zero byte, the index name and its field names, each with a
             // NUL: 1 + 4 + 12 = 17 bytes. The length is passed because the text starts with a
             // NUL.
             const std::string entry("\0Bad\0nosuchfield\0", 17);
             on_index(table_key_compare, [&](IXHANDLE* h) {
                 ASSERT_EQ(ix_insert(h, entry.data(), static_cast<int16_t>(entry.size()), 5, 0), 1);
             });
         },
         "index file: its directory does not fit the table, table opened without it"},
    };
    for (const auto& c : cases) {
        // Both files are restored each time, so damage from one case never reaches the next.
        write_file("C.DB", good_data);
        write_file("C.IDX", good_index);
        c.damage();
        // An ASSERT that fails inside a damage function only leaves that function; without this
        // line the check would run on a table that was not damaged as planned.
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        // Taken after the damage, so the comparison below covers the check alone.
        const Bytes data = file_bytes("C.DB");
        const Bytes index = file_bytes("C.IDX");
        char message[200];
        EXPECT_EQ(db_check_table("c", message, sizeof message), 0) << c.what;
        EXPECT_NE(std::string(message).find(c.expected), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(file_bytes("C.DB"), data) << c.what;
        EXPECT_EQ(file_bytes("C.IDX"), index) << c.what;
        // The check must close the table it opened, on its failing paths too.
        EXPECT_EQ(open_tables, nullptr);
    }
}

// Records that share a key are neighbours in their index: the runs come in
// key order with their positions, and a key held once makes none.
TEST_F(CheckTest, SharedKeysAreNeighboursInTheIndex) {
    const char* const numbered[] = {"Number", "text", nullptr};
    const char* const number_key[] = {"Number", nullptr};
    create_table("n", numbered);
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    std::map<std::string, std::vector<uint32_t>> expected;
    // "123" starts with "12" but must not join its run, and "5" is held once. The empty text
    // counts as a key like the others.
    for (const char* number : {"12", "7", "12", "123", "7", "12", "5", "", ""}) {
        ASSERT_EQ(db_add_record(table, physical, VALUES({number, "q"}).get()), 1);
        expected[number].push_back(physical->position);
    }
    using RUNS = std::vector<std::pair<std::string, std::vector<uint32_t>>>;
    RUNS runs;
    // The lambda captures nothing, so the result list comes in through context. The positions are
    // copied, as the pointer is only relied on during the call.
    const KEY_RUN_VISIT collect = [](void* context, const char* text, const uint32_t* positions, size_t count) {
        static_cast<RUNS*>(context)->emplace_back(text, std::vector<uint32_t>(positions, positions + count));
    };
    ASSERT_EQ(db_key_runs(table, db_get_index(table, "Number"), collect, &runs), 1);
    // Keys sort as text, so "12" comes before "7". Inside a run the positions rise, which here is
    // the order of the adds.
    const RUNS wanted = {{"", expected[""]}, {"12", expected["12"]}, {"7", expected["7"]}};
    EXPECT_EQ(runs, wanted);
    // The physical index has no keys, so asking it for runs is an error and not an empty result.
    EXPECT_EQ(db_key_runs(table, physical, collect, &runs), -1);
    EXPECT_EQ(db_errno, DBE_PHYSICAL_INDEX);
}

TEST_F(CheckTest, MessageIsCutToItsBuffer) {
    on_index(table_key_compare, [&](IXHANDLE* h) { ASSERT_EQ(ix_insert(h, "\x05x", 3, 0, 1), 1); });
    char message[8];
    std::memset(message, '#', sizeof message);
    // The size given is 5 though the array has 8 bytes: four characters and the NUL fill
    // message[0] to message[4], and the '#' at 5 must survive.
    EXPECT_EQ(db_check_table("c", message, 5), 0);
    EXPECT_EQ(std::strlen(message), 4u);
    EXPECT_EQ(message[5], '#');
}

}  // namespace
