/*
 * Runs the DOS file calls on a temporary host directory and checks each result from both sides: by
 * return values and handles, and by looking at the host files directly. The fixture's helpers make
 * and read host files with exact case and forward slashes, while the calls under test take DOS
 * paths in whatever case. The drive root, current directory, armed faults and call counters belong
 * to the process and not to a test, so the fixture sets the root and clears the faults before each
 * test, and the counter test compares differences.
 */
#include "platform/files/dos_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "platform/files/host_io.h"

// Each test gets a fresh host directory as drive C:.
class DosFile : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        char pattern[] = "/tmp/dos_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Setting the root also makes it the current directory again, so a directory entered by an
        // earlier test does not carry over.
        ASSERT_EQ(dos_set_drive_root(root.c_str()), 0);
        // A fault armed but not reached by one test would otherwise fire in the next.
        dos_fault_clear();
    }
    void TearDown() override {
        dos_fault_clear();
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // `sub` is appended to the root as it stands, so it needs its leading slash, as in "/a/B".
    // Names that begin with a dot are left out, which drops the "." and ".." entries; the set
    // makes the order of the listing irrelevant.
    std::set<std::string> host_names(const std::string& sub = "") {
        std::set<std::string> names;
        DIR* dir = opendir((root + sub).c_str());
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.insert(entry->d_name);
        closedir(dir);
        return names;
    }
    void host_file(const std::string& name, const std::string& contents) {
        // The temporary stream closes at the end of the statement, so the contents are in the file
        // before the next call.
        std::ofstream(root + "/" + name) << contents;
    }
    void host_dir(const std::string& name) { ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0755), 0); }
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::string host_contents(const std::string& name) {
        std::ifstream in(root + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DosFile, CreateWriteSeekReadCloseDelete) {
    int h = dos_create("QVX.DB");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "hello world", 11), 11);
    EXPECT_EQ(dos_seek(h, 6, DOS_SEEK_SET), 6);
    char buffer[16] = {};
    // From offset 6 only 5 of the 11 bytes remain: a read that meets the end returns what there
    // is, and the next one returns 0, not an error.
    EXPECT_EQ(dos_read(h, buffer, 16), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(dos_read(h, buffer, 16), 0);
    // The seeks build on each other: 11 - 5 = 6, then 6 + 2 = 8, then the end at 11. From there
    // -20 would land before the start and is refused, as is 3, which is no valid origin.
    EXPECT_EQ(dos_seek(h, -5, DOS_SEEK_END), 6);
    EXPECT_EQ(dos_seek(h, 2, DOS_SEEK_CUR), 8);
    EXPECT_EQ(dos_seek(h, 0, DOS_SEEK_END), 11);
    EXPECT_EQ(dos_seek(h, -20, DOS_SEEK_CUR), -1);
    EXPECT_EQ(dos_seek(h, 0, 3), -1);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(dos_close(h), -1);
    EXPECT_EQ(host_contents("QVX.DB"), "hello world");
    EXPECT_EQ(dos_delete("qvx.db"), 0);
    EXPECT_TRUE(host_names().empty());
    EXPECT_EQ(dos_delete("qvx.db"), -1);
}

TEST_F(DosFile, CreateTruncatesAndOpenNeedsAnExistingFile) {
    host_file("CONFIG.DB", "old contents");
    EXPECT_EQ(dos_open("MISSING.DB"), -1);
    // The lower-case name finds CONFIG.DB and empties it; no second file is made.
    int h = dos_create("config.db");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(host_contents("CONFIG.DB"), "");
    h = dos_open("CONFIG.DB");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos_write(h, "x", 1), 1);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(host_contents("CONFIG.DB"), "x");
}

TEST_F(DosFile, NamesMatchWithoutRegardToCase) {
    host_file("qvx.db", "lower");
    host_dir("Data");
    host_file("Data/Advanced.Idx", "mixed");
    struct Case {
        const char* path;
        const char* contents;
    };
    // The paths cover a drive prefix, both slashes, a leading slash for the root, and "." and ".."
    // inside the path.
    const Case cases[] = {
        {"QVX.DB", "lower"},          {"c:\\Qvx.Db", "lower"},          {"C:/qvx.db", "lower"},
        {"DATA\\ADVANCED.IDX", "mixed"}, {"\\data/advanced.idx", "mixed"}, {"data\\..\\QVX.DB", "lower"},
        {".\\data\\.\\ADVANCED.IDX", "mixed"},
    };
    for (const Case& c : cases) {
        int h = dos_open(c.path);
        ASSERT_GE(h, 0) << c.path;
        char buffer[8] = {};
        // Both contents are five letters long, so the zeroed buffer still ends in a NUL for the
        // string comparison.
        EXPECT_EQ(dos_read(h, buffer, 7), 5) << c.path;
        EXPECT_STREQ(buffer, c.contents) << c.path;
        dos_close(h);
    }
}

