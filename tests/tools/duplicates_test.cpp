// trivia-db duplicates and the duplicate rows of an import: questions whose
// question lines, joined, are the same once case, blanks and punctuation
// are set aside, within a table and across both.
#include <gtest/gtest.h>

#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/curate/question_text.h"

namespace {

// Question numbers are stored with 10000000 added: stored(4) gives "10000004", which the commands
// print as 4.
std::string stored(int shown) { return std::to_string(10000000 + shown); }

struct COMPARED_CASE {
    std::vector<std::string> lines;  // Question1 to Question5
    const char* compared;
};

// Signs that change the meaning, such as + and *, stay in the text, so 2+2 and 2*2 are different
// questions. Blank lines between the parts add nothing, and a question of punctuation alone comes
// out empty.
const COMPARED_CASE compared_cases[] = {
    {{"Which planet is the largest?"}, "WHICHPLANETISTHELARGEST"},
    {{"  which PLANET is   the largest"}, "WHICHPLANETISTHELARGEST"},
    {{"Which planet", "", "is the", "largest?"}, "WHICHPLANETISTHELARGEST"},
    {{"Who painted the \"Mona-Lisa\"?"}, "WHOPAINTEDTHEMONALISA"},
    {{"What is 2+2?"}, "WHATIS2+2"},
    {{"What is 2*2?"}, "WHATIS2*2"},
    // ¿Dónde está el «río»?
    {{"\xA8" "D\xA2" "nde est\xA0 el \xAE" "r\xA1" "o\xAF?"}, "D\xA2" "NDEEST\xA0" "ELR\xA1" "O"},
    {{"Caf\x82 or CAF\x90"}, "CAF\x82" "ORCAF\x90"},  // code page 437's letters keep their case
    {{"?!?!.", "--", "()"}, ""},
};

TEST(ComparedTextTest, SetsAsideCaseBlanksAndPunctuationAcrossTheLines) {
    const std::vector<std::string> fields(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    const QUESTION_LINES lines = question_lines_of(fields);
    for (const COMPARED_CASE& c : compared_cases) {
        SCOPED_TRACE(c.lines[0]);
        RECORD record(QVX_FIELD_COUNT);
        // The positions of the five question lines in a stored record, so that the cases can list
        // their lines in reading order. Lines a case leaves out stay empty.
        const int positions[] = {QVX_QUESTION1, QVX_QUESTION2, QVX_QUESTION3, QVX_QUESTION4, QVX_QUESTION5};
        for (size_t l = 0; l < c.lines.size(); l++) record[static_cast<size_t>(positions[l])] = c.lines[l];
        std::vector<const char*> values;
        for (const std::string& value : record) values.push_back(value.c_str());
        // Starts filled to show that the result replaces what the string held and is not added to
        // it.
        std::string text = "left over";
        compared_text(lines, values.data(), text);
        EXPECT_EQ(text, c.compared);
    }
}

// Questions 1, 2 and 4 are equal although 4 is spread over three lines, and question 1 of the
// other table joins them. Question 9 pairs with advanced 2 across the hyphen and the quotes. The
// rest must stay apart: 5 and 6 differ in their sign, and advanced 3 goes one word further than
// qvx 3.
class DuplicatesTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        RECORD split = qvx_record(stored(4), "Which planet", "JUPITER");
        split[QVX_QUESTION2] = "is the";
        split[QVX_QUESTION3] = "LARGEST?";
        add_records("qvx", {qvx_record(stored(1), "Which planet is the largest?", "JUPITER"),
                            qvx_record(stored(2), "  which PLANET, is   the largest", "JUPITER"),
                            qvx_record(stored(3), "Which planet is the smallest?", "MERCURY"), split,
                            qvx_record(stored(5), "What is 2+2?", "4"), qvx_record(stored(6), "What is 2*2?", "4"),
                            qvx_record(stored(7), "?????", "A"), qvx_record(stored(8), "!!!!!", "B"),
                            qvx_record(stored(9), "Who painted the Mona-Lisa", "LEONARDO")});
        add_records("advanced", {advanced_record(stored(1), "which planet is the largest", "JUPITER"),
                                 advanced_record(stored(2), "Who painted the \"Mona Lisa\"?", "LEONARDO"),
                                 advanced_record(stored(3), "Which planet is the smallest moon?", "A")});
    }
};

