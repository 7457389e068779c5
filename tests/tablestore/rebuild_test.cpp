// Holding a table's files without opening the table: reading them byte for
// byte, replacing them whole in one transaction, creating the table afresh
// over them, and reading a damaged index file's directory.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/host_io.h"
#include "tablestore/db_salvage.h"
#include "tests/tablestore/table_fixture.h"

namespace {

// Exercises the calls that work on a table's files through a DBFILES hold instead of an open
// table. SetUp() leaves a closed table q with 40 records and two named indexes, so each test
// starts from sound files whose bytes it can compare. A hold ends with db_release_table_files(),
// unless db_begin_rebuild_table() succeeds: the hold then passes to the new table, and closing
// that table ends it. The calls return 1 for success and -1 for failure, with the reason in
// db_errno; the size query also returns 0 for a file that does not exist.
const char* const fields[] = {"num", "text", "level", nullptr};
const char* const number_key[] = {"num", nullptr};
// Level has only three values, so num is added to tell the entries apart.
const char* const level_key[] = {"level", "num", nullptr};

// The result depends on number alone. Numbers below 90000000 keep eight digits, so text order is
// number order; 41 gives "10000041", 11 letters x and level "2".
VALUES record_of(int number) {
    return VALUES({std::to_string(10000000 + number), std::string(10 + number % 40, 'x'), std::to_string(number % 3)});
}

// The entries of a held index, collected: db_held_index_entries's result.
int held_entries(const DBFILES& files, const char* index_name, std::vector<HELD_INDEX_ENTRY>& entries) {
    entries.clear();
    return db_held_index_entries(&files, index_name, [&entries](const HELD_INDEX_ENTRY& entry) {
        entries.push_back(entry);
    });
}

class RebuildTest : public TableStoreTest {
protected:
    void SetUp() override {
        TableStoreTest::SetUp();
        create_table("q", fields);
        ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
        ASSERT_EQ(db_create_index(table, "Level", level_key), 1);
        for (int i = 1; i <= 40; ++i) ASSERT_EQ(db_add_record(table, nullptr, record_of(i).get()), 1);
        // The table must be closed here, because a hold on a table still open is refused with
        // DBE_ALREADY_OPEN.
        ASSERT_EQ(db_close_table(table), 1);
        table = nullptr;
    }

    // Asks for the size first, since reading more bytes than the file has is an error.
    Bytes held_bytes(const DBFILES& files, DB_TABLE_FILE file) {
        uint32_t size = 0;
        EXPECT_EQ(db_held_file_size(&files, file, &size), 1);
        Bytes bytes(size);
        EXPECT_EQ(db_read_held_file(&files, file, bytes.data(), size), 1);
        return bytes;
    }

