// Transactions, their journal and locks, on real files.
#include "platform/files/dos_journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/dos_lock.h"
#include "platform/files/host_io.h"
#include "tests/platform/files/disk_steps.h"
#include "tests/platform/files/journal_fixture.h"

namespace {

TEST_F(DosJournal, CommitKeepsEveryChangeAndDeletesTheJournal) {
    for (uint64_t cache : {16u << 20, 0u}) {  // 0: the smallest pool, which spills
        SCOPED_TRACE("cache " + std::to_string(cache));
        write_host("A.DB", before.db);
        write_host("A.IDX", before.idx);
        dos_set_cache_bytes(cache);
        ASSERT_TRUE(lock_both());
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
        ASSERT_NE(transaction, nullptr);
        ASSERT_TRUE(workload());
        EXPECT_TRUE(journal_exists());
        EXPECT_EQ(dos_commit(transaction), 0);
        EXPECT_FALSE(journal_exists());
        EXPECT_EQ(on_disk(), after);
        unlock_both();
    }
}

TEST_F(DosJournal, RollbackRestoresEveryByte) {
    for (uint64_t cache : {16u << 20, 0u}) {
        SCOPED_TRACE("cache " + std::to_string(cache));
        dos_set_cache_bytes(cache);
        ASSERT_TRUE(lock_both());
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
        ASSERT_NE(transaction, nullptr);
        ASSERT_TRUE(workload());
        EXPECT_EQ(dos_rollback(transaction), 0);
        EXPECT_FALSE(journal_exists());
        EXPECT_EQ(on_disk(), before);
        const int db = dos_open("A.DB");
        EXPECT_EQ(dos_length(db), 10000) << "the cached length follows the rollback";
        dos_close(db);
        unlock_both();
    }
}

TEST_F(DosJournal, WithoutATransactionWritesGoStraightToTheFile) {
    const int db = dos_open("A.DB");
    ASSERT_TRUE(write_at(db, 0, "Z"));
    EXPECT_EQ(read_host("A.DB")[0], 'Z');
    dos_close(db);
    EXPECT_FALSE(journal_exists());
}

TEST_F(DosJournal, FilesCreatedInsideATransactionGoWithItsRollback) {
    const char* const paths[] = {"NEW.DB", "NEW.IDX"};
    ASSERT_EQ(dos_lock("NEW.DB", DOS_LOCK_EXCLUSIVE, true, 0), 0);
    DOS_TRANSACTION* transaction = dos_begin("NEW.JNL", paths, 2);
    ASSERT_NE(transaction, nullptr);
    const int db = dos_create("NEW.DB"), idx = dos_create("NEW.IDX");
    ASSERT_TRUE(write_at(db, 0, "data") && write_at(idx, 0, "index"));
    dos_close(db);
    dos_close(idx);
    EXPECT_EQ(dos_rollback(transaction), 0);
    dos_unlock("NEW.DB");
    EXPECT_FALSE(std::filesystem::exists(root / "NEW.DB"));
    EXPECT_FALSE(std::filesystem::exists(root / "NEW.IDX"));
    EXPECT_FALSE(std::filesystem::exists(root / "NEW.JNL"));
}

TEST_F(DosJournal, CreatingAFileInATransactionEmptiesItThroughTheJournal) {
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    const int db = dos_create("A.DB");
    ASSERT_TRUE(write_at(db, 0, "new"));
    EXPECT_EQ(read_host("A.DB"), before.db) << "nothing reaches the file before the commit";
    dos_close(db);
    EXPECT_EQ(dos_commit(transaction), 0);
    EXPECT_EQ(read_host("A.DB"), "new");
    unlock_both();
}

// The process ends just before each of its disk changes in turn; playing the
// journal back must give the files as they were before or after, never
// anything else.
TEST_F(DosJournal, ACrashAtAnyWriteOrSyncLeavesBeforeOrAfter) {
    for (uint64_t cache : {16u << 20, 0u}) {
        bool completed = false;
        int crashes = 0;
        for (uint32_t nth = 1; !completed && nth < 500; ++nth) {
            SCOPED_TRACE("cache " + std::to_string(cache) + ", crash before change " + std::to_string(nth));
            write_host("A.DB", before.db);
            write_host("A.IDX", before.idx);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                dos_set_cache_bytes(cache);
                if (!lock_both()) _exit(2);
                DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
                host_fault_crash_at(nth);
                const bool ok = transaction != nullptr && workload() && dos_commit(transaction) == 0;
                _exit(ok ? 0 : 3);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0) {
                completed = true;
                EXPECT_EQ(on_disk(), after);
                continue;
            }
            ASSERT_EQ(WEXITSTATUS(status), HOST_CRASH_STATUS);
            ++crashes;
            ASSERT_TRUE(lock_both());
            const DOS_RECOVERY recovery = dos_recover("A.JNL", PATHS, 2);
            // A journal ended before its header was written whole: nothing
            // of the transaction reached the files.
            if (recovery == DOS_RECOVERY_NO_HEADER) {
                EXPECT_EQ(on_disk(), before);
                EXPECT_EQ(dos_discard_journal("A.JNL"), 0);
            }
            unlock_both();
            EXPECT_TRUE(recovery == DOS_RECOVERY_NONE || recovery == DOS_RECOVERY_DONE ||
                        recovery == DOS_RECOVERY_NOTHING_TO_UNDO || recovery == DOS_RECOVERY_NO_HEADER)
                << recovery;
            EXPECT_FALSE(journal_exists());
            const FILES now = on_disk();
            EXPECT_TRUE(now == before || now == after);
        }
        EXPECT_TRUE(completed);
        EXPECT_GT(crashes, 5);
    }
}

