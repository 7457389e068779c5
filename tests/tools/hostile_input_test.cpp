// Import files that try to take the program's time or memory, and the
// messages an operator acts on: every one ends in a short, clear refusal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "platform/files/host_io.h"
#include "tablestore/db.h"

#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

namespace fs = std::filesystem;

// Gives import oversized, malformed or unusual input and checks the exit status and the wording of
// the answer. import() writes a text to one scratch file and runs the command on it, and
// refusal_prefix() builds the start of the messages that name that file. The tables are not
// emptied between two imports of the same test, so later record counts include the rows of earlier
// ones.
class HostileInputTest : public TablesTest {
protected:
    fs::path file;

    void SetUp() override {
        TablesTest::SetUp();
        // The scratch file lies beside the table folder, not in it, so TearDown removes it
        // separately.
        file = folder.string() + ".in";
    }
    void TearDown() override {
        fs::remove(file);
        TablesTest::TearDown();
    }

    // Overwrites the scratch file on each call; the options follow the file name on the command
    // line.
    RUN_RESULT import(const std::string& text, std::vector<std::string> options = {}) {
        write_file(file, text);
        std::vector<std::string> args = {"import", "qvx", file.string()};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }

    std::string refusal_prefix() const { return "trivia-db: " + file.string() + ": "; }
};

// 100,000 columns or keys once took minutes (the duplicate checks compared
// every name with every other); now they are refused like any bad row.
TEST_F(HostileInputTest, ThousandsOfColumnsOrKeysAreRefusedLikeAnyBadRow) {
    constexpr int MANY = 100000;
    // question1 repeats Question1 in another case, which counts as the same column.
    std::string header = "Question1,Answer1,question1";
    for (int i = 0; i < MANY; i++) header += ",c" + std::to_string(i);
    // The header has 100,003 columns, so a row of 100,002 commas has just as many fields and
    // raises no field count problem. The header is about 689,000 bytes long, under the 1 MiB
    // limit, so it is the column checks that are tested here.
    const RUN_RESULT csv = import(header + "\n" + std::string(MANY + 2, ',') + "\n");
    EXPECT_EQ(csv.status, 1);
    EXPECT_NE(csv.err.find(refusal_prefix() + "line 1: column \"question1\" is given twice\n"), std::string::npos)
        << csv.err.substr(0, 300);
    EXPECT_NE(csv.err.find(refusal_prefix() + "line 1: unknown column \"c0\"\n"), std::string::npos);
    EXPECT_NE(csv.err.find("more problems are not listed"), std::string::npos);

    // A line of 100,000 keys is longer than any line an import takes.
    std::string line = "{\"Question1\":\"x\"";
    // A key takes 8 bytes plus its digits, which makes about 1.29 million bytes for 100,000 keys,
    // over the limit of 1,048,576. Half as many, below, take about 639,000 and get through to the
    // key checks.
    for (int i = 0; i < MANY; i++) line += ",\"k" + std::to_string(i) + "\":\"v\"";
    EXPECT_EQ(import(line + "}\n").err, refusal_prefix() + "line 1 is longer than 1 MiB; nothing was written\n");
    line = "{\"Question1\":\"x\"";
    for (int i = 0; i < MANY / 2; i++) line += ",\"k" + std::to_string(i) + "\":\"v\"";
    // The line is left without its closing brace so that it can be used twice, first with a
    // repeated key and then without. A repeated key is the row's only reported problem, although
    // its other keys are unknown too.
    const RUN_RESULT json = import(line + ",\"k7\":\"again\"}\n");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, refusal_prefix() + "line 1: column \"k7\" is given twice\n" +
                            "trivia-db: import refused (1 problem in 1 row); nothing was written\n");
    const RUN_RESULT unknown = import(line + "}\n");
    // The names stop at k9 and the rest become a count, so one row cannot fill the screen with
    // messages.
    EXPECT_NE(unknown.err.find("unknown column \"k9\"; 49994 more problems\n"), std::string::npos)
        << unknown.err.substr(0, 600);
}