    // A journal that cannot be played back: a commit killed after its pages
    // reached the files, then a change by a program that takes no locks.
    void leave_a_journal_over_changed_files() {
        const auto commit_killed_at = [](uint32_t nth) {
            const pid_t child = fork();
            if (child == 0) {
                DBTABLE* q = db_open_table("q");
                if (q == nullptr || db_begin(q) != 1) _exit(2);
                for (int i = 100; i < 120; ++i)
                    if (db_add_record(q, nullptr, record_of(i).get()) != 1) _exit(3);
                if (nth > 0) host_fault_crash_at(nth);
                _exit(db_commit(q) == 1 && db_close_table(q) == 1 ? 0 : 4);
            }
            int status = 0;
            waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
        uint32_t last = 0;
        for (uint32_t nth = 1; commit_killed_at(nth) != 0; ++nth) {
            last = nth;
            write_file("Q.DB", data);
            write_file("Q.IDX", index);
            std::filesystem::remove(root / "Q.JNL");
        }
        write_file("Q.DB", data);
        write_file("Q.IDX", index);
        // The last two changes delete the journal and sync its directory.
        ASSERT_EQ(commit_killed_at(last - 1), HOST_CRASH_STATUS);
        ASSERT_TRUE(file_exists("Q.JNL"));
        Bytes changed = file_bytes("Q.DB");
        changed.push_back('!');
        write_file("Q.DB", changed);
    }
};

TEST_F(RebuildTest, HeldFilesReadAsTheyAreOnDisk) {
    for (DB_HOLD_MODE mode : {DB_HOLD_SHARED, DB_HOLD_EXCLUSIVE}) {
        DBFILES files;
        ASSERT_EQ(db_hold_table_files("q", mode, &files), 1);
        EXPECT_TRUE(files.held);
        EXPECT_EQ(files.exclusive, mode == DB_HOLD_EXCLUSIVE);
        EXPECT_STREQ(files.paths[DB_DATA_FILE], "C:\\Q.DB");
        EXPECT_STREQ(files.paths[DB_JOURNAL_FILE], "C:\\Q.JNL");
        EXPECT_EQ(held_bytes(files, DB_DATA_FILE), file_bytes("Q.DB"));
        EXPECT_EQ(held_bytes(files, DB_INDEX_FILE), file_bytes("Q.IDX"));
        // Starts at 7 to show that the call itself sets the size to 0 when the file is missing.
        uint32_t size = 7;
        EXPECT_EQ(db_held_file_size(&files, DB_JOURNAL_FILE, &size), 0);
        EXPECT_EQ(size, 0u);
        // One byte more than the file holds must give an error, not a short read.
        Bytes too_many(file_bytes("Q.DB").size() + 1);
        EXPECT_EQ(db_read_held_file(&files, DB_DATA_FILE, too_many.data(), static_cast<uint32_t>(too_many.size())), -1);
        EXPECT_EQ(db_errno, DBE_DATA_IO);
        EXPECT_EQ(db_release_table_files(&files), 1);
        // A released hold cannot be released again.
        EXPECT_EQ(db_release_table_files(&files), -1);
    }
    expect_sound("q");
}

// A folder that cannot be listed says nothing of which files are in it: a
// held file is then unreadable, never missing (restore would take a
// missing index file for one to leave out, and empty the live one).
TEST_F(RebuildTest, AFailedListingIsNeverAMissingFile) {
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), 1);
    for (DB_TABLE_FILE file : {DB_INDEX_FILE, DB_JOURNAL_FILE}) {
        uint32_t size = 7;
        host_fault_fail_listing_at(1, EIO);
        EXPECT_EQ(db_held_file_size(&files, file, &size), -1);
        host_fault_clear();
        EXPECT_EQ(db_errno, DBE_DATA_IO);
        EXPECT_EQ(dos_error_code(), EIO);
    }
    EXPECT_EQ(db_release_table_files(&files), 1);
}

TEST_F(RebuildTest, HoldingIsRefusedWhereOpeningWouldBe) {
    DBFILES files;
    // An open table in the same process is enough to refuse the hold.
    table = db_open_table("q");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), -1);
    EXPECT_EQ(db_errno, DBE_ALREADY_OPEN);
    EXPECT_FALSE(files.held);
    ASSERT_EQ(db_close_table(table), 1);
    table = nullptr;
    EXPECT_EQ(db_hold_table_files("none", DB_HOLD_SHARED, &files), -1);
    EXPECT_EQ(db_errno, DBE_DATA_OPEN);
    // The cause reported by the host stays available beside the table error.
    EXPECT_EQ(dos_error_code(), ENOENT);
    EXPECT_EQ(db_hold_table_files("much-too-long-name", DB_HOLD_SHARED, &files), -1);
    EXPECT_EQ(db_errno, DBE_BAD_NAME);
    // A missing index file is no reason to refuse: that is what repairs are for.
    std::filesystem::remove(root / "Q.IDX");
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    uint32_t size = 0;
    // 0 tells a missing file apart from an error.
    EXPECT_EQ(db_held_file_size(&files, DB_INDEX_FILE, &size), 0);
    EXPECT_EQ(db_release_table_files(&files), 1);
    // Unlike the creating mode, a plain exclusive hold must not bring the missing file into being.
    EXPECT_FALSE(file_exists("Q.IDX"));
}

