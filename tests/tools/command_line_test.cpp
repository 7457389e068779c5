/*
 * Tests the command line as a whole: exit statuses, which stream a message goes to, and options
 * that must not outlast a run. Most tests pass arguments through the run helpers and look at the
 * returned status and texts. Two call trivia_db_main directly, because they need an output stream
 * or a folder argument of their own. Status 2 stands for a command line that cannot be accepted,
 * and status 1 for a valid command that failed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/files/dos_file.h"
#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

// The two texts are searched for, not compared whole. An empty one is found at position 0 of any
// output, so it does not demand that the stream stayed empty.
struct STATUS_CASE {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out_has;  // "" for nothing to look for
    const char* err_has;
};

const STATUS_CASE status_cases[] = {
    {"no command", {}, 2, "", "A subcommand is required"},
    {"program help", {"--help"}, 0, "export", ""},
    {"version", {"--version"}, 0, "trivia-db 1.0", ""},
    {"command help", {"import", "--help"}, 0, "FILE", ""},
    {"unknown command", {"drop"}, 2, "", "subcommand"},
    {"export without a table", {"export"}, 2, "", "TABLE is required"},
    {"export of an unknown table", {"export", "players"}, 2, "", "players"},
    {"a path as table name", {"export", "..\\qvx"}, 2, "", "qvx"},
    {"unknown format", {"export", "qvx", "--format", "xml"}, 2, "", "xml"},
    {"import into userfile", {"import", "userfile", "x.csv"}, 2, "", "userfile"},
    {"import of a missing file", {"import", "qvx", "/nonexistent/x.csv"}, 2, "", "x.csv"},
    {"check of an unknown table", {"check", "qvx", "nope"}, 2, "", "nope"},
    {"stats takes no table", {"stats", "qvx"}, 2, "", "qvx"},
    {"export", {"export", "qvx"}, 0, "Number,Question1,Question2", ""},
    {"export json", {"export", "config", "--format", "JSON"}, 0, "{\"BBS\":\"Halcyra BBS\"", ""},
    {"a page cache of 1 MiB", {"--cache-mb", "1", "export", "qvx"}, 0, "Number,Question1,Question2", ""},
    {"a page cache of 64 MiB", {"--cache-mb", "64", "stats"}, 0, "qvx", ""},
    {"no page cache", {"--cache-mb", "0", "stats"}, 2, "", "--cache-mb"},
    {"a page cache above 64 MiB", {"--cache-mb", "65", "stats"}, 2, "", "--cache-mb"},
    {"a page cache size that is no number", {"--cache-mb", "lots", "stats"}, 2, "", "--cache-mb"},
};

// All rows share one set of tables. That works because the successful ones only read and both
// imports are refused.
TEST_F(TablesTest, ExitStatuses) {
    for (const STATUS_CASE& c : status_cases) {
        const RUN_RESULT result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.err;
        EXPECT_NE(result.out.find(c.out_has), std::string::npos) << c.name << "\n" << result.out;
        EXPECT_NE(result.err.find(c.err_has), std::string::npos) << c.name << "\n" << result.err;
    }
}

TEST_F(TablesTest, ThePageCacheSizeHoldsForOneRunOnly) {
    // The header names four columns and leaves out Number, so the import has to cope with absent
    // fields; reading the records back shows that all 300 rows were stored.
    std::string rows = "Question1,Answer1,retries,difflevel\n";
    for (int i = 0; i < 300; i++) rows += "Question number " + std::to_string(i) + ",A,1,1\n";
    const std::filesystem::path file = folder / "many.csv";
    write_file(file, rows);
    // The cache size is a setting of the process, so one left behind by a run would carry over
    // into whatever follows.
    const uint64_t before = dos_cache_bytes();
    const RUN_RESULT result = run({"--cache-mb", "2", "import", "qvx", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dos_cache_bytes(), before);
    EXPECT_EQ(read_records("qvx").size(), 300u);
}

TEST_F(TablesTest, OutputThatCannotBeWrittenIsAFailure) {
    for (const char* command : {"export", "check", "stats"}) {
        // The strings must outlive argv, which points into them; argv takes writable characters
        // and ends with a null pointer, as for main.
        std::string args[] = {"trivia-db", "--dir", folder.string(), command, "qvx"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
        // stats accepts no table, so its count stops at 4 and "qvx" is never seen.
        const int argc = std::string(command) == "stats" ? 4 : 5;
        // A stream built on a null buffer is in the bad state from the start, so every write to it
        // fails.
        std::ostream broken(nullptr);
        std::ostringstream err;
        EXPECT_EQ(trivia_db_main(argc, argv, broken, err), 1) << command;
        EXPECT_EQ(err.str(), "trivia-db: the output cannot be written\n") << command;
    }
}

// The two commands report the same failure in different places: export writes it to the error
// stream, while check gives it as the table's result on the normal output.
TEST(CommandLine, AFolderWithoutTablesFailsWithStatusOne) {
    const std::filesystem::path empty = make_folder();
    const RUN_RESULT exported = run_trivia_db(empty, {"export", "qvx"});
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err, "trivia-db: cannot open qvx: QVX.DB: no such file or directory\n");
    const RUN_RESULT checked = run_trivia_db(empty, {"check", "advanced"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, "advanced: cannot be checked: ADVANCED.DB: no such file or directory\n");
    remove_folder(empty);
}

// A folder that does not exist is a usage error with status 2, unlike an existing folder without
// tables, which gives 1.
TEST(CommandLine, AMissingDataFolderIsAUsageError) {
    char program[] = "trivia-db";
    char dir[] = "--dir";
    char path[] = "/nonexistent/folder";
    char command[] = "stats";
    char* argv[] = {program, dir, path, command, nullptr};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(trivia_db_main(4, argv, out, err), 2);
    EXPECT_NE(err.str().find("/nonexistent/folder"), std::string::npos) << err.str();
}

}  // namespace