// Every disk change in turn fails as on a full disk: the commit reports it
// and the files stay as they were.
TEST_F(DosJournal, AFullDiskAtAnyStepChangesNothing) {
    for (const int error : {ENOSPC, EFBIG, EIO}) {
        bool completed = false;
        for (uint32_t nth = 1; !completed && nth < 500; ++nth) {
            SCOPED_TRACE("errno " + std::to_string(error) + ", failing change " + std::to_string(nth));
            write_host("A.DB", before.db);
            write_host("A.IDX", before.idx);
            ASSERT_TRUE(lock_both());
            DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
            ASSERT_NE(transaction, nullptr);
            host_fault_fail_at(nth, error);
            const bool worked = workload();
            const int result = worked ? dos_commit(transaction) : dos_rollback(transaction);
            host_fault_clear();
            unlock_both();
            if (worked && result == 0) {
                completed = true;
                EXPECT_EQ(on_disk(), after);
                continue;
            }
            EXPECT_EQ(dos_error_code(), error);
            EXPECT_EQ(on_disk(), before);
            EXPECT_FALSE(journal_exists());
        }
        EXPECT_TRUE(completed);
    }
}

TEST_F(DosJournal, AJournalIsNotPlayedBackOverChangesMadeSince) {
    // The game program (which takes no locks) wrote after the crash.
    const struct {
        const char* what;
        void (*change)(DosJournal*);
    } cases[] = {
        {"appended to the data file",
         [](DosJournal* t) { std::ofstream(t->root / "A.DB", std::ios::app | std::ios::binary) << "game"; }},
        {"changed a byte the transaction had journalled",
         [](DosJournal* t) {
             std::string db = t->read_host("A.DB");
             db[101] = '#';
             t->write_host("A.DB", db);
         }},
    };
    // The commit's last disk changes are the journal's deletion and the
    // sync of its directory: end before the deletion, after every page has
    // reached the files.
    auto run_commit = [](uint32_t crash_at) {
        if (!lock_both()) _exit(250);
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
        if (transaction == nullptr || !workload()) _exit(251);
        const uint64_t start = host_changes_made();
        if (crash_at > 0) host_fault_crash_at(crash_at);
        if (dos_commit(transaction) != 0) _exit(252);
        _exit(static_cast<int>(host_changes_made() - start));
    };
    int status = 0;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_commit(0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const int commit_changes = WEXITSTATUS(status);
    ASSERT_LT(commit_changes, 250);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_host("A.DB", before.db);
        write_host("A.IDX", before.idx);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) run_commit(static_cast<uint32_t>(commit_changes - 1));
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), HOST_CRASH_STATUS);
        ASSERT_EQ(on_disk(), after);
        c.change(this);
        const FILES changed = on_disk();
        ASSERT_TRUE(lock_both());
        EXPECT_EQ(dos_recover("A.JNL", PATHS, 2), DOS_RECOVERY_CHANGED_SINCE);
        unlock_both();
        EXPECT_TRUE(journal_exists()) << "the journal stays for a repair";
        EXPECT_EQ(on_disk(), changed);
        std::filesystem::remove(root / "A.JNL");
    }
}