TEST_F(RebuildTest, ReplacingWritesExactlyTheGivenBytes) {
    // The bytes need not form a table, as replacing stores them unread. The index is longer than
    // 65535 bytes, so a length cut to 16 bits would show; its pattern i * 7 modulo 256 gives 3 at
    // i = 37.
    const Bytes data = {1, 2, 3, 4, 5};
    Bytes index(70000);
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<uint8_t>(i * 7);
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    ASSERT_EQ(db_replace_held_files(&files, data.data(), static_cast<uint32_t>(data.size()), index.data(),
                                    static_cast<uint32_t>(index.size())),
              1);
    // Read through the same hold, so the new contents must be visible before the release.
    EXPECT_EQ(held_bytes(files, DB_INDEX_FILE), index);
    EXPECT_EQ(db_release_table_files(&files), 1);
    EXPECT_EQ(file_bytes("Q.DB"), data);
    EXPECT_EQ(file_bytes("Q.IDX"), index);
    EXPECT_FALSE(file_exists("Q.JNL"));
}

TEST_F(RebuildTest, AFailedReplacementLeavesTheFilesAsTheyWere) {
    const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
    const Bytes other(5000, 0xAB);
    // Moves the failure on by one disk change per round. Each failed round must leave the original
    // bytes and no journal, so the next one starts from the same files.
    for (uint32_t nth = 1; nth <= 6; ++nth) {
        SCOPED_TRACE("disk change " + std::to_string(nth) + " fails");
        DBFILES files;
        ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
        host_fault_fail_at(nth, ENOSPC);
        const int result = db_replace_held_files(&files, other.data(), 5000, other.data(), 5000);
        // Saved at once, because later calls may set db_errno again. The fault is cleared before
        // the release, so that the release does not run into it.
        const int16_t code = db_errno;
        host_fault_clear();
        EXPECT_EQ(db_release_table_files(&files), 1);
        if (result == 1) break;
        EXPECT_EQ(code, DBE_TRANSACTION);
        EXPECT_EQ(file_bytes("Q.DB"), data);
        EXPECT_EQ(file_bytes("Q.IDX"), index);
        EXPECT_FALSE(file_exists("Q.JNL"));
    }
    expect_sound("q");
}

// Contents read a piece at a time: a piece that cannot be read rolls the
// replacement back.
TEST_F(RebuildTest, ReplacingFromSourcesWritesThemOrNothing) {
    const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
    Bytes other(300000);
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i * 13);
    const auto source_of = [&other](uint32_t fails_at) {
        return DB_BYTE_SOURCE{static_cast<uint32_t>(other.size()), 70000,
                              [&other, fails_at](uint32_t offset, uint8_t* buffer, uint32_t size) {
                                  if (offset + size > fails_at) return -1;
                                  std::memcpy(buffer, other.data() + offset, size);
                                  return 1;
                              }};
    };
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    EXPECT_EQ(db_replace_held_files_from(&files, source_of(UINT32_MAX), source_of(200000)), -1);
    EXPECT_EQ(db_errno, DBE_TRANSACTION);
    EXPECT_EQ(held_bytes(files, DB_DATA_FILE), data);
    EXPECT_EQ(held_bytes(files, DB_INDEX_FILE), index);
    EXPECT_FALSE(file_exists("Q.JNL"));
    ASSERT_EQ(db_replace_held_files_from(&files, source_of(UINT32_MAX), source_of(UINT32_MAX)), 1);
    EXPECT_EQ(db_release_table_files(&files), 1);
    EXPECT_EQ(file_bytes("Q.DB"), other);
    EXPECT_EQ(file_bytes("Q.IDX"), other);
    EXPECT_FALSE(file_exists("Q.JNL"));
}

