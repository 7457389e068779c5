// Free space in the data file: worst-fit reuse, whole-block takeover,
// merging with neighbours, and the free-space entries in the index file.
#include <map>
#include <utility>

#include "tests/tablestore/table_fixture.h"

namespace {

// With a single field a slot is the text plus one null, so a test can choose a slot size to the
// byte.
const char* const one_field[] = {"f", nullptr};

using BLOCKS = std::vector<std::pair<uint32_t, int32_t>>;  // (position, size)

// Fixture for tests that lay out records of exact sizes, delete some by position and compare the
// free blocks left. It relies on the physical index: add reads the new position from its cursor,
// and remove_at sets that cursor by hand.
class SpaceTest : public TableStoreTest {
protected:
    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("t", one_field);
    }

    // Adds a record whose slot is `slot` bytes; returns its position.
    uint32_t add(int slot, char fill = 'r') {
        // One byte of the slot goes to the closing null, so the slot must be at least 1.
        const std::string text(static_cast<size_t>(slot - 1), fill);
        EXPECT_EQ(db_add_record(table, physical, VALUES({text}).get()), 1);
        return physical->position;
    }

    // A fresh table for the next case of a table-driven test.
    void restart() {
        TearDown();
        SetUp();
    }

    void remove_at(uint32_t position) {
        // The cursor is set directly, without a scan, so the position must be one that add
        // returned for a record still in place.
        physical->state = DB_ON_RECORD;
        physical->position = position;
        ASSERT_EQ(db_delete_record(table, physical), 1);
    }

    int16_t length_word_at(uint32_t position) {
        int16_t length = 0;
        EXPECT_EQ(read_length_word(table->data_fd, position, &length), 1);
        return length;
    }

    // The free blocks by their position entries and by their size entries.
    void free_entries(BLOCKS* by_position, BLOCKS* by_size) {
        // The one-byte key is shorter than the stored keys, so the search stops at the first entry
        // after it; that is why IX_NOT_FOUND also enters the loop. Position entries hold the
        // position in the key and the size as the value, size entries the other way round.
        const uint8_t first = KEY_FREE_BY_POSITION;
        int32_t value = 0;
        int rc = ix_find(table->free_handle, &first, 1, &value);
        while (rc == IX_ON_ENTRY || rc == IX_FOUND || rc == IX_NOT_FOUND) {
            uint8_t key[8] = {};
            ASSERT_EQ(ix_read_key(table->free_handle, key, 6), 1);
            if (key[0] == KEY_FREE_BY_POSITION)
                by_position->push_back({position_in_key(key), value});
            else
                by_size->push_back({static_cast<uint32_t>(value), size_in_key(key)});
            rc = ix_next(table->free_handle, &value);
        }
    }

    BLOCKS free_blocks() {
        BLOCKS by_position, by_size;
        free_entries(&by_position, &by_size);
        // Size entries come in order of size, so both lists go into maps keyed by position before
        // they are compared. A block listed in only one of the two ways fails here.
        std::map<uint32_t, int32_t> sized(by_size.begin(), by_size.end());
        EXPECT_EQ(sized, (std::map<uint32_t, int32_t>(by_position.begin(), by_position.end())));
        return by_position;
    }
};

TEST_F(SpaceTest, RecordTakesTheLargestBlockWholeWithinTwoBytes) {
    const struct {
        int need;
        bool reused;
        int16_t length_word;
        BLOCKS left;  // free blocks afterwards, relative to the block's position
    } cases[] = {
        {20, true, 20, {}},
        {19, true, 20, {}},
        {18, true, 20, {}},
        {17, true, 17, {{19, 1}}},
        {10, true, 10, {{12, 8}}},
        {21, false, 21, {{0, 20}}},
    };
    for (const auto& c : cases) {
        const uint32_t block = add(20);
        add(2);
        remove_at(block);
        ASSERT_EQ(free_blocks(), (BLOCKS{{block, 20}}));
        const uint32_t at = add(c.need);
        EXPECT_EQ(at == block, c.reused) << c.need;
        EXPECT_EQ(length_word_at(at), c.length_word) << c.need;
        BLOCKS expected;
        for (auto [offset, size] : c.left) expected.push_back({block + offset, size});
        EXPECT_EQ(free_blocks(), expected) << c.need;
        for (auto [position, size] : expected) EXPECT_EQ(length_word_at(position), -size);
        expect_sound("t");
        restart();
    }
}

