// The playback of a journal found beside the files: torn pages, damaged,
// cut, random, foreign and forged journals, renamed files, and journals of
// the previous version. A journal is played back to the bytes before its
// transaction, or left alone with the files untouched; never anything else.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/files/journal_format.h"
#include "platform/files/page_pool.h"
#include "tests/platform/files/journal_fixture.h"

namespace {

using BYTES = std::vector<uint8_t>;

BYTES bytes_of(const std::string& text) { return BYTES(text.begin(), text.end()); }
std::string text_of(const BYTES& bytes) { return std::string(bytes.begin(), bytes.end()); }

class JournalPlayback : public DosJournal {
protected:
    std::string journal() { return read_host("A.JNL"); }
    void write_journal(const std::string& bytes) { write_host("A.JNL", bytes); }

    // A journal made with the format's own writer (valid checksums), sealed
    // over its records.
    static std::string forged(const std::vector<JOURNAL_FILE_ENTRY>& files,
                              const std::function<void(BYTES&)>& add_records) {
        BYTES bytes;
        EXPECT_TRUE(journal_append_header(bytes, PAGE_SIZE, 0, files));
        add_records(bytes);
        journal_seal_header(bytes.data(), bytes.size());
        return text_of(bytes);
    }

    // The journal must be refused with `expected`, leaving it and the files
    // as they were.
    void expect_refused(DOS_RECOVERY expected, const char* what) {
        SCOPED_TRACE(what);
        const FILES files = on_disk();
        const std::string journal_bytes = journal();
        EXPECT_EQ(recover(), expected);
        EXPECT_EQ(on_disk(), files);
        EXPECT_EQ(journal(), journal_bytes);
    }
};

// A power cut while a page is written leaves some of its 512-byte sectors
// old and the others new. Whichever sector of whichever page it was, the
// journal still plays the files back to their bytes before.
TEST_F(JournalPlayback, ATornWriteAtEveryWrittenPagePlaysBackToTheOriginalBytes) {
    for (uint64_t cache : {16u << 20, 0u}) {
        for (uint32_t sector : {0u, 3u, 7u}) {
            int torn_pages = 0;
            for (uint32_t nth = 1;; ++nth) {
                SCOPED_TRACE("cache " + std::to_string(cache) + ", sector " + std::to_string(sector) +
                             " of write " + std::to_string(nth) + " torn");
                restore_before();
                const int status = commit_in_child(cache, [nth, sector] { host_fault_tear_at(nth, sector); });
                if (status == 0) break;
                ASSERT_EQ(status, HOST_CRASH_STATUS);
                const bool files_changed = on_disk() != before;
                const DOS_RECOVERY verdict = recover();
                if (verdict == DOS_RECOVERY_NO_HEADER) {
                    EXPECT_FALSE(files_changed);
                    continue;
                }
                EXPECT_TRUE(verdict == DOS_RECOVERY_DONE || verdict == DOS_RECOVERY_NOTHING_TO_UNDO) << verdict;
                EXPECT_EQ(on_disk(), before);
                EXPECT_FALSE(journal_exists());
                if (files_changed) ++torn_pages;
                if (HasFailure()) return;
            }
            EXPECT_GE(torn_pages, 2);
        }
    }
}

// One byte changed anywhere in a hot journal (every byte of its header's
// fields, and bytes spread over its padding and its records) makes it
// untrustworthy.
TEST_F(JournalPlayback, AJournalWithAByteChangedIsNeverPlayedBackNorDeleted) {
    leave_a_hot_journal(16u << 20);
    const std::string hot = journal();
    ASSERT_GT(hot.size(), 10000u);
    for (size_t at = 0; at < hot.size(); at += at < 64 ? 1 : 61) {
        std::string damaged = hot;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        write_journal(damaged);
        expect_refused(DOS_RECOVERY_DAMAGED, ("byte " + std::to_string(at)).c_str());
        if (HasFailure()) return;
    }
}

// A journal cut short of what its header says was synced lost the
// originals of pages that reached the files: never played back. Cut inside
// its header, it is left for the caller to judge by the files.
TEST_F(JournalPlayback, AJournalCutShortIsNeverTrusted) {
    leave_a_hot_journal(0);
    const std::string hot = journal();
    for (size_t length = 0; length < hot.size(); length += length < JOURNAL_HEADER_SIZE + 64 ? 7 : 211) {
        write_journal(hot.substr(0, length));
        expect_refused(length < JOURNAL_HEADER_SIZE ? DOS_RECOVERY_NO_HEADER : DOS_RECOVERY_DAMAGED,
                       ("cut to " + std::to_string(length)).c_str());
        if (HasFailure()) return;
    }
    write_journal(hot);
    EXPECT_EQ(recover(), DOS_RECOVERY_DONE);
    EXPECT_EQ(on_disk(), before);
}

TEST_F(JournalPlayback, RandomBytesAreNeverPlayedBack) {
    leave_a_hot_journal(16u << 20);
    std::mt19937 random(20261219);
    for (size_t size : {1u, 7u, 100u, 512u, 9561u, 40000u}) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        write_journal(bytes);
        expect_refused(DOS_RECOVERY_DAMAGED, ("seed 20261219, " + std::to_string(size) + " random bytes").c_str());
    }
    // Zeros where the header belongs: the header never reached the disk.
    write_journal(std::string(600, '\0'));
    expect_refused(DOS_RECOVERY_NO_HEADER, "zeros");
}

