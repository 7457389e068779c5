// Transactions, locks and read-only opening of tables, on real files: a
// change reaches the files whole or not at all, whatever stops it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/files/host_io.h"
#include "tests/tablestore/transaction_fixture.h"

namespace {

// Each entry of `changes` runs in this process and is undone by db_rollback, then the files are
// compared byte for byte with the copies SetUp took. The creating entry gets its table and
// transaction from db_begin_create_table, so db_begin is skipped for it, and its rollback has to
// bring the old table back.
TEST_F(TransactionTest, ACommittedChangeIsKeptAndARolledBackOneLeavesNoTrace) {
    for (const CHANGE& change : changes) {
        SCOPED_TRACE(change.what);
        restore_files();
        DBTABLE* q = nullptr;
        DBINDEX* level = nullptr;
        if (!change.creates) {
            q = db_open_table("q");
            ASSERT_NE(q, nullptr);
            level = db_get_index(q, "Level");
            ASSERT_EQ(db_begin(q), 1);
        }
        ASSERT_TRUE(change.run(&q));
        ASSERT_EQ(db_rollback(q), 1);
        EXPECT_FALSE(file_exists("Q.JNL"));
        EXPECT_TRUE(files_are(data_before, index_before));
        // The table goes on from the state before, as if reopened; the
        // indexes held before the change are still its indexes.
        EXPECT_EQ(find_number(q, 1), DB_FOUND);
        if (level != nullptr) {
            EXPECT_EQ(level, db_get_index(q, "Level"));
            // A rollback drops the position of an index held across it, so a caller has to place
            // it again, as db_first_record does here, before using a current record.
            EXPECT_EQ(level->state, DB_BEFORE_FIRST);
            EXPECT_EQ(db_first_record(q, level), DB_ON_RECORD);
        }
        EXPECT_EQ(db_close_table(q), 1);
        // Compared a second time because closing could still write out pages kept in memory.
        EXPECT_TRUE(files_are(data_before, index_before));
        expect_sound("q");
    }
}

// One child process runs per crash point: nth goes up from 1 until a child exits 0, which means
// the change and its commit finished with fewer than nth disk changes. That way no point is left
// out and no count has to be kept here. The parent then opens the table as the next program would,
// and that open has to settle the journal.
TEST_F(TransactionTest, ACrashAtAnyWriteOrSyncLeavesTheTableBeforeOrAfter) {
    for (uint64_t cache : {16u << 20, 0u}) {  // 0: the smallest page cache, which spills
        // Set in the parent before forking, so the children inherit it; TearDown puts the 16 MiB
        // back.
        dos_set_cache_bytes(cache);
        for (const CHANGE& change : changes) {
            SCOPED_TRACE(std::string(change.what) + ", cache " + std::to_string(cache));
            restore_files();
            // With nth 0 no crash is armed, so this run yields the files of a completed change.
            // They can serve as reference only because a change writes the same bytes on every
            // run.
            ASSERT_EQ(status_of_child(change, 0), 0);
            const Bytes data_after = file_bytes("Q.DB"), index_after = file_bytes("Q.IDX");
            int crashes = 0;
            for (uint32_t nth = 1;; ++nth) {
                SCOPED_TRACE("crash before disk change " + std::to_string(nth));
                restore_files();
                const int status = status_of_child(change, nth);
                if (status == 0) break;
                ASSERT_EQ(status, HOST_CRASH_STATUS);
                ++crashes;
                DBTABLE* q = db_open_table("q");
                ASSERT_NE(q, nullptr) << db_errno;
                ASSERT_EQ(db_close_table(q), 1);
                EXPECT_FALSE(file_exists("Q.JNL"));
                // Either state is right, since a crash late in the commit may come when the change
                // already counts as made; a mixture of the two is not, such as new data with an
                // old index.
                EXPECT_TRUE(files_are(data_before, index_before) || files_are(data_after, index_after));
                expect_sound("q");
                if (HasFailure()) return;
            }
            // Guards against an empty pass: if the fault never fired, the first child would exit 0
            // and the loop would end without testing anything.
            EXPECT_GT(crashes, 3);
        }
    }
}

TEST_F(TransactionTest, AFullDiskFailsTheChangeAndLeavesTheTableAsBefore) {
    for (const CHANGE& change : changes) {
        for (uint32_t nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(change.what) + ", full disk at change " + std::to_string(nth));
            restore_files();
            DBTABLE* q = nullptr;
            if (!change.creates) {
                q = db_open_table("q");
                ASSERT_NE(q, nullptr);
                ASSERT_EQ(db_begin(q), 1);
            }
            // Armed after db_begin, so nth counts from the change itself; for the creating entry
            // it also covers db_begin_create_table.
            host_fault_fail_at(nth, ENOSPC);
            const bool ran = change.run(&q);
            // Three outcomes: a change that ran is committed, one that failed on an open table is
            // rolled back, and a creation that never returned a table has nothing to undo and
            // counts as -1.
            const int committed = ran ? db_commit(q) : (q != nullptr ? db_rollback(q) : -1);
            host_fault_clear();
            if (q != nullptr) db_close_table(q);
            if (ran && committed == 1) break;
            // The first cause must still be readable here, after the rollback and the close.
            EXPECT_EQ(dos_error_code(), ENOSPC);
            expect_as_before();
            if (HasFailure()) return;
        }
    }
}

