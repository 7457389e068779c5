// The import's options for files as people write them: --replace keeping
// what a file leaves out, --replace-whole, --rejects for JSON Lines,
// --default, --delimiter and the help that says which columns are needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

// The questions of qvx in number order: an update may move a record in the
// data file.
std::vector<RECORD> questions() {
    // The result is a sorted copy, so index 0 is the lowest question number wherever the data file
    // holds it.
    std::vector<RECORD> records = read_records("qvx");
    // Stored numbers are text with a fixed width of eight digits, such as 10000001, so comparing
    // the strings puts them in number order. Records with equal numbers keep their order in the
    // file.
    std::stable_sort(records.begin(), records.end(),
                     [](const RECORD& a, const RECORD& b) { return a[QVX_NUMBER] < b[QVX_NUMBER]; });
    return records;
}

// SetUp puts two questions into qvx and keeps a snapshot of them in `before`. Each test then runs
// the real import command on a small file and compares the table, the messages or the rejects file
// with what it expects.
class ImportOptionsTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        // This question fills both hints, two key words, retries and difficulty, so a replacement
        // that wrongly empties a column shows up as a difference from `before`.
        RECORD planet = qvx_record("10000001", "Which planet is the largest?", "JUPITER");
        planet[QVX_HINT1] = "A gas giant";
        planet[QVX_HINT2] = "Fifth from the Sun";
        planet[QVX_KEYW1] = "GAS";
        planet[QVX_KEYW2] = "GIANT";
        planet[QVX_RETRIES] = "5";
        planet[QVX_DIFFLEVEL] = "1";
        RECORD river = qvx_record("10000002", "Which river flows through Paris?", "SEINE");
        river[QVX_HINT1] = "It starts in Burgundy";
        add_records("qvx", {planet, river});
        // The snapshot goes through questions(), as the later comparisons do, so both sides are in
        // number order and a record that merely moved is no difference.
        before = questions();
    }

    // Writes `text` to `name` in the test's folder and runs "import qvx FILE" with the options
    // after the path. The tests for JSON Lines pass a name ending in .jsonl; the others keep the
    // CSV name. Nothing is asserted here, so a test can expect a failure as well as a success.
    RUN_RESULT import_text(const std::string& text, std::vector<std::string> options, const char* name = "in.csv") {
        const fs::path file = folder / name;
        write_file(file, text);
        std::vector<std::string> args = {"import", "qvx", file.string()};
        args.insert(args.end(), options.begin(), options.end());
        return run(args);
    }

    // What qvx held before the import. A refused import must leave questions() equal to it.
    std::vector<RECORD> before;
};

