// Insertion: placement with key sharing, duplicate rules, shifts into the
// neighbours, splits and new root levels.
#include "tests/indexengine/ix_fixture.h"
#include "tests/indexengine/node_view.h"

namespace {

class InsertTest : public IxTest {
protected:
    void SetUp() override {
        IxTest::SetUp();
        ASSERT_EQ(ix_init(5, 512), 1);
        h_ = ix_create("I.IDX", nullptr, 0);
        ASSERT_NE(h_, nullptr);
    }
    // 40-byte distinct keys of equal length: 10 fit a 512-byte leaf.
    static std::string wide(int i) {
        std::string k = std::to_string(1000 + i);
        return k + std::string(36, 'x');
    }
    IXHANDLE* h_;
};

TEST_F(InsertTest, DuplicateRules) {
    ASSERT_EQ(insert_text(h_, "abc", 10), 1);
    ASSERT_EQ(insert_text(h_, "abd", 10), 1);
    struct Case {
        std::string key;
        int32_t position;
        int duplicates;
        int result, error;
    } cases[] = {
        {"ABC", 5, 0, -1, 17},  // equal to the entry after its place
        {"ABC", 50, 0, -1, 17}, // equal to the entry before its place
        {"abc", 10, 1, -1, 18}, {"abc", 10, 0, -1, 18}, {"ABC", 50, 1, 1, 0}, {"abcd", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        ix_error = 0;
        EXPECT_EQ(insert_text(h_, c.key, c.position, c.duplicates), c.result) << c.key << "/" << c.position;
        if (c.result == -1) {
            EXPECT_EQ(ix_error, c.error) << c.key << "/" << c.position;
        }
    }
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(InsertTest, EqualKeysShareTheirBytes) {
    ASSERT_EQ(insert_text(h_, "abc", 7), 1);
    ASSERT_EQ(insert_text(h_, "ABC", 100), 1);
    ASSERT_EQ(insert_text(h_, "abc", 3), 1);
    NODEVIEW leaf = view_node(h_, h_->file->root);
    EXPECT_EQ(leaf.key_start, 512 - 3);
    EXPECT_EQ(leaf.keys, (std::vector<std::string>{"abc", "abc", "abc"}));
    EXPECT_EQ(leaf.positions, (std::vector<int32_t>{3, 7, 100}));
    EXPECT_EQ(leaf.offsets, (std::vector<int32_t>{509, 509, 509}));
    int32_t position;
    ASSERT_EQ(ix_last(h_, &position), 1);
    EXPECT_EQ(key_under_cursor(h_), "abc");
}

TEST_F(InsertTest, FullRootLeafSplitsUnderANewRoot) {
    for (int i = 0; i < 11; ++i) ASSERT_EQ(insert_text(h_, wide(i), i), 1);
    EXPECT_EQ(h_->file->height, 2);
    NODEVIEW root = view_node(h_, h_->file->root);
    EXPECT_EQ(root.first_link, 1);
    ASSERT_EQ(root.count, 1);
    NODEVIEW right = view_node(h_, root.children[0]);
    EXPECT_EQ(root.keys[0], right.keys[0]);
    EXPECT_EQ(root.positions[0], right.positions[0]);
    EXPECT_EQ(h_->file->last_leaf, root.children[0]);
    // The pending entry belonged at the end and went to the new right node;
    // the halves are close in bytes.
    NODEVIEW left = view_node(h_, 1);
    EXPECT_EQ(right.keys.back(), wide(10));
    EXPECT_LE(std::abs(left.count - right.count), 1);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(InsertTest, PendingAtTheFrontStaysInTheOldNode) {
    for (int i = 1; i <= 10; ++i) ASSERT_EQ(insert_text(h_, wide(i), i), 1);
    ASSERT_EQ(insert_text(h_, wide(0), 0), 1);
    NODEVIEW left = view_node(h_, 1);
    EXPECT_EQ(left.keys.front(), wide(0));
    NODEVIEW right = view_node(h_, left.right);
    EXPECT_LE(std::abs(left.count - right.count), 1);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(InsertTest, FullLeafPushesIntoItsRightNeighbour) {
    for (int i = 0; i < 11; ++i) ASSERT_EQ(insert_text(h_, wide(i * 10), i), 1);
    std::vector<int32_t> leaves = leaf_chain(h_);
    ASSERT_EQ(leaves.size(), 2u);
    // Fill the left leaf, then one more entry inside it: it moves its last
    // entries to the right leaf instead of splitting.
    int n = 1;
    for (; view_node(h_, leaves[0]).count < 10; ++n) ASSERT_EQ(insert_text(h_, wide(n), 100 + n), 1);
    int32_t last_block = h_->file->last_block;
    ASSERT_EQ(insert_text(h_, wide(2), 999), 1);
    EXPECT_EQ(h_->file->last_block, last_block);
    NODEVIEW root = view_node(h_, h_->file->root);
    NODEVIEW right = view_node(h_, leaves[1]);
    EXPECT_EQ(root.keys[0], right.keys[0]);
    EXPECT_EQ(root.positions[0], right.positions[0]);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(InsertTest, AppendingBeyondAFullLeafGoesToTheNeighbour) {
    for (int i = 0; i < 11; ++i) ASSERT_EQ(insert_text(h_, wide(i * 10), i), 1);
    std::vector<int32_t> leaves = leaf_chain(h_);
    int n = 1;
    for (; view_node(h_, leaves[0]).count < 10; ++n) ASSERT_EQ(insert_text(h_, wide(n), 100 + n), 1);
    NODEVIEW left = view_node(h_, leaves[0]);
    // Just after the left leaf's last entry, before the right leaf's first.
    std::string between = left.keys.back() + "y";
    ASSERT_EQ(insert_text(h_, between, 5000), 1);
    NODEVIEW right = view_node(h_, leaves[1]);
    EXPECT_EQ(right.keys[0], between);
    EXPECT_EQ(view_node(h_, leaves[0]).count, 10);
    EXPECT_EQ(check_message(h_), "ok");
}

TEST_F(InsertTest, SplitInsideARunOfEqualKeysCopiesTheKey) {
    std::string key(60, 'q');
    for (int i = 0; i < 80; ++i) ASSERT_EQ(insert_text(h_, key, i), 1);
    std::vector<int32_t> leaves = leaf_chain(h_);
    ASSERT_GE(leaves.size(), 2u);
    for (int32_t leaf : leaves) {
        NODEVIEW v = view_node(h_, leaf);
        EXPECT_EQ(v.key_start, 512 - 60) << leaf;  // each leaf holds its own single copy
    }
    EXPECT_EQ(check_message(h_), "ok");
}

// 64-byte blocks: four 3-byte keys to a leaf, three to an inner node.
// Ascending keys split the inner root: the new inner node's first link is
// the child of the first entry moved, whose key then lives only in the new
// root, as the separator of that node.
TEST_F(IxTest, InnerSplitDropsTheFirstMovedKey) {
    ASSERT_EQ(ix_init(5, 512), 1);
    IXHANDLE* h = ix_create("J.IDX", nullptr, 64);
    ASSERT_NE(h, nullptr);
    int i = 0;
    for (; h->file->height < 3; ++i) ASSERT_EQ(insert_text(h, std::to_string(100 + i), i), 1);
    NODEVIEW root = view_node(h, h->file->root);
    ASSERT_EQ(root.count, 1);
    NODEVIEW left = view_node(h, root.first_link), right = view_node(h, root.children[0]);
    EXPECT_EQ(left.right, root.children[0]);
    EXPECT_EQ(right.left, root.first_link);
    std::string moved = view_node(h, right.first_link).keys.at(0);
    EXPECT_EQ(root.keys[0], moved);
    for (const std::string& key : left.keys) EXPECT_NE(key, moved);
    for (const std::string& key : right.keys) EXPECT_NE(key, moved);
    EXPECT_EQ(check_message(h), "ok");
}

TEST_F(InsertTest, ManyLevels) {
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(insert_text(h_, wide((i * 7919) % 3000), i), 1);
    EXPECT_GE(h_->file->height, 3);
    EXPECT_EQ(check_message(h_), "ok");
    int32_t position;
    int seen = 0;
    while (ix_next(h_, &position) == 1) ++seen;
    EXPECT_EQ(seen, 3000);
}

}  // namespace

namespace {

// A comparison of the caller's under which keys of different lengths are
// equal: only the first byte counts.
int first_byte_compare(const uint8_t* a, int16_t al, const uint8_t* b, int16_t bl) {
    if (al <= 0) return bl <= 0 ? 0 : -1;
    if (bl <= 0) return 1;
    return a[0] == b[0] ? 0 : (a[0] < b[0] ? -1 : 1);
}

// An entry that shares a neighbour's key takes its bytes, offset and length
// alike, through placements, splits and merges.
TEST_F(IxTest, SharedKeyTakesTheStoredLength) {
    ASSERT_EQ(ix_init(5, 512), 1);
    IXHANDLE* h = ix_create("F.IDX", first_byte_compare, 64);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(insert_text(h, "A1", 10), 1);
    ASSERT_EQ(insert_text(h, "A22222", 20), 1);
    NODEVIEW leaf = view_node(h, h->file->root);
    EXPECT_EQ(leaf.keys, (std::vector<std::string>{"A1", "A1"}));
    EXPECT_EQ(leaf.key_start, 62);
    for (int i = 0; i < 30; ++i) {
        std::string key = (i % 2 ? "A" : "B") + std::string(static_cast<size_t>(1 + i % 5), 'x');
        ASSERT_EQ(insert_text(h, key, 100 + i), 1) << i;
        ASSERT_EQ(check_message(h), "ok") << i;
    }
    ASSERT_GE(h->file->height, 2);
    for (int i = 0; i < 30; i += 2) {
        std::string key = "B" + std::string(static_cast<size_t>(1 + i % 5), 'y');
        ASSERT_EQ(delete_text(h, key, 100 + i), 1) << i;
        ASSERT_EQ(check_message(h), "ok") << i;
    }
    int32_t position;
    int left = 0;
    for (; ix_next(h, &position) == 1; ++left) EXPECT_EQ(key_under_cursor(h)[0], 'A') << position;
    EXPECT_EQ(left, 17);
}

}  // namespace