TEST_F(HostileInputTest, AnOverlongRowOrLineIsRefusedWithItsLineNumber) {
    const std::string long_text(1024 * 1024 + 1, 'x');
    const RUN_RESULT json = import("{\"Question1\":\"short\"}\n{\"Question1\":\"" + long_text + "\"}\n");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, refusal_prefix() + "line 2 is longer than 1 MiB; nothing was written\n");
    // Neither physical line is too long at 600,000 bytes, but the quotes join them into one row of
    // about 1.2 million. The limit therefore has to hold for rows as well, and the message names
    // the line where the row starts.
    const RUN_RESULT quoted = import("Question1,Answer1\n\"" + std::string(600000, 'q') + "\n" +
                                     std::string(600000, 'q') + "\",A\n");
    EXPECT_EQ(quoted.status, 1);
    EXPECT_NE(quoted.err.find(refusal_prefix() + "line 2: the row is longer than 1 MiB\n"), std::string::npos)
        << quoted.err.substr(0, 300);
}

TEST_F(HostileInputTest, AnEndlessStreamEndsWithOneLine) {
    // /dev/zero has neither a line end nor an end of file, so only the length limit stops the
    // reading; without it this test would not return.
    const RUN_RESULT zero = run({"import", "qvx", "/dev/zero"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "trivia-db: /dev/zero: line 1 is longer than 1 MiB; nothing was written\n");
}

TEST_F(HostileInputTest, AtMostAHundredRefusalsAreListed) {
    std::string rows = "Question1,Answer1,retries,difflevel\n";
    // "Shrt" has four characters and the minimum is five, so each of the 250 rows has exactly one
    // problem.
    for (int i = 0; i < 250; i++) rows += "Shrt,A,1,1\n";
    const RUN_RESULT result = import(rows);
    EXPECT_EQ(result.status, 1);
    std::istringstream lines(result.err);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 102u);
    EXPECT_EQ(got[99], refusal_prefix() + "line 101: Question1 must have at least 5 characters");
    EXPECT_EQ(got[100], refusal_prefix() +
                            "150 more problems are not listed (--rejects FILE imports the other rows and writes "
                            "these to FILE)");
    EXPECT_EQ(got[101], "trivia-db: import refused (250 problems in 250 rows); nothing was written");
}

TEST_F(HostileInputTest, OneOfAThingIsSaidInTheSingular) {
    const RUN_RESULT refused = import("Question1,Answer1,retries,difflevel\nShrt,A,1,1\n");
    EXPECT_NE(refused.err.find("import refused (1 problem in 1 row)"), std::string::npos) << refused.err;
    const RUN_RESULT one = import("Question1,Answer1,retries,difflevel\nLong enough,A,1,1\n");
    EXPECT_EQ(one.out, "qvx: 1 row read, 1 imported (1 added, 0 replaced), 0 refused, 0 folded\n");
    const RUN_RESULT fields = import("Question1,Answer1\nx\n");
    EXPECT_NE(fields.err.find("line 2: has 1 field, the header has 2"), std::string::npos) << fields.err;
}

TEST_F(HostileInputTest, CrOnlyLineEndsAreLineEnds) {
    // If a lone CR did not end a line, the whole text would be read as a header with no rows.
    const RUN_RESULT csv = import("Question1,Answer1,retries,difflevel\rFirst question,A,1,1\rSecond one,B,2,2\r");
    EXPECT_EQ(csv.status, 0) << csv.err;
    const RUN_RESULT json = import("{\"Question1\":\"Third one\",\"Answer1\":\"C\",\"retries\":1,\"difflevel\":1}\r"
                                   "{\"Question1\":\"Fourth one\",\"Answer1\":\"D\",\"retries\":1,\"difflevel\":1}\r");
    EXPECT_EQ(json.status, 0) << json.err;
    // Two rows from the CSV and two from the JSON Lines, which were added to the same table.
    EXPECT_EQ(read_records("qvx").size(), 4u);
}

