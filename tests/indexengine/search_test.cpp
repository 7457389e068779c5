// Positioning, walking and reading under the cursor.
#include <climits>

#include "tests/indexengine/ix_fixture.h"

#include "indexengine/ix_internal.h"

namespace {

// Works on an index with blocks of 64 bytes, so that twenty entries already spread over several
// leaves and walks have boundaries to cross.
class SearchTest : public IxTest {
protected:
    void SetUp() override {
        IxTest::SetUp();
        ASSERT_EQ(ix_init(5, 512), 1);
        // 64-byte blocks hold three entries with 8-byte keys per leaf.
        h_ = ix_create("S.IDX", nullptr, 64);
        ASSERT_NE(h_, nullptr);
    }
    // Entry i gets position i * 10, so a test can tell from a returned position which entry it
    // reached, and 10 * (i + 1) is always the next one.
    void fill(int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(insert_text(h_, key(i), i * 10), 1);
        ASSERT_EQ(check_message(h_), "ok");
    }
    // The number always has five digits for i up to 89999, so key(7) is "key10007", each key has 8
    // bytes, and byte order agrees with numeric order.
    static std::string key(int i) { return "key" + std::to_string(10000 + i).substr(0, 5); }
    IXHANDLE* h_;
};

TEST_F(SearchTest, EmptyIndex) {
    // A marker value: calls that reach no entry must leave it alone, which is checked after the
    // whole series.
    int32_t position = 77;
    EXPECT_EQ(ix_current(h_, &position), IX_BEFORE_FIRST);
    EXPECT_EQ(ix_next(h_, &position), IX_PAST_END);
    EXPECT_EQ(ix_prev(h_, &position), IX_BEFORE_FIRST);
    IXHANDLE* other = ix_open("S.IDX", nullptr);
    EXPECT_EQ(ix_prev(other, &position), IX_BEFORE_FIRST);
    EXPECT_EQ(ix_last(h_, &position), IX_BEFORE_FIRST);
    // The failed search also moves the cursor from before the first to past the end, as the next
    // call shows.
    EXPECT_EQ(ix_find(h_, "x", 1, &position), IX_PAST_END);
    EXPECT_EQ(ix_current(h_, &position), IX_PAST_END);
    EXPECT_EQ(position, 77);
    char buffer[4];
    EXPECT_EQ(ix_read_key(h_, buffer, 4), IX_PAST_END);
    int16_t length;
    EXPECT_EQ(ix_key_length(other, &length), IX_BEFORE_FIRST);
}

TEST_F(SearchTest, WalksForwardAndBackAcrossLeaves) {
    fill(20);
    ASSERT_GE(h_->file->height, 2);
    int32_t position;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(ix_next(h_, &position), IX_ON_ENTRY);
        EXPECT_EQ(position, i * 10);
    }
    EXPECT_EQ(ix_next(h_, &position), IX_PAST_END);
    // Repeating the step at either end must change nothing; otherwise the walk in the other
    // direction would not begin with the outermost entry.
    EXPECT_EQ(ix_next(h_, &position), IX_PAST_END);
    for (int i = 19; i >= 0; --i) {
        ASSERT_EQ(ix_prev(h_, &position), IX_ON_ENTRY);
        EXPECT_EQ(position, i * 10);
    }
    EXPECT_EQ(ix_prev(h_, &position), IX_BEFORE_FIRST);
    EXPECT_EQ(ix_prev(h_, &position), IX_BEFORE_FIRST);
    EXPECT_EQ(ix_last(h_, &position), IX_ON_ENTRY);
    EXPECT_EQ(position, 190);
    EXPECT_EQ(ix_next(h_, &position), IX_PAST_END);
    EXPECT_EQ(ix_current(h_, &position), IX_PAST_END);
}

