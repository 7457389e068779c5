// Damaged index files: every hand-made damage is reported as a failure when
// the file is opened, searched, walked or changed; none crashes or hangs.
#include <functional>

#include "tests/indexengine/ix_fixture.h"
#include "tests/indexengine/hand_made_file.h"

#include "indexengine/block_format.h"
#include "indexengine/ix_internal.h"

namespace {

constexpr int B = 64;

std::vector<uint8_t> node(int32_t first, int32_t left, int32_t right, const std::vector<HANDENTRY>& entries) {
    return hand_node(B, first, left, right, entries);
}

std::vector<uint8_t> header(int32_t root, int32_t last, int32_t first_leaf, int32_t last_leaf, int32_t free_head,
                            int height) {
    return hand_header(B, root, last, first_leaf, last_leaf, free_head, height);
}

// A sound two-level tree: root 3 over leaves 1 (a, b) and 2 (c, d).
std::vector<std::vector<uint8_t>> sound_file() {
    return {header(3, 3, 1, 2, 0, 2), node(-1, 0, 2, {{"a", 1, 0}, {"b", 2, 0}}),
            node(-1, 1, 0, {{"c", 3, 0}, {"d", 4, 0}}), node(1, 0, 0, {{"c", 3, 2}})};
}

struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::vector<uint8_t>>&)> damage;
};

class DamagedTest : public IxTest {
protected:
    void write_file(const std::vector<std::vector<uint8_t>>& blocks) {
        write_bytes("D.IDX", join_blocks(blocks));
    }
    // Runs every kind of operation; counts failures, checks no pin remains.
    int exercise() {
        IXHANDLE* h = ix_open("D.IDX", nullptr);
        if (!h) {
            EXPECT_NE(ix_error, 0);
            return 1;
        }
        int failures = 0;
        auto note = [&failures](int result) {
            if (result == -1) {
                ++failures;
                EXPECT_NE(ix_error, 0);
            }
            EXPECT_EQ(cache_pinned_count(), 0);
        };
        int32_t position;
        for (const char* key : {"a", "b", "c", "d", "e", ""}) note(ix_find(h, key, 1, &position));
        note(ix_next(h, &position));
        for (int i = 0; i < 12; ++i) note(ix_next(h, &position));
        note(ix_last(h, &position));
        for (int i = 0; i < 12; ++i) note(ix_prev(h, &position));
        char message[120];
        EXPECT_NE(ix_check(h, message, sizeof message), 1) << "damage not seen by the check";
        for (const char* key : {"bb", "zz", "k1", "k2", "k3", "k4", "k5", "k6"}) note(insert_text(h, key, 9));
        note(delete_text(h, "a", 1));
        note(delete_text(h, "d", 4));
        note(ix_replace(h, "b", 1, 2, "x", 1, 2, 1));
        ix_close(h);
        return failures;
    }
};

