// Index files on disk, handles, and the engine's error variables.
#include "tests/indexengine/ix_fixture.h"

#include "indexengine/ix_internal.h"

namespace {

class FileTest : public IxTest {
protected:
    void SetUp() override {
        IxTest::SetUp();
        ASSERT_EQ(ix_init(5, 512), 1);
    }
};

TEST_F(FileTest, NewFileIsOneHeaderBlock) {
    IXHANDLE* h = ix_create("NEW.IDX", nullptr, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ix_last_op, 4);
    std::vector<uint8_t> expected(512, 0);
    expected[1] = 0x02;   // block size 512
    expected[25] = 0x02;  // check word = block size, all else 0
    EXPECT_EQ(file_bytes("NEW.IDX"), expected);
    EXPECT_EQ(ix_close(h), 1);
    EXPECT_EQ(file_bytes("NEW.IDX"), expected);
}

TEST_F(FileTest, BlockSizeIsRaisedToTheMinimumOrRefused) {
    IXHANDLE* h = ix_create("SMALL.IDX", nullptr, 20);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(file_bytes("SMALL.IDX").size(), 33u);
    EXPECT_EQ(ix_close(h), 1);
    EXPECT_EQ(ix_create("LARGE.IDX", nullptr, 1024), nullptr);
    EXPECT_EQ(ix_error, 13);
    EXPECT_EQ(ix_error_site, 9);
    EXPECT_TRUE(file_bytes("LARGE.IDX").empty());
}

TEST_F(FileTest, HeaderIsWrittenAtFlushWithItsCheckWord) {
    IXHANDLE* h = ix_create("H.IDX", nullptr, 64);
    ASSERT_EQ(insert_text(h, "abc", 7), 1);
    ASSERT_EQ(ix_flush(h), 1);
    EXPECT_EQ(ix_last_op, 5);
    std::vector<uint8_t> bytes = file_bytes("H.IDX");
    ASSERT_EQ(bytes.size(), 128u);
    const uint8_t header[26] = {64, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 64 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 26), std::vector<uint8_t>(header, header + 26));
    // Leaf: first link -1, no neighbours, one entry, key "abc" at 61.
    const uint8_t leaf[24] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 61, 0, 61, 0, 3, 0, 7, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 64, bytes.begin() + 88), std::vector<uint8_t>(leaf, leaf + 24));
    EXPECT_EQ(std::string(bytes.begin() + 125, bytes.end()), "abc");
    EXPECT_EQ(ix_close(h), 1);
}