// Another program is a child forked before anything here is open; it holds
// the table open until told to end.
TEST_F(TransactionTest, ATableInUseByAnotherProgramIsRefusedAtOnce) {
    // Only a reader beside a reader is let in; a writer on either side excludes the other.
    const struct {
        bool other_writes;
        bool writing;
        bool refused;
    } cases[] = {{true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.other_writes ? "writer" : "reader") + " then " + (c.writing ? "writer" : "reader"));
        // `ready` tells the parent that the child has the table open, `done` lets the child go.
        // Without both, the two opens might not overlap and the result would depend on timing.
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        if (child == 0) {
            DBTABLE* other = c.other_writes ? db_open_table("q") : db_open_table_for_reading("q");
            char byte = other != nullptr ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(2);
            // _exit skips the fixture's TearDown, which would delete the directory the parent is
            // still using.
            _exit(0);
        }
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        ASSERT_EQ(byte, 'y');
        DBTABLE* q = c.writing ? db_open_table("q") : db_open_table_for_reading("q");
        if (c.refused) {
            EXPECT_EQ(q, nullptr);
            EXPECT_EQ(db_errno, DBE_BUSY);
        } else {
            EXPECT_NE(q, nullptr);
            db_close_table(q);
        }
        ASSERT_EQ(write(done[1], "x", 1), 1);
        waitpid(child, nullptr, 0);
        for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
        EXPECT_TRUE(files_are(data_before, index_before));
    }
}

// Walks the physical index and so moves its position. An error ends the loop just as the last
// record does, and shows up as too low a count.
int count_records(DBTABLE* table) {
    DBINDEX* physical = db_get_index(table, "Physical Index");
    int count = 0;
    for (int rc = db_first_record(table, physical); rc == DB_ON_RECORD; rc = db_next_record(table, physical)) ++count;
    return count;
}

// Another program commits a change while this one waits for the table: once
// the lock is granted, the table is read as that change left it, not as it
// was when the wait began.
TEST_F(TransactionTest, ATableOpenedAfterAWaitIsAsTheOtherProgramLeftIt) {
    for (bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "opened for writing" : "opened for reading");
        restore_files();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            DBTABLE* other = db_open_table("q");
            // The byte is sent with the 300 records added but not committed, so the parent's open
            // falls into the pause that follows and has to wait.
            if (other == nullptr || db_begin(other) != 1 || !changes[0].run(&other) || write(ready[1], "x", 1) != 1)
                _exit(2);
            usleep(300 * 1000);
            _exit(db_commit(other) == 1 && db_close_table(other) == 1 ? 0 : 3);
        }
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        db_set_lock_wait(20000);
        DBTABLE* q = writing ? db_open_table("q") : db_open_table_for_reading("q");
        db_set_lock_wait(0);
        ASSERT_NE(q, nullptr) << db_errno;
        // SetUp adds 40 records and deletes numbers 5, 17 and 30, leaving 37; the child adds 100
        // to 399, which makes 337.
        EXPECT_EQ(count_records(q), 37 + 300);
        EXPECT_EQ(find_number(q, 399), DB_FOUND);
        if (writing) {
            EXPECT_EQ(db_add_record(q, nullptr, record_of(700, 30).get()), 1);
        }
        EXPECT_EQ(db_close_table(q), 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        expect_sound("q");
        close(ready[0]);
        close(ready[1]);
    }
}

// Records added outside a transaction may still wait in the index engine's
// cache: a transaction begun then and rolled back keeps them.
TEST_F(TransactionTest, ARollbackKeepsWhatWasWrittenBeforeTheTransaction) {
    DBTABLE* q = db_open_table("q");
    ASSERT_NE(q, nullptr);
    // No db_begin yet, so these five are outside the transaction that is rolled back below; only
    // number 600 is inside it.
    for (int number = 500; number < 505; ++number) ASSERT_EQ(db_add_record(q, nullptr, record_of(number, 25).get()), 1);
    ASSERT_EQ(db_begin(q), 1);
    ASSERT_EQ(db_add_record(q, nullptr, record_of(600, 25).get()), 1);
    ASSERT_EQ(db_rollback(q), 1);
    EXPECT_EQ(find_number(q, 502), DB_FOUND);
    EXPECT_EQ(find_number(q, 600), DB_NOT_FOUND);
    EXPECT_EQ(count_records(q), 37 + 5);
    ASSERT_EQ(db_close_table(q), 1);
    expect_sound("q");
}