TEST_F(RebuildTest, ReplacingNeedsAnExclusiveHold) {
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), 1);
    const uint8_t byte = 0;
    // The refusal comes from the mode of the hold; the later check that q is sound shows that
    // nothing was written.
    EXPECT_EQ(db_replace_held_files(&files, &byte, 1, &byte, 1), -1);
    EXPECT_EQ(db_errno, DBE_READ_ONLY);
    EXPECT_EQ(db_begin_rebuild_table(&files, 0, fields), nullptr);
    EXPECT_EQ(db_errno, DBE_READ_ONLY);
    // A refused rebuild leaves the hold with the caller, who still has to release it.
    EXPECT_EQ(db_release_table_files(&files), 1);
    expect_sound("q");
}

TEST_F(RebuildTest, ACreatingHoldLeavesNothingBehindUnlessItWrites) {
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("fresh", DB_HOLD_EXCLUSIVE_CREATING, &files), 1);
    EXPECT_TRUE(files.created[DB_DATA_FILE]);
    EXPECT_FALSE(file_exists("FRESH.DB")) << "the files are made inside the replacement's transaction";
    EXPECT_EQ(db_release_table_files(&files), 1);
    EXPECT_FALSE(file_exists("FRESH.DB"));
    EXPECT_FALSE(file_exists("FRESH.IDX"));

    const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
    ASSERT_EQ(db_hold_table_files("fresh", DB_HOLD_EXCLUSIVE_CREATING, &files), 1);
    ASSERT_EQ(db_replace_held_files(&files, data.data(), static_cast<uint32_t>(data.size()), index.data(),
                                    static_cast<uint32_t>(index.size())),
              1);
    EXPECT_EQ(db_release_table_files(&files), 1);
    EXPECT_EQ(file_bytes("FRESH.DB"), data);
    expect_sound("fresh");
}

