// The block cache and the engine's cache sizing.
#include "tests/indexengine/ix_fixture.h"

#include "indexengine/ix_errors.h"

namespace {

// Tests two layers: the engine's own cache, sized through the ix_ calls, and caches of four
// 512-byte buffers that the cache_ tests create for themselves. Those tests write a file with
// known bytes, attach it, take blocks as pinned pointers, give them back with cache_release or
// cache_put, then detach the file and destroy the cache. A failed call leaves its number in the
// globals ix_error or cache_error, so they are read straight after it.
class CacheTest : public IxTest {
protected:
    // A file of `blocks` blocks of 512 bytes, block n filled with byte n.
    void make_file(const char* name, int blocks, int block_size = 512) {
        // Needs at least one block, since the size goes low byte first over the first two bytes of
        // block 0: 512 gives 0x00, 0x02. The tests look for fill values in later blocks.
        std::vector<uint8_t> bytes;
        for (int b = 0; b < blocks; ++b) bytes.insert(bytes.end(), static_cast<size_t>(block_size), static_cast<uint8_t>(b));
        bytes[0] = static_cast<uint8_t>(block_size);
        bytes[1] = static_cast<uint8_t>(block_size >> 8);
        write_bytes(name, bytes);
    }
};

TEST_F(CacheTest, InitNormalisesCountAndSize) {
    // Zero and too-small values are treated differently: a count of 0 becomes 5 but 2 is raised to
    // 4, and a size of 20 becomes 512 while 26 is kept.
    struct Case {
        int count, size, buffers, buffer_size;
    } cases[] = {{0, 0, 5, 512}, {2, 20, 4, 512}, {6, 1024, 6, 1024}, {4, 26, 4, 26}};
    for (const Case& c : cases) {
        ASSERT_EQ(ix_init(c.count, c.size), 1);
        EXPECT_EQ(ix_buffer_count(), c.buffers);
        // Read before the next call, because each of the two queries puts its own number here.
        EXPECT_EQ(ix_last_op, 21);
        EXPECT_EQ(ix_block_size(), c.buffer_size);
        EXPECT_EQ(ix_last_op, 22);
        ASSERT_EQ(ix_shutdown(), 1);
        EXPECT_EQ(ix_block_size(), 0);
        EXPECT_EQ(ix_buffer_count(), 0);
    }
}

TEST_F(CacheTest, InitTwiceFailsAndKeepsTheCache) {
    ASSERT_EQ(ix_init(6, 512), 1);
    EXPECT_EQ(ix_init(5, 1024), -1);
    EXPECT_EQ(ix_error, 4);
    EXPECT_EQ(ix_error_site, 4);
    EXPECT_EQ(ix_last_op, 1);
    EXPECT_EQ(ix_buffer_count(), 6);
    EXPECT_EQ(ix_block_size(), 512);
}

TEST_F(CacheTest, AddAndRemoveBuffers) {
    EXPECT_EQ(ix_add_buffers(3), 0);
    EXPECT_EQ(ix_error, 3);
    EXPECT_EQ(ix_remove_buffers(1), 0);
    EXPECT_EQ(ix_last_op, 24);
    ASSERT_EQ(ix_init(5, 512), 1);
    EXPECT_EQ(ix_add_buffers(3), 3);
    EXPECT_EQ(ix_buffer_count(), 8);
    EXPECT_EQ(ix_remove_buffers(10), 4);
    EXPECT_EQ(ix_buffer_count(), 4);
    // A restart at five buffers shows that removal stops at four: 8 gave up 4 of the 10 asked for,
    // and 5 gives up just 1.
    ASSERT_EQ(ix_shutdown(), 1);
    ASSERT_EQ(ix_init(5, 512), 1);
    EXPECT_EQ(ix_remove_buffers(10), 1);
}

TEST_F(CacheTest, PinsKeepABufferFromReuse) {
    make_file("F.IDX", 8);
    BLOCKCACHE* cache = cache_create(512, 4);
    ASSERT_NE(cache, nullptr);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->block_size, 512);
    uint8_t* first = cache_get(file, 3);
    uint8_t* again = cache_get(file, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first[100], 3);
    // Pins are counted per get, not per buffer: two gets of block 3 share one buffer, which stays
    // taken until both are released.
    EXPECT_EQ(cache_pinned_count(), 2);
    uint8_t* others[3];
    for (int b = 0; b < 3; ++b) ASSERT_NE(others[b] = cache_get(file, 4 + b), nullptr);
    // Every buffer is pinned now.
    EXPECT_EQ(cache_get(file, 7), nullptr);
    EXPECT_EQ(cache_error, 3);
    EXPECT_EQ(cache_release(file, first), 1);
    EXPECT_EQ(cache_get(file, 7), nullptr);
    EXPECT_EQ(cache_release(file, again), 1);
    uint8_t* seventh = cache_get(file, 7);
    ASSERT_EQ(seventh, first);  // block 3's buffer was the only unpinned one
    EXPECT_EQ(seventh[100], 7);
    EXPECT_EQ(cache_release(file, seventh), 1);
    for (uint8_t* data : others) EXPECT_EQ(cache_release(file, data), 1);
    EXPECT_EQ(cache_pinned_count(), 0);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, DirtyBlockIsWrittenWhenItsBufferIsReused) {
    make_file("F.IDX", 8);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    uint8_t* data = cache_get(file, 2);
    data[10] = 0xAB;
    ASSERT_EQ(cache_put(file, data, 0), 1);
    // The put has dropped the pin but not written: the file keeps the fill value 2 until five
    // further blocks, passing through four buffers, force this one out.
    EXPECT_EQ(file_bytes("F.IDX")[2 * 512 + 10], 2);
    for (int b = 3; b < 8; ++b) cache_release(file, cache_get(file, b));
    EXPECT_EQ(file_bytes("F.IDX")[2 * 512 + 10], 0xAB);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, AttachRefusesBlocksLargerThanTheBuffers) {
    make_file("BIG.IDX", 2, 1024);
    BLOCKCACHE* cache = cache_create(512, 4);
    EXPECT_EQ(cache_attach("BIG.IDX", cache), nullptr);
    EXPECT_EQ(cache_error, 7);
    EXPECT_EQ(cache_attach("NONE.IDX", cache), nullptr);
    EXPECT_EQ(cache_error, 4);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, ReadBeyondTheEndAssignsNoBuffer) {
    make_file("F.IDX", 2);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    EXPECT_EQ(cache_get(file, 2), nullptr);
    EXPECT_EQ(cache_error, 4);
    // Had the failed read left a buffer labelled as block 2, this second get would find it and
    // return it.
    EXPECT_EQ(cache_get(file, 2), nullptr);
    EXPECT_EQ(cache_pinned_count(), 0);
    EXPECT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
}