// The journal, which the next program plays back, can be written by no one
// who cannot write the table's data file.
TEST_F(TransactionTest, AJournalHasItsDataFilesPermissionsWhateverTheUmask) {
    // A file created with the usual 0666 would end up as 0644 under the first mask and 0666 under
    // the second; both differ from the 0600 given to the data file.
    for (const mode_t mask : {mode_t{022}, mode_t{000}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const mode_t saved = umask(mask);
        ASSERT_EQ(chmod((root / "Q.DB").c_str(), 0600), 0);
        DBTABLE* q = db_open_table("q");
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(db_begin(q), 1);
        ASSERT_EQ(db_add_record(q, nullptr, record_of(700, 30).get()), 1);
        struct stat status{};
        // Looked at in the middle of the transaction, because the rollback removes the journal.
        ASSERT_EQ(stat((root / "Q.JNL").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(db_rollback(q), 1);
        EXPECT_EQ(db_close_table(q), 1);
        umask(saved);
    }
}

TEST_F(TransactionTest, ReadingNeverWritesAndRefusesChanges) {
    ASSERT_EQ(chmod((root / "Q.DB").c_str(), 0444), 0);
    ASSERT_EQ(chmod((root / "Q.IDX").c_str(), 0444), 0);
    struct stat data_status{}, index_status{};
    stat((root / "Q.DB").c_str(), &data_status);
    stat((root / "Q.IDX").c_str(), &index_status);
    DBTABLE* q = db_open_table_for_reading("q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(find_number(q, 8), DB_FOUND);
    EXPECT_EQ(db_add_record(q, nullptr, record_of(500, 3).get()), -1);
    EXPECT_EQ(db_errno, DBE_READ_ONLY);
    // The search for number 8 above left the Number index on a record, so the refusal comes from
    // the read-only table and not from a missing position.
    EXPECT_EQ(db_update_record(q, db_get_index(q, "Number"), record_of(8, 3).get()), -1);
    EXPECT_EQ(db_errno, DBE_READ_ONLY);
    EXPECT_EQ(db_begin(q), -1);
    EXPECT_EQ(db_errno, DBE_READ_ONLY);
    EXPECT_EQ(db_close_table(q), 1);
    expect_sound("q");
    struct stat data_after{}, index_after{};
    stat((root / "Q.DB").c_str(), &data_after);
    stat((root / "Q.IDX").c_str(), &index_after);
    EXPECT_TRUE(files_are(data_before, index_before));
    // A rewrite with identical bytes would pass the comparison above, but would change the
    // modification time.
    EXPECT_EQ(data_after.st_mtim.tv_nsec, data_status.st_mtim.tv_nsec);
    EXPECT_EQ(index_after.st_mtim.tv_nsec, index_status.st_mtim.tv_nsec);
}

// Even an open for reading has to write here, to undo the half-made change, yet the table it
// returns stays read-only. `recovered` belongs to the open that did the undoing: the second one
// finds no journal and reports false.
TEST_F(InterruptedChangeTest, OpeningPlaysTheJournalBackAndSaysSo) {
    DBTABLE* q = db_open_table_for_reading("q");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->recovered);
    EXPECT_TRUE(q->read_only);
    EXPECT_EQ(db_close_table(q), 1);
    EXPECT_FALSE(file_exists("Q.JNL"));
    EXPECT_TRUE(files_are(data_before, index_before));
    q = db_open_table("q");
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->recovered);
    db_close_table(q);
}

// One extra byte is enough for both kinds of open to refuse. Playing the journal back would
// overwrite work done since the crash, so the journal and the data file must both stay untouched.
TEST_F(InterruptedChangeTest, FilesChangedSinceAreLeftForARepair) {
    Bytes data = file_bytes("Q.DB");
    data.push_back('!');  // the game program appended after the crash
    write_file("Q.DB", data);
    EXPECT_EQ(db_open_table("q"), nullptr);
    EXPECT_EQ(db_errno, DBE_NEEDS_REPAIR);
    EXPECT_EQ(db_open_table_for_reading("q"), nullptr);
    EXPECT_EQ(db_errno, DBE_NEEDS_REPAIR);
    EXPECT_TRUE(file_exists("Q.JNL"));
    EXPECT_EQ(file_bytes("Q.DB"), data);
}

TEST_F(InterruptedChangeTest, WithoutWriteAccessTheJournalCannotBeUndone) {
    host_fault_refuse_writable_opens(EROFS);
    // These are the half-changed files the crash left, not `data_before`; a refused undo must not
    // alter them in part.
    const Bytes data = file_bytes("Q.DB"), index = file_bytes("Q.IDX");
    EXPECT_EQ(db_open_table_for_reading("q"), nullptr);
    EXPECT_EQ(db_errno, DBE_CANNOT_UNDO);
    host_fault_clear();
    EXPECT_TRUE(files_are(data, index));
    EXPECT_TRUE(file_exists("Q.JNL"));
}

}  // namespace
