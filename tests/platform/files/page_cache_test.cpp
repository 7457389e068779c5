// The page cache under the DOS file layer: its size, the host calls it
// spares (reads served from memory, reads ahead, the length known without a
// stat) and the pages it must not keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/dos_lock.h"
#include "platform/files/host_io.h"

namespace {

class PageCache : public ::testing::Test {
protected:
    std::filesystem::path root;
    uint64_t cache_at_start = 0;

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "page_cache_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ASSERT_EQ(dos_set_drive_root(root.c_str()), 0);
        cache_at_start = dos_cache_bytes();
    }
    void TearDown() override {
        dos_set_cache_bytes(cache_at_start);
        std::filesystem::remove_all(root);
    }
    void write_host(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    static uint64_t host_reads() { return host_call_counts().reads; }
};

std::string pattern_of(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return bytes;
}

std::string read_at(int handle, int32_t at, uint16_t count) {
    std::string bytes(count, '\0');
    if (dos_seek(handle, at, DOS_SEEK_SET) != at) return "";
    const int32_t got = dos_read(handle, bytes.data(), count);
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return bytes;
}

TEST_F(PageCache, StartsAt64MiBUnlessTheEnvironmentSaysOtherwise) {
    const char* asked = std::getenv("DOS_PAGE_CACHE_BYTES");
    if (asked == nullptr) {
        EXPECT_EQ(cache_at_start, 64u << 20);
    } else {
        // At least the smallest pool of 4 pages.
        EXPECT_EQ(cache_at_start, std::max<uint64_t>(std::strtoull(asked, nullptr, 10) / 4096 * 4096, 4 * 4096));
    }
}

TEST_F(PageCache, SizesAreWholePagesAndNeverBelowFour) {
    const struct {
        uint64_t asked, given;
    } cases[] = {{0, 16384}, {1, 16384}, {16384, 16384}, {20000, 16384}, {1u << 20, 1u << 20}, {64u << 20, 64u << 20}};
    for (const auto& c : cases) {
        dos_set_cache_bytes(c.asked);
        EXPECT_EQ(dos_cache_bytes(), c.given) << c.asked;
    }
}

TEST_F(PageCache, ABlockReadAgainComesFromMemory) {
    write_host("A.IDX", pattern_of(64 * 1024));
    const int handle = dos_open("A.IDX");
    ASSERT_GE(handle, 0);
    const std::string first = read_at(handle, 40960, 512);
    const uint64_t reads = host_reads();
    EXPECT_EQ(read_at(handle, 40960, 512), first);
    EXPECT_EQ(read_at(handle, 40960 + 512, 512), pattern_of(64 * 1024).substr(40960 + 512, 512));
    EXPECT_EQ(host_reads(), reads);
    dos_close(handle);
}

// A physical scan of a data file reads it in large chunks, not a call per
// record; at the smallest cache the chunks can only be as large as the pool.
TEST_F(PageCache, ASequentialReadReadsAheadInLargeChunks) {
    dos_set_cache_bytes(64u << 20);
    const size_t size = 4u << 20;
    const std::string bytes = pattern_of(size);
    write_host("Q.DB", bytes);
    const int handle = dos_open("Q.DB");
    ASSERT_GE(handle, 0);
    const uint64_t reads = host_reads();
    std::string seen;
    char record[300];
    for (int32_t got; (got = dos_read(handle, record, sizeof record)) > 0;) seen.append(record, static_cast<size_t>(got));
    EXPECT_EQ(seen, bytes);
    EXPECT_LE(host_reads() - reads, size / (64 * 1024)) << "chunks of 64 KiB or more";
    dos_close(handle);
}

TEST_F(PageCache, TheLengthIsKnownWithoutAHostCall) {
    write_host("Q.DB", pattern_of(10000));
    const int handle = dos_open("Q.DB");
    ASSERT_GE(handle, 0);
    const HOST_CALL_COUNTS before = host_call_counts();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(dos_seek(handle, 0, DOS_SEEK_END), 10000 + i * 3);
        ASSERT_EQ(dos_write(handle, "abc", 3), 3);
        ASSERT_EQ(dos_length(handle), 10000 + (i + 1) * 3);
    }
    EXPECT_EQ(host_call_counts().stats, before.stats);
    EXPECT_EQ(host_call_counts().others, before.others);
    dos_close(handle);
}

// Another program that takes locks may change the file once the lock is
// gone: what was cached under the lock is not read again after it.
TEST_F(PageCache, PagesGoWithTheLock) {
    write_host("A.DB", std::string(8192, 'o'));
    ASSERT_EQ(dos_lock("A.DB", DOS_LOCK_SHARED, false, 0), 0);
    const int handle = dos_open_read_only("A.DB");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(read_at(handle, 4096, 4), "oooo");
    ASSERT_EQ(dos_unlock("A.DB"), 0);
    write_host("A.DB", std::string(8192, 'n'));
    ASSERT_EQ(dos_lock("A.DB", DOS_LOCK_SHARED, false, 0), 0);
    EXPECT_EQ(read_at(handle, 4096, 4), "nnnn");
    dos_close(handle);
    ASSERT_EQ(dos_unlock("A.DB"), 0);
}

TEST_F(PageCache, PagesGoWithTheLastHandle) {
    write_host("A.DB", std::string(8192, 'o'));
    int handle = dos_open_read_only("A.DB");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(read_at(handle, 100, 4), "oooo");
    dos_close(handle);
    write_host("A.DB", std::string(8192, 'n'));
    handle = dos_open_read_only("A.DB");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(read_at(handle, 100, 4), "nnnn");
    dos_close(handle);
}

// At the smallest size the pool holds 4 pages: reading many pages in turn
// and then an early one again must give the file's bytes, from the disk.
TEST_F(PageCache, TheSmallestPoolStillReadsEveryByte) {
    dos_set_cache_bytes(0);
    const std::string bytes = pattern_of(100 * 4096);
    write_host("A.IDX", bytes);
    const int handle = dos_open("A.IDX");
    ASSERT_GE(handle, 0);
    for (int32_t page : {0, 50, 99, 7, 3, 98, 0, 51, 50}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(read_at(handle, page * 4096 + 1000, 512), bytes.substr(static_cast<size_t>(page) * 4096 + 1000, 512));
    }
    const uint64_t reads = host_reads();
    EXPECT_EQ(read_at(handle, 7 * 4096, 512), bytes.substr(7 * 4096, 512));
    EXPECT_GT(host_reads(), reads) << "page 7 has left the pool of 4 pages";
    dos_close(handle);
}

}  // namespace
