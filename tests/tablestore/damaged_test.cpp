// Damaged tables that fuzzing found, and the smallest damage that shows each
// fault: a walk round a leaf that links to itself, a header that claims
// blocks the index file does not hold, and free-space entries that point
// into the data file's header or at live records. Every one ends in a
// failure, and a refused change leaves both files as they were.
#include <filesystem>
#include <functional>

#include "indexengine/ix_internal.h"
#include "tests/tablestore/table_fixture.h"

namespace {

const char* const fields[] = {"Number", "difflevel", "text", nullptr};
const char* const difficulty_key[] = {"difflevel", "Number", nullptr};

Bytes fixture(const char* name) {
    std::ifstream in(std::filesystem::path(SOURCE_DIR) / "tests" / "fuzz" / "damaged" / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

VALUES question(int number) {
    return VALUES({std::to_string(10000000 + number), std::to_string(number % 3 + 1), "question text"});
}

class DamagedTableTest : public TableStoreTest {
protected:
    // The fixture pair as the table qvx.
    void use_fixture(const char* base) {
        write_file("QVX.DB", fixture((std::string(base) + ".DB").c_str()));
        write_file("QVX.IDX", fixture((std::string(base) + ".IDX").c_str()));
    }

    std::string check_message(const char* name) const {
        char message[200];
        EXPECT_EQ(db_check_table(name, message, sizeof message), 0);
        return message;
    }

    // A table of `count` questions with a "difficulty" index; closed.
    void make_questions(int count) {
        create_table("q", fields);
        ASSERT_EQ(db_create_index(table, "difficulty", difficulty_key), 1);
        for (int i = 1; i <= count; ++i) ASSERT_EQ(db_add_record(table, nullptr, question(i).get()), 1);
        ASSERT_EQ(db_close_table(table), 1);
    }

    // Runs a change that must be refused as damage: DBE_INDEX_ENGINE, and both
    // files byte for byte as they were.
    void expect_refused(const char* what, const std::function<int(DBTABLE*, DBINDEX*)>& change) {
        SCOPED_TRACE(what);
        const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
        table = db_open_table("q");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(change(table, db_get_index(table, "Physical Index")), -1);
        EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
        ASSERT_EQ(db_close_table(table), 1);
        EXPECT_EQ(file_bytes("Q.DB"), data);
        EXPECT_EQ(file_bytes("Q.IDX"), index);
    }

};

// The header says 2,000,000,000 blocks: the table opens without its index
// file, the check names block 0 at once, and adds leave the index file
// alone instead of growing it.
TEST_F(DamagedTableTest, IndexFileClaimingMoreBlocksThanItHolds) {
    use_fixture("BIGLAST");
    const Bytes index = file_bytes("QVX.IDX");
    EXPECT_EQ(check_message("qvx"), "index file: damaged (engine error 20 at block 0), table opened without it");
    table = db_open_table("qvx");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(db_errno, DBE_INDEX_FILE);
    const int field_count = table->field_count;
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(db_add_record(table, nullptr, VALUES(std::vector<std::string>(static_cast<size_t>(field_count), "x")).get()), 1);
    ASSERT_EQ(db_close_table(table), 1);
    EXPECT_EQ(file_bytes("QVX.IDX"), index);
}

// The largest free block's position entry says 2, inside the data file's
// header: the add is refused before a byte is written.
TEST_F(DamagedTableTest, FreeBlockInsideTheDataFileHeader) {
    use_fixture("FREEHDR");
    const Bytes data = file_bytes("QVX.DB"), index = file_bytes("QVX.IDX");
    table = db_open_table("qvx");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(db_errno, DBE_NONE);
    const VALUES values(std::vector<std::string>(static_cast<size_t>(table->field_count), "y"));
    EXPECT_EQ(db_add_record(table, nullptr, values.get()), -1);
    EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
    ASSERT_EQ(db_close_table(table), 1);
    EXPECT_EQ(file_bytes("QVX.DB"), data);
    EXPECT_EQ(file_bytes("QVX.IDX"), index);
    EXPECT_EQ(check_message("qvx").rfind("free-space entry ", 0), 0u);
}

// The smallest forms of that damage, made on a sound table: a free block
// whose entries point into the header, at a live record, or, as the left
// neighbour of the first record, into the header so that releasing that
// record would merge the header into a free block.
TEST_F(DamagedTableTest, FreeSpaceEntriesTheDataFileDoesNotConfirm) {
    make_questions(3);
    uint32_t first_record = 4;  // the names size and the field count, then the names
    for (int i = 0; fields[i] != nullptr; ++i) first_record += static_cast<uint32_t>(std::strlen(fields[i])) + 1;
    const auto add_one = [](DBTABLE* t, DBINDEX*) { return db_add_record(t, nullptr, question(9).get()); };
    const auto delete_first = [](DBTABLE* t, DBINDEX* physical_index) {
        EXPECT_EQ(db_first_record(t, physical_index), DB_ON_RECORD);
        return db_delete_record(t, physical_index);
    };
    const struct {
        const char* what;
        uint32_t position;
        int32_t size;
        std::function<int(DBTABLE*, DBINDEX*)> change;
    } cases[] = {
        {"a free block at offset 2 of the header", 2, 40, add_one},
        {"a free block on the first record", first_record, 40, add_one},
        {"a free block in the header right before the first record", 2, static_cast<int32_t>(first_record) - 4,
         delete_first},
        // Found by fuzzing: the rest of this block, at its position + the
        // record + 2, wraps round to offset 13 of the header.
        {"a free block at offset 2^32 - 1", 0xFFFFFFFFu, 40, add_one},
    };
    for (const auto& c : cases) {
        const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
        on_index_file("Q.IDX", free_space_compare, [&](IXHANDLE* h) {
            uint8_t key[POSITION_KEY_LENGTH];
            size_key(key, c.size);
            ASSERT_EQ(ix_insert(h, key, SIZE_KEY_LENGTH, static_cast<int32_t>(c.position), 1), 1);
            position_key(key, c.position);
            ASSERT_EQ(ix_insert(h, key, POSITION_KEY_LENGTH, c.size, 0), 1);
        });
        expect_refused(c.what, c.change);
        write_file("Q.DB", data);
        write_file("Q.IDX", index);
    }
}

// Found by fuzzing: an index entry whose record position lies in the data
// file's header. Reading, updating or deleting that record is refused; the
// update wrote the new record over the field names, the deletion marked the
// header free.
TEST_F(DamagedTableTest, IndexEntryPointingIntoTheDataFileHeader) {
    make_questions(3);
    for (const int32_t position : {0, 4}) {
        const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
        const std::string key("\x01" "2\0" "10000099\0", 12);
        on_index_file("Q.IDX", table_key_compare, [&](IXHANDLE* h) {
            ASSERT_EQ(ix_insert(h, key.data(), static_cast<int16_t>(key.size()), position, 1), 1);
        });
        const Bytes damaged_index = file_bytes("Q.IDX");
        table = db_open_table("q");
        ASSERT_NE(table, nullptr);
        DBINDEX* difficulty = db_get_index(table, "difficulty");
        const char* const wanted[] = {"2", "10000099", nullptr};
        const std::vector<std::function<int()>> changes = {
            [&] {
                char buffer[100];
                char* values[4];
                return db_read_record(table, difficulty, values, buffer, sizeof buffer);
            },
            [&] {
                int16_t length = 0;
                return db_record_length(table, difficulty, &length);
            },
            [&] { return db_update_record(table, difficulty, question(9).get()); },
            [&] { return db_delete_record(table, difficulty); },
        };
        for (const auto& change : changes) {
            ASSERT_EQ(db_find_record(table, difficulty, wanted), DB_FOUND);
            EXPECT_EQ(change(), -1) << position;
            EXPECT_EQ(db_errno, DBE_INDEX_ENGINE) << position;
        }
        ASSERT_EQ(db_close_table(table), 1);
        EXPECT_EQ(file_bytes("Q.DB"), data) << position;
        EXPECT_EQ(file_bytes("Q.IDX"), damaged_index) << position;
        write_file("Q.IDX", index);
    }
}

// A leaf of the "difficulty" index whose right link names the leaf itself:
// the walk ends with a failure instead of going round for ever.
TEST_F(DamagedTableTest, IndexLeafLinkingToItself) {
    make_questions(200);
    table = db_open_table("q");
    ASSERT_NE(table, nullptr);
    DBINDEX* difficulty = db_get_index(table, "difficulty");
    ASSERT_EQ(db_first_record(table, difficulty), DB_ON_RECORD);
    const int32_t leaf = difficulty->handle->cursor_block;
    ASSERT_EQ(db_close_table(table), 1);
    Bytes index = file_bytes("Q.IDX");
    put32(index.data() + static_cast<size_t>(leaf) * 512 + 8, leaf);
    write_file("Q.IDX", index);

    table = db_open_table("q");
    ASSERT_NE(table, nullptr);
    difficulty = db_get_index(table, "difficulty");
    int records = 0, rc = db_first_record(table, difficulty);
    while (rc == DB_ON_RECORD && records <= 200) {
        ++records;
        rc = db_next_record(table, difficulty);
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(db_errno, DBE_INDEX_ENGINE);
    EXPECT_LT(records, 200);
    ASSERT_EQ(db_close_table(table), 1);
    EXPECT_EQ(check_message("q").rfind("block " + std::to_string(leaf) + ":", 0), 0u) << check_message("q");
}

}  // namespace
