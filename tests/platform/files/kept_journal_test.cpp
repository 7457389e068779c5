// A commit that keeps its journal (dos_keep_journal) and the undo of the
// committed change from it (dos_apply_kept_journal), on real files.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "platform/files/host_io.h"
#include "platform/files/journal_format.h"
#include "tests/platform/files/disk_steps.h"
#include "tests/platform/files/journal_fixture.h"

namespace {

namespace fs = std::filesystem;

class KeptJournal : public DosJournal {
public:
    fs::path copy_folder;
    std::string kept_path;

    void SetUp() override {
        DosJournal::SetUp();
        copy_folder = root / "copy";
        fs::create_directory(copy_folder);
        kept_path = (copy_folder / "A.JNL").string();
    }

    // The workload, committed with its journal kept at `to`: whether it was
    // kept.
    static bool commit_keeping(const std::string& to) {
        EXPECT_TRUE(lock_both());
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
        EXPECT_NE(transaction, nullptr);
        bool kept = true;
        dos_keep_journal(transaction, to.c_str(), &kept);
        EXPECT_TRUE(workload());
        EXPECT_EQ(dos_commit(transaction), 0);
        unlock_both();
        return kept;
    }

    // Applies the journal kept at `from` in a transaction over the table's
    // files, committed when it applied (keeping its own journal at
    // `keep_to` when given), rolled back otherwise.
    static DOS_KEPT_JOURNAL apply(const std::string& from, std::string* difference, const std::string& keep_to = "") {
        EXPECT_TRUE(lock_both());
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
        EXPECT_NE(transaction, nullptr);
        bool kept = false;
        if (!keep_to.empty()) dos_keep_journal(transaction, keep_to.c_str(), &kept);
        const DOS_KEPT_JOURNAL verdict = dos_apply_kept_journal(transaction, from.c_str(), difference);
        if (verdict == DOS_KEPT_APPLIED) {
            EXPECT_EQ(dos_commit(transaction), 0);
            EXPECT_EQ(kept, !keep_to.empty());
        } else {
            EXPECT_EQ(dos_rollback(transaction), 0);
        }
        unlock_both();
        return verdict;
    }
};

// The journal leaves the table's folder by a rename, the commit point, and
// both folders are synced: nothing is read or written that grows with the
// table.
TEST_F(KeptJournal, TheCommitMovesTheJournalIntoTheCopyFolder) {
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    bool kept = false;
    dos_keep_journal(transaction, kept_path.c_str(), &kept);
    ASSERT_TRUE(workload());
    host_trace_start();
    ASSERT_EQ(dos_commit(transaction), 0);
    const std::vector<std::string> steps = disk_steps(host_trace_stop(), root);
    unlock_both();
    EXPECT_TRUE(kept);
    EXPECT_EQ(on_disk(), after);
    EXPECT_FALSE(journal_exists());
    EXPECT_TRUE(fs::exists(kept_path));
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()),
              (std::vector<std::string>{"rename A.JNL", "sync folder", "sync copy"}));
}

TEST_F(KeptJournal, AFailedRenameDeletesTheJournalAndTheCommitStands) {
    for (const int error : {EXDEV, EEXIST, EIO}) {
        SCOPED_TRACE(error);
        restore_before();
        ASSERT_TRUE(lock_both());
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
        bool kept = true;
        dos_keep_journal(transaction, kept_path.c_str(), &kept);
        ASSERT_TRUE(workload());
        host_fault_fail_at(1, error, HOST_CHANGE_RENAME);
        EXPECT_EQ(dos_commit(transaction), 0);
        host_fault_clear();
        unlock_both();
        EXPECT_FALSE(kept);
        EXPECT_EQ(on_disk(), after);
        EXPECT_FALSE(journal_exists());
        EXPECT_FALSE(fs::exists(kept_path));
    }
}

TEST_F(KeptJournal, ACommitThatWroteNothingKeepsNothing) {
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    bool kept = true;
    dos_keep_journal(transaction, kept_path.c_str(), &kept);
    EXPECT_EQ(dos_commit(transaction), 0);
    unlock_both();
    EXPECT_FALSE(kept);
    EXPECT_FALSE(fs::exists(kept_path));
}