TEST_F(DamagedTest, SoundFileWorks) {
    ASSERT_EQ(ix_init(5, 512), 1);
    write_file(sound_file());
    IXHANDLE* h = ix_open("D.IDX", nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(check_message(h), "ok");
    int32_t position;
    EXPECT_EQ(ix_find(h, "c", 1, &position), IX_FOUND);
    EXPECT_EQ(position, 3);
}

TEST_F(DamagedTest, EveryDamageIsAFailure) {
    const DamageCase cases[] = {
        {"leaf count beyond the block", [](auto& f) { set_count(f[1].data(), 30); }},
        {"negative leaf count", [](auto& f) { set_count(f[2].data(), -5); }},
        {"key offset beyond the block", [](auto& f) { set_entry_key(f[1].data(), 0, 70, 1); }},
        {"key running past the block end", [](auto& f) { set_entry_key(f[2].data(), 1, 63, 9); }},
        {"negative key length", [](auto& f) { set_entry_key(f[1].data(), 1, 63, -3); }},
        {"key area start inside the entry table", [](auto& f) { set_key_start(f[1].data(), 20); }},
        {"key area start beyond the block", [](auto& f) { set_key_start(f[2].data(), 900); }},
        {"child beyond the last block", [](auto& f) { set_entry_child(f[3].data(), 0, 99); }},
        {"first link beyond the last block", [](auto& f) { set_first_link(f[3].data(), 77); }},
        {"root pointing at itself", [](auto& f) { set_first_link(f[3].data(), 3); }},
        {"child is the header", [](auto& f) { set_entry_child(f[3].data(), 0, 0); }},
        {"right neighbour beyond the last block", [](auto& f) { set_right(f[1].data(), 50); }},
        {"leaves linked in a cycle", [](auto& f) { set_right(f[2].data(), 1); set_left(f[1].data(), 2); }},
        {"right neighbour not linking back", [](auto& f) { set_right(f[1].data(), 3); }},
        {"free block where a leaf belongs", [](auto& f) { set_first_link(f[2].data(), 0); }},
        {"empty leaf in the tree", [](auto& f) { f[2] = node(-1, 1, 0, {}); }},
        {"key area starting before entry 0's key", [](auto& f) { set_key_start(f[1].data(), 60); }},
        {"key not following the previous one", [](auto& f) { set_entry_key(f[2].data(), 0, 63, 1); }},
        {"last key ending inside the block", [](auto& f) { set_entry_key(f[1].data(), 1, 62, 1); }},
        // Placing a key would move this key area in front of the block.
        {"empty root leaf with its key area inside the block",
         [](auto& f) {
             f = {header(1, 1, 1, 1, 0, 1), node(-1, 0, 0, {})};
             set_key_start(f[1].data(), 20);
         }},
        {"inner node without a child", [](auto& f) { set_count(f[3].data(), -1); }},
        {"header root beyond the last block",
         [](auto& f) { f[0] = header(9, 3, 1, 2, 0, 2); }},
        {"header height far too small", [](auto& f) { f[0] = header(3, 3, 1, 2, 0, 1); }},
        {"free list pointing at a node", [](auto& f) { f[0] = header(3, 3, 1, 2, 2, 2); }},
        {"check word altered", [](auto& f) { f[0][24] ^= 0x40; }},
        {"block size below the minimum", [](auto& f) { put16(f[0].data(), 8); put16(f[0].data() + 24, header_check_word(f[0].data())); }},
        {"file shorter than its last block", [](auto& f) { f.pop_back(); }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ix_init(5, 512), 1);
        auto file = sound_file();
        c.damage(file);
        write_file(file);
        EXPECT_GT(exercise(), 0);
        ix_shutdown();
        EXPECT_EQ(cache_pinned_count(), 0);
    }
}

TEST_F(DamagedTest, CheckWordMismatchLeavesTheFileUntouched) {
    ASSERT_EQ(ix_init(5, 512), 1);
    auto file = sound_file();
    file[0][24] ^= 1;
    write_file(file);
    std::vector<uint8_t> before = file_bytes("D.IDX");
    EXPECT_EQ(ix_open("D.IDX", nullptr), nullptr);
    EXPECT_EQ(ix_error, 12);
    EXPECT_EQ(file_bytes("D.IDX"), before);
}

TEST_F(DamagedTest, CursorOutsideItsLeafIsClass16) {
    ASSERT_EQ(ix_init(5, 512), 1);
    write_file(sound_file());
    IXHANDLE* h = ix_open("D.IDX", nullptr);
    ASSERT_NE(h, nullptr);
    int32_t position;
    ASSERT_EQ(ix_find(h, "d", 1, &position), IX_FOUND);
    // The leaf under the cursor loses its last entry behind the engine's
    // back, as a block rewritten on disk would.
    uint8_t* leaf = cache_get(h->file->blocks, 2);
    ASSERT_NE(leaf, nullptr);
    remove_entry(leaf, 1);
    cache_release(h->file->blocks, leaf);
    const struct {
        const char* name;
        int result;
    } calls[] = {{"current", ix_current(h, &position)},
                 {"read key", ix_read_key(h, &position, 4)},
                 {"key length", ix_key_length(h, reinterpret_cast<int16_t*>(&position))}};
    for (const auto& call : calls) {
        EXPECT_EQ(call.result, -1) << call.name;
        EXPECT_EQ(ix_error, 16) << call.name;
    }
    EXPECT_EQ(cache_pinned_count(), 0);
}

}  // namespace