// The existing userfile.db keeps its host spelling, while Advanced.idx has no match and is made in
// upper case.
TEST_F(DosFile, CreatedNamesAreUpperCaseUnlessACaseVariantExists) {
    host_file("userfile.db", "");
    int a = dos_create("userfile.DB");
    int b = dos_create("Advanced.idx");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    dos_close(a);
    dos_close(b);
    EXPECT_EQ(host_names(), (std::set<std::string>{"userfile.db", "ADVANCED.IDX"}));
}

TEST_F(DosFile, BadPathsFail) {
    host_dir("A");
    host_file("PLAIN", "");
    // Refused are other drives, climbing above the root (even after entering A first), empty path
    // parts, paths that name no file, and a missing directory or plain file used as a directory.
    const char* bad[] = {
        "",           "D:\\QVX.DB",  "A:QVX.DB", "..\\QVX.DB", "\\..\\QVX.DB", "A\\..\\..\\QVX.DB", "A\\\\QVX.DB",
        "A\\",        "\\",          "C:",       ".",          "..",           "NOPE\\QVX.DB",      "PLAIN\\QVX.DB",
        "A",  // a directory is not a file
    };
    for (const char* path : bad) {
        EXPECT_EQ(dos_create(path), -1) << path;
        EXPECT_EQ(dos_open(path), -1) << path;
        EXPECT_EQ(dos_delete(path), -1) << path;
    }
    // The refused calls neither made a file nor removed one.
    EXPECT_EQ(host_names(), (std::set<std::string>{"A", "PLAIN"}));
    EXPECT_EQ(dos_create(nullptr), -1);
}