TEST_F(JournalPlayback, AJournalOfOtherFilesIsNotPlayedBack) {
    leave_a_hot_journal(16u << 20);
    const struct {
        const char* what;
        std::vector<JOURNAL_FILE_ENTRY> files;
    } cases[] = {
        {"another table's", {{10000, "B.DB"}, {9000, "B.IDX"}}},
        {"one file of another table", {{10000, "A.DB"}, {9000, "B.IDX"}}},
        {"a file twice", {{10000, "A.DB"}, {10000, "A.DB"}}},
        {"three files", {{10000, "A.DB"}, {9000, "A.IDX"}, {5, "A.TXT"}}},
    };
    for (const auto& c : cases) {
        write_journal(forged(c.files, [](BYTES&) {}));
        expect_refused(DOS_RECOVERY_DAMAGED, c.what);
    }
}

// Names in a journal are DOS names: the files renamed to another case on
// the host are still the journal's files.
TEST_F(JournalPlayback, FilesRenamedToAnotherCaseArePlayedBack) {
    leave_a_hot_journal(16u << 20);
    std::filesystem::rename(root / "A.DB", root / "a.db");
    std::filesystem::rename(root / "A.IDX", root / "a.Idx");
    EXPECT_EQ(recover(), DOS_RECOVERY_DONE);
    EXPECT_EQ(read_host("a.db"), before.db);
    EXPECT_EQ(read_host("a.Idx"), before.idx);
    EXPECT_FALSE(journal_exists());
}

// A table opened without its index file changes its data file alone; its
// journal names that file only.
TEST_F(JournalPlayback, AJournalOfOneOfTheFilesPlaysBack) {
    const pid_t child = fork();
    if (child == 0) {
        const char* const data_only[] = {"A.DB"};
        if (!lock_both()) _exit(2);
        DOS_TRANSACTION* transaction = dos_begin("A.JNL", data_only, 1);
        const int db = dos_open("A.DB");
        if (transaction == nullptr || !write_at(db, 100, "HELLO")) _exit(3);
        dos_close(db);
        // Records, sync, seal, sync, folder sync, the page: then the end.
        host_fault_crash_at(7);
        dos_commit(transaction);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), HOST_CRASH_STATUS);
    ASSERT_NE(read_host("A.DB"), before.db);
    EXPECT_EQ(recover(), DOS_RECOVERY_DONE);
    EXPECT_EQ(on_disk(), before);
}

