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

namespace {

const char* const PATHS[] = {"A.DB", "A.IDX"};

std::string pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + static_cast<char>(i % 251));
    return bytes;
}

struct FILES {
    std::string db;
    std::string idx;
    bool operator==(const FILES&) const = default;
};

class DosJournal : public ::testing::Test {
public:
    std::filesystem::path root;
    FILES before{pattern(10000, 'a'), pattern(9000, 'k')};
    FILES after;  // what the workload leaves

    void SetUp() override {
        std::string name = (std::filesystem::temp_directory_path() / "dos_journal_XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root = name;
        ASSERT_EQ(dos_set_drive_root(root.c_str()), 0);
        host_fault_clear();
        dos_set_cache_bytes(16u << 20);
        write_host("A.DB", before.db);
        write_host("A.IDX", before.idx);
        after = before;
        after.db.replace(100, 5, "HELLO");
        after.db.replace(8300, 3, "xyz");
        after.db += pattern(20000, '0');
        after.idx.resize(3000);
        after.idx.resize(6000, '\0');
        after.idx += pattern(5000, 'Q');
    }
    void TearDown() override {
        host_fault_clear();
        dos_set_cache_bytes(16u << 20);
        std::filesystem::remove_all(root);
    }

    void write_host(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string read_host(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    FILES on_disk() { return FILES{read_host("A.DB"), read_host("A.IDX")}; }
    bool journal_exists() { return std::filesystem::exists(root / "A.JNL"); }

    static bool write_at(int handle, int32_t at, const std::string& bytes) {
        return dos_seek(handle, at, DOS_SEEK_SET) == at &&
               dos_write(handle, bytes.data(), static_cast<uint16_t>(bytes.size())) ==
                   static_cast<int32_t>(bytes.size());
    }

    // The changes that turn `before` into `after`, made inside a transaction
    // that the caller begun. True when every call succeeded.
    static bool workload() {
        const int db = dos_open("A.DB"), idx = dos_open("A.IDX");
        bool ok = db >= 0 && idx >= 0 && write_at(db, 100, "HELLO") && write_at(db, 8300, "xyz");
        const std::string tail = pattern(20000, '0');
        for (size_t at = 0; ok && at < tail.size(); at += 5000)
            ok = write_at(db, static_cast<int32_t>(10000 + at), tail.substr(at, 5000));
        ok = ok && dos_truncate(idx, 3000) == 0 && write_at(idx, 6000, pattern(5000, 'Q'));
        if (db >= 0) dos_close(db);
        if (idx >= 0) dos_close(idx);
        return ok;
    }

    static bool lock_both() {
        return dos_lock("A.DB", DOS_LOCK_EXCLUSIVE, false, 0) == 0 && dos_lock("A.IDX", DOS_LOCK_EXCLUSIVE, false, 0) == 0;
    }
    static void unlock_both() {
        dos_unlock("A.DB");
        dos_unlock("A.IDX");
    }
};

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
    EXPECT_EQ(dos_commit(transaction), -1);
    EXPECT_EQ(dos_error_code(), ENOSPC);
    EXPECT_STREQ(dos_error_file(), "A.JNL");
    unlock_both();
    EXPECT_EQ(on_disk(), before);
    EXPECT_FALSE(journal_exists());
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