TEST_F(HostileInputTest, JsonLinesAreRecognisedWithoutTheOption) {
    // A byte order mark, an empty line and an indent come before the first brace; the format must
    // be recognised past all three.
    const std::string json = "\xEF\xBB\xBF\n  {\"Question1\":\"From JSON Lines\",\"Answer1\":\"A\",\"retries\":1,"
                             "\"difflevel\":1}\n";
    const RUN_RESULT guessed = import(json);
    EXPECT_EQ(guessed.status, 0) << guessed.err;
    const RUN_RESULT told_csv = import(json, {"--format", "csv"});
    // A format given by option is not silently replaced by the recognised one: the import refuses
    // and names the option to use.
    EXPECT_EQ(told_csv.status, 1);
    EXPECT_EQ(told_csv.err,
              refusal_prefix() + "it holds JSON Lines, not CSV: give --format json; nothing was written\n");
    EXPECT_EQ(read_records("qvx").size(), 1u);
}

TEST_F(HostileInputTest, StandardInputIsReadForADash) {
    // The program's main is called directly so that the test can hand it an input stream. argv
    // needs writable characters, so it points into these strings, which must outlive both calls.
    // The closing null is not counted in the 6.
    std::string args[] = {"trivia-db", "--dir", folder.string(), "import", "qvx", "-"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(),
                    nullptr};
    std::istringstream in("Question1,Answer1,retries,difflevel\nTyped on standard input,A,1,1\n");
    std::ostringstream out, err;
    db_shutdown();
    EXPECT_EQ(trivia_db_main(6, argv, out, err, false, &in), 0) << err.str();
    EXPECT_EQ(out.str(), "qvx: 1 row read, 1 imported (1 added, 0 replaced), 0 refused, 0 folded\n");
    // The message must say "standard input" where a file's name would stand, not the dash that was
    // typed.
    std::istringstream bad("Question1\nShort\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(trivia_db_main(6, argv, out2, err2, false, &bad), 1);
    EXPECT_NE(err2.str().find("trivia-db: standard input: line 2: "), std::string::npos) << err2.str();
}

TEST_F(HostileInputTest, ErrorsNameTheFileAndTheReason) {
    write_file(file, "Question1\n");
    fs::permissions(file, fs::perms::none);
    const RUN_RESULT unreadable = run({"import", "qvx", file.string()});
    // The permissions come back before any check, because the file is written again below.
    fs::permissions(file, fs::perms::owner_all);
    // Root can read the file whatever its permission bits say, so the refusal is expected only for
    // other users.
    if (geteuid() != 0) {
        EXPECT_EQ(unreadable.err, refusal_prefix() + "permission denied; nothing was written\n");
    }
    write_file(file, "Question1,Answer1,retries,difflevel\nLong enough,A,1,1\n");
    // The fault stays set until it is cleared, so it is cleared before the result is checked and
    // cannot reach later tests. Here the table file is refused, not the import file, and the
    // message names QVX.DB.
    host_fault_refuse_writable_opens(EACCES);
    const RUN_RESULT read_only = run({"import", "qvx", file.string()});
    host_fault_clear();
    EXPECT_EQ(read_only.err, "trivia-db: cannot open qvx: QVX.DB: permission denied\n");
}

TEST_F(HostileInputTest, HelpListsTheExitStatusesAndTheColumns) {
    const RUN_RESULT help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* said : {"Exit status: 0 success", "2 usage error", "128 + N", "repair", "restore", "find"})
        EXPECT_NE(help.out.find(said), std::string::npos) << said;
    const RUN_RESULT import_help = run({"import", "--help"});
    // Help lists the columns in stored order, with hint1 first for qvx, unlike an export, which
    // starts with Number.
    EXPECT_NE(import_help.out.find("Columns of qvx: hint1, hint2, Question1, Question5, Number, Answer1, keyw1"),
              std::string::npos)
        << import_help.out;
    EXPECT_NE(import_help.out.find("Columns of advanced: Question1, Question5, Number, Answer1"), std::string::npos);
    EXPECT_NE(import_help.out.find("--replace"), std::string::npos);
}

}  // namespace