TEST_F(DuplicatesTest, GroupsEqualQuestionsWithinATableAndAcrossBoth) {
    const RUN_RESULT both = run({"duplicates"});
    // The status is 1 when duplicates are found and 0 when there are none. A failure gives 1 as
    // well, so the error text has to be checked to tell the two apart.
    EXPECT_EQ(both.status, 1) << both.err;
    // A group is headed by the text of its first member as it is stored. The total counts members,
    // 4 + 2 = 6. Questions 7 and 8 both compare as empty text and still form no group.
    EXPECT_EQ(both.out,
              "qvx 1, qvx 2, qvx 4, advanced 1: Which planet is the largest?\n"
              "qvx 9, advanced 2: Who painted the Mona-Lisa\n"
              "6 questions in 2 groups of duplicates\n");
    EXPECT_EQ(both.err, "");

    const RUN_RESULT qvx = run({"duplicates", "qvx"});
    EXPECT_EQ(qvx.status, 1);
    EXPECT_EQ(qvx.out, "qvx 1, qvx 2, qvx 4: Which planet is the largest?\n3 questions in 1 group of duplicates\n");

    // The table name is taken in any case. The questions that advanced shares with qvx do not
    // count when it is searched alone.
    const RUN_RESULT advanced = run({"duplicates", "Advanced"});
    EXPECT_EQ(advanced.status, 0) << advanced.err;
    EXPECT_EQ(advanced.out, "no duplicates\n");
}