// A journal with valid checksums whose lengths the files cannot have is
// refused before anything is written: it would cut a file to a terabyte,
// or delete it.
TEST_F(JournalPlayback, ForgedLengthsAreRefusedTouchingNothing) {
    const auto length_record = [](uint8_t file, int64_t length) {
        return [file, length](BYTES& bytes) {
            journal_append_record(bytes, JOURNAL_LENGTH, file, 0, nullptr, 0, static_cast<uint64_t>(length));
        };
    };
    const std::string page(PAGE_SIZE, 'z');
    const auto original = [&page](uint8_t file, uint32_t number, uint32_t count) {
        return [&page, file, number, count](BYTES& bytes) {
            journal_append_record(bytes, JOURNAL_ORIGINAL, file, number,
                                  reinterpret_cast<const uint8_t*>(page.data()), count, 0);
        };
    };
    const struct {
        const char* what;
        std::string journal;
        DOS_RECOVERY verdict;
    } cases[] = {
        {"an original length of 2^40", forged({{int64_t{1} << 40, "A.DB"}}, length_record(0, 0)),
         DOS_RECOVERY_DAMAGED},
        {"a longer original length without its pages",
         forged({{12000, "A.DB"}}, length_record(0, 10000)), DOS_RECOVERY_DAMAGED},
        {"a file that did not exist", forged({{-1, "A.DB"}}, length_record(0, 10000)),
         DOS_RECOVERY_CHANGED_SINCE},
        {"a page of the wrong size", forged({{10000, "A.DB"}}, original(0, 2, 4096)), DOS_RECOVERY_DAMAGED},
        {"a page beyond the original length", forged({{10000, "A.DB"}}, original(0, 3, 100)),
         DOS_RECOVERY_DAMAGED},
        {"a length no DOS file has", forged({{10000, "A.DB"}}, length_record(0, int64_t{1} << 33)),
         DOS_RECOVERY_DAMAGED},
    };
    for (const auto& c : cases) {
        restore_before();
        write_journal(c.journal);
        expect_refused(c.verdict, c.what);
    }
}

// A journal of the previous version (a header without sealed length,
// one checksum per written page) is still played back.
TEST_F(JournalPlayback, AJournalOfThePreviousVersionIsPlayedBack) {
    const auto put = [](BYTES& out, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const auto record = [&put](BYTES& out, JOURNAL_KIND kind, uint32_t page, const std::string& payload,
                               uint32_t count, uint64_t value) {
        const size_t start = out.size();
        put(out, kind, 1);
        put(out, 0, 1);
        put(out, 0, 2);
        put(out, page, 4);
        put(out, count, 4);
        put(out, value, 8);
        out.insert(out.end(), payload.begin(), payload.end());
        put(out, journal_checksum(out.data() + start, out.size() - start), 8);
    };
    const std::string changed = before.db.substr(0, 100) + "HELLO" + before.db.substr(105);
    const std::string first_page = before.db.substr(0, PAGE_SIZE);
    const std::string written = changed.substr(0, PAGE_SIZE);
    BYTES journal_bytes = bytes_of("TRVJRNL1");
    put(journal_bytes, PAGE_SIZE, 4);
    put(journal_bytes, 1, 4);
    put(journal_bytes, 10000, 8);
    put(journal_bytes, 4, 2);
    journal_bytes.insert(journal_bytes.end(), {'A', '.', 'D', 'B'});
    put(journal_bytes, journal_checksum(journal_bytes.data(), journal_bytes.size()), 8);
    record(journal_bytes, JOURNAL_ORIGINAL, 0, first_page, PAGE_SIZE, 0);
    record(journal_bytes, JOURNAL_WRITTEN, 0, "", PAGE_SIZE,
           journal_checksum(reinterpret_cast<const uint8_t*>(written.data()), PAGE_SIZE));
    record(journal_bytes, JOURNAL_LENGTH, 0, "", 0, 10000);
    write_host("A.DB", changed);
    write_journal(text_of(journal_bytes));
    EXPECT_EQ(recover(), DOS_RECOVERY_DONE);
    EXPECT_EQ(on_disk(), before);
    EXPECT_FALSE(journal_exists());
    // Its records count up to the first that does not check, as before.
    journal_bytes.resize(journal_bytes.size() - 3);
    write_host("A.DB", changed);
    write_journal(text_of(journal_bytes));
    EXPECT_EQ(recover(), DOS_RECOVERY_DONE);
    EXPECT_EQ(on_disk(), before);
    // Over a page it did not write, it is not played back.
    write_host("A.DB", changed.substr(0, 200) + "#" + changed.substr(201));
    write_journal(text_of(journal_bytes));
    expect_refused(DOS_RECOVERY_CHANGED_SINCE, "a foreign change");
}

// A program ended after its journal's header was written but before
// anything was synced: nothing reached the files, and its journal goes.
TEST_F(JournalPlayback, AJournalThatReachedNoFileIsDeletedAsNothingToUndo) {
    ASSERT_EQ(commit_in_child(16u << 20, [] { host_fault_crash_at(2); }), HOST_CRASH_STATUS);
    ASSERT_TRUE(journal_exists());
    EXPECT_EQ(recover(), DOS_RECOVERY_NOTHING_TO_UNDO);
    EXPECT_EQ(on_disk(), before);
    EXPECT_FALSE(journal_exists());
}

}  // namespace