// A journal cut inside its header was never synced, but only the caller
// can tell (by the files) whether it was cut later: it is left for it.
TEST_F(DosJournal, AJournalWithoutAWholeHeaderIsLeftForTheCaller) {
    for (const std::string& journal : {std::string(), std::string("TRVJ"), std::string("TRVJRNL2\0\x10", 10),
                                       std::string(300, '\0')}) {
        SCOPED_TRACE(journal.size());
        write_host("A.JNL", journal);
        ASSERT_TRUE(lock_both());
        EXPECT_EQ(dos_recover("A.JNL", PATHS, 2), DOS_RECOVERY_NO_HEADER);
        EXPECT_TRUE(journal_exists());
        EXPECT_EQ(on_disk(), before);
        EXPECT_EQ(dos_discard_journal("A.JNL"), 0);
        unlock_both();
        EXPECT_FALSE(journal_exists());
    }
}

// Locks are per open file description, so they conflict between processes.
// The other program is a child forked before the lock is taken (so that it
// shares none of this program's open files); it reports what it got through
// its exit status.
TEST_F(DosJournal, LocksKeepWritersAndReadersApart) {
    const struct {
        DOS_LOCK_MODE held;
        DOS_LOCK_MODE wanted;
        bool granted;
    } cases[] = {
        {DOS_LOCK_SHARED, DOS_LOCK_SHARED, true},
        {DOS_LOCK_SHARED, DOS_LOCK_EXCLUSIVE, false},
        {DOS_LOCK_EXCLUSIVE, DOS_LOCK_SHARED, false},
        {DOS_LOCK_EXCLUSIVE, DOS_LOCK_EXCLUSIVE, false},
    };
    for (const auto& c : cases) {
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char byte;
            if (read(go[0], &byte, 1) != 1) _exit(3);
            const int result = dos_lock("A.DB", c.wanted, false, 0);
            _exit(result == 0 ? 0 : dos_error_code() == EAGAIN ? 1 : 2);
        }
        ASSERT_EQ(dos_lock("A.DB", c.held, false, 0), 0);
        const int other = dos_open("A.DB");
        dos_close(other);  // closing another descriptor keeps the lock
        ASSERT_EQ(write(go[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(WEXITSTATUS(status), c.granted ? 0 : 1) << c.held << " then " << c.wanted;
        EXPECT_EQ(dos_unlock("A.DB"), 0);
        close(go[0]);
        close(go[1]);
    }
}

TEST_F(DosJournal, ALockWaitsForTheOtherProgram) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dos_lock("A.DB", DOS_LOCK_EXCLUSIVE, false, 0) != 0) _exit(2);
        (void)!write(ready[1], "x", 1);
        usleep(300 * 1000);
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(dos_lock("A.DB", DOS_LOCK_SHARED, false, 0), -1);
    EXPECT_EQ(dos_lock("A.DB", DOS_LOCK_SHARED, false, 5000), 0);
    int status = 0;
    waitpid(child, &status, 0);
    dos_unlock("A.DB");
    close(ready[0]);
    close(ready[1]);
}

// The program that held the lock changed the file meanwhile: what was read
// of it before the lock was granted (its length, its pages) is read afresh.
TEST_F(DosJournal, ALockGrantedAfterAWaitReadsTheFileAfresh) {
    int locked[2], go[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        if (dos_lock("A.DB", DOS_LOCK_EXCLUSIVE, false, 0) != 0 || write(locked[1], "L", 1) != 1 ||
            read(go[0], &byte, 1) != 1)
            _exit(2);
        usleep(200 * 1000);
        const int db = dos_open("A.DB");
        const bool changed = write_at(db, 100, "NEWER") && write_at(db, 10000, pattern(5000, 'n'));
        _exit(changed ? 0 : 3);
    }
    char byte;
    ASSERT_EQ(read(locked[0], &byte, 1), 1);
    const int db = dos_open_read_only("A.DB");
    char first[5];
    ASSERT_EQ(dos_seek(db, 100, DOS_SEEK_SET), 100);
    ASSERT_EQ(dos_read(db, first, 5), 5);  // the page is cached now
    ASSERT_EQ(dos_length(db), 10000);
    ASSERT_EQ(write(go[1], "G", 1), 1);
    ASSERT_EQ(dos_lock("A.DB", DOS_LOCK_SHARED, false, 10000), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dos_length(db), 15000);
    ASSERT_EQ(dos_seek(db, 100, DOS_SEEK_SET), 100);
    ASSERT_EQ(dos_read(db, first, 5), 5);
    EXPECT_EQ(std::string(first, 5), "NEWER");
    dos_close(db);
    dos_unlock("A.DB");
    for (int fd : {locked[0], locked[1], go[0], go[1]}) close(fd);
}