TEST_F(CacheTest, StaleHandlesAreRefused) {
    make_file("F.IDX", 2);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    ASSERT_EQ(cache_detach(file), 1);
    EXPECT_EQ(cache_get(file, 1), nullptr);
    EXPECT_EQ(cache_error, 8);
    EXPECT_EQ(cache_flush(file), -1);
    EXPECT_EQ(cache_error, 8);
    EXPECT_EQ(cache_destroy(cache), 1);
    EXPECT_EQ(cache_destroy(cache), -1);
    EXPECT_EQ(cache_error, 1);
}

// A failed flush at detach drops the file's dirty blocks: the next file may
// get the same DOS handle, and they must never land in it.
TEST_F(CacheTest, DetachAfterFailedFlushNeverWritesIntoTheNextFile) {
    make_file("A.IDX", 4);
    make_file("B.IDX", 4);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* a = cache_attach("A.IDX", cache);
    int16_t a_handle = a->file;
    uint8_t* data = cache_get(a, 1);
    std::memset(data + 16, 0xEE, 100);
    ASSERT_EQ(cache_put(a, data, 0), 1);
    // Armed after the put, so that the write that fails is the flush inside the detach.
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    EXPECT_EQ(cache_detach(a), -1);
    EXPECT_EQ(cache_error, 4);
    dos_fault_clear();
    BLOCKFILE* b = cache_attach("B.IDX", cache);
    ASSERT_NE(b, nullptr);
    // The test depends on the handle being reused: a dirty block left over from A.IDX would now be
    // flushed into B.IDX, where byte 528 would read 0xEE instead of 1.
    EXPECT_EQ(b->file, a_handle);
    EXPECT_EQ(cache_flush(b), 1);
    EXPECT_EQ(cache_detach(b), 1);
    EXPECT_EQ(cache_destroy(cache), 1);
    EXPECT_EQ(file_bytes("B.IDX")[512 + 16], 1);
    EXPECT_EQ(file_bytes("A.IDX")[512 + 16], 1);
}

TEST_F(CacheTest, DetachWithAPinnedBufferFails) {
    make_file("F.IDX", 4);
    BLOCKCACHE* cache = cache_create(512, 4);
    BLOCKFILE* file = cache_attach("F.IDX", cache);
    uint8_t* data = cache_get(file, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cache_detach(file), -1);
    EXPECT_EQ(cache_error, 6);
    // Destroying the cache succeeds even with the file attached and a block pinned.
    EXPECT_EQ(cache_destroy(cache), 1);
}

}  // namespace