TEST_F(SpaceTest, AmongEqualLargestBlocksTheHighestIsUsed) {
    const uint32_t low = add(20);
    // The small record keeps the two blocks apart; as direct neighbours they would merge into one.
    add(2);
    const uint32_t high = add(20);
    add(2);
    remove_at(low);
    remove_at(high);
    EXPECT_EQ(add(20), high);
    EXPECT_EQ(add(20), low);
    EXPECT_EQ(free_blocks(), BLOCKS{});
}

TEST_F(SpaceTest, ReleasedSlotsMergeWithTheirNeighbours) {
    // Each record takes 12 bytes with its length word, so a, m and b start at 0, 12 and 24. A
    // merge also gains the length word of the later block: 10 + 2 + 10 = 22 for two, 34 for all
    // three. The order of deletion decides which neighbour is already free.
    const struct {
        const char* what;
        std::vector<int> deletions;  // of the records a, m, b (0, 1, 2)
        BLOCKS left;                 // relative to a's position
    } cases[] = {
        {"between two free blocks", {0, 2, 1}, {{0, 34}}},
        {"after a free block", {0, 1}, {{0, 22}}},
        {"before a free block", {1, 0}, {{0, 22}}},
        {"before a free block, after a record", {2, 1}, {{12, 22}}},
        {"alone", {1}, {{12, 10}}},
    };
    for (const auto& c : cases) {
        const uint32_t records[] = {add(10), add(10), add(10)};
        add(2);
        for (int d : c.deletions) remove_at(records[d]);
        BLOCKS expected;
        for (auto [offset, size] : c.left) expected.push_back({records[0] + offset, size});
        EXPECT_EQ(free_blocks(), expected) << c.what;
        for (auto [position, size] : expected) EXPECT_EQ(length_word_at(position), -size) << c.what;
        expect_sound("t");
        restart();
    }
}

TEST_F(SpaceTest, NoMergePast32767Bytes) {
    const uint32_t a = add(20000);
    // A free block's size is kept as a negative 16-bit length word, and 32767 is the most that
    // int16_t holds. One byte more and the two blocks have to stay separate.
    const uint32_t b = add(12766);  // 20000 + 12766 + 2 = 32768
    add(2);
    remove_at(a);
    remove_at(b);
    EXPECT_EQ(free_blocks(), (BLOCKS{{a, 20000}, {b, 12766}}));
    expect_sound("t");
}

TEST_F(SpaceTest, MergeOfExactly32767BytesIsMade) {
    const uint32_t a = add(20000);
    const uint32_t b = add(12765);
    add(2);
    remove_at(a);
    remove_at(b);
    EXPECT_EQ(free_blocks(), (BLOCKS{{a, 32767}}));
}

TEST_F(SpaceTest, FreeSpaceKeysDifferingOnlyInLetterBytesStayApart) {
    // Position keys of blocks at 321 (0x141) and 353 (0x161): equal when
    // letters are folded, different as bytes.
    uint8_t low[5], high[5];
    // The two positions differ by 32, which is also the distance between 'A' and 'a', so a
    // comparison that folds letters sees no difference between the keys.
    position_key(low, 321);
    position_key(high, 353);
    ASSERT_EQ(ix_default_compare(low, 5, high, 5), 0);
    EXPECT_EQ(table_key_compare(low, 5, high, 5), -1);
    EXPECT_EQ(table_key_compare(high, 5, low, 5), 1);
    uint8_t text[3] = {0x01, 'a', 0};
    uint8_t upper[3] = {0x01, 'A', 0};
    EXPECT_EQ(table_key_compare(text, 3, upper, 3), 0);
    // The text key sorts before the free-space key, so the two kinds do not mix in the file's
    // order.
    EXPECT_EQ(table_key_compare(text, 3, low, 5), -1);

    // Free blocks at 321 and 353, then enough index keys that the leaf
    // holding their entries is split through the named index's handle.
    ASSERT_EQ(table->data_start, 6u);
    add(313);                  // 6 .. 321
    const uint32_t first = add(10);
    // Brings the second block to 353: 321 + 2 + 10 + 2 + 18 = 353.
    add(18);
    const uint32_t second = add(10);
    add(2);
    ASSERT_EQ(first, 321u);
    ASSERT_EQ(second, 353u);
    remove_at(first);
    remove_at(second);
    ASSERT_EQ(db_create_index(table, "f", one_field), 1);
    // At 31 bytes these records do not fit the free blocks of 10, so both blocks must still be
    // there afterwards. Each index key takes 1 + 30 + 1 = 32 bytes.
    for (int i = 0; i < 60; ++i) add(31, static_cast<char>('a' + i % 26));
    EXPECT_EQ(free_blocks(), (BLOCKS{{321, 10}, {353, 10}}));
    ASSERT_EQ(db_close_table(table), 1);
    expect_sound("t");
}

}  // namespace