// The program that held the lock replaced the file (a rollback removes the
// files it made, a restore makes them anew): the lock that was waiting on
// the old file is taken on the file the name has now.
TEST_F(DosJournal, ALockGrantedAfterAWaitIsOnTheFileTheNameHasNow) {
    int locked[2];
    ASSERT_EQ(pipe(locked), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dos_lock("A.DB", DOS_LOCK_EXCLUSIVE, false, 0) != 0 || write(locked[1], "L", 1) != 1) _exit(2);
        usleep(300 * 1000);
        std::filesystem::remove(root / "A.DB");
        write_host("A.DB", "a new file");
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(locked[0], &byte, 1), 1);
    ASSERT_EQ(dos_lock("A.DB", DOS_LOCK_EXCLUSIVE, false, 10000), 0);
    waitpid(child, nullptr, 0);
    const int db = dos_open("A.DB");
    char bytes[10];
    EXPECT_EQ(dos_read(db, bytes, 10), 10);
    EXPECT_EQ(std::string(bytes, 10), "a new file");
    ASSERT_TRUE(write_at(db, 0, "A"));
    dos_close(db);
    EXPECT_EQ(read_host("A.DB"), "A new file") << "the lock and the writes are on the file there now";
    dos_unlock("A.DB");
    close(locked[0]);
    close(locked[1]);
}

// On Linux a failed sync may drop what it was to write, so that a later
// sync that succeeds proves nothing: the first failure ends the
// transaction, however its caller goes on.
TEST_F(DosJournal, AFailedSyncEndsTheTransaction) {
    dos_set_cache_bytes(0);  // pages spill, and the journal is synced, during the writes
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    ASSERT_NE(transaction, nullptr);
    host_fault_fail_at(1, EIO, HOST_CHANGE_SYNC);
    EXPECT_FALSE(workload(false));
    host_fault_clear();
    expect_commit_refused(transaction, EIO);
}

// Every sync in turn fails (of the journal, a file, the folder after the
// journal's deletion): the commit fails and the files are as before.
TEST_F(DosJournal, AnEioAtEverySyncFailsTheCommitAndChangesNothing) {
    for (uint64_t cache : {16u << 20, 0u}) {
        uint32_t nth = 1;
        for (;; ++nth) {
            SCOPED_TRACE("cache " + std::to_string(cache) + ", sync " + std::to_string(nth) + " fails");
            restore_before();
            dos_set_cache_bytes(cache);
            ASSERT_TRUE(lock_both());
            DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
            ASSERT_NE(transaction, nullptr);
            host_fault_fail_at(nth, EIO, HOST_CHANGE_SYNC);
            workload(false);
            const int committed = dos_commit(transaction);
            host_fault_clear();
            unlock_both();
            if (committed == 0) {
                EXPECT_EQ(on_disk(), after);
                break;
            }
            EXPECT_EQ(committed, -1);
            EXPECT_EQ(dos_error_code(), EIO);
            EXPECT_EQ(on_disk(), before);
            EXPECT_FALSE(journal_exists());
            if (HasFailure()) return;
        }
        EXPECT_GT(nth, 6u);
    }
}

// The order of the disk changes is what makes a reported commit durable
// and a power cut harmless at every point: the journal is sealed and its
// name in the folder synced before any page reaches a file, and the
// journal's deletion reaches the folder before the commit is reported.
TEST_F(DosJournal, DiskChangesComeInTheOrderThatKeepsACommitDurable) {
    const auto compressed = [this](const std::vector<HOST_CHANGE>& changes) { return disk_steps(changes, root); };
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    host_trace_start();
    ASSERT_TRUE(workload());
    ASSERT_EQ(dos_commit(transaction), 0);
    EXPECT_EQ(compressed(host_trace_stop()),
              (std::vector<std::string>{"write A.JNL", "sync A.JNL", "write A.JNL", "sync A.JNL", "sync folder",
                                        "write A.DB", "truncate A.IDX", "write A.IDX", "sync A.DB", "sync A.IDX",
                                        "delete A.JNL", "sync folder"}));
    unlock_both();

    // A rollback after pages reached the files, and a playback: the files
    // restored and synced, then the journal deleted and the folder synced.
    const std::vector<std::string> restored_then_deleted = {"truncate A.DB", "sync A.DB",    "truncate A.IDX",
                                                            "sync A.IDX",    "delete A.JNL", "sync folder"};
    const auto ending = [&](const std::vector<std::string>& steps) {
        const size_t count = restored_then_deleted.size();
        return steps.size() < count ? steps : std::vector<std::string>(steps.end() - count, steps.end());
    };
    restore_before();
    dos_set_cache_bytes(0);
    ASSERT_TRUE(lock_both());
    transaction = dos_begin("A.JNL", PATHS, 2);
    ASSERT_TRUE(workload());
    host_trace_start();
    ASSERT_EQ(dos_rollback(transaction), 0);
    EXPECT_EQ(ending(compressed(host_trace_stop())), restored_then_deleted);
    unlock_both();
    EXPECT_EQ(on_disk(), before);

    leave_a_hot_journal(0);
    host_trace_start();
    EXPECT_EQ(recover(), DOS_RECOVERY_DONE);
    EXPECT_EQ(ending(compressed(host_trace_stop())), restored_then_deleted);
    EXPECT_EQ(on_disk(), before);
}

