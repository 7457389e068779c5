#pragma once
// Two files of a table on a fresh drive C:, the change that a transaction
// makes to them (`workload`, turning `before` into `after`), and raw access
// to them, for the tests of transactions and their journal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "platform/files/dos_lock.h"
#include "platform/files/host_io.h"

const char* const PATHS[] = {"A.DB", "A.IDX"};

inline std::string pattern(size_t size, char seed) {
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
    // that the caller begun. True when every call succeeded. It stops at the
    // first failure unless told to go on, as a caller that drops results
    // would.
    static bool workload(bool stop_at_failure = true) {
        const int db = dos_open("A.DB"), idx = dos_open("A.IDX");
        bool ok = db >= 0 && idx >= 0;
        const auto step = [&ok, stop_at_failure](const std::function<bool()>& call) {
            if (ok || !stop_at_failure) ok = call() && ok;
        };
        step([db] { return write_at(db, 100, "HELLO"); });
        step([db] { return write_at(db, 8300, "xyz"); });
        const std::string tail = pattern(20000, '0');
        for (size_t at = 0; at < tail.size(); at += 5000)
            step([db, &tail, at] { return write_at(db, static_cast<int32_t>(10000 + at), tail.substr(at, 5000)); });
        step([idx] { return dos_truncate(idx, 3000) == 0; });
        step([idx] { return write_at(idx, 6000, pattern(5000, 'Q')); });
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

    // The files as before the workload, and no journal.
    void restore_before() {
        write_host("A.DB", before.db);
        write_host("A.IDX", before.idx);
        std::filesystem::remove(root / "A.JNL");
    }

    // The workload and its commit in a child process, at the given cache
    // size, with `arm` called once the transaction has begun (to arm a
    // fault), keeping the journal at `keep_to` when given: the child's exit
    // status, 0 when it committed (and kept the journal).
    static int commit_in_child(uint64_t cache, const std::function<void()>& arm, const char* keep_to = nullptr) {
        const pid_t child = fork();
        if (child == 0) {
            dos_set_cache_bytes(cache);
            if (!lock_both()) _exit(2);
            DOS_TRANSACTION* transaction = dos_begin("A.JNL", PATHS, 2);
            if (transaction == nullptr) _exit(3);
            bool kept = keep_to == nullptr;
            if (keep_to != nullptr) dos_keep_journal(transaction, keep_to, &kept);
            arm();
            _exit(workload() && dos_commit(transaction) == 0 && kept ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The files after the workload's commit, with the journal that the
    // commit was about to delete: every page has reached the files and the
    // journal is sealed over all of them.
    void leave_a_hot_journal(uint64_t cache) {
        uint32_t last = 0;
        for (uint32_t nth = 1;; ++nth) {
            restore_before();
            if (commit_in_child(cache, [nth] { host_fault_crash_at(nth); }) == 0) break;
            last = nth;
        }
        restore_before();
        // The commit's last changes delete the journal and sync its folder.
        ASSERT_EQ(commit_in_child(cache, [last] { host_fault_crash_at(last - 1); }), HOST_CRASH_STATUS);
        ASSERT_EQ(on_disk(), after);
        ASSERT_TRUE(journal_exists());
    }

    // The commit must fail with `error`, met on the journal, and leave the
    // files as they were.
    void expect_commit_refused(DOS_TRANSACTION* transaction, int error) {
        EXPECT_EQ(dos_commit(transaction), -1);
        EXPECT_EQ(dos_error_code(), error);
        EXPECT_STREQ(dos_error_file(), "A.JNL");
        unlock_both();
        EXPECT_EQ(on_disk(), before);
        EXPECT_FALSE(journal_exists());
    }

    // What the next open makes of the journal, under the locks.
    static DOS_RECOVERY recover() {
        if (!lock_both()) return DOS_RECOVERY_FAILED;
        const DOS_RECOVERY verdict = dos_recover("A.JNL", PATHS, 2);
        unlock_both();
        return verdict;
    }
};
