// The data file: header, record bodies, splitting fields, and damaged files.
#include "tests/tablestore/table_fixture.h"

namespace {

// Pins the layout of the data and index files byte by byte, then tests how records are read from
// them. The expected files are built by hand with header_of and the put helpers, so the table
// store is not measured against its own writing code. The reading tests use one 30-byte record and
// buffers of many sizes. The damage tests start from the bytes of a closed sound table, alter a
// few, write the file back and open it again.
const char* const config_fields[] = {"BBS",    "SysOp",   "lomess", "Time",   "example",
                                     "LocalM", "LocalB", "pt_hard", "pt_med", "pt_easy", nullptr};
const char* const three_fields[] = {"name", "points", "note", nullptr};

// Stores the low byte first, as both files do. The vector must already hold at + 2 bytes, since
// nothing here makes it grow.
void put16(Bytes& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Two words, the size of the names block and the field count, then each name with its NUL. For
// name, points and note the block is 5 + 7 + 5 = 17 bytes, so the first record stands at 21, the
// offset the damage tests use.
Bytes header_of(const std::vector<std::string>& names) {
    // Leaves room for the two words, which are filled in once the names are there and their size
    // is known.
    Bytes bytes(4);
    for (const std::string& name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    put16(bytes, 0, static_cast<uint16_t>(bytes.size() - 4));
    put16(bytes, 2, static_cast<uint16_t>(names.size()));
    return bytes;
}

using DataFileTest = TableStoreTest;

TEST_F(DataFileTest, FreshConfigTableFilesAreExactlyHeaderAndDirectory) {
    table = db_create_table("config", 0, config_fields);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->field_count, 10);
    // The ten names with their NULs take 67 bytes, after the 4 bytes of the two words.
    EXPECT_EQ(table->data_start, 4u + 67u);
    ASSERT_EQ(db_close_table(table), 1);

    EXPECT_EQ(file_bytes("CONFIG.DB"), header_of({"BBS", "SysOp", "lomess", "Time", "example", "LocalM", "LocalB",
                                                  "pt_hard", "pt_med", "pt_easy"}));

    // Block 0: the header; block 1: the root leaf with one entry, the
    // directory entry of the physical index (key 0x00 "Physical Index" 0x00,
    // value 0) at the end of the block.
    Bytes expected(1024, 0);
    // Bytes not set from here on are expected to be zero, so the test also fixes the content of
    // unused space in both blocks.
    put16(expected, 0, 512);
    put32(expected, 2, 1);    // root
    put32(expected, 6, 1);    // last block
    put32(expected, 10, 1);   // first leaf
    put32(expected, 14, 1);   // last leaf
    put16(expected, 22, 1);   // height
    put16(expected, 24, 512 ^ 1);
    put32(expected, 512 + 0, 0xFFFFFFFF);
    put16(expected, 512 + 12, 1);
    // The entry is 16 bytes long and ends with the block, so it starts at 512 - 16 = 496.
    put16(expected, 512 + 14, 512 - 16);
    put16(expected, 512 + 16, 512 - 16);
    put16(expected, 512 + 18, 16);
    // A zero byte, 14 characters and the literal's own NUL make the 16 bytes copied below.
    const char entry[] = "\0Physical Index";
    std::memcpy(&expected[1024 - 16], entry, 16);
    EXPECT_EQ(file_bytes("CONFIG.IDX"), expected);
}

TEST_F(DataFileTest, RecordBodiesAreFieldTextsWithTheirNuls) {
    table = db_create_table("t", 0, three_fields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(db_add_record(table, nullptr, VALUES({"Ann", "100", ""}).get()), 1);
    ASSERT_EQ(db_add_record(table, nullptr, VALUES({"", "", ""}).get()), 1);
    ASSERT_EQ(db_close_table(table), 1);

    Bytes expected = header_of({"name", "points", "note"});
    // The length word counts the body and not itself: "Ann" and "100" take 4 bytes each and the
    // empty note 1. Three empty fields still need three NULs.
    const uint8_t records[] = {9, 0, 'A', 'n', 'n', 0, '1', '0', '0', 0, 0,  // length word 9
                               3, 0, 0, 0, 0};                              // all empty: 3
    expected.insert(expected.end(), std::begin(records), std::end(records));
    EXPECT_EQ(file_bytes("T.DB"), expected);
}

// Every entry of the index file, byte for byte, read through a handle of the
// test's own: directory entries, record keys and both entries of a free block.
TEST_F(DataFileTest, IndexFileHoldsDirectoryRecordKeysAndFreeSpace) {
    const char* const fields[] = {"id", "name", nullptr};
    const char* const name_key[] = {"name", nullptr};
    table = db_create_table("t", 0, fields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(db_create_index(table, "Name", name_key), 1);
    for (const VALUES& record : {VALUES({"1", "Bob"}), VALUES({"2", "al"}), VALUES({"3", "Cy"})})
        ASSERT_EQ(db_add_record(table, nullptr, record.get()), 1);
    DBINDEX* by_name = db_get_index(table, "Name");
    // The record holds "al", so finding it with "AL" shows that the search ignores case.
    ASSERT_EQ(db_find_record(table, by_name, VALUES({"AL"}).get()), DB_FOUND);
    ASSERT_EQ(db_delete_record(table, by_name), 1);
    ASSERT_EQ(db_close_table(table), 1);

    // Records at 12 (6 bytes), 20 (5, now free) and 27 (5).
    Bytes expected_data = header_of({"id", "name"});
    // 0xFB 0xFF is -5: a free block has the negative of its size as length word, and the old text
    // stays behind it.
    const uint8_t entries[] = {6, 0, '1', 0, 'B', 'o', 'b', 0, 0xFB, 0xFF, '2', 0, 'a', 'l', 0, 5, 0, '3', 0, 'C', 'y', 0};
    expected_data.insert(expected_data.end(), std::begin(entries), std::end(entries));
    EXPECT_EQ(file_bytes("T.DB"), expected_data);

    using ENTRY = std::pair<Bytes, int32_t>;
    // Listed in the order of the walk. The directory gives index numbers, the record keys give
    // positions, and the deleted "al" has no key left. The free block has two entries, position 20
    // leading to size 5 and size 5 leading to position 20. Numbers inside these keys have their
    // high byte first, so byte order is number order.
    const std::vector<ENTRY> expected = {
        {{0, 'N', 'a', 'm', 'e', 0, 'n', 'a', 'm', 'e', 0}, 1},
        {{0, 'P', 'h', 'y', 's', 'i', 'c', 'a', 'l', ' ', 'I', 'n', 'd', 'e', 'x', 0}, 0},
        {{1, 'B', 'o', 'b', 0}, 12},
        {{1, 'C', 'y', 0}, 27},
        {{0xFE, 0, 0, 0, 20}, 5},
        {{0xFF, 0, 5}, 20},
    };
    // No compare function is passed; the loop below only walks and does not search.
    IXHANDLE* handle = ix_open("C:\\T.IDX", nullptr);
    ASSERT_NE(handle, nullptr);
    std::vector<ENTRY> found;
    int32_t value = 0;
    // On a handle just opened the first step lands on the first entry, so nothing is skipped.
    while (ix_next(handle, &value) == IX_ON_ENTRY) {
        int16_t length = 0;
        ASSERT_EQ(ix_key_length(handle, &length), 1);
        Bytes key(static_cast<size_t>(length));
        ASSERT_EQ(ix_read_key(handle, key.data(), length), 1);
        found.emplace_back(key, value);
    }
    EXPECT_EQ(ix_close(handle), 1);
    EXPECT_EQ(found, expected);
}

TEST_F(DataFileTest, EachRecordIsOneWrite) {
    table = db_create_table("t", 0, three_fields);
    ASSERT_NE(table, nullptr);
    // Counted from here so that the writes of the creation stay out. The length word and all
    // fields must go out together.
    const uint32_t before = dos_call_counts().writes;
    ASSERT_EQ(db_add_record(table, nullptr, VALUES({"Ann", "100", "x"}).get()), 1);
    EXPECT_EQ(dos_call_counts().writes - before, 1u);
}

// A field that starts within the count is kept even when its NUL is not, and the fields after it
// become null. With "ab", NUL, "c" and a count of 4, "c" is kept and ended by the added NUL; with
// a count of 3 the second field would start at the end, so it is null.
TEST_F(DataFileTest, SplitFieldsStopsAtTheBytesGiven) {
    const struct {
        std::string bytes;  // the buffer; a NUL is added after it
        int32_t count;
        int field_count;
        std::vector<const char*> expected;  // null entries included
    } cases[] = {
        {std::string("ab\0c\0\0", 6), 6, 3, {"ab", "c", ""}},
        {std::string("ab\0c\0\0xy", 8), 8, 3, {"ab", "c", ""}},        // left-over bytes ignored
        {std::string("ab\0c", 4), 4, 3, {"ab", "c", nullptr}},          // cut in the second field
        {std::string("ab\0", 3), 3, 3, {"ab", nullptr, nullptr}},
        {std::string("abc", 3), 3, 2, {"abc", nullptr}},                // no NUL within reach
        {std::string(), 0, 2, {nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        buffer.push_back('\0');
        // Filled with a pointer that is not null, so a null found later was written by
        // split_fields. The extra place is for the null that ends the list.
        std::vector<char*> values(static_cast<size_t>(c.field_count) + 1, reinterpret_cast<char*>(1));
        split_fields(buffer.data(), c.count, values.data(), c.field_count);
        for (int i = 0; i < c.field_count; ++i) {
            if (c.expected[i] == nullptr)
                EXPECT_EQ(values[i], nullptr) << "field " << i;
            else
                EXPECT_STREQ(values[i], c.expected[i]) << "field " << i;
        }
        EXPECT_EQ(values[c.field_count], nullptr);
    }
}

class ReadRecordTest : public TableStoreTest {
protected:
    // The add leaves the physical index on the new record, so the tests can read without a walk.
    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("t", three_fields);
        // 30 bytes: 10 + 10 + 10.
        ASSERT_EQ(db_add_record(table, physical, VALUES({"123456789", "abcdefghi", "ABCDEFGHI"}).get()), 1);
    }
};

TEST_F(ReadRecordTest, SmallBufferIsFilledAndNeverPassed) {
    std::vector<char> buffer(16, '#');
    char* values[4];
    // Ten bytes hold nine of the body and a NUL. The first field's own NUL is the tenth byte of
    // the body and was not taken, so no second field is seen.
    ASSERT_EQ(db_read_record(table, physical, values, buffer.data(), 10), 1);
    EXPECT_STREQ(values[0], "123456789");
    EXPECT_EQ(values[1], nullptr);
    EXPECT_EQ(values[2], nullptr);
    EXPECT_EQ(buffer[9], '\0');
    EXPECT_EQ(buffer[10], '#');
    // Fourteen bytes of the body: the first field with its NUL and "abcd".
    ASSERT_EQ(db_read_record(table, physical, values, buffer.data(), 15), 1);
    EXPECT_STREQ(values[1], "abcd");
    EXPECT_EQ(buffer[15], '#');
    EXPECT_EQ(values[2], nullptr);
}

TEST_F(ReadRecordTest, BufferOfTheRecordLengthGivesEveryField) {
    int16_t length = 0;
    ASSERT_EQ(db_record_length(table, physical, &length), 1);
    ASSERT_EQ(length, 30);
    std::vector<char> buffer(30);
    char* values[4];
    // Only 29 bytes of the body are taken, but the NUL that closes the buffer falls where the last
    // field's own NUL would be. A buffer of the record length is therefore enough, without one
    // more byte.
    ASSERT_EQ(db_read_record(table, physical, values, buffer.data(), 30), 1);
    EXPECT_STREQ(values[0], "123456789");
    EXPECT_STREQ(values[1], "abcdefghi");
    EXPECT_STREQ(values[2], "ABCDEFGHI");
    EXPECT_EQ(values[3], nullptr);
}

// The body's first size - 1 bytes and a NUL, whatever follows the record in
// the file, with one seek and at most two reads (one when the body fits).
TEST_F(ReadRecordTest, EveryBufferSizeGetsTheBodysStartWithAtMostTwoReads) {
    // Puts another record right behind, so text from it would show up if a large buffer were
    // filled past the body. With no index passed, physical stays on the first record.
    ASSERT_EQ(db_add_record(table, nullptr, VALUES({"next", "record", "here"}).get()), 1);
    const std::string body("123456789\0abcdefghi\0ABCDEFGHI\0", 30);
    for (const uint16_t size : std::initializer_list<uint16_t>{1, 2, 3, 10, 29, 30, 31, 32, 33, 300}) {
        SCOPED_TRACE("size " + std::to_string(size));
        // The eight bytes past the size given are a guard and must keep their '#'.
        std::vector<char> buffer(size + 8u, '#');
        char* values[4];
        const DOS_CALL_COUNTS before = dos_call_counts();
        ASSERT_EQ(db_read_record(table, physical, values, buffer.data(), size), 1);
        const DOS_CALL_COUNTS after = dos_call_counts();
        const size_t count = std::min<size_t>(body.size(), size - 1u);
        EXPECT_EQ(std::string(buffer.data(), count), body.substr(0, count));
        EXPECT_EQ(buffer[count], '\0');
        EXPECT_EQ(std::string(buffer.data() + size, 8), std::string(8, '#'));
        EXPECT_EQ(after.seeks - before.seeks, 1u);
        // A buffer of one byte holds no body: only the length word is read.
        EXPECT_EQ(after.reads - before.reads, size < 2 || size >= 2 + body.size() ? 1u : 2u);
    }
}

TEST_F(ReadRecordTest, BufferOfNothingIsNotTouched) {
    char sentinel = '#';
    char* values[4];
    // Size 0 is no error: the call succeeds, writes no byte, not even a NUL, and still sets the
    // values to null.
    ASSERT_EQ(db_read_record(table, physical, values, &sentinel, 0), 1);
    EXPECT_EQ(sentinel, '#');
    EXPECT_EQ(values[0], nullptr);
}

// Damaged data files: each refused with DBE_DATA_IO, none read outside the
// file.
class DamagedDataFileTest : public TableStoreTest {
protected:
    // The sound file, 33 bytes: a header of 21, a length word at 21 and a body of 10.
    Bytes good;

    void SetUp() override {
        TableStoreTest::SetUp();
        table = db_create_table("t", 0, three_fields);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(db_add_record(table, nullptr, VALUES({"Ann", "100", "x"}).get()), 1);
        ASSERT_EQ(db_close_table(table), 1);
        good = file_bytes("T.DB");
    }
};

TEST_F(DamagedDataFileTest, BadHeadersAreRefused) {
    const struct {
        const char* what;
        size_t at;
        uint16_t value;
        size_t truncate_to;  // 0: keep the length
    } cases[] = {
        {"names size past the end of the file", 0, 0x7000, 0},
        {"more fields than names", 2, 4, 0},
        {"negative field count", 2, 0xFFFF, 0},
        {"header cut short", 0, 19, 3},
    };
    for (const auto& c : cases) {
        Bytes bytes = good;
        // Changed before the cut, because the word must still lie inside the vector.
        put16(bytes, c.at, c.value);
        if (c.truncate_to != 0) bytes.resize(c.truncate_to);
        write_file("T.DB", bytes);
        EXPECT_EQ(db_open_table("t"), nullptr) << c.what;
        EXPECT_EQ(db_errno, DBE_DATA_IO) << c.what;
        // A refused open must leave no table behind in the list of open ones.
        EXPECT_EQ(open_tables, nullptr) << c.what;
    }
}

TEST_F(DamagedDataFileTest, LengthWordPastTheEndFailsTheRead) {
    Bytes bytes = good;
    // The word at 21 belongs to the only record: it now claims 200 bytes where 10 follow.
    put16(bytes, 21, 200);
    write_file("T.DB", bytes);
    table = db_open_table("t");
    // Neither opening the table nor stepping onto the record notices this length. The error comes
    // when the body is needed, so reading, updating and deleting each have to refuse.
    ASSERT_NE(table, nullptr);
    physical = db_get_index(table, "Physical Index");
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    char buffer[300];
    char* values[4];
    EXPECT_EQ(db_read_record(table, physical, values, buffer, sizeof buffer), -1);
    EXPECT_EQ(db_errno, DBE_DATA_IO);
    EXPECT_EQ(db_update_record(table, physical, VALUES({"a", "b", "c"}).get()), -1);
    EXPECT_EQ(db_errno, DBE_DATA_IO);
    EXPECT_EQ(db_delete_record(table, physical), -1);
    EXPECT_EQ(db_errno, DBE_DATA_IO);
}

// A length word of 0 before the end of the file cannot start an entry:
// walking onto it fails, says where, and leaves the index where it was, so
// that a walk over damage never looks like one that reached the end.
TEST_F(DamagedDataFileTest, AZeroLengthWordFailsTheWalkAndSaysWhere) {
    table = db_open_table("t");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(db_add_record(table, nullptr, VALUES({"Bo", "20", "y"}).get()), 1);
    ASSERT_EQ(db_close_table(table), 1);
    Bytes bytes = file_bytes("T.DB");
    // The sound file ended at 33, so the second record's length word stands there.
    put16(bytes, good.size(), 0);
    write_file("T.DB", bytes);
    table = db_open_table("t");
    ASSERT_NE(table, nullptr);
    physical = db_get_index(table, "Physical Index");
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    uint32_t position = 0;
    ASSERT_EQ(db_record_position(table, physical, &position), 1);
    EXPECT_EQ(position, 21u);
    // The second attempt shows that the failure is stable: the state is still DB_ON_RECORD, the
    // position already names the damage at 33, and a further step neither passes it nor reports
    // the end.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(db_next_record(table, physical), -1) << attempt;
        EXPECT_EQ(db_errno, DBE_DATA_IO);
        EXPECT_EQ(physical->state, DB_ON_RECORD) << "still on the record before the damage";
        ASSERT_EQ(db_record_position(table, physical, &position), 1);
        EXPECT_EQ(position, good.size());
    }
    // Going back to the first record works after the failure, so the table stays usable up to the
    // damage.
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    ASSERT_EQ(db_record_position(table, physical, &position), 1);
    EXPECT_EQ(position, 21u);
    // At the very start of the records too.
    ASSERT_EQ(db_close_table(table), 1);
    put16(bytes, 21, 0);
    write_file("T.DB", bytes);
    table = db_open_table("t");
    ASSERT_NE(table, nullptr);
    physical = db_get_index(table, "Physical Index");
    EXPECT_EQ(db_first_record(table, physical), -1);
    EXPECT_EQ(db_errno, DBE_DATA_IO);
    // The position can be asked for even though no record was reached, and it names the damaged
    // word.
    ASSERT_EQ(db_record_position(table, physical, &position), 1);
    EXPECT_EQ(position, 21u);
}

// Found by fuzzing: a position of 2^32 - 1 (an index entry of -1, a
// free-space key) cast to a DOS offset reads as the seek's own failure
// value, and the read went on wherever the file stood.
TEST_F(DamagedDataFileTest, PositionsNoFileCanHoldFailTheRead) {
    table = db_open_table("t");
    ASSERT_NE(table, nullptr);
    for (const uint32_t position : {0xFFFFFFFFu, 0x80000000u}) {
        // Puts the file at its start, where a word can be read. If the failed seek went unnoticed,
        // the read would return the header's 17 and look like a success.
        ASSERT_EQ(dos_seek(table->data_fd, 0, DOS_SEEK_SET), 0);
        // Not 0, so that the 0 expected after the failure must have been written by the call.
        int16_t length = 1;
        EXPECT_EQ(read_length_word(table->data_fd, position, &length), -1) << position;
        EXPECT_EQ(length, 0);
        EXPECT_EQ(db_errno, DBE_DATA_IO);
    }
}

TEST_F(DamagedDataFileTest, RecordWithoutEnoughNulsIsNotTakenApart) {
    Bytes bytes = good;
    // Skips the length word at 21 and 22, so the record keeps its true length of 10 and only its
    // NULs are lost.
    for (size_t i = 21 + 2; i < bytes.size(); ++i)
        if (bytes[i] == 0) bytes[i] = 'z';
    write_file("T.DB", bytes);
    table = db_open_table("t");
    ASSERT_NE(table, nullptr);
    physical = db_get_index(table, "Physical Index");
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    std::vector<char> buffer(good.size());
    char* values[4];
    // Reading still succeeds and gives the whole body as one field. Changes are refused, because
    // the fields can no longer be told apart.
    ASSERT_EQ(db_read_record(table, physical, values, buffer.data(), static_cast<uint16_t>(buffer.size())), 1);
    EXPECT_STREQ(values[0], "Annz100zxz");
    EXPECT_EQ(values[1], nullptr);
    EXPECT_EQ(db_update_record(table, physical, VALUES({"a", "b", "c"}).get()), -1);
    EXPECT_EQ(db_errno, DBE_DATA_IO);
    EXPECT_EQ(db_delete_record(table, physical), -1);
    EXPECT_EQ(db_errno, DBE_DATA_IO);
    char message[200];
    EXPECT_EQ(db_check_table("t", message, sizeof message), 0);
    EXPECT_NE(std::string(message).find("has no NUL"), std::string::npos) << message;
}

TEST_F(DamagedDataFileTest, RecordWithFewerFieldsIsReadUpdatedAndDeleted) {
    Bytes bytes(good.begin(), good.begin() + 21);
    // The literal is split because "\0100" would be read as the octal escape \010 followed by '0'.
    // The body has two fields of the table's three, 4 + 4 = 8 bytes.
    const std::string body("Ann\0" "100\0", 8);
    bytes.push_back(static_cast<uint8_t>(body.size()));
    bytes.push_back(0);
    bytes.insert(bytes.end(), body.begin(), body.end());
    write_file("T.DB", bytes);
    table = db_open_table("t");
    ASSERT_NE(table, nullptr);
    physical = db_get_index(table, "Physical Index");
    ASSERT_EQ(db_first_record(table, physical), DB_ON_RECORD);
    char buffer[64];
    char* values[4];
    ASSERT_EQ(db_read_record(table, physical, values, buffer, sizeof buffer), 1);
    EXPECT_STREQ(values[0], "Ann");
    EXPECT_STREQ(values[1], "100");
    // A field the record does not have reads as null, which differs from an empty one.
    EXPECT_EQ(values[2], nullptr);
    // The new body takes 4 + 4 + 5 = 13 bytes, more than the 8 of the old one, and the index still
    // stands on the record afterwards.
    ASSERT_EQ(db_update_record(table, physical, VALUES({"Ann", "100", "note"}).get()), 1) << db_errno;
    ASSERT_EQ(db_read_record(table, physical, values, buffer, sizeof buffer), 1);
    EXPECT_STREQ(values[2], "note");
    ASSERT_EQ(db_delete_record(table, physical), 1) << db_errno;
    ASSERT_EQ(db_close_table(table), 1);
    char message[200];
    // After the update and the deletion the files must agree again, with the freed space entered
    // properly.
    EXPECT_EQ(db_check_table("t", message, sizeof message), 1) << message;
}

}  // namespace
