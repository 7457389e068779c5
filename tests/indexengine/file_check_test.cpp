// The file check names the first violation it meets, in the order of its
// walk: each node's own entries, the subtrees from left to right, then the
// links of each level from the root down, then the header's ends.
#include <functional>

#include "tests/indexengine/hand_made_file.h"
#include "tests/indexengine/ix_fixture.h"

namespace {

constexpr int B = 64;

std::vector<uint8_t> node(int32_t first, int32_t left, int32_t right, const std::vector<HANDENTRY>& entries) {
    return hand_node(B, first, left, right, entries);
}

// Root 3 over leaves 1 (a, b) and 2 (c, d), as the file check walks it.
std::vector<std::vector<uint8_t>> sound_file() {
    return {hand_header(B, 3, 3, 1, 2, 0, 2), node(-1, 0, 2, {{"a", 1, 0}, {"b", 2, 0}}),
            node(-1, 1, 0, {{"c", 3, 0}, {"d", 4, 0}}), node(1, 0, 0, {{"c", 3, 2}})};
}

using FILE_BLOCKS = std::vector<std::vector<uint8_t>>;

TEST_F(IxTest, TheFileCheckNamesTheFirstViolation) {
    const struct {
        const char* what;
        std::function<void(FILE_BLOCKS&)> damage;
        const char* expected;
    } cases[] = {
        {"none", [](FILE_BLOCKS&) {}, "ok"},
        {"keys out of order in a leaf", [](FILE_BLOCKS& f) { f[1] = node(-1, 0, 2, {{"b", 2, 0}, {"a", 1, 0}}); },
         "block 1 entry 1: key out of order"},
        {"a key below its separator", [](FILE_BLOCKS& f) { f[2] = node(-1, 1, 0, {{"a", 3, 0}, {"d", 4, 0}}); },
         "block 2 entry 0: below its separator"},
        {"a key not below the next separator",
         [](FILE_BLOCKS& f) { f[1] = node(-1, 0, 2, {{"a", 1, 0}, {"e", 2, 0}}); },
         "block 1 entry 1: not below the next separator"},
        {"a wrong left link", [](FILE_BLOCKS& f) { set_left(f[2].data(), 0); }, "block 2: wrong left neighbour"},
        {"a wrong right link", [](FILE_BLOCKS& f) { set_right(f[1].data(), 0); }, "block 1: wrong right neighbour"},
        {"both links between two leaves wrong: the left leaf's first",
         [](FILE_BLOCKS& f) {
             set_right(f[1].data(), 0);
             set_left(f[2].data(), 0);
         },
         "block 1: wrong right neighbour"},
        {"the last node of a level links onwards", [](FILE_BLOCKS& f) { set_right(f[2].data(), 1); },
         "block 2: wrong right neighbour"},
        {"links wrong on two levels: the upper one's first",
         [](FILE_BLOCKS& f) {
             set_right(f[3].data(), 2);
             set_left(f[2].data(), 0);
         },
         "block 3: wrong right neighbour"},
        {"a wrong link after a wrong entry: the entry's first",
         [](FILE_BLOCKS& f) {
             set_left(f[1].data(), 2);
             f[2] = node(-1, 1, 0, {{"d", 3, 0}, {"c", 4, 0}});
         },
         "block 2 entry 1: key out of order"},
        {"a block reached twice", [](FILE_BLOCKS& f) { f[3] = node(1, 0, 0, {{"c", 3, 1}}); },
         "block 1: reached twice"},
        {"the header's first leaf", [](FILE_BLOCKS& f) { f[0] = hand_header(B, 3, 3, 2, 2, 0, 2); },
         "block 0: first leaf is not 1"},
    };
    ASSERT_EQ(ix_init(5, 512), 1);
    for (const auto& c : cases) {
        FILE_BLOCKS blocks = sound_file();
        c.damage(blocks);
        write_bytes("D.IDX", join_blocks(blocks));
        IXHANDLE* h = ix_open("D.IDX", nullptr);
        ASSERT_NE(h, nullptr) << c.what;
        EXPECT_EQ(check_message(h), c.expected) << c.what;
        EXPECT_EQ(cache_pinned_count(), 0) << c.what;
        EXPECT_EQ(ix_close(h), 1) << c.what;
    }
}

}  // namespace