// The files a creating hold found missing are made inside the replacement's
// transaction, after its journal: a crash before any disk change leaves, once
// the table is next opened, no file of it at all or the new contents.
TEST_F(RebuildTest, ACrashedCreatingReplacementLeavesNoFileOrTheWholeTable) {
    const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
    const auto replace_crashed_at = [&](uint32_t nth) {
        const pid_t child = fork();
        if (child == 0) {
            DBFILES files;
            if (db_hold_table_files("fresh", DB_HOLD_EXCLUSIVE_CREATING, &files) != 1) _exit(2);
            if (nth > 0) host_fault_crash_at(nth);
            _exit(db_replace_held_files(&files, data.data(), static_cast<uint32_t>(data.size()), index.data(),
                                        static_cast<uint32_t>(index.size())) == 1
                      ? 0
                      : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    int crashes = 0;
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE("crash before disk change " + std::to_string(nth));
        const int status = replace_crashed_at(nth);
        if (status == 0) break;
        ASSERT_EQ(status, HOST_CRASH_STATUS);
        ++crashes;
        table = db_open_table("fresh");
        if (table != nullptr) {
            ASSERT_EQ(db_close_table(table), 1);
            table = nullptr;
            EXPECT_EQ(file_bytes("FRESH.DB"), data);
            EXPECT_EQ(file_bytes("FRESH.IDX"), index);
        } else {
            EXPECT_EQ(db_errno, DBE_DATA_OPEN);
            EXPECT_FALSE(file_exists("FRESH.DB"));
            EXPECT_FALSE(file_exists("FRESH.IDX"));
        }
        EXPECT_FALSE(file_exists("FRESH.JNL"));
        if (HasFailure()) return;
        std::filesystem::remove(root / "FRESH.DB");
        std::filesystem::remove(root / "FRESH.IDX");
    }
    EXPECT_GT(crashes, 3);
    EXPECT_EQ(file_bytes("FRESH.DB"), data);
    EXPECT_EQ(file_bytes("FRESH.IDX"), index);
    expect_sound("fresh");
}

TEST_F(RebuildTest, ATableRebuiltOverHeldFilesTakesTheLocksOver) {
    // A rebuild does not need the old index file.
    std::filesystem::remove(root / "Q.IDX");
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    table = db_begin_rebuild_table(&files, 0, fields);
    ASSERT_NE(table, nullptr) << db_errno;
    // A successful rebuild empties the hold, which is why a release now fails; from here on the
    // locks are given up by closing the table.
    EXPECT_FALSE(files.held);
    EXPECT_EQ(db_release_table_files(&files), -1);
    ASSERT_EQ(db_create_index(table, "Number", number_key), 1);
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(db_add_record(table, nullptr, record_of(i).get()), 1);
    // The rebuild runs inside a transaction, so it must be committed before the close to replace
    // the old contents.
    ASSERT_EQ(db_commit(table), 1);
    ASSERT_EQ(db_close_table(table), 1);
    table = nullptr;
    expect_sound("q");
    // The locks went with the table: the files can be held again.
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    EXPECT_EQ(db_release_table_files(&files), 1);
    table = db_open_table("q");
    ASSERT_NE(table, nullptr);
    // Number is the only index created in the rebuild, and the count includes one entry beyond the
    // named indexes. With the old Level index still there it would be 3.
    EXPECT_EQ(table->index_count, 2);
}

TEST_F(RebuildTest, ARolledBackRebuildLeavesTheOldFiles) {
    const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    table = db_begin_rebuild_table(&files, 0, fields);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(db_add_record(table, nullptr, record_of(1).get()), 1);
    // Undoes both the fresh start and the added record, so the old files must come back byte for
    // byte. The close is still needed to end the hold the table took over.
    ASSERT_EQ(db_rollback(table), 1);
    ASSERT_EQ(db_close_table(table), 1);
    table = nullptr;
    EXPECT_EQ(file_bytes("Q.DB"), data);
    EXPECT_EQ(file_bytes("Q.IDX"), index);
}

TEST_F(RebuildTest, AJournalThatCannotBePlayedBackIsKeptForTheCaller) {
    leave_a_journal_over_changed_files();
    const Bytes journal = file_bytes("Q.JNL"), data = file_bytes("Q.DB");
    DBFILES files;
    // A shared hold is refused while such a journal exists; an exclusive one succeeds and reports
    // it through journal_kept, so that the caller decides what becomes of it.
    EXPECT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), -1);
    EXPECT_EQ(db_errno, DBE_NEEDS_REPAIR);
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    EXPECT_TRUE(files.journal_kept);
    EXPECT_FALSE(files.recovered);
    // Holding changed neither the journal nor the data file, so the caller can still read both as
    // they were found.
    EXPECT_EQ(held_bytes(files, DB_JOURNAL_FILE), journal);
    EXPECT_EQ(held_bytes(files, DB_DATA_FILE), data);
    const uint8_t byte = 0;
    // Replacing stays barred until the journal has been removed.
    EXPECT_EQ(db_replace_held_files(&files, &byte, 1, &byte, 1), -1);
    EXPECT_EQ(db_errno, DBE_NEEDS_REPAIR);
    ASSERT_EQ(db_remove_kept_journal(&files), 1);
    EXPECT_FALSE(file_exists("Q.JNL"));
    EXPECT_EQ(db_remove_kept_journal(&files), -1);
    table = db_begin_rebuild_table(&files, 0, fields);
    ASSERT_NE(table, nullptr);
    // Rolling back returns to the files as held, extra byte included, and not to the state before
    // the killed commit.
    ASSERT_EQ(db_rollback(table), 1);
    ASSERT_EQ(db_close_table(table), 1);
    table = nullptr;
    EXPECT_EQ(file_bytes("Q.DB"), data) << "the files were not played back";
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_EXCLUSIVE, &files), 1);
    EXPECT_FALSE(files.journal_kept);
    EXPECT_EQ(db_release_table_files(&files), 1);
}