TEST_F(DosJournal, TheJournalTakesTheDataFilesPermissionsWhateverTheUmask) {
    const struct {
        mode_t umask;
        mode_t data_mode;
    } cases[] = {{022, 0600}, {000, 0600}, {000, 0640}, {077, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE("umask " + std::to_string(c.umask) + ", data file " + std::to_string(c.data_mode));
        const mode_t saved = umask(c.umask);
        ASSERT_EQ(chmod((root / "A.DB").c_str(), c.data_mode), 0);
        ASSERT_TRUE(lock_both());
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
        const int db = dos_open("A.DB");
        ASSERT_TRUE(write_at(db, 0, "X"));
        dos_close(db);
        struct stat status{};
        ASSERT_EQ(stat((root / "A.JNL").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.data_mode);
        EXPECT_EQ(dos_rollback(transaction), 0);
        unlock_both();
        umask(saved);
    }
}

TEST_F(DosJournal, ReadOnlyFilesAreReadUnderASharedLockAndNeverWritten) {
    ASSERT_EQ(chmod((root / "A.DB").c_str(), 0444), 0);
    struct stat status_before{};
    stat((root / "A.DB").c_str(), &status_before);
    ASSERT_EQ(dos_lock("A.DB", DOS_LOCK_SHARED, false, 0), 0);
    const int db = dos_open_read_only("A.DB");
    ASSERT_GE(db, 0);
    char bytes[4];
    EXPECT_EQ(dos_read(db, bytes, 4), 4);
    EXPECT_EQ(dos_write(db, "x", 1), -1);
    EXPECT_EQ(dos_truncate(db, 0), -1);
    dos_close(db);
    dos_unlock("A.DB");
    struct stat status_after{};
    stat((root / "A.DB").c_str(), &status_after);
    EXPECT_EQ(read_host("A.DB"), before.db);
    EXPECT_EQ(status_after.st_mtim.tv_sec, status_before.st_mtim.tv_sec);
    EXPECT_EQ(status_after.st_mtim.tv_nsec, status_before.st_mtim.tv_nsec);
}

TEST_F(DosJournal, AJournalThatCannotBeWrittenChangesNothing) {
    write_host("A.JNL", "left by someone");
    ASSERT_TRUE(lock_both());
    EXPECT_EQ(dos_begin("A.JNL", PATHS, 2), nullptr) << "an existing journal is never overwritten";
    EXPECT_EQ(dos_error_code(), EEXIST);
    std::filesystem::remove(root / "A.JNL");
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    ASSERT_NE(transaction, nullptr);
    host_fault_fail_at(1, ENOSPC);  // the journal's header, at the first change
    const int db = dos_open("A.DB");
    EXPECT_FALSE(write_at(db, 0, "X"));
    EXPECT_FALSE(write_at(db, 0, "Y")) << "the failure ended the transaction";
    dos_close(db);
    expect_commit_refused(transaction, ENOSPC);
}

TEST_F(DosJournal, WithoutSafeWritesACommitWritesThePagesAndNothingElse) {
    dos_set_safe_writes(false);
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    ASSERT_TRUE(workload());
    EXPECT_FALSE(journal_exists());
    const uint64_t syncs = host_call_counts().syncs;
    EXPECT_EQ(dos_commit(transaction), 0);
    EXPECT_EQ(host_call_counts().syncs, syncs);
    EXPECT_FALSE(journal_exists());
    EXPECT_EQ(on_disk(), after);
    unlock_both();
    dos_set_safe_writes(true);
}

}  // namespace
