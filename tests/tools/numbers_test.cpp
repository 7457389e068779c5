// Question numbers held once: import refuses numbers the table or the file
// holds already, --replace updates the question of a number instead, delete
// removes questions by number, and neither touches a number two questions
// share.
#include <gtest/gtest.h>

#include <map>

#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with questions 1, 2, 3 and 5, stored as 10000001 and so on. Number 4 is left
// free for the tests of ranges and missing numbers.
class NumbersTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        add_records("qvx", {qvx_record("10000001", "Question one", "A"), qvx_record("10000002", "Question two", "B"),
                            qvx_record("10000003", "Question three", "C"),
                            qvx_record("10000005", "Question five", "E")});
    }

    // Writes the text beside the data folder, not in it, and removes it after the run; messages of
    // the import quote this path, which ends in .csv.
    RUN_RESULT import_text(const std::string& text, std::vector<std::string> options = {}) {
        const fs::path file = folder.string() + ".csv";
        write_file(file, text);
        std::vector<std::string> args = {"import", "qvx", file.string()};
        args.insert(args.end(), options.begin(), options.end());
        RUN_RESULT result = run(args);
        fs::remove(file);
        return result;
    }

    std::vector<std::string> numbers() {
        std::vector<std::string> stored;
        for (const RECORD& record : read_records("qvx")) stored.push_back(record[QVX_NUMBER]);
        return stored;
    }
};

TEST_F(NumbersTest, ANumberTheTableHoldsIsRefusedLikeAnyBadRow) {
    const std::string data = read_file(folder / "QVX.DB");
    const RUN_RESULT result = import_text(
        "Number,Question1,Answer1,retries,difflevel\n"
        "2,A second question two,X,1,1\n"
        "7,A new question seven,X,1,1\n"
        "7,Seven once more,X,1,1\n"
        ",Numbered after seven,X,1,1\n");
    EXPECT_EQ(result.status, 1);
    const std::string at = "trivia-db: " + folder.string() + ".csv: line ";
    EXPECT_EQ(result.err, at + "2: question 2 exists already (give --replace to update it)\n" + at +
                              "4: question 7 is given on line 3 already\n" +
                              "trivia-db: import refused (2 problems in 4 rows); nothing was written\n");
    EXPECT_EQ(read_file(folder / "QVX.DB"), data);
}

