// Deletion, merging and root shrinking; replacement.
#include "tests/indexengine/ix_fixture.h"
#include "tests/indexengine/hand_made_file.h"
#include "tests/indexengine/node_view.h"

namespace {

class DeleteTest : public IxTest {
protected:
    void SetUp() override {
        IxTest::SetUp();
        ASSERT_EQ(ix_init(5, 512), 1);
        h_ = ix_create("D.IDX", nullptr, 0);
        ASSERT_NE(h_, nullptr);
    }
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
        std::string longer = std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i);
        ASSERT_EQ(ix_replace(h_, wide(i).data(), 40, i, longer.data(), static_cast<int16_t>(longer.size()), i, 1), 1)
            << i << " class " << ix_error << " site " << ix_error_site << " cache " << cache_error;
        ASSERT_EQ(cache_pinned_count(), 0);
    }
    EXPECT_EQ(check_message(h_), "ok");
}

}  // namespace

namespace {

TEST(MergeThresholdTest, ThreeQuartersOfTheUsableSpaceIn16Bits) {
    const struct {
        int block_size, threshold;
    } cases[] = {{512, 372}, {33, 12}, {64, 36}, {128, 84}, {21877, 11}, {32767, 8179}};
    for (const auto& c : cases) EXPECT_EQ(merge_threshold(c.block_size), c.threshold) << c.block_size;
}

// Trees built block by block, so that one deletion runs a whole chain of
// merges whose every step can be checked.
class InnerMergeTest : public IxTest {
protected:
    IXHANDLE* open_tree(const std::vector<std::vector<uint8_t>>& blocks) {
        if (ix_init(5, 512) != 1) return nullptr;
        write_bytes("M.IDX", join_blocks(blocks));
        return ix_open("M.IDX", nullptr);
    }
    static std::vector<int32_t> free_list(IXHANDLE* h) {
        std::vector<int32_t> blocks;
        for (int32_t b = h->file->free_head; b != 0 && blocks.size() < 20; b = view_node(h, b).left) blocks.push_back(b);
        return blocks;
    }
};

// 128-byte blocks: threshold 84. Two inner nodes, I1 (6) over leaves 1, 2
// and I2 (7) over leaves 3, 4, 5, under the root 8. Deleting f merges leaf
// 5 into 4; I2, left with one entry, then merges into I1, taking a
// separator for its first link; the root, left with a single child, goes.
TEST_F(InnerMergeTest, UnderFilledInnerNodeMergesIntoItsLeftNeighbour) {
    const int B = 128;
    IXHANDLE* h = open_tree({hand_header(B, 8, 8, 1, 5, 0, 3),
                                hand_node(B, -1, 0, 2, {{"a", 1, 0}}),
                                hand_node(B, -1, 1, 3, {{"b", 2, 0}}),
                                hand_node(B, -1, 2, 4, {{"c", 3, 0}}),
                                hand_node(B, -1, 3, 5, {{"d", 4, 0}}),
                                hand_node(B, -1, 4, 0, {{"e", 5, 0}, {"f", 6, 0}}),
                                hand_node(B, 1, 0, 7, {{"b", 2, 2}}),
                                hand_node(B, 3, 6, 0, {{"d", 4, 4}, {"e", 5, 5}}),
                                hand_node(B, 6, 0, 0, {{"c", 3, 7}})});
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(check_message(h), "ok");
    IXHANDLE* cursor = ix_open("M.IDX", nullptr);
    int32_t position;
    ASSERT_EQ(ix_find(cursor, "e", 1, &position), IX_FOUND);

    ASSERT_EQ(delete_text(h, "f", 6), 1);
    EXPECT_EQ(h->file->root, 6);
    EXPECT_EQ(h->file->height, 2);
    EXPECT_EQ(h->file->last_leaf, 4);
    NODEVIEW root = view_node(h, 6);
    EXPECT_EQ(root.first_link, 1);
    EXPECT_EQ(root.keys, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(root.children, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(root.left, 0);
    EXPECT_EQ(root.right, 0);
    EXPECT_EQ(view_node(h, 4).keys, (std::vector<std::string>{"d", "e"}));
    EXPECT_EQ(free_list(h), (std::vector<int32_t>{8, 7, 5}));
    EXPECT_EQ(ix_current(cursor, &position), 1);
    EXPECT_EQ(cursor->cursor_block, 4);
    EXPECT_EQ(cursor->cursor_index, 1);
    EXPECT_EQ(check_message(h), "ok");
}

// 64-byte blocks: threshold 36. I1 (5) has the single child 1; I2 (6) has
// leaves 3 and 4. Deleting e merges leaf 4 into 3, which leaves I2 with a
// single child too: the two inner nodes merge whatever their size, and the
// root 7 goes.
TEST_F(InnerMergeTest, TwoInnerNodesWithOneChildEachMerge) {
    const int B = 64;
    IXHANDLE* h = open_tree({hand_header(B, 7, 7, 1, 4, 2, 3),
                                hand_node(B, -1, 0, 3, {{"a", 1, 0}}),
                                hand_node(B, 0, 0, 0, {}),  // free, the end of the free list
                                hand_node(B, -1, 1, 4, {{"c", 3, 0}}),
                                hand_node(B, -1, 3, 0, {{"d", 4, 0}, {"e", 5, 0}}),
                                hand_node(B, 1, 0, 6, {}),
                                hand_node(B, 3, 5, 0, {{"d", 4, 4}}),
                                hand_node(B, 5, 0, 0, {{"c", 3, 6}})});
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(check_message(h), "ok");

    ASSERT_EQ(delete_text(h, "e", 5), 1);
    EXPECT_EQ(h->file->root, 5);
    EXPECT_EQ(h->file->height, 2);
    NODEVIEW root = view_node(h, 5);
    EXPECT_EQ(root.first_link, 1);
    EXPECT_EQ(root.keys, (std::vector<std::string>{"c"}));
    EXPECT_EQ(root.children, (std::vector<int32_t>{3}));
    EXPECT_EQ(view_node(h, 3).keys, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(h->file->last_leaf, 3);
    EXPECT_EQ(free_list(h), (std::vector<int32_t>{7, 6, 4, 2}));
    EXPECT_EQ(check_message(h), "ok");
    int32_t position;
    std::string walked;
    while (ix_next(h, &position) == 1) walked += key_under_cursor(h);
    EXPECT_EQ(walked, "acd");
}

// An empty key sits on the offset of the key after it without sharing its
// bytes: removing that key must still take its bytes out.
TEST_F(DeleteTest, KeyAfterAnEmptyKeyGivesUpItsBytes) {
    ASSERT_EQ(insert_text(h_, "", 1), 1);
    ASSERT_EQ(insert_text(h_, "abc", 2), 1);
    ASSERT_EQ(insert_text(h_, "", 3), 1);
    NODEVIEW before = view_node(h_, h_->file->root);
    EXPECT_EQ(before.offsets, (std::vector<int32_t>{509, 509, 509}));
    ASSERT_EQ(delete_text(h_, "abc", 2), 1);
    NODEVIEW after = view_node(h_, h_->file->root);
    EXPECT_EQ(after.key_start, 512);
    EXPECT_EQ(after.count, 2);
    EXPECT_EQ(check_message(h_), "ok");
}

}  // namespace

namespace {

// 64-byte blocks: threshold 36. The root's separator for leaf 2 is stale,
// so the new pair (aA, 12) belongs at the front of leaf 2, next to no equal
// key. Deleting the old pair from leaf 1 merges leaf 2 into it, which puts
// aa next to that place: the replacement still goes through, instead of
// losing the old entry to a refused insertion.
TEST_F(InnerMergeTest, ReplacementAcceptedBeforeAMergeIsNotRefusedAfterIt) {
    const int B = 64;
    IXHANDLE* h = open_tree({hand_header(B, 3, 3, 1, 2, 0, 2),
                             hand_node(B, -1, 0, 2, {{"0", 1, 0}, {"aa", 4, 0}}),
                             hand_node(B, -1, 1, 0, {{"b", 1, 0}}),
                             hand_node(B, 1, 0, 0, {{"aA", 5, 2}})});
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(check_message(h), "ok");
    ASSERT_EQ(ix_replace(h, "0", 1, 1, "aA", 2, 12, 0), 1) << "class " << ix_error;
    EXPECT_EQ(h->file->root, 1);
    NODEVIEW leaf = view_node(h, 1);
    EXPECT_EQ(leaf.keys, (std::vector<std::string>{"aa", "aa", "b"}));
    EXPECT_EQ(leaf.positions, (std::vector<int32_t>{4, 12, 1}));
    EXPECT_EQ(check_message(h), "ok");
}

}  // namespace