TEST_F(FileTest, TwoHandlesShareOneFile) {
    ix_close(ix_create("S.IDX", nullptr, 0));
    IXHANDLE* a = ix_open("S.IDX", nullptr);
    IXHANDLE* b = ix_open("S.IDX", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ix_last_op, 6);
    EXPECT_EQ(a->file, b->file);
    EXPECT_EQ(a->file->open_count, 2);
    BLOCKFILE* blocks = a->file->blocks;
    ASSERT_EQ(insert_text(a, "k", 1), 1);
    int32_t position;
    EXPECT_EQ(ix_next(b, &position), 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(ix_close(a), 1);
    EXPECT_EQ(ix_last_op, 5);  // closing ran the public flush last
    EXPECT_EQ(b->file->open_count, 1);
    EXPECT_EQ(cache_flush(blocks), 1);  // still attached
    EXPECT_EQ(ix_close(b), 1);
    EXPECT_EQ(cache_flush(blocks), -1);
    EXPECT_EQ(ix_close(a), -1);
    EXPECT_EQ(ix_error, 15);
    EXPECT_EQ(ix_error_site, 10);
}

TEST_F(FileTest, CreatingAnOpenNameIsRefused) {
    IXHANDLE* h = ix_create("O.IDX", nullptr, 0);
    ASSERT_EQ(insert_text(h, "kept", 3), 1);
    EXPECT_EQ(ix_create("O.IDX", nullptr, 0), nullptr);
    EXPECT_EQ(ix_error, 2);
    int32_t position;
    EXPECT_EQ(ix_find(h, "kept", 4, &position), IX_FOUND);
    EXPECT_EQ(ix_close(h), 1);
}

TEST_F(FileTest, AlteredCheckWordIsRefusedAndTheFileLeftAlone) {
    ix_close(ix_create("C.IDX", nullptr, 0));
    std::vector<uint8_t> bytes = file_bytes("C.IDX");
    bytes[24] ^= 1;
    write_bytes("C.IDX", bytes);
    EXPECT_EQ(ix_open("C.IDX", nullptr), nullptr);
    EXPECT_EQ(ix_error, 12);
    EXPECT_EQ(ix_error_site, 7);
    EXPECT_EQ(file_bytes("C.IDX"), bytes);
    EXPECT_EQ(cache_pinned_count(), 0);
}

TEST_F(FileTest, OpenFailures) {
    EXPECT_EQ(ix_open("MISSING.IDX", nullptr), nullptr);
    EXPECT_EQ(ix_error, 2);
    EXPECT_EQ(ix_error_site, 2);
    std::vector<uint8_t> big(1024, 0);
    big[1] = 4;
    write_bytes("BIG.IDX", big);
    EXPECT_EQ(ix_open("BIG.IDX", nullptr), nullptr);
    EXPECT_EQ(ix_error, 13);
    ASSERT_EQ(ix_shutdown(), 1);
    EXPECT_EQ(ix_open("BIG.IDX", nullptr), nullptr);
    EXPECT_EQ(ix_error, 3);
    EXPECT_EQ(ix_create("X.IDX", nullptr, 0), nullptr);
    EXPECT_EQ(ix_error, 13);  // an engine not initialised has 0-byte buffers
    EXPECT_EQ(ix_shutdown(), -1);
    EXPECT_EQ(ix_error, 3);
    EXPECT_EQ(ix_error_site, 3);
}

TEST_F(FileTest, FreedBlockIsReusedBeforeTheFileGrows) {
    IXHANDLE* h = ix_create("F.IDX", nullptr, 0);
    ASSERT_EQ(insert_text(h, "only", 1), 1);
    EXPECT_EQ(h->file->root, 1);
    EXPECT_EQ(h->file->first_leaf, 1);
    EXPECT_EQ(h->file->last_leaf, 1);
    EXPECT_EQ(h->file->height, 1);
    ASSERT_EQ(delete_text(h, "only", 1), 1);
    EXPECT_EQ(h->file->root, 0);
    EXPECT_EQ(h->file->first_leaf, 0);
    EXPECT_EQ(h->file->last_leaf, 0);
    EXPECT_EQ(h->file->height, 0);
    EXPECT_EQ(h->file->free_head, 1);
    ASSERT_EQ(insert_text(h, "again", 2), 1);
    EXPECT_EQ(h->file->root, 1);
    EXPECT_EQ(h->file->last_block, 1);
    EXPECT_EQ(h->file->free_head, 0);
    EXPECT_EQ(ix_close(h), 1);
    EXPECT_EQ(file_bytes("F.IDX").size(), 1024u);
}

// A block that could not be added to the file is not counted in its
// header: the next allocation takes its number again.
TEST_F(FileTest, FailedGrowthLeavesTheLastBlock) {
    IXHANDLE* h = ix_create("G.IDX", nullptr, 0);
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    EXPECT_EQ(insert_text(h, "first", 1), -1);
    dos_fault_clear();
    EXPECT_EQ(ix_error, 8);
    EXPECT_EQ(ix_error_site, 22);
    EXPECT_EQ(h->file->last_block, 0);
    EXPECT_EQ(h->file->root, 0);
    ASSERT_EQ(insert_text(h, "first", 1), 1);
    EXPECT_EQ(h->file->root, 1);
    EXPECT_EQ(h->file->last_block, 1);
    EXPECT_EQ(check_message(h), "ok");
    EXPECT_EQ(ix_close(h), 1);
    EXPECT_EQ(file_bytes("G.IDX").size(), 1024u);
}

TEST_F(FileTest, ShutdownClosesEveryHandleAndWritesBack) {
    IXHANDLE* h = ix_create("W.IDX", nullptr, 0);
    ix_open("W.IDX", nullptr);
    ASSERT_EQ(insert_text(h, "written", 5), 1);
    EXPECT_EQ(ix_shutdown(), 1);
    EXPECT_EQ(ix_last_op, 5);  // the flush of the last close
    EXPECT_EQ(ix_block_size(), 0);
    ASSERT_EQ(ix_init(5, 512), 1);
    h = ix_open("W.IDX", nullptr);
    int32_t position;
    EXPECT_EQ(ix_find(h, "WRITTEN", 7, &position), IX_FOUND);
    EXPECT_EQ(position, 5);
}

// A failing disk keeps a handle open at close, so that the caller may retry;
// shutdown releases it all the same and reports the failure.
TEST_F(FileTest, FlushFailureAtCloseKeepsTheHandle) {
    IXHANDLE* h = ix_create("D.IDX", nullptr, 0);
    ASSERT_EQ(insert_text(h, "pending", 1), 1);
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    EXPECT_EQ(ix_close(h), -1);
    EXPECT_EQ(ix_error, 10);
    EXPECT_EQ(ix_error_site, 49);
    EXPECT_EQ(ix_close(h), 1);  // the retry succeeds
    h = ix_open("D.IDX", nullptr);
    ASSERT_EQ(insert_text(h, "more", 2), 1);
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    EXPECT_EQ(ix_shutdown(), -1);
    EXPECT_EQ(ix_error, 10);
    EXPECT_EQ(ix_block_size(), 0);
}

}  // namespace