TEST_F(DosFile, CurrentDirectoryAndClimbingUp) {
    host_dir("a");
    host_dir("a/B");
    char text[65];
    EXPECT_EQ(dos_current_drive(), 'C');
    // Drive 0 means the current drive; the letter is accepted in either case.
    ASSERT_EQ(dos_current_directory(0, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(dos_set_current_directory("\\A\\b"), 0);
    ASSERT_EQ(dos_current_directory('C', text, sizeof text), 0);
    // The directory comes back in upper case and without a leading backslash, though the host has
    // a/B.
    EXPECT_STREQ(text, "A\\B");
    int h = dos_create("X.DB");
    ASSERT_GE(h, 0);
    dos_close(h);
    EXPECT_EQ(host_names("/a/B"), std::set<std::string>{"X.DB"});
    // Two steps up from A\B reach the root; a third, below, would pass it and fails.
    h = dos_create("..\\..\\TOP.DB");
    ASSERT_GE(h, 0);
    dos_close(h);
    EXPECT_EQ(dos_create("..\\..\\..\\TOP.DB"), -1);
    EXPECT_EQ(dos_set_current_directory(".."), 0);
    ASSERT_EQ(dos_current_directory('c', text, sizeof text), 0);
    EXPECT_STREQ(text, "A");
    EXPECT_EQ(dos_set_current_directory("..\\.."), -1);
    EXPECT_EQ(dos_set_current_directory("NOPE"), -1);
    EXPECT_EQ(dos_set_current_directory("\\"), 0);
    EXPECT_EQ(host_names(), (std::set<std::string>{"a", "TOP.DB"}));
}

TEST_F(DosFile, CurrentDirectoryQueryFailures) {
    host_dir("LONGNAME");
    ASSERT_EQ(dos_set_current_directory("LONGNAME"), 0);
    char text[9];
    EXPECT_EQ(dos_current_directory('D', text, sizeof text), -1);
    // LONGNAME has 8 letters and needs 9 bytes.
    EXPECT_EQ(dos_current_directory(0, text, 8), -1);  // no room for the NUL
    EXPECT_EQ(dos_current_directory(0, text, 9), 0);
    EXPECT_STREQ(text, "LONGNAME");
    EXPECT_EQ(dos_set_drive_root((root + "/missing").c_str()), -1);
}

TEST_F(DosFile, SettingTheDriveRootReturnsToItsRoot) {
    host_dir("SUB");
    ASSERT_EQ(dos_set_current_directory("SUB"), 0);
    ASSERT_EQ(dos_set_drive_root(root.c_str()), 0);
    char text[65];
    ASSERT_EQ(dos_current_directory(0, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(DosFile, InjectedFaultsFailTheNthCallOnce) {
    int h = dos_create("F.DB");
    ASSERT_GE(h, 0);
    ASSERT_EQ(dos_write(h, "abcdef", 6), 6);
    char buffer[8];

    // The second seek from here fails, and the one after works again: a fault fires once.
    dos_fault_arm(DOS_FAULT_SEEK, 2);
    EXPECT_EQ(dos_seek(h, 1, DOS_SEEK_SET), 1);
    EXPECT_EQ(dos_seek(h, 4, DOS_SEEK_SET), -1);
    EXPECT_EQ(dos_seek(h, 0, DOS_SEEK_CUR), 1) << "a failed seek does not move";
    EXPECT_EQ(dos_seek(h, 0, DOS_SEEK_SET), 0);

    dos_fault_arm(DOS_FAULT_READ, 1);
    EXPECT_EQ(dos_read(h, buffer, 2), -1);
    EXPECT_EQ(dos_read(h, buffer, 2), 2);

    dos_fault_arm(DOS_FAULT_WRITE, 1);
    EXPECT_EQ(dos_write(h, "XY", 2), -1);
    dos_fault_arm(DOS_FAULT_SHORT_WRITE, 1);
    // A short write stores half, rounded down: 2 of 5 bytes, then 0 of 1. The position was 2 after
    // the read, and the failed write did not move it, so "12" lands at 2 and "!" at 4, which
    // leaves "ab12!f".
    EXPECT_EQ(dos_write(h, "12345", 5), 2);
    dos_fault_arm(DOS_FAULT_SHORT_WRITE, 1);
    EXPECT_EQ(dos_write(h, "Z", 1), 0);
    EXPECT_EQ(dos_write(h, "!", 1), 1);
    dos_close(h);
    EXPECT_EQ(host_contents("F.DB"), "ab12!f");

    h = dos_open("F.DB");
    dos_fault_arm(DOS_FAULT_READ, 1);
    dos_fault_clear();
    EXPECT_EQ(dos_read(h, buffer, 8), 6);
    dos_close(h);
}

TEST_F(DosFile, CallCountersCountEveryCall) {
    int h = dos_create("C.DB");
    ASSERT_GE(h, 0);
    DOS_CALL_COUNTS before = dos_call_counts();
    dos_write(h, "abc", 3);
    dos_seek(h, 0, DOS_SEEK_SET);
    char buffer[3];
    dos_read(h, buffer, 3);
    dos_read(h, buffer, 3);
    dos_read(-1, buffer, 3);
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    dos_write(h, "d", 1);
    DOS_CALL_COUNTS after = dos_call_counts();
    // Failed calls count too: the write stopped by the fault and the read on handle -1 are both
    // included.
    EXPECT_EQ(after.writes - before.writes, 2u);
    EXPECT_EQ(after.seeks - before.seeks, 1u);
    EXPECT_EQ(after.reads - before.reads, 3u);
    dos_close(h);
}

TEST_F(DosFile, HandlesAreReusedAndBadHandlesRefused) {
    int a = dos_create("A.DB");
    int b = dos_create("B.DB");
    // Handles start at 5, since DOS keeps 0 to 4 for the standard devices.
    ASSERT_GE(a, 5);
    EXPECT_NE(a, b);
    dos_close(a);
    int c = dos_open("B.DB");
    // The number freed by closing `a` is given out again, while `b` still has the same file open.
    EXPECT_EQ(c, a);
    char byte;
    for (int bad : {-1, 0, 4, 1000}) {
        EXPECT_EQ(dos_read(bad, &byte, 1), -1);
        EXPECT_EQ(dos_write(bad, &byte, 1), -1);
        EXPECT_EQ(dos_seek(bad, 0, DOS_SEEK_SET), -1);
        EXPECT_EQ(dos_close(bad), -1);
    }
    dos_close(b);
    dos_close(c);
}

// On DOS a write of zero bytes cuts the file at the current position, which here would leave "a";
// this call keeps all four bytes.
TEST_F(DosFile, ZeroByteWriteLeavesTheFileAlone) {
    int h = dos_create("Z.DB");
    dos_write(h, "abcd", 4);
    dos_seek(h, 1, DOS_SEEK_SET);
    EXPECT_EQ(dos_write(h, "", 0), 0);
    dos_close(h);
    EXPECT_EQ(host_contents("Z.DB"), "abcd");
}

// A directory that cannot be listed says nothing of the names in it: every
// lookup through it fails with the host's error, and none takes a name for
// missing (which would create a second file beside the one there, or let a
// caller take an existing file for absent).
TEST_F(DosFile, AFailedListingIsAnErrorNeverAMissingName) {
    host_dir("SUB");
    host_file("qvx.db", "records");
    host_file("SUB/a.idx", "keys");
    const struct {
        const char* what;
        int (*call)();
    } lookups[] = {
        {"open", [] { return dos_open("QVX.DB"); }},
        {"open for reading", [] { return dos_open_read_only("QVX.DB"); }},
        {"create", [] { return dos_create("QVX.DB"); }},
        {"delete", [] { return dos_delete("QVX.DB"); }},
        {"open through a directory", [] { return dos_open("SUB\\A.IDX"); }},
        {"change directory", [] { return dos_set_current_directory("\\SUB"); }},
    };
    for (const auto& lookup : lookups) {
        SCOPED_TRACE(lookup.what);
        // Each lookup expects the same EIO, so a code left by the one before would hide a lookup
        // that sets none.
        dos_error_clear();
        host_fault_fail_listing_at(1, EIO);
        EXPECT_EQ(lookup.call(), -1);
        EXPECT_EQ(dos_error_code(), EIO);
        host_fault_clear();
        // A create that took the name for missing would show up here as QVX.DB beside qvx.db.
        EXPECT_EQ(host_names(), (std::set<std::string>{"SUB", "qvx.db"}));
    }
    const int handle = dos_open("QVX.DB");
    EXPECT_GE(handle, 0) << "and the next listing works";
    dos_close(handle);
}
