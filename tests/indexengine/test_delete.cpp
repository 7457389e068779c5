// Deletion, merging and root shrinking; replacement.
#include "tests/indexengine/ix_fixture.h"
#include "tests/indexengine/node_view.h"

namespace {

// Builds an index with 512-byte blocks in a pool of five buffers, deletes or replaces pairs of key
// and position, and then looks at the tree itself: its chain of leaves, height, root and last
// block. Keys from fill sort in the order of their positions, so a test can choose which end of
// the tree it works on. ReplaceTest reuses the same setup and keys.
class DeleteTest : public IxTest {
protected:
    void SetUp() override {
        IxTest::SetUp();
        ASSERT_EQ(ix_init(5, 512), 1);
        h_ = ix_create("D.IDX", nullptr, 0);
        ASSERT_NE(h_, nullptr);
    }
    // The key is 40 bytes long, hence the length 40 in the calls below, and i from 0 to 8999 keeps
    // four digits, so text order is number order.
    static std::string wide(int i) { return std::to_string(1000 + i) + std::string(36, 'x'); }
    void fill(int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(insert_text(h_, wide(i), i), 1);
    }
    IXHANDLE* h_;
};

TEST_F(DeleteTest, Errors) {
    EXPECT_EQ(delete_text(h_, "none", 1), -1);
    EXPECT_EQ(ix_error, 19);
    EXPECT_EQ(ix_error_site, 25);
    EXPECT_EQ(ix_last_op, 15);
    ASSERT_EQ(insert_text(h_, "k", 5), 1);
    // An empty tree gives error 19; once something is stored, a missing pair gives 21, whether the
    // position or the key fails to match.
    EXPECT_EQ(delete_text(h_, "k", 6), -1);
    EXPECT_EQ(ix_error, 21);
    EXPECT_EQ(delete_text(h_, "j", 5), -1);
    EXPECT_EQ(ix_error, 21);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(DeleteTest, LeafAboveTheThresholdChangesAlone) {
    fill(20);
    std::vector<int32_t> before = leaf_chain(h_);
    ASSERT_EQ(delete_text(h_, wide(0), 0), 1);
    EXPECT_EQ(leaf_chain(h_), before);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(DeleteTest, UnderFilledLeafMergesIntoItsLeftNeighbour) {
    fill(11);  // two leaves of about five and six entries
    std::vector<int32_t> leaves = leaf_chain(h_);
    ASSERT_EQ(leaves.size(), 2u);
    int32_t position;
    // A second handle rests on the last pair, position 10, in the right leaf. The merge moves that
    // pair to another block, and the cursor must still find it.
    IXHANDLE* cursor = ix_open("D.IDX", nullptr);
    ASSERT_EQ(ix_last(cursor, &position), 1);
    // Deleting from the left leaf until the two together are below three
    // quarters of a block: the right one then moves into the left one and
    // is freed, and the root level goes.
    int deleted = 0;
    while (leaf_chain(h_).size() == 2) {
        ASSERT_GT(view_node(h_, leaves[0]).count, 1);
        ASSERT_EQ(delete_text(h_, wide(deleted), deleted), 1);
        ++deleted;
    }
    EXPECT_EQ(view_node(h_, leaves[0]).count, 11 - deleted);
    EXPECT_EQ(leaf_chain(h_), std::vector<int32_t>{leaves[0]});
    EXPECT_EQ(h_->file->height, 1);
    EXPECT_EQ(h_->file->root, leaves[0]);
    EXPECT_EQ(h_->file->last_leaf, leaves[0]);
    EXPECT_EQ(ix_current(cursor, &position), 1);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(DeleteTest, DeletingEverythingEmptiesTheTree) {
    fill(300);
    EXPECT_GE(h_->file->height, 3);
    for (int i = 0; i < 300; ++i) {
        // 37 shares no factor with 300, so this visits every pair once in scattered order: 0, 37,
        // 74, and at i = 9, 333 gives 33.
        ASSERT_EQ(delete_text(h_, wide((i * 37) % 300), (i * 37) % 300), 1);
        if (i % 25 == 0) {
            ASSERT_EQ(check_message(h_), "ok") << i;
        }
    }
    EXPECT_EQ(h_->file->root, 0);
    EXPECT_EQ(h_->file->height, 0);
    EXPECT_EQ(h_->file->first_leaf, 0);
    EXPECT_EQ(h_->file->last_leaf, 0);
    EXPECT_EQ(check_message(h_), "ok");
    int32_t last = h_->file->last_block;
    fill(300);
    EXPECT_EQ(h_->file->last_block, last);  // every block came from the free list
}

class ReplaceTest : public DeleteTest {};

TEST_F(ReplaceTest, SamePairStepsACursorOnIt) {
    fill(3);
    int32_t position;
    ASSERT_EQ(ix_find(h_, wide(1).data(), 40, &position), IX_FOUND);
    // Replacing a pair by itself is not refused although duplicates is 0. The cursor moves on to
    // the next pair, and from the last pair that takes it past the end.
    EXPECT_EQ(ix_replace(h_, wide(1).data(), 40, 1, wide(1).data(), 40, 1, 0), 1);
    EXPECT_EQ(ix_last_op, 16);
    EXPECT_EQ(ix_current(h_, &position), 1);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(ix_replace(h_, wide(2).data(), 40, 2, wide(2).data(), 40, 2, 0), 1);
    EXPECT_EQ(ix_current(h_, &position), IX_PAST_END);
}

TEST_F(ReplaceTest, WithinOneLeafChangesOnlyThatLeaf) {
    fill(20);
    std::vector<int32_t> before = leaf_chain(h_);
    int32_t last = h_->file->last_block;
    // The longer key sorts straight after wide(3) and before wide(4), so it belongs in the same
    // leaf.
    std::string changed = wide(3) + "z";
    ASSERT_EQ(ix_replace(h_, wide(3).data(), 40, 3, changed.data(), 41, 33, 0), 1);
    EXPECT_EQ(leaf_chain(h_), before);
    EXPECT_EQ(h_->file->last_block, last);
    int32_t position;
    EXPECT_EQ(ix_find(h_, changed.data(), 41, &position), IX_FOUND);
    EXPECT_EQ(position, 33);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(ReplaceTest, AcrossLeavesAndErrors) {
    fill(40);
    ASSERT_EQ(ix_replace(h_, wide(0).data(), 40, 0, "zzz", 3, 0, 0), 1);
    int32_t position;
    EXPECT_EQ(ix_last(h_, &position), 1);
    EXPECT_EQ(key_under_cursor(h_), "zzz");
    struct Case {
        std::string old_key;
        int32_t old_position;
        std::string new_key;
        int32_t new_position;
        int duplicates, error;
    } cases[] = {
        {wide(1), 1, wide(2), 2, 1, 18},   // the new pair is stored already
        {wide(1), 1, wide(2), 9, 0, 17},   // an equal key next to its place
        {wide(1), 7, "new", 7, 0, 21},     // the old pair is not stored
    };
    // A refused replacement must leave the old pair stored, as the second case starts from the
    // same pair as the first, and must give back its buffers.
    for (const Case& c : cases) {
        EXPECT_EQ(ix_replace(h_, c.old_key.data(), static_cast<int16_t>(c.old_key.size()), c.old_position,
                             c.new_key.data(), static_cast<int16_t>(c.new_key.size()), c.new_position, c.duplicates),
                  -1);
        EXPECT_EQ(ix_error, c.error) << c.new_key;
        EXPECT_EQ(cache_pinned_count(), 0);
    }
    EXPECT_EQ(check_message(h_), "ok");
}

// Replacing with a nested insertion that splits and grows the tree while a
// leaf is held, in the default pool of five buffers.
TEST_F(ReplaceTest, DeepReplacementsFitTheDefaultPool) {
    fill(400);
    for (int i = 0; i < 400; i += 2) {
        // Keys grow from 40 bytes to between 201 and 203 and move behind all those that start with
        // a digit. Stepping i by 2 leaves half of the old keys in place.
        std::string longer = std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i);
        ASSERT_EQ(ix_replace(h_, wide(i).data(), 40, i, longer.data(), static_cast<int16_t>(longer.size()), i, 1), 1)
            << i << " class " << ix_error << " site " << ix_error_site << " cache " << cache_error;
        // Checked in each round, because a leaked pin would take one of the five buffers from the
        // later calls.
        ASSERT_EQ(cache_pinned_count(), 0);
    }
    EXPECT_EQ(check_message(h_), "ok");
}

}  // namespace