TEST_F(SearchTest, FindResults) {
    fill(20);
    // With 20 entries stored, key(7) + "0" sorts between entries 7 and 8 and lands on position 80,
    // and the empty key sorts before everything and lands on position 0. "KEY10007" matches
    // because the default order ignores case. Past the end the position keeps its -1.
    struct Case {
        std::string key;
        int result;
        int32_t position;
    } cases[] = {
        {key(0), IX_FOUND, 0},        {key(7), IX_FOUND, 70},       {"KEY10007", IX_FOUND, 70},
        {key(7) + "0", IX_NOT_FOUND, 80}, {"", IX_NOT_FOUND, 0},      {key(19), IX_FOUND, 190},
        {"zzz", IX_PAST_END, -1},
    };
    for (const Case& c : cases) {
        int32_t position = -1;
        EXPECT_EQ(ix_find(h_, c.key.data(), static_cast<int16_t>(c.key.size()), &position), c.result) << c.key;
        EXPECT_EQ(position, c.position) << c.key;
    }
    int32_t position;
    ASSERT_EQ(ix_find(h_, "zzz", 3, &position), IX_PAST_END);
    // A miss beyond the last key leaves a usable cursor: one step back reaches the last entry.
    EXPECT_EQ(ix_prev(h_, &position), IX_ON_ENTRY);
    EXPECT_EQ(position, 190);
}

// Every leaf boundary: a key just after a leaf's last entry lands on entry 0
// of the next leaf.
TEST_F(SearchTest, FindBetweenLeavesLandsOnTheNextLeaf) {
    fill(20);
    int boundaries = 0;
    for (int i = 0; i + 1 < 20; ++i) {
        std::string between = key(i) + "!";
        int32_t position;
        ASSERT_EQ(ix_find(h_, between.data(), static_cast<int16_t>(between.size()), &position), IX_NOT_FOUND);
        EXPECT_EQ(position, (i + 1) * 10);
        // The probes start behind entry 0, so index 0 can only mean the first entry of a later
        // leaf.
        if (h_->cursor_index == 0) ++boundaries;
    }
    // Without this count the test would pass even if no probe had met a leaf boundary.
    EXPECT_GE(boundaries, 3);
}

TEST_F(SearchTest, FindExactUsesThePosition) {
    // The larger position goes in first, yet the stored order is 5, 9. Asking for 7 therefore
    // lands on 9, asking for 1 lands on 5, and asking for 10 runs past the end and leaves the 10
    // in place.
    ASSERT_EQ(insert_text(h_, "K", 9), 1);
    ASSERT_EQ(insert_text(h_, "K", 5), 1);
    struct Case {
        int32_t asked;
        int result;
        int32_t returned;
    } cases[] = {{9, IX_FOUND, 9}, {7, IX_NOT_FOUND, 9}, {5, IX_FOUND, 5}, {1, IX_NOT_FOUND, 5}, {10, IX_PAST_END, 10}};
    for (const Case& c : cases) {
        int32_t position = c.asked;
        EXPECT_EQ(ix_find_exact(h_, "K", 1, &position), c.result) << c.asked;
        EXPECT_EQ(position, c.returned) << c.asked;
    }
    int32_t position;
    EXPECT_EQ(ix_find(h_, "k", 1, &position), IX_FOUND);
    EXPECT_EQ(position, 5);
}

// A plain find lands on the first entry of a key, whatever the sign of its
// record position.
TEST_F(SearchTest, FindLandsOnTheLowestPosition) {
    for (int32_t position : {3, -5, INT32_MIN, 0}) ASSERT_EQ(insert_text(h_, "K", position), 1);
    // Gives the run of equal keys a predecessor, so that "JA" falls between two keys and must land
    // on the first entry of the run.
    ASSERT_EQ(insert_text(h_, "J", -7), 1);
    int32_t position = 1;
    EXPECT_EQ(ix_find(h_, "k", 1, &position), IX_FOUND);
    EXPECT_EQ(position, INT32_MIN);
    EXPECT_EQ(ix_next(h_, &position), 1);
    EXPECT_EQ(position, -5);
    EXPECT_EQ(ix_find(h_, "JA", 2, &position), IX_NOT_FOUND);
    EXPECT_EQ(position, INT32_MIN);
}

