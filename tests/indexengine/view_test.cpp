// Reading blocks in place: a view of the page cache keeps the bytes it began
// with whatever the program does to the file meanwhile (a write, a cut, an
// eviction, a spill, a transaction's end), and the block cache's views take
// no buffer.
#include <algorithm>
#include <functional>

#include "tests/indexengine/ix_fixture.h"

#include "indexengine/block_format.h"
#include "platform/files/dos_journal.h"

namespace {

constexpr uint32_t PAGE = 4096;

class ViewTest : public IxTest {
protected:
    void TearDown() override {
        dos_set_cache_bytes(default_cache_);
        IxTest::TearDown();
    }
    // A file of `pages` pages, byte i of it (i * 7) & 0xFF.
    int make_file(const char* name, uint32_t pages) {
        std::vector<uint8_t> bytes(pages * PAGE);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        write_bytes(name, bytes);
        return dos_open(name);
    }
    static std::vector<uint8_t> copy_of(const DOS_VIEW& view) { return {view.bytes, view.bytes + view.count}; }
    static std::vector<uint8_t> read_at(int handle, int32_t offset, uint16_t count) {
        std::vector<uint8_t> bytes(count);
        EXPECT_EQ(dos_seek(handle, offset, DOS_SEEK_SET), offset);
        EXPECT_EQ(dos_read(handle, bytes.data(), count), count);
        return bytes;
    }
    static void write_at(int handle, int32_t offset, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(dos_seek(handle, offset, DOS_SEEK_SET), offset);
        EXPECT_EQ(dos_write(handle, bytes.data(), static_cast<uint16_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()));
    }
    uint64_t default_cache_ = dos_cache_bytes();
};

// Each case changes the file under a view of bytes 512..1023 of page 0; the
// view keeps them, and a read afterwards sees the file as changed.
TEST_F(ViewTest, AViewNeverSeesBytesChangedBehindIt) {
    const std::vector<uint8_t> changed(512, 0xAB);
    const struct {
        const char* what;
        bool in_transaction;
        std::function<void(int)> change;
        std::vector<uint8_t> read_after;  // bytes 512..1023 as a read sees them then
    } cases[] = {
        {"a write outside a transaction", false, [&](int h) { write_at(h, 512, changed); }, changed},
        {"a write inside a transaction", true, [&](int h) { write_at(h, 512, changed); }, changed},
        {"a cut inside the page", false, [](int h) { EXPECT_EQ(dos_truncate(h, 700), 0); },
         [] {
             std::vector<uint8_t> bytes(188);
             for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((512 + i) * 7);
             return bytes;
         }()},
        {"a cut inside the page, in a transaction", true, [](int h) { EXPECT_EQ(dos_truncate(h, 700), 0); },
         [] {
             std::vector<uint8_t> bytes(188);
             for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((512 + i) * 7);
             return bytes;
         }()},
        {"the file cut to nothing", false, [](int h) { EXPECT_EQ(dos_truncate(h, 0), 0); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int h = make_file("V.DAT", 4);
        ASSERT_GE(h, 0);
        DOS_VIEW view{};
        ASSERT_EQ(dos_view(h, 512, 512, &view), 1);
        const std::vector<uint8_t> before = copy_of(view);
        const char* paths[] = {"V.DAT"};
        DOS_TRANSACTION* transaction = c.in_transaction ? dos_begin("V.JNL", paths, 1) : nullptr;
        if (c.in_transaction) {
            ASSERT_NE(transaction, nullptr);
        }
        c.change(h);
        EXPECT_EQ(copy_of(view), before);
        const int32_t readable = std::min<int32_t>(512, std::max<int32_t>(0, dos_length(h) - 512));
        std::vector<uint8_t> now(static_cast<size_t>(readable));
        if (readable > 0) now = read_at(h, 512, static_cast<uint16_t>(readable));
        EXPECT_EQ(now, c.read_after);
        if (transaction) {
            EXPECT_EQ(dos_commit(transaction), 0);
        }
        EXPECT_EQ(copy_of(view), before);
        dos_view_end(view);
        EXPECT_EQ(dos_close(h), 0);
    }
}

// With the smallest pool (four pages), reading every other page lets the
// viewed page go from its file; its bytes stay the view's until it ends, and
// the pool serves reads all along.
TEST_F(ViewTest, AnEvictionWhileAViewIsHeldIsSafe) {
    dos_set_cache_bytes(0);
    const int h = make_file("V.DAT", 16);
    ASSERT_GE(h, 0);
    DOS_VIEW first{}, second{};
    ASSERT_EQ(dos_view(h, 0, 512, &first), 1);
    ASSERT_EQ(dos_view(h, 5 * PAGE, 512, &second), 1);
    const std::vector<uint8_t> first_bytes = copy_of(first), second_bytes = copy_of(second);
    for (uint32_t round = 0; round < 3; ++round)
        for (uint32_t page = 1; page < 16; ++page) {
            const std::vector<uint8_t> bytes = read_at(h, static_cast<int32_t>(page * PAGE + 8), 16);
            EXPECT_EQ(bytes[0], static_cast<uint8_t>((page * PAGE + 8) * 7));
        }
    EXPECT_EQ(copy_of(first), first_bytes);
    EXPECT_EQ(copy_of(second), second_bytes);
    dos_view_end(first);
    dos_view_end(second);
    EXPECT_EQ(read_at(h, 0, 512), first_bytes);
    EXPECT_EQ(dos_close(h), 0);
}

// In a transaction over the smallest pool, changing every page makes the
// dirty pages spill to the file; the viewed page is among them, changed
// after the view began, and the view keeps its bytes.
TEST_F(ViewTest, ASpillWhileAViewIsHeldIsSafe) {
    dos_set_cache_bytes(0);
    const int h = make_file("V.DAT", 12);
    ASSERT_GE(h, 0);
    const char* paths[] = {"V.DAT"};
    DOS_TRANSACTION* transaction = dos_begin("V.JNL", paths, 1);
    ASSERT_NE(transaction, nullptr);
    write_at(h, 16, std::vector<uint8_t>(16, 1));  // page 0 dirty before the view
    DOS_VIEW view{};
    ASSERT_EQ(dos_view(h, 0, 512, &view), 1);
    const std::vector<uint8_t> before = copy_of(view);
    for (uint32_t page = 0; page < 12; ++page)
        write_at(h, static_cast<int32_t>(page * PAGE + 100), std::vector<uint8_t>(8, static_cast<uint8_t>(page + 2)));
    EXPECT_EQ(copy_of(view), before);
    EXPECT_EQ(dos_commit(transaction), 0);
    EXPECT_EQ(copy_of(view), before);
    dos_view_end(view);
    const std::vector<uint8_t> after = read_at(h, 0, 512);
    EXPECT_EQ(after[16], 1);
    EXPECT_EQ(after[100], 2);
    EXPECT_EQ(dos_close(h), 0);
}

TEST_F(ViewTest, BytesAcrossAPageOrTheEndAreReadInstead) {
    const int h = make_file("V.DAT", 2);
    ASSERT_GE(h, 0);
    DOS_VIEW view{};
    EXPECT_EQ(dos_view(h, PAGE - 256, 512, &view), 0);
    EXPECT_EQ(dos_view(h, 2 * PAGE - 256, 512, &view), 0);
    EXPECT_EQ(dos_view(h, 2 * PAGE, 16, &view), 0);
    dos_fault_arm(DOS_FAULT_READ, 1);
    EXPECT_EQ(dos_view(h, 0, 512, &view), -1);
    dos_fault_clear();
    EXPECT_EQ(dos_close(h), 0);
}

// A note stays while the bytes of its view stay as they are; a change of
// other bytes of the page leaves it.
TEST_F(ViewTest, ANoteGoesWhenItsBytesChange) {
    const int h = make_file("V.DAT", 1);
    ASSERT_GE(h, 0);
    const auto noted = [h](int32_t offset) {
        DOS_VIEW view{};
        EXPECT_EQ(dos_view(h, offset, 512, &view), 1);
        const bool marked = dos_view_marked(view);
        dos_view_end(view);
        return marked;
    };
    const auto note = [h](int32_t offset) {
        DOS_VIEW view{};
        EXPECT_EQ(dos_view(h, offset, 512, &view), 1);
        dos_view_mark(view);
        dos_view_end(view);
    };
    EXPECT_FALSE(noted(512));
    note(512);
    note(1024);
    EXPECT_TRUE(noted(512));
    write_at(h, 1100, {9});
    EXPECT_TRUE(noted(512));
    EXPECT_FALSE(noted(1024));
    write_at(h, 1023, {9});
    EXPECT_FALSE(noted(512));
    EXPECT_EQ(dos_close(h), 0);
}

// The block cache: a block that a buffer holds is viewed in that buffer, any
// other in place without a buffer; a view counts as a pin until released.
TEST_F(ViewTest, TheBlockCacheViewsWithoutABuffer) {
    std::vector<uint8_t> bytes(12 * 512, 0);
    put16(bytes.data(), 512);
    for (int b = 1; b < 12; ++b) bytes[static_cast<size_t>(b) * 512 + 100] = static_cast<uint8_t>(b);
    write_bytes("F.IDX", bytes);
    ASSERT_EQ(ix_init(5, 512), 1);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    ASSERT_NE(file, nullptr);
    uint8_t* held = cache_get(file, 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(cache_view(file, 1), held);
    EXPECT_EQ(cache_release(file, held), 1);
    // Views of the other six blocks at once: four buffers could not hold them.
    std::vector<const uint8_t*> viewed;
    for (int32_t b = 2; b < 8; ++b) {
        viewed.push_back(cache_view(file, b));
        ASSERT_NE(viewed.back(), nullptr);
        EXPECT_EQ(viewed.back()[100], b);
        EXPECT_EQ(cache_block_of(viewed.back()), b);
    }
    EXPECT_EQ(cache_pinned_count(), 7);
    // The buffers that `held` does not pin are free for gets meanwhile.
    for (int32_t b = 8; b < 12; ++b) {
        uint8_t* data = cache_get(file, b);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(cache_release(file, data), 1);
    }
    EXPECT_EQ(cache_release(file, held), 1);
    for (const uint8_t* data : viewed) EXPECT_EQ(cache_release(file, data), 1);
    EXPECT_EQ(cache_pinned_count(), 0);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

// More views than the slots: the rest are read into buffers, as gets are.
TEST_F(ViewTest, ViewsBeyondTheSlotsTakeBuffers) {
    std::vector<uint8_t> bytes(static_cast<size_t>(VIEW_SLOTS + 3) * 512, 0);
    put16(bytes.data(), 512);
    write_bytes("F.IDX", bytes);
    ASSERT_EQ(ix_init(5, 512), 1);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    ASSERT_NE(file, nullptr);
    std::vector<const uint8_t*> viewed;
    for (int32_t b = 1; b <= VIEW_SLOTS + 2; ++b) viewed.push_back(cache_view(file, b));
    for (const uint8_t* data : viewed) EXPECT_NE(data, nullptr);
    EXPECT_EQ(cache_pinned_count(), VIEW_SLOTS + 2);
    for (const uint8_t* data : viewed) EXPECT_EQ(cache_release(file, data), 1);
    EXPECT_EQ(cache_pinned_count(), 0);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

}  // namespace