TEST_F(NumbersTest, ExportEditImportWithReplaceIsARoundTrip) {
    const RUN_RESULT exported = run({"export", "qvx"});
    ASSERT_EQ(exported.status, 0);
    std::string edited = exported.out;
    const size_t at = edited.find("Question two");
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, 12, "Question two now much longer than it was");
    // The row gives no number, so it gets 6, one past the highest in use; the free 4 is not
    // filled.
    edited += ",A brand new question,,,,,NEW,,,,,,,,,4,1\r\n";
    const RUN_RESULT replaced = import_text(edited, {"--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "qvx: 5 rows read, 5 imported (1 added, 4 replaced), 0 refused, 0 folded\n");
    const std::vector<RECORD> records = read_records("qvx");
    // Had the import added its five rows beside the four stored, there would be nine.
    ASSERT_EQ(records.size(), 5u) << "nothing was duplicated";
    std::map<std::string, std::string> questions;
    for (const RECORD& record : records) questions[record[QVX_NUMBER]] = record[QVX_QUESTION1];
    EXPECT_EQ(questions["10000002"], "Question two now much longer than it was");
    EXPECT_EQ(questions["10000006"], "A brand new question");
    EXPECT_EQ(questions["10000005"], "Question five");
    EXPECT_EQ(run({"check", "qvx"}).out, "qvx: sound\n");
    // The same file again changes nothing but replaces every question.
    const RUN_RESULT again = import_text(run({"export", "qvx"}).out, {"--replace"});
    EXPECT_EQ(again.out, "qvx: 5 rows read, 5 imported (0 added, 5 replaced), 0 refused, 0 folded\n");
    // The vectors are compared whole, so the second pass must also leave the records in the same
    // order.
    EXPECT_EQ(read_records("qvx"), records);
}

TEST_F(NumbersTest, SharedNumbersAreNeverReplacedOrDeleted) {
    // add_records puts in the second 10000003 directly; an import without --replace would refuse
    // that number.
    add_records("qvx", {qvx_record("10000003", "Another question three", "D")});
    const RUN_RESULT checked = run({"check", "qvx"});
    // A shared number is only a warning: the table is still sound and the status stays 0.
    EXPECT_EQ(checked.status, 0);
    EXPECT_TRUE(checked.out.starts_with("qvx: sound\nqvx: warning: question 3 is held by 2 questions (at offsets "))
        << checked.out;
    const std::string data = read_file(folder / "QVX.DB");
    const RUN_RESULT replaced = import_text("Number,Question1,Answer1,retries,difflevel\n3,Which three?,X,1,1\n",
                                            {"--replace"});
    EXPECT_EQ(replaced.status, 1);
    EXPECT_NE(replaced.err.find("line 2: question 3 is held by 2 questions (at offsets "), std::string::npos)
        << replaced.err;
    EXPECT_NE(replaced.err.find("; it cannot be replaced\n"), std::string::npos) << replaced.err;
    // Question 2 is held once and could go, but the shared 3 in the same range stops the whole
    // command.
    const RUN_RESULT deleted = run({"delete", "qvx", "2-3"});
    EXPECT_EQ(deleted.status, 1);
    EXPECT_NE(deleted.err.find("trivia-db: qvx: question 3 is held by 2 questions (at offsets "), std::string::npos)
        << deleted.err;
    EXPECT_NE(deleted.err.find("nothing was deleted"), std::string::npos);
    EXPECT_EQ(read_file(folder / "QVX.DB"), data);
}

TEST_F(NumbersTest, DeleteListsWhatItRemoved) {
    // The second 2 counts once, and a range may have gaps: 4-5 needs only question 5 to exist.
    // That leaves 2 and 5 to delete.
    const RUN_RESULT deleted = run({"delete", "qvx", "2", "4-5", "2"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out,
              "deleted question 2: Question two\ndeleted question 5: Question five\ndeleted 2 questions from qvx\n");
    EXPECT_EQ(without_copy_note(deleted.err), "");
    EXPECT_EQ(numbers(), (std::vector<std::string>{"10000001", "10000003"}));
    EXPECT_EQ(run({"check", "qvx"}).out, "qvx: sound\n");
    // The table name may be given in capitals; the output prints it in small letters.
    const RUN_RESULT one = run({"delete", "QVX", "1"});
    EXPECT_EQ(one.out, "deleted question 1: Question one\ndeleted 1 question from qvx\n");
}

TEST_F(NumbersTest, UnknownNumbersChangeNothingUnlessTheyMayBeMissing) {
    const std::string data = read_file(folder / "QVX.DB");
    // Question 1 exists but is kept, because 4 and 6-9 find nothing. A range is reported only when
    // no number in it is held, and then in one line.
    const RUN_RESULT refused = run({"delete", "qvx", "1", "4", "6-9"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "trivia-db: qvx: there is no question 4\ntrivia-db: qvx: there are no questions 6 to 9\n"
              "trivia-db: nothing was deleted (give --ignore-missing to delete the others)\n");
    EXPECT_EQ(read_file(folder / "QVX.DB"), data);
    // With the option the missing number is still reported on standard error, but the status is 0
    // and question 1 goes.
    const RUN_RESULT ignored = run({"delete", "qvx", "1", "4", "--ignore-missing"});
    EXPECT_EQ(ignored.status, 0);
    EXPECT_EQ(ignored.out, "deleted question 1: Question one\ndeleted 1 question from qvx\n");
    EXPECT_EQ(without_copy_note(ignored.err), "trivia-db: qvx: there is no question 4\n");
}

TEST_F(NumbersTest, MalformedNumbersAreUsageErrors) {
    // Zero, a word, an open range, a range that runs backwards and one with three parts are
    // refused; so is 90000000, which with 10000000 added would take nine digits instead of eight.
    for (const char* word : {"0", "x", "5-", "9-5", "90000000", "1-2-3"}) {
        const RUN_RESULT result = run({"delete", "qvx", word});
        // Status 2 marks a command that is given wrongly, 1 one that the table's contents refuse.
        EXPECT_EQ(result.status, 2) << word;
        EXPECT_NE(result.err.find(std::string("\"") + word + "\""), std::string::npos) << result.err;
    }
    EXPECT_EQ(run({"delete", "userfile", "1"}).status, 2);
    EXPECT_EQ(numbers().size(), 4u);
}

TEST_F(NumbersTest, DeletingFromTheAdvancedTable) {
    add_records("advanced", {{"An advanced one", "", "10000004", "YES", "", "", "", "", "", "", "", "", "", "", ""}});
    // The range covers question numbers that qvx holds too; the count of four below shows that
    // only the named table is touched.
    const RUN_RESULT deleted = run({"delete", "advanced", "1-10"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "deleted question 4: An advanced one\ndeleted 1 question from advanced\n");
    EXPECT_TRUE(read_records("advanced").empty());
    EXPECT_EQ(numbers().size(), 4u);
}

}  // namespace