// The numbers 1 and 2 in the file mean the stored 10000001 and 10000002. The answers are in the
// file too, but "jupiter" becomes JUPITER, which the question already holds, so the expected
// records differ from `before` in Question1 alone.
TEST_F(ImportOptionsTest, ReplaceChangesOnlyTheColumnsTheFileHolds) {
    const RUN_RESULT result = import_text("Number,Question1,Answer1\n"
                                          "1,Which planet has the Great Red Spot?,jupiter\n"
                                          "2,Which river flows through Rouen?,seine\n",
                                          {"--replace"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "qvx: 2 rows read, 2 imported (0 added, 2 replaced), 0 refused, 0 folded\n");
    std::vector<RECORD> expected = before;
    expected[0][QVX_QUESTION1] = "Which planet has the Great Red Spot?";
    expected[1][QVX_QUESTION1] = "Which river flows through Rouen?";
    EXPECT_EQ(questions(), expected) << "hints, key words, retries and difficulty stay";
    EXPECT_EQ(run({"check", "qvx"}).out, "qvx: sound\n");
}

// The joined text is 40 + 1 + 40 = 81 characters, too long for one line of 60, so it breaks at the
// blank into two lines of 40. The answer, hints and key words have no column in this file and must
// stay.
TEST_F(ImportOptionsTest, AJoinedColumnReplacesEveryLineItStandsFor) {
    const std::string long_question(40, 'x');
    const RUN_RESULT result =
        import_text("Number,Question\n1,\"" + long_question + " " + long_question + "\"\n", {"--replace"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<RECORD> expected = before;
    expected[0][QVX_QUESTION1] = long_question;
    expected[0][QVX_QUESTION2] = long_question;
    EXPECT_EQ(questions(), expected);
}

// The same edit is tried twice. Without retries and difflevel the replacement would leave both
// empty, which the checks refuse; with both columns in the file it goes through.
TEST_F(ImportOptionsTest, ReplaceWholeEmptiesWhatTheFileLeavesOut) {
    const RUN_RESULT refused = import_text("Number,Question1,Answer1\n1,Which planet has rings?,saturn\n",
                                           {"--replace-whole"});
    EXPECT_EQ(refused.status, 1) << "an empty retry limit and difficulty are refused as before";
    EXPECT_NE(refused.err.find("line 2: retries must be a number from 1 to 20; difflevel must be a number from 1 "
                               "to 3\n"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(questions(), before);
    const RUN_RESULT result = import_text(
        "Number,Question1,Answer1,retries,difflevel\n1,Which planet has rings?,saturn,2,3\n", {"--replace-whole"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Starts with every field empty, so comparing whole records proves that the old hints and key
    // words are gone, not just that the new values arrived.
    RECORD whole(QVX_FIELD_COUNT);
    whole[QVX_NUMBER] = "10000001";
    whole[QVX_QUESTION1] = "Which planet has rings?";
    whole[QVX_ANSWER1] = "SATURN";
    whole[QVX_RETRIES] = "2";
    whole[QVX_DIFFLEVEL] = "3";
    EXPECT_EQ(questions()[0], whole);
}

// Number 1 exists and is updated, so its missing columns are no fault. Number 9 does not exist, so
// its row would add a question without an answer to what retries and difflevel are. That one row
// refuses the whole file, including the good change to number 1.
TEST_F(ImportOptionsTest, ARowThatAddsAQuestionNeedsWhatTheFileLeavesOut) {
    const RUN_RESULT result = import_text("Number,Question1,Answer1\n"
                                          "1,Which planet has the Great Red Spot?,jupiter\n"
                                          "9,Which planet has rings?,saturn\n",
                                          {"--replace"});
    EXPECT_EQ(result.status, 1);
    const std::string at = "trivia-db: " + (folder / "in.csv").string() + ": ";
    EXPECT_EQ(result.err, at + "line 3: retries must be a number from 1 to 20; difflevel must be a number from 1 to "
                               "3\n" +
                              at + "1 row gives no retries; --default retries=VALUE fills it\n" + at +
                              "1 row gives no difflevel; --default difflevel=VALUE fills it\n"
                              "trivia-db: import refused (1 problem in 2 rows); nothing was written\n");
    EXPECT_EQ(questions(), before);
    const RUN_RESULT filled = import_text("Number,Question1,Answer1\n"
                                          "1,Which planet has the Great Red Spot?,jupiter\n"
                                          "9,Which planet has rings?,saturn\n",
                                          {"--replace", "--default", "retries=4", "--default", "difflevel=2"});
    EXPECT_EQ(filled.status, 0) << filled.err;
    const std::vector<RECORD> records = questions();
    // Stops the test here if the count is wrong, because records[2] is read below. Number 9 sorts
    // after 1 and 2 and is therefore that third record.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0][QVX_RETRIES], "5") << "a default never replaces what a question holds";
    EXPECT_EQ(records[2][QVX_RETRIES], "4");
    EXPECT_EQ(records[2][QVX_DIFFLEVEL], "2");
}

// Row one has an empty difflevel and an empty hint, and the file has no retries column: the
// defaults fill all three. Row two keeps its own difficulty and hint. "DIFFLEVEL= 3 " also shows
// that the name matches in any case and that the blanks around a number go.
TEST_F(ImportOptionsTest, DefaultsFillEmptyCellsAndLeftOutColumns) {
    const RUN_RESULT result = import_text("Question1,Answer1,difflevel,Hint\n"
                                          "Which gas do plants breathe in?,carbon dioxide,,\n"
                                          "Which metal is liquid at room temperature?,mercury,1,It is also a planet\n",
                                          {"--default", "retries=2", "--default", "DIFFLEVEL= 3 ", "--default",
                                           "hint=Think of the periodic table"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Read in file order here: the two questions from SetUp come first, so the imported rows are
    // records 2 and 3.
    const std::vector<RECORD> records = read_records("qvx");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2][QVX_RETRIES], "2");
    EXPECT_EQ(records[2][QVX_DIFFLEVEL], "3");
    EXPECT_EQ(records[2][QVX_HINT1], "Think of the periodic table");
    EXPECT_EQ(records[3][QVX_DIFFLEVEL], "1");
    EXPECT_EQ(records[3][QVX_HINT1], "It is also a planet");
}

// One command line that must end with status 2, and what it prints.
struct USAGE_CASE {
    std::vector<std::string> options;
    // The exact error output, or "" to check the status alone.
    const char* said;
};

// A default is checked like a cell before it is used: its column must exist, 99 is outside 1 to
// 20, and the euro sign has no place in code page 437. The message shows that sign's three bytes
// as \x escapes. Number takes no default, and RETRIES after retries counts as the same column.
TEST_F(ImportOptionsTest, WrongDefaultsAreUsageErrors) {
    const USAGE_CASE cases[] = {
        {{"--default", "colour=red"}, "trivia-db: import: --default \"colour=red\": qvx has no column \"colour\"\n"},
        {{"--default", "retries"}, "trivia-db: import: --default \"retries\": give it as NAME=VALUE\n"},
        {{"--default", "=3"}, "trivia-db: import: --default \"=3\": give it as NAME=VALUE\n"},
        {{"--default", "Number=7"},
         "trivia-db: import: --default \"Number=7\": rows without a Number get the next free numbers\n"},
        {{"--default", "retries=99"},
         "trivia-db: import: --default \"retries=99\": retries must be a number from 1 to 20\n"},
        {{"--default", "keyw1=\xE2\x82\xAC"},
         "trivia-db: import: --default \"keyw1=\\xE2\\x82\\xAC\": keyw1: character U+20AC is not in code page 437\n"},
        {{"--default", "retries=3", "--default", "RETRIES=4"},
         "trivia-db: import: --default \"RETRIES=4\": column \"RETRIES\" is given twice\n"},
        {{"--delimiter", "pipe"}, ""},
    };
    for (const USAGE_CASE& c : cases) {
        const RUN_RESULT result = import_text("Question1,Answer1\nWhat is two and two?,four\n", c.options);
        // options[1] is the value after the first option name, which tells the cases apart when
        // one fails; every case needs at least two options for this.
        EXPECT_EQ(result.status, 2) << c.options[1];
        if (*c.said != '\0') {
            EXPECT_EQ(result.err, c.said);
        }
    }
    EXPECT_EQ(questions(), before);
}

// With no option the tab is found, although the question holds a comma that would split it if
// commas were used. Forcing the comma on a file with semicolons leaves its header as one long
// unknown column name. The option takes a name such as "comma" or the character itself.
TEST_F(ImportOptionsTest, TheDelimiterIsFoundOrForced) {
    const RUN_RESULT tabs = import_text("Question1\tAnswer1\tretries\tdifflevel\n"
                                        "Which planet is red, and why?\tmars\t3\t2\n",
                                        {});
    EXPECT_EQ(tabs.status, 0) << tabs.err;
    EXPECT_EQ(read_records("qvx").back()[QVX_QUESTION1], "Which planet is red, and why?");
    const std::string semicolons = "Question1;Answer1;retries;difflevel\nWhich moon is the largest?;ganymede;3;2\n";
    const RUN_RESULT forced = import_text(semicolons, {"--delimiter", "comma"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_NE(forced.err.find("line 1: unknown column \"Question1;Answer1;retries;difflevel\"\n"), std::string::npos)
        << forced.err;
    EXPECT_EQ(import_text(semicolons, {"--delimiter", ";"}).status, 0);
    // Two questions from SetUp, one from the file with tabs and one from the last import; the
    // forced comma added none.
    EXPECT_EQ(read_records("qvx").size(), 4u);
}

TEST_F(ImportOptionsTest, JsonLinesRejectsAreJsonLines) {
    const fs::path rejects = folder / "rejects.jsonl";
    const RUN_RESULT result = import_text(
        "{\"Question1\":\"Which planet is the hottest?\",\"Answer1\":\"venus\",\"retries\":3,\"difflevel\":2}\n"
        "{\"Question1\":\"Why?\",\"Answer1\":\"because\",\"retries\":3,\"difflevel\":2,\"reason\":\"old\"}\n"
        "{\"Question1\": oops}\n"
        "{\"Question1\":\"Which planet has a day longer than its year?\",\"Answer1\":\"venus\"}\n",
        {"--rejects", rejects.string()}, "in.jsonl");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "qvx: 4 rows read, 1 imported (1 added, 0 replaced), 3 refused (in " + rejects.string() +
                              "), 0 folded\n");
    // A rejected row keeps the columns it gave, with numbers written as strings, and the old
    // reason "old" gives way to the new one. The broken line has no columns to keep, so its text
    // survives inside the reason.
    EXPECT_EQ(read_file(rejects),
              "{\"Question1\":\"Why?\",\"Answer1\":\"because\",\"retries\":\"3\",\"difflevel\":\"2\",\"reason\":"
              "\"line 2: Question1 must have at least 5 characters\"}\n"
              "{\"reason\":\"line 3: not valid JSON: {\\\"Question1\\\": oops}\"}\n"
              "{\"Question1\":\"Which planet has a day longer than its year?\",\"Answer1\":\"venus\",\"reason\":"
              "\"line 4: retries must be a number from 1 to 20; difflevel must be a number from 1 to 3\"}\n");
    EXPECT_NE(result.err.find("1 row gives no retries; --default retries=VALUE fills it\n"), std::string::npos)
        << result.err;
    // Fixed, the rejects import as they are; their reasons are left alone.
    std::string fixed = read_file(rejects);
    // The 6 counts the quotes around Why? as well, so the whole JSON string is swapped.
    fixed.replace(fixed.find("\"Why?\""), 6, "\"Why is the sky blue?\"");
    // Removes the broken row's line: the length runs from the start of the line to its newline,
    // and the + 1 takes the newline too, so no empty line is left.
    fixed.erase(fixed.find("{\"reason\":\"line 3"), fixed.find('\n', fixed.find("{\"reason\":\"line 3")) -
                                                          fixed.find("{\"reason\":\"line 3") + 1);
    const RUN_RESULT again = import_text(fixed, {"--default", "retries=2", "--default", "difflevel=1"}, "fixed.jsonl");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_records("qvx").size(), 5u);
}

TEST_F(ImportOptionsTest, ACsvRowThatCannotBeSplitKeepsWhatItHas) {
    const fs::path rejects = folder / "rejects.csv";
    const RUN_RESULT result = import_text("Question1,Answer1,retries,difflevel\n"
                                          "What is 1,000 times 2?,2000,3,1\n"
                                          "What does \"RSVP\" mean?,reply,3,1\n"
                                          "Which is the largest moon?,ganymede,3,1\n",
                                          {"--rejects", rejects.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // The row with five fields is written back with all five, so its reason stands one column
    // further right than the header's. The row that could not be split goes whole into the first
    // cell, its quotes doubled, with three empty cells before the reason.
    EXPECT_EQ(read_file(rejects), "Question1,Answer1,retries,difflevel,reason\r\n"
                                  "What is 1,000 times 2?,2000,3,1,\"line 2: has 5 fields, the header has 4\"\r\n"
                                  "\"What does \"\"RSVP\"\" mean?,reply,3,1\",,,,line 3: a quote inside an unquoted "
                                  "field\r\n");
    EXPECT_EQ(read_records("qvx").size(), 3u);
}

// The row would be refused for its short question, so there is a reject to write. The command must
// stop as a usage error before that, or the rejects would overwrite the user's own file.
TEST_F(ImportOptionsTest, TheRejectsFileIsNeverTheFileBeingImported) {
    const fs::path file = folder / "in.csv";
    const std::string text = "Question1,Answer1,retries,difflevel\nWhy?,x,3,1\n";
    const RUN_RESULT result = import_text(text, {"--rejects", file.string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "trivia-db: import: --rejects " + file.string() + " is the file being imported\n");
    EXPECT_EQ(read_file(file), text);
}

// The second row is good, yet it must not be imported: if it were, the refused row would be
// recorded nowhere.
TEST_F(ImportOptionsTest, ARejectsFileThatCannotBeWrittenStopsTheImport) {
    const fs::path nowhere = folder / "no such folder" / "rejects.csv";
    const RUN_RESULT result = import_text("Question1,Answer1,retries,difflevel\nWhy?,x,3,1\nWhat is two and two?,four,3,1\n",
                                          {"--rejects", nowhere.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "trivia-db: the rejects file cannot be written (" + nowhere.string() +
                              ": no such file or directory); nothing was written\n");
    EXPECT_EQ(questions(), before);
}

// "Question" stands for Question1 to Question5, so a separate Question2 column collides with it.
// The fault is in the header, not in a row, so --rejects does not turn it into a partial import.
TEST_F(ImportOptionsTest, AFileThatGivesAFieldTwiceIsRefusedWhole) {
    const RUN_RESULT result = import_text("Question,Question2,Answer1\nA question,its second line,x\n",
                                          {"--rejects", (folder / "rejects.csv").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("line 1: columns \"Question\" and \"Question2\" both give Question2\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(questions(), before);
}

// Every line of every help fits a terminal of 80 columns.
TEST_F(ImportOptionsTest, HelpFitsEightyColumnsAndNamesTheRequiredColumns) {
    // The empty string stands for no command, which asks for the program's general help.
    for (const char* command : {"", "export", "import", "check", "stats", "repair", "delete", "find", "backup",
                                "restore"}) {
        std::vector<std::string> args;
        if (*command != '\0') args.emplace_back(command);
        args.emplace_back("--help");
        const RUN_RESULT help = run(args);
        EXPECT_EQ(help.status, 0) << command;
        std::istringstream lines(help.out);
        std::string line;
        while (std::getline(lines, line)) {
            // Characters, not bytes: the help shows ’ and Á as examples.
            size_t width = 0;
            // Counts the bytes that start a UTF-8 character; the bytes that continue one have the
            // form 10xxxxxx and are skipped. The three bytes of ’ (E2 80 99) therefore count as
            // one.
            for (unsigned char c : line) width += (c & 0xC0) != 0x80;
            EXPECT_LE(width, 80u) << command << ": " << line;
        }
    }
    const std::string import_help = run({"import", "--help"}).out;
    // Pieces of text, not whole lines, so the help can be wrapped differently as long as each
    // piece stays on one line.
    for (const char* said : {"for qvx also retries (1 to 20)", "and difflevel (1 hard,", "--default retries=3",
                             "--rejects FILE", "--ignore-columns NAME,...", "--replace-whole", "--strict"})
        EXPECT_NE(import_help.find(said), std::string::npos) << said << "\n" << import_help;
}

}  // namespace