TEST_F(RebuildTest, TheDirectoryListsTheNamedIndexes) {
    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), 1);
    DBINDEXDEF* definitions = nullptr;
    int16_t count = 0;
    ASSERT_EQ(db_held_index_directory(&files, &definitions, &count), 1);
    ASSERT_EQ(count, 2);
    // Directory order is name order, case ignored.
    EXPECT_STREQ(definitions[0].name, "Level");
    EXPECT_EQ(definitions[0].number, 2);
    EXPECT_EQ(definitions[1].number, 1);
    EXPECT_STREQ(definitions[0].key_fields[0], "level");
    EXPECT_STREQ(definitions[0].key_fields[1], "num");
    EXPECT_EQ(definitions[0].key_fields[2], nullptr);
    EXPECT_STREQ(definitions[1].name, "Number");
    EXPECT_STREQ(definitions[1].key_fields[0], "num");
    EXPECT_EQ(definitions[1].key_fields[1], nullptr);
    db_free_index_directory(definitions, count);
    EXPECT_EQ(db_release_table_files(&files), 1);
}

TEST_F(RebuildTest, TheEntriesOfANamedIndexNameTheirRecords) {
    std::vector<std::pair<std::string, uint32_t>> expected;
    table = db_open_table("q");
    ASSERT_NE(table, nullptr);
    DBINDEX* number = db_get_index(table, "Number");
    for (int rc = db_first_record(table, number); rc == DB_ON_RECORD; rc = db_next_record(table, number)) {
        uint32_t position = 0;
        ASSERT_EQ(db_record_position(table, number, &position), 1);
        expected.emplace_back(read_current(table, number)[0], position);
    }
    ASSERT_EQ(db_close_table(table), 1);
    table = nullptr;
    ASSERT_EQ(expected.size(), 40u);

    DBFILES files;
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), 1);
    std::vector<HELD_INDEX_ENTRY> entries;
    ASSERT_EQ(held_entries(files, "NUMBER", entries), 1);
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first_field, expected[i].first) << i;
        EXPECT_EQ(entries[i].position, expected[i].second) << i;
    }
    ASSERT_EQ(held_entries(files, "Level", entries), 1);
    EXPECT_EQ(entries.size(), 40u);
    EXPECT_EQ(entries.front().first_field, "0") << "the first key field of Level";
    EXPECT_EQ(held_entries(files, "Colour", entries), -1);
    EXPECT_EQ(db_errno, DBE_INDEX_NOT_FOUND);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(db_release_table_files(&files), 1);

    std::filesystem::remove(root / "Q.IDX");
    ASSERT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), 1);
    EXPECT_EQ(held_entries(files, "Number", entries), -1);
    EXPECT_EQ(db_errno, DBE_INDEX_FILE);
    EXPECT_EQ(db_release_table_files(&files), 1);
}

TEST_F(RebuildTest, AnUnreadableDirectoryIsAFailureNotAHang) {
    const Bytes sound = file_bytes("Q.IDX");
    struct DAMAGE {
        const char* what;
        Bytes index;
    };
    std::vector<DAMAGE> damages = {{"missing", {}}, {"header check word", sound}, {"zeroed", Bytes(sound.size(), 0)}};
    damages[1].index[24] ^= 0x55;
    for (const char* fixture : {"SELFLINK.IDX", "HUGELAST.IDX", "INSCRASH.IDX"}) {
        std::ifstream in(std::string(SOURCE_DIR "/tests/fuzz/damaged/") + fixture, std::ios::binary);
        if (in)
            damages.push_back({fixture, Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
    }
    for (const DAMAGE& damage : damages) {
        SCOPED_TRACE(damage.what);
        if (damage.index.empty())
            std::filesystem::remove(root / "Q.IDX");
        else
            write_file("Q.IDX", damage.index);
        DBFILES files;
        ASSERT_EQ(db_hold_table_files("q", DB_HOLD_SHARED, &files), 1);
        DBINDEXDEF* definitions = nullptr;
        int16_t count = 0;
        const int result = db_held_index_directory(&files, &definitions, &count);
        if (result == -1) {
            EXPECT_EQ(definitions, nullptr);
            EXPECT_EQ(count, 0);
        }
        db_free_index_directory(definitions, count);
        std::vector<HELD_INDEX_ENTRY> entries;
        // A damaged tree is walked no further than the file has bytes.
        held_entries(files, "Number", entries);
        EXPECT_LE(entries.size(), damage.index.size());
        EXPECT_EQ(db_release_table_files(&files), 1);
    }
}

}  // namespace
