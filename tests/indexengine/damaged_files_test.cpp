// Damaged index files that fuzzing found, and the smallest files that show
// each fault: a walk round a leaf that links to itself, bytes moved outside
// a block through a neighbour of the wrong kind, and header block numbers
// beyond the file. Every one ends in a failure that names its block.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/indexengine/hand_made_file.h"
#include "tests/indexengine/ix_fixture.h"

#include "indexengine/ix_errors.h"
#include "indexengine/ix_internal.h"

namespace {

constexpr int B = 64;

std::vector<uint8_t> node(int32_t first, int32_t left, int32_t right, const std::vector<HANDENTRY>& entries) {
    return hand_node(B, first, left, right, entries);
}

std::vector<uint8_t> header(int32_t root, int32_t last, int32_t first_leaf, int32_t last_leaf, int height) {
    return hand_header(B, root, last, first_leaf, last_leaf, 0, height);
}

std::vector<uint8_t> fixture(const char* name) {
    std::ifstream in(std::filesystem::path(SOURCE_DIR) / "tests" / "fuzz" / "damaged" / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DamagedFilesTest : public IxTest {
protected:
    void SetUp() override {
        IxTest::SetUp();
        ASSERT_EQ(ix_init(5, 512), 1);
    }
    IXHANDLE* open_blocks(const std::vector<std::vector<uint8_t>>& blocks, IXCOMPARE compare = nullptr) {
        write_bytes("D.IDX", join_blocks(blocks));
        return ix_open("D.IDX", compare);
    }
    void expect_failure(int16_t error_class, int32_t block) const {
        EXPECT_EQ(ix_error, error_class);
        EXPECT_EQ(ix_error_block, block);
        EXPECT_EQ(cache_pinned_count(), 0);
    }
};

// Each fixture claims more blocks than it holds and is refused at opening,
// before a walk, an insertion or the check can use a block number of it.
TEST_F(DamagedFilesTest, FixturesAreRefusedAtOpening) {
    const struct {
        const char* file;
        IXCOMPARE compare;
    } cases[] = {{"SELFLINK.IDX", nullptr}, {"INSCRASH.IDX", byte_compare}, {"HUGELAST.IDX", nullptr},
                 {"BIGLAST.IDX", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_bytes("F.IDX", fixture(c.file));
        const std::vector<uint8_t> before = file_bytes("F.IDX");
        EXPECT_EQ(ix_open("F.IDX", c.compare), nullptr);
        expect_failure(IXE_DAMAGED, 0);
        EXPECT_EQ(ix_error_site, IXS_READ_HEADER);
        EXPECT_EQ(file_bytes("F.IDX"), before);
    }
}

// A leaf whose right link names the leaf itself: the walk forwards stops
// there with IXE_DAMAGED, as the walk backwards does at a left link to itself.
TEST_F(DamagedFilesTest, LeafLinkingToItselfEndsTheWalk) {
    const struct {
        const char* name;
        int32_t leaf;
        std::vector<std::vector<uint8_t>> blocks;
        int entries_before;  // entries the walk passes before the link
    } cases[] = {
        {"last leaf, two entries", 2,
         {header(3, 3, 1, 2, 2), node(-1, 0, 2, {{"a", 1, 0}, {"b", 2, 0}}), node(-1, 1, 2, {{"c", 3, 0}, {"d", 4, 0}}),
          node(1, 0, 0, {{"c", 3, 2}})},
         4},
        {"only leaf, one entry", 1, {header(1, 1, 1, 1, 1), node(-1, 0, 1, {{"a", 1, 0}})}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IXHANDLE* h = open_blocks(c.blocks);
        ASSERT_NE(h, nullptr);
        int32_t position = 0;
        int passed = 0, rc;
        while ((rc = ix_next(h, &position)) == IX_ON_ENTRY && passed < 100) ++passed;
        EXPECT_EQ(passed, c.entries_before);
        EXPECT_EQ(rc, -1);
        expect_failure(IXE_DAMAGED, c.leaf);
        EXPECT_EQ(ix_error_site, IXS_NEXT);
        EXPECT_EQ(ix_current(h, &position), IX_ON_ENTRY) << "the cursor stays on the last sound entry";
        EXPECT_EQ(check_message(h).rfind("block ", 0), 0u) << check_message(h);
        ix_close(h);
    }
}

// The smallest file that shows the missing check behind INSCRASH.IDX: an
// inner node X whose right link names a leaf. An insertion splits a full
// leaf under X, X is full too, and the entries X pushes to its right
// neighbour would be placed into a leaf at position -1, moving key bytes by
// a negative length. The neighbour is refused instead; nothing moves.
//
//   root 1:  [X=2] u [Y=3]
//   X 2:     [4] f [5] k [6] p [7]        right link: 3 (8 when damaged)
//   Y 3:     [8] x [9]
//   leaves:  4 a-e, 5 f-j, 6 k-o (full), 7 p q, 8 u v, 9 x y
std::vector<std::vector<uint8_t>> three_levels(int32_t x_right) {
    auto leaf = [](int32_t left, int32_t right, const char* keys) {
        std::vector<HANDENTRY> entries;
        for (const char* k = keys; *k; ++k) entries.push_back({std::string(1, *k), *k, 0});
        return node(-1, left, right, entries);
    };
    return {header(1, 9, 4, 9, 3),
            node(2, 0, 0, {{"u", 'u', 3}}),
            node(4, 0, x_right, {{"f", 'f', 5}, {"k", 'k', 6}, {"p", 'p', 7}}),
            node(8, 2, 0, {{"x", 'x', 9}}),
            leaf(0, 5, "abcde"),
            leaf(4, 6, "fghij"),
            leaf(5, 7, "klmno"),
            leaf(6, 8, "pq"),
            leaf(7, 9, "uv"),
            leaf(8, 0, "xy")};
}

TEST_F(DamagedFilesTest, InnerNodeBesideALeafIsRefusedBeforeEntriesMove) {
    IXHANDLE* h = open_blocks(three_levels(3));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(check_message(h), "ok");
    EXPECT_EQ(insert_text(h, "ga", 1), 1);
    EXPECT_EQ(check_message(h), "ok");
    ix_close(h);

    std::vector<std::vector<uint8_t>> damaged = three_levels(8);
    h = open_blocks(damaged);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(insert_text(h, "ga", 1), -1);
    expect_failure(IXE_DAMAGED, 8);
    EXPECT_EQ(ix_error_site, IXS_SHIFT_RIGHT);
    uint8_t* block = cache_get(h->file->blocks, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(block, block + B), damaged[8]) << "the leaf took no entry";
    cache_release(h->file->blocks, block);
    ix_close(h);
}

// Every header field is bounded by the blocks the file holds: the file of
// n + 1 blocks may say last block n, never n + 1. A longer file is sound
// (blocks allocated after the last flush of the header).
TEST_F(DamagedFilesTest, HeaderBlockNumbersAreBoundedByTheFile) {
    const std::vector<uint8_t> leaf = node(-1, 0, 0, {{"a", 1, 0}});
    IXHANDLE* h = open_blocks({header(1, 1, 1, 1, 1), leaf});
    ASSERT_NE(h, nullptr);
    ix_close(h);
    h = open_blocks({header(1, 1, 1, 1, 1), leaf, node(-1, 0, 0, {{"b", 2, 0}})});
    ASSERT_NE(h, nullptr) << "a block beyond the last one is no damage";
    ix_close(h);
    EXPECT_EQ(open_blocks({header(1, 2, 1, 1, 1), leaf}), nullptr);
    expect_failure(IXE_DAMAGED, 0);
    std::vector<uint8_t> cut = join_blocks({header(1, 1, 1, 1, 1), leaf});
    cut.pop_back();
    write_bytes("D.IDX", cut);
    EXPECT_EQ(ix_open("D.IDX", nullptr), nullptr) << "block 1 is not whole";
    expect_failure(IXE_DAMAGED, 0);
}

// A new block is always the one right after the last, and only when the
// file holds the last one: a file cut short under the open engine is not
// extended by a gap. Blocks 2 and 3 are in neither the tree nor the free
// list, so that nothing reads them.
TEST_F(DamagedFilesTest, FileGrowsOnlyByTheBlockAdded) {
    std::vector<HANDENTRY> full;
    for (const char* k = "abcde"; *k; ++k) full.push_back({std::string(1, *k), *k, 0});
    const std::vector<uint8_t> unused(B, 0);
    IXHANDLE* h = open_blocks({header(1, 3, 1, 1, 1), node(-1, 0, 0, full), unused, unused});
    ASSERT_NE(h, nullptr);
    const auto path = root_ / "D.IDX";
    ASSERT_EQ(dos_truncate(h->file->blocks->file, 2 * B), 0);
    EXPECT_EQ(insert_text(h, "f", 'f'), -1) << "the full root leaf splits into a new block 4";
    EXPECT_EQ(ix_error_site, IXS_ALLOC_BLOCK);
    expect_failure(IXE_DAMAGED, 4);
    ix_close(h);
    EXPECT_EQ(std::filesystem::file_size(path), 2u * B);
}

// The block a failure concerns, beside its class and site; -1 when none.
TEST_F(DamagedFilesTest, FailuresNameTheirBlock) {
    std::vector<std::vector<uint8_t>> blocks = three_levels(3);
    set_entry_child(blocks[2].data(), 1, 0);  // X's second child is the header
    IXHANDLE* h = open_blocks(blocks);
    ASSERT_NE(h, nullptr);
    int32_t position = 0;
    EXPECT_EQ(ix_find(h, "l", 1, &position), -1);
    expect_failure(IXE_DAMAGED, 0);
    EXPECT_EQ(ix_find(h, "a", 1, &position), IX_FOUND);
    ix_shutdown();
    ASSERT_EQ(ix_init(5, 512), 1);
    h = ix_open("D.IDX", nullptr);
    ASSERT_NE(h, nullptr);
    dos_fault_arm(DOS_FAULT_READ, 1);
    EXPECT_EQ(ix_find(h, "a", 1, &position), -1);
    expect_failure(IXE_READ, 1);
    EXPECT_EQ(ix_delete(h, "zz", 2, 1), -1);
    expect_failure(IXE_NOT_FOUND, 9);
    EXPECT_EQ(insert_text(h, "a", 'a', 0), -1);
    expect_failure(IXE_EXISTS, 4);
    EXPECT_EQ(ix_find(nullptr, "a", 1, &position), -1);
    expect_failure(IXE_BAD_HANDLE, NO_BLOCK);
    ix_close(h);
    EXPECT_EQ(ix_error_block, NO_BLOCK) << "cleared with the class";
}

}  // namespace