// An I/O error at every disk change of a kept commit, at both cache sizes:
// a commit that fails leaves the files as before and keeps nothing; one
// that stands (the rename or the copy folder's sync failed) says that it
// kept nothing unless its journal is there.
TEST_F(KeptJournal, AnIoErrorAtEveryStepOfAKeptCommitNeverClaimsACopy) {
    for (uint64_t cache : {16u << 20, 0u}) {
        bool completed = false;
        int stood_without_copy = 0;
        for (uint32_t nth = 1; !completed && nth < 500; ++nth) {
            SCOPED_TRACE("cache " + std::to_string(cache) + ", EIO at change " + std::to_string(nth));
            restore_before();
            fs::remove(kept_path);
            dos_set_cache_bytes(cache);
            ASSERT_TRUE(lock_both());
            DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
            bool kept = true;
            dos_keep_journal(transaction, kept_path.c_str(), &kept);
            host_fault_fail_at(nth, EIO);
            const bool ok = workload();
            const int committed = ok ? dos_commit(transaction) : dos_rollback(transaction) - 1;
            host_fault_clear();
            unlock_both();
            EXPECT_FALSE(journal_exists());
            if (committed != 0) {
                EXPECT_EQ(committed, -1);
                EXPECT_FALSE(kept);
                EXPECT_EQ(on_disk(), before);
                continue;
            }
            EXPECT_EQ(on_disk(), after);
            EXPECT_TRUE(!kept || fs::exists(kept_path));
            completed = kept;
            if (!kept) ++stood_without_copy;
        }
        EXPECT_TRUE(completed);
        EXPECT_EQ(stood_without_copy, 2) << "the rename, the copy folder's sync";
    }
}

// A kill before every disk change of a kept commit: either the files as
// before with the journal beside them (played back), or the files as
// after with the journal in the copy folder; never a journal in both
// places, never one beside committed files.
TEST_F(KeptJournal, ACrashAtEveryDiskChangeLeavesBeforeOrTheKeptAfter) {
    for (uint64_t cache : {16u << 20, 0u}) {
        bool completed = false;
        int kept_after_crash = 0;
        for (uint32_t nth = 1; !completed && nth < 500; ++nth) {
            SCOPED_TRACE("cache " + std::to_string(cache) + ", crash before change " + std::to_string(nth));
            restore_before();
            fs::remove(kept_path);
            const int status = commit_in_child(cache, [nth] { host_fault_crash_at(nth); }, kept_path.c_str());
            const bool beside = journal_exists(), in_copy = fs::exists(kept_path);
            EXPECT_FALSE(beside && in_copy);
            completed = status == 0;
            if (!completed) {
                ASSERT_EQ(status, HOST_CRASH_STATUS);
            }
            if (in_copy) {
                EXPECT_EQ(on_disk(), after);
                if (!completed) ++kept_after_crash;
                continue;
            }
            EXPECT_FALSE(completed);
            const DOS_RECOVERY recovery = recover();
            // A journal without a whole header: nothing reached the files.
            if (recovery == DOS_RECOVERY_NO_HEADER) {
                EXPECT_EQ(dos_discard_journal("A.JNL"), 0);
            }
            EXPECT_NE(recovery, DOS_RECOVERY_DAMAGED);
            EXPECT_NE(recovery, DOS_RECOVERY_CHANGED_SINCE);
            EXPECT_EQ(on_disk(), before);
        }
        EXPECT_TRUE(completed);
        // The kills after the rename: before the syncs of both folders.
        EXPECT_EQ(kept_after_crash, 2);
    }
}

// At both cache sizes (the smallest spills pages before the commit, so that
// pages are written more than once), the kept journal gives back the bytes
// before; the undo's own kept journal gives back the bytes after.
TEST_F(KeptJournal, ApplyingAKeptJournalGivesBackTheExactBytesBefore) {
    for (uint64_t cache : {16u << 20, 0u}) {
        SCOPED_TRACE(cache);
        restore_before();
        fs::remove(kept_path);
        const std::string undo_path = (copy_folder / "UNDO.JNL").string();
        fs::remove(undo_path);
        dos_set_cache_bytes(cache);
        ASSERT_TRUE(commit_keeping(kept_path));
        std::string difference;
        ASSERT_EQ(apply(kept_path, &difference, undo_path), DOS_KEPT_APPLIED) << difference;
        EXPECT_EQ(on_disk(), before);
        EXPECT_FALSE(journal_exists());
        ASSERT_EQ(apply(undo_path, &difference), DOS_KEPT_APPLIED) << difference;
        EXPECT_EQ(on_disk(), after);
    }
}

// A change that neither cuts a file nor writes its last page, which the
// file's length leaves partly used, is put back too: only pages a cut took
// away must be in the journal.
TEST_F(KeptJournal, AChangeThatLeavesAFilesLastPageAloneIsPutBack) {
    ASSERT_NE(before.db.size() % 4096, 0u);
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
    ASSERT_NE(transaction, nullptr);
    bool kept = false;
    dos_keep_journal(transaction, kept_path.c_str(), &kept);
    const int db = dos_open("A.DB");
    ASSERT_GE(db, 0);
    EXPECT_TRUE(write_at(db, 100, "HELLO"));
    dos_close(db);
    ASSERT_EQ(dos_commit(transaction), 0);
    unlock_both();
    ASSERT_TRUE(kept);
    ASSERT_NE(on_disk(), before);
    std::string difference;
    ASSERT_EQ(apply(kept_path, &difference), DOS_KEPT_APPLIED) << difference;
    EXPECT_EQ(on_disk(), before);
}