TEST_F(SearchTest, ReadKeyCutsOrTerminates) {
    ASSERT_EQ(insert_text(h_, "sixsix", 1), 1);
    ASSERT_EQ(insert_text(h_, "tri", 2), 1);
    int32_t position;
    ASSERT_EQ(ix_next(h_, &position), 1);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(ix_read_key(h_, buffer, 4), 1);
    // Six bytes don't fit into four, so the key is cut without a terminator, and the untouched
    // fifth byte proves that nothing was written beyond the limit.
    EXPECT_EQ(std::string(buffer, 5), "sixs#");
    ASSERT_EQ(ix_next(h_, &position), 1);
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(ix_read_key(h_, buffer, 4), 1);
    // Three bytes leave room for a terminator. The expected string needs an explicit length, since
    // it contains a zero byte.
    EXPECT_EQ(std::string(buffer, 5), std::string("tri\0#", 5));
    int16_t length;
    EXPECT_EQ(ix_key_length(h_, &length), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(ix_last_op, 13);
}

TEST_F(SearchTest, CursorsFollowDeletions) {
    fill(20);
    IXHANDLE* last_of_leaf = ix_open("S.IDX", nullptr);
    IXHANDLE* on_deleted = ix_open("S.IDX", nullptr);
    IXHANDLE* at_end = ix_open("S.IDX", nullptr);
    int32_t position;
    // A cursor on the last entry of its leaf stays there when an earlier
    // entry of that leaf goes.
    ASSERT_EQ(ix_find(last_of_leaf, key(0).data(), 8, &position), IX_FOUND);
    // Walks on until the cursor is on the last entry of a leaf that also has an earlier one,
    // because the deletion below needs a neighbour in the same leaf.
    while (true) {
        uint8_t* leaf = cache_get(last_of_leaf->file->blocks, last_of_leaf->cursor_block);
        bool last = last_of_leaf->cursor_index == node_count(leaf) - 1;
        // The leaf was pinned only to read its entry count and must be released on every pass, or
        // the five buffers would run out.
        cache_release(last_of_leaf->file->blocks, leaf);
        if (last && last_of_leaf->cursor_index > 0) break;
        ASSERT_EQ(ix_next(last_of_leaf, &position), 1);
    }
    int32_t kept = position;
    // Positions are ten times the entry number, so with kept at 20 this deletes entry 1, just
    // before the cursor. The cursor's index within the leaf shifts, but its entry must not.
    ASSERT_EQ(delete_text(h_, key(kept / 10 - 1), kept - 10), 1);
    EXPECT_EQ(ix_current(last_of_leaf, &position), 1);
    EXPECT_EQ(position, kept);
    // Deleting the entry under a cursor leaves it on the following entry,
    // also across a leaf boundary, and past the end after the last.
    for (int i = 0; i < 20; ++i) {
        if (i * 10 == kept - 10) continue;
        ASSERT_EQ(ix_find(on_deleted, key(i).data(), 8, &position), IX_FOUND);
        ASSERT_EQ(delete_text(h_, key(i), i * 10), 1);
        // The entry deleted above is missing from the sequence. If it was entry 1, deleting entry
        // 0 must leave the cursor on entry 2.
        int expected_next = i + 1 == (kept - 10) / 10 ? i + 2 : i + 1;
        if (expected_next < 20) {
            EXPECT_EQ(ix_current(on_deleted, &position), 1) << i;
            EXPECT_EQ(position, expected_next * 10) << i;
        } else {
            EXPECT_EQ(ix_current(on_deleted, &position), IX_PAST_END);
        }
        ASSERT_EQ(check_message(h_), "ok");
    }
    // This handle was opened before the deletions and never moved; its first step now finds an
    // empty index.
    EXPECT_EQ(ix_next(at_end, &position), IX_PAST_END);
}

TEST_F(SearchTest, StaleHandleIsRefused) {
    IXHANDLE* other = ix_open("S.IDX", nullptr);
    ASSERT_EQ(ix_close(other), 1);
    int32_t position;
    // The calls run in the order written while the array is built, so the error class checked at
    // the end is the one left by the last of them.
    const struct {
        const char* name;
        int result;
    } calls[] = {
        {"next", ix_next(other, &position)},      {"prev", ix_prev(other, &position)},
        {"last", ix_last(other, &position)},      {"current", ix_current(other, &position)},
        {"find", ix_find(other, "a", 1, &position)}, {"insert", insert_text(other, "a", 1)},
        {"delete", delete_text(other, "a", 1)},
    };
    for (const auto& call : calls) EXPECT_EQ(call.result, -1) << call.name;
    EXPECT_EQ(ix_error, 15);
}

}  // namespace