TEST_F(DuplicatesTest, AQuestionHeldUnderASharedNumberIsListedTwice) {
    // Number 3 is already taken by a question from SetUp, so two records now hold the same number
    // and the same text. Both are listed, which shows that records are grouped and not numbers.
    add_records("qvx", {qvx_record(stored(3), "Which planet is the SMALLEST", "MERCURY")});
    const RUN_RESULT result = run({"duplicates", "qvx"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("qvx 3, qvx 3: Which planet is the smallest?\n"), std::string::npos) << result.out;
}

TEST_F(DuplicatesTest, ATableThatCannotBeOpenedFailsTheSearch) {
    std::filesystem::remove(folder / "ADVANCED.DB");
    const RUN_RESULT result = run({"duplicates"});
    EXPECT_EQ(result.status, 1);
    // The table qvx has duplicates of its own, but none of them is printed once one of the two
    // tables can't be opened.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "trivia-db: cannot open advanced: ADVANCED.DB: no such file or directory\n");
}

class ImportDuplicatesTest : public TablesTest {
protected:
    // The base SetUp runs first because the lines after it already use the fixture's folder and
    // tables.
    void SetUp() override {
        TablesTest::SetUp();
        rows = folder / "rows.csv";
        add_records("qvx", {qvx_record(stored(1), "Which planet is the largest?", "JUPITER"),
                            qvx_record(stored(2), "Which river is the longest?", "NILE")});
        write_file(rows, "Question1,Answer1,retries,difflevel\n"
                         "which planet is the LARGEST,J,3,1\n"
                         "A new question here,N,3,1\n"
                         "\"a new question, here!\",N,3,1\n"
                         "Another fresh one,F,3,1\n");
    }
    std::filesystem::path rows;
    // The start of each message about a row of this file, so that the tests only spell out the
    // line and the reason.
    std::string source() const { return "trivia-db: " + rows.string() + ": "; }
};

TEST_F(ImportDuplicatesTest, DuplicateRowsAreImportedAndListed) {
    const RUN_RESULT result = run({"import", "qvx", rows.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Duplicates are also counted among the imported rows here: all 4 are added and 2 of them are
    // pointed out.
    EXPECT_EQ(result.out, "qvx: 4 rows read, 4 imported (4 added, 0 replaced), 0 refused, 2 duplicates, 0 folded\n");
    // A match in the table is named by its question number, a match earlier in the same file by
    // its line.
    EXPECT_EQ(without_copy_note(result.err), source() + "line 2: the same question as question 1\n" + source() +
                                                 "line 4: the same question as line 3\n");
    EXPECT_EQ(read_records("qvx").size(), 6u);
}

TEST_F(ImportDuplicatesTest, SkipDuplicatesLeavesThemOut) {
    const RUN_RESULT result = run({"import", "qvx", rows.string(), "--skip-duplicates"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "qvx: 4 rows read, 2 imported (2 added, 0 replaced), 0 refused, 2 duplicates left out, 0 folded\n");
    EXPECT_EQ(without_copy_note(result.err), source() + "line 2: the same question as question 1; left out\n" +
                                                 source() + "line 4: the same question as line 3; left out\n");
    const std::vector<RECORD> records = read_records("qvx");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2][QVX_QUESTION1], "A new question here");
    EXPECT_EQ(records[3][QVX_QUESTION1], "Another fresh one");
}

TEST_F(ImportDuplicatesTest, SkippedDuplicatesGoToTheRejectsFileWithTheRefusedRows) {
    write_file(rows, read_file(rows) + "Tiny,A,3,1\nWHICH RIVER IS THE LONGEST,N,3,1\n");
    const std::filesystem::path rejects = folder / "rejects.csv";
    const RUN_RESULT result =
        run({"import", "qvx", rows.string(), "--skip-duplicates", "--rejects", rejects.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Every row is counted once: 2 imported + 1 refused + 3 left out = 6 read. With a rejects file
    // a refused row doesn't stop the others, and the status stays 0.
    EXPECT_EQ(result.out, "qvx: 6 rows read, 2 imported (2 added, 0 replaced), 1 refused (in " + rejects.string() +
                              "), 3 duplicates left out (in " + rejects.string() + "), 0 folded\n");
    // The reasons stand in the last column of the rejects file and are not repeated as messages.
    EXPECT_EQ(without_copy_note(result.err), "");
    // The rows keep their own columns and their order in the file, whether refused or left out.
    // They are written anew, with quotes where needed and CR LF line ends, though the source had
    // plain LF.
    EXPECT_EQ(read_file(rejects), "Question1,Answer1,retries,difflevel,reason\r\n"
                                  "which planet is the LARGEST,J,3,1,line 2: the same question as question 1\r\n"
                                  "\"a new question, here!\",N,3,1,line 4: the same question as line 3\r\n"
                                  "Tiny,A,3,1,line 6: Question1 must have at least 5 characters\r\n"
                                  "WHICH RIVER IS THE LONGEST,N,3,1,line 7: the same question as question 2\r\n");
}

TEST_F(ImportDuplicatesTest, AReplacedQuestionIsNoDuplicateOfItself) {
    write_file(rows, "Number,Question1,Answer1\n"
                     "1,Which planet is the largest?,JUPITER\n"   // the same text as before
                     "2,WHICH PLANET IS THE LARGEST,J\n");        // now the text of question 1
    const RUN_RESULT replaced = run({"import", "qvx", rows.string(), "--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out,
              "qvx: 2 rows read, 2 imported (0 added, 2 replaced), 0 refused, 1 duplicate, 0 folded\n");
    EXPECT_EQ(without_copy_note(replaced.err), source() + "line 3: the same question as question 1\n");

    // A row that leaves the question lines out keeps those of its question.
    write_file(rows, "Number,Answer1\n1,SATURN\n");
    const RUN_RESULT kept = run({"import", "qvx", rows.string(), "--replace"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.out, "qvx: 1 row read, 1 imported (0 added, 1 replaced), 0 refused, 1 duplicate, 0 folded\n");
    // Questions 1 and 2 hold the same text since the first import. The row has no question lines,
    // so the lines kept from question 1 are compared, and they match question 2.
    EXPECT_EQ(without_copy_note(kept.err), source() + "line 2: the same question as question 2\n");
}

}  // namespace