// A change since the kept commit refuses the undo and changes nothing.
TEST_F(KeptJournal, AFileNotAsTheChangeLeftItRefusesTheUndo) {
    const struct {
        const char* name;
        const char* file;
        size_t at;  // npos: a byte appended
        const char* difference;
    } cases[] = {
        {"a byte the change wrote", "A.DB", 101, "A.DB was written to after the change (at byte 0)"},
        {"a byte of the file grown", "A.DB", 25000, "A.DB was written to after the change (at byte 24576)"},
        {"a byte appended", "A.IDX", std::string::npos, "A.IDX is 11001 bytes, the change left 11000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore_before();
        fs::remove(kept_path);
        ASSERT_TRUE(commit_keeping(kept_path));
        std::string bytes = read_host(c.file);
        if (c.at == std::string::npos) bytes += 'z';
        else bytes[c.at] = static_cast<char>(bytes[c.at] ^ 1);
        write_host(c.file, bytes);
        const FILES changed = on_disk();
        std::string difference;
        EXPECT_EQ(apply(kept_path, &difference), DOS_KEPT_CHANGED);
        EXPECT_EQ(difference, c.difference);
        EXPECT_EQ(on_disk(), changed);
        EXPECT_FALSE(journal_exists());
    }
}

TEST_F(KeptJournal, AChangeThatCreatedAFileCannotBePutBack) {
    const char* const paths[] = {"A.DB", "N.IDX"};
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("A.JNL", paths, 2);
    bool kept = false;
    dos_keep_journal(transaction, kept_path.c_str(), &kept);
    const int handle = dos_create("N.IDX");
    ASSERT_TRUE(write_at(handle, 0, "new"));
    dos_close(handle);
    ASSERT_EQ(dos_commit(transaction), 0);
    ASSERT_TRUE(kept);
    unlock_both();

    ASSERT_TRUE(lock_both());
    transaction = dos_begin("A.JNL", paths, 2);
    std::string difference;
    EXPECT_EQ(dos_apply_kept_journal(transaction, kept_path.c_str(), &difference), DOS_KEPT_CREATED_FILE);
    EXPECT_EQ(difference, "N.IDX did not exist before the change; a journal cannot put that back");
    EXPECT_EQ(dos_rollback(transaction), 0);
    unlock_both();
    EXPECT_EQ(read_host("N.IDX"), "new");
}

TEST_F(KeptJournal, ADamagedOrForeignKeptJournalIsRefused) {
    ASSERT_TRUE(commit_keeping(kept_path));
    const std::string journal = read_host("copy/A.JNL");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a byte changed", [&] {
             std::string damaged = journal;
             damaged[700] = static_cast<char>(damaged[700] ^ 1);
             return damaged;
         }()},
        {"cut short", journal.substr(0, journal.size() / 2)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_host("copy/A.JNL", c.bytes);
        std::string difference;
        EXPECT_EQ(apply(kept_path, &difference), DOS_KEPT_DAMAGED);
        EXPECT_EQ(difference, "the journal kept is not whole");
        EXPECT_EQ(on_disk(), after);
    }
    // Another table's journal names files this transaction does not cover.
    write_host("copy/A.JNL", journal);
    const char* const others[] = {"B.DB", "B.IDX"};
    ASSERT_TRUE(lock_both());
    DOS_TRANSACTION* transaction = dos_begin("B.JNL", others, 2);
    std::string difference;
    EXPECT_EQ(dos_apply_kept_journal(transaction, kept_path.c_str(), &difference), DOS_KEPT_DAMAGED);
    EXPECT_EQ(difference, "the journal names A.DB, which is not a file of the table");
    EXPECT_EQ(dos_rollback(transaction), 0);
    unlock_both();
    EXPECT_EQ(on_disk(), after);
    // A journal whose change cut A.DB to nothing but holds none of its
    // original pages.
    std::vector<uint8_t> forged;
    ASSERT_TRUE(journal_append_header(forged, 4096, 0, {{10000, "A.DB"}, {9000, "A.IDX"}}));
    journal_append_record(forged, JOURNAL_LENGTH, 0, 0, nullptr, 0, 0);
    journal_seal_header(forged.data(), forged.size());
    write_host("copy/A.JNL", std::string(forged.begin(), forged.end()));
    EXPECT_EQ(apply(kept_path, &difference), DOS_KEPT_DAMAGED);
    EXPECT_EQ(on_disk(), after);
    // A journal that is not there at all.
    EXPECT_EQ(apply((copy_folder / "NONE.JNL").string(), &difference), DOS_KEPT_FAILED);
    EXPECT_EQ(dos_error_code(), ENOENT);
}

}  // namespace
