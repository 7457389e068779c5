// Journals found when a table is opened that must not be played back as
// they are: damaged, cut, random, another table's, forged, empty; and the
// files renamed to another case. Each is either played back to the table
// before its change, deleted because it provably changed nothing, or kept
// with the table reported as needing repair and nothing touched.
#include <random>

#include "platform/files/journal_format.h"
#include "platform/files/page_pool.h"
#include "tests/tablestore/transaction_fixture.h"

namespace {

class JournalFoundTest : public InterruptedChangeTest {
protected:
    Bytes hot_journal;
    Bytes data_after, index_after;

    void SetUp() override {
        InterruptedChangeTest::SetUp();
        hot_journal = file_bytes("Q.JNL");
        data_after = file_bytes("Q.DB");
        index_after = file_bytes("Q.IDX");
    }

    // Neither open plays the journal back or deletes it, nor touches the
    // files; both say why; an exclusive hold keeps the journal for repair.
    void expect_kept_for_repair(int16_t code) {
        const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX"), journal = file_bytes("Q.JNL");
        EXPECT_EQ(db_open_table("q"), nullptr);
        EXPECT_EQ(db_errno, code);
        EXPECT_EQ(db_open_table_for_reading("q"), nullptr);
        EXPECT_EQ(db_errno, code);
        DBFILES files;
        EXPECT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), -1);
        EXPECT_EQ(db_errno, code);
        ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
        EXPECT_TRUE(files.journal_kept);
        EXPECT_EQ(files.journal_problem, code);
        EXPECT_EQ(db_release_table_files(&files), 1);
        EXPECT_TRUE(files_are(data, index));
        EXPECT_EQ(file_bytes("Q.JNL"), journal);
    }

    // The table opens without a word about the journal, which is gone.
    void expect_opened_silently() {
        DBTABLE* q = db_open_table("q");
        ASSERT_NE(q, nullptr) << db_errno;
        EXPECT_FALSE(q->recovered);
        EXPECT_EQ(db_close_table(q), 1);
        EXPECT_FALSE(file_exists("Q.JNL"));
        expect_sound("q");
    }
};

TEST_F(JournalFoundTest, ADamagedJournalIsKeptAndTheTableNeedsRepair) {
    for (size_t at : {size_t{9}, size_t{30}, size_t{600}, hot_journal.size() / 2, hot_journal.size() - 1}) {
        SCOPED_TRACE("byte " + std::to_string(at) + " changed");
        Bytes damaged = hot_journal;
        damaged[at] ^= 1;
        write_file("Q.JNL", damaged);
        expect_kept_for_repair(DBE_JOURNAL_DAMAGED);
    }
}

TEST_F(JournalFoundTest, RandomBytesAreKeptAndTheTableNeedsRepair) {
    std::mt19937 random(20261220);
    for (size_t size : {3u, 300u, 9561u}) {
        SCOPED_TRACE("seed 20261220, " + std::to_string(size) + " random bytes");
        Bytes bytes(size);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        write_file("Q.JNL", bytes);
        expect_kept_for_repair(DBE_JOURNAL_DAMAGED);
    }
}

// Another table's journal copied in: it names files that are not this
// table's.
TEST_F(JournalFoundTest, AnotherTablesJournalIsKept) {
    restore_files();
    write_file("R.DB", data_before);
    write_file("R.IDX", index_before);
    write_file("R.JNL", hot_journal);
    std::filesystem::remove(root / "Q.JNL");
    const Bytes data = file_bytes("R.DB"), index = file_bytes("R.IDX");
    EXPECT_EQ(db_open_table("r"), nullptr);
    EXPECT_EQ(db_errno, DBE_JOURNAL_DAMAGED);
    EXPECT_EQ(file_bytes("R.DB"), data);
    EXPECT_EQ(file_bytes("R.IDX"), index);
    EXPECT_EQ(file_bytes("R.JNL"), hot_journal);
}

// A journal is not trusted with lengths that the files cannot have, even
// when its checksums hold.
TEST_F(JournalFoundTest, AJournalWithForgedLengthsIsKept) {
    for (int64_t forged : {int64_t{1} << 40, int64_t{-1}}) {
        SCOPED_TRACE("original length " + std::to_string(forged));
        Bytes journal;
        ASSERT_TRUE(journal_append_header(journal, PAGE_SIZE, 0, {{forged, "Q.DB"}, {0, "Q.IDX"}}));
        journal_append_record(journal, JOURNAL_LENGTH, 0, 0, nullptr, 0, 0);
        journal_append_record(journal, JOURNAL_LENGTH, 0, 0, nullptr, 0, data_after.size());
        journal_append_record(journal, JOURNAL_LENGTH, 1, 0, nullptr, 0, index_after.size());
        journal_seal_header(journal.data(), journal.size());
        write_file("Q.JNL", journal);
        const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
        EXPECT_EQ(db_open_table_for_reading("q"), nullptr);
        EXPECT_TRUE(db_errno == DBE_JOURNAL_DAMAGED || db_errno == DBE_NEEDS_REPAIR) << db_errno;
        EXPECT_TRUE(files_are(data, index));
        EXPECT_TRUE(file_exists("Q.DB"));
    }
}

// The table's files renamed to another case are still the journal's: the
// names in it are DOS names.
TEST_F(JournalFoundTest, FilesRenamedToAnotherCaseArePlayedBack) {
    std::filesystem::rename(root / "Q.DB", root / "q.db");
    std::filesystem::rename(root / "Q.IDX", root / "q.Idx");
    DBTABLE* q = db_open_table("q");
    ASSERT_NE(q, nullptr) << db_errno;
    EXPECT_TRUE(q->recovered);
    EXPECT_EQ(db_close_table(q), 1);
    EXPECT_EQ(file_bytes("q.db"), data_before);
    EXPECT_EQ(file_bytes("q.Idx"), index_before);
    EXPECT_FALSE(file_exists("Q.JNL"));
}

// A program ended before the first byte of its journal: nothing reached the
// files, and the next open says nothing of it.
TEST_F(JournalFoundTest, AnEmptyJournalIsDeletedWithoutAWord) {
    restore_files();
    write_file("Q.JNL", {});
    expect_opened_silently();
    EXPECT_TRUE(files_are(data_before, index_before));
}

// A journal cut inside its header may have been cut after its pages
// reached the files: it goes only when the table checks sound, and is kept
// when the table is half changed.
TEST_F(JournalFoundTest, AJournalCutInsideItsHeaderGoesOnlyOverASoundTable) {
    const Bytes cut(hot_journal.begin(), hot_journal.begin() + 100);
    restore_files();
    write_file("Q.JNL", cut);
    expect_opened_silently();
    EXPECT_TRUE(files_are(data_before, index_before));

    // Half of a change: the data file has the records, the index file not.
    write_file("Q.DB", data_after);
    write_file("Q.IDX", index_before);
    write_file("Q.JNL", cut);
    expect_kept_for_repair(DBE_JOURNAL_DAMAGED);

    // Files that a replacement had emptied when it stopped (found by
    // fuzzing): empty files are no table, whose journal is all there is.
    write_file("Q.DB", {});
    write_file("Q.IDX", {});
    for (size_t length : {size_t{0}, size_t{2}}) {
        write_file("Q.JNL", Bytes(hot_journal.begin(), hot_journal.begin() + static_cast<std::ptrdiff_t>(length)));
        expect_kept_for_repair(DBE_JOURNAL_DAMAGED);
    }
}

}  // namespace
