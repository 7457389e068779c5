// Exports that compare line by line: questions in number order, columns in
// a reader's order or as --columns asks, and --joined texts that import
// back as they went out.
#include <gtest/gtest.h>

#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs export over a small qvx table and compares its output with exact expected text, line ends
// included. SetUp stores questions 9, 2 and 5 in that order, so number order (2, 5, 9) and data
// file order (9, 2, 5) give different output. The records also hold a text ending in a comma, a
// gap between question lines and hints made of blanks, which the plain and joined forms write
// differently. The joined test works in a second folder as well and has to switch back to the
// fixture's own.
class ExportOrderTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        // The stored number 10000009 goes out as 9. The comma that ends this line makes the CSV
        // writer quote the field.
        RECORD nine = qvx_record("10000009", "Which planet has the most moons,", "SATURN");
        nine[QVX_QUESTION2] = "counting the small ones?";
        nine[QVX_HINT1] = "It has rings";
        // A hint of 59 blanks is not an empty one: the plain export writes the blanks out, while
        // the joined Hint drops them.
        nine[QVX_HINT2] = std::string(59, ' ');
        RECORD two = qvx_record("10000002", "Which is the largest planet?", "JUPITER");
        two[QVX_HINT1] = std::string(59, ' ');
        two[QVX_HINT2] = std::string(59, ' ');
        two[QVX_KEYW1] = "GAS";
        RECORD five = qvx_record("10000005", "Which planet is closest", "MERCURY");
        // Question2 stays empty, so joining must step over the gap with one space: "Which planet
        // is closest" and "to the Sun?" become "Which planet is closest to the Sun?".
        five[QVX_QUESTION3] = "to the Sun?";
        five[QVX_HINT1] = "Named after";
        five[QVX_HINT2] = "a messenger";
        add_records("qvx", {nine, two, five});
    }
};

TEST_F(ExportOrderTest, QuestionsGoOutInNumberOrderWithTheirColumnsInAReadersOrder) {
    const RUN_RESULT result = run({"export", "qvx"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string blanks(59, ' ');
    EXPECT_EQ(result.out,
              "Number,Question1,Question2,Question3,Question4,Question5,Answer1,hint1,hint2,keyw1,keyw2,keyw3,"
              "keyw4,keyw5,keyw6,retries,difflevel\r\n"
              "2,Which is the largest planet?,,,,,JUPITER," + blanks + "," + blanks + ",GAS,,,,,,3,2\r\n"
              "5,Which planet is closest,,to the Sun?,,,MERCURY,Named after,a messenger,,,,,,,3,2\r\n"
              "9,\"Which planet has the most moons,\",counting the small ones?,,,,SATURN,It has rings," + blanks +
                  ",,,,,,,3,2\r\n");
    // The values are given by position, in the table's stored order, where the number comes third.
    // The export still puts Number first, and its header ends at keyw6 because advanced has no
    // retries or difflevel.
    add_records("advanced", {{"An advanced one", "", "10000004", "YES", "", "", "", "", "", "", "", "", "", "", ""}});
    EXPECT_EQ(run({"export", "advanced"}).out,
              "Number,Question1,Question2,Question3,Question4,Question5,Answer1,hint1,hint2,keyw1,keyw2,keyw3,"
              "keyw4,keyw5,keyw6\r\n"
              "4,An advanced one,,,,,YES,,,,,,,,\r\n");
}

TEST_F(ExportOrderTest, ColumnsChooseAndOrderWhatIsWritten) {
    // Column names match in any case and are written in the table's own spelling, so NUMBER comes
    // out as Number. Question is not a stored column but the joined text of the question lines.
    EXPECT_EQ(run({"export", "qvx", "--columns", "answer1,NUMBER,Question"}).out,
              "Answer1,Number,Question\r\n"
              "JUPITER,2,Which is the largest planet?\r\n"
              "MERCURY,5,Which planet is closest to the Sun?\r\n"
              "SATURN,9,\"Which planet has the most moons, counting the small ones?\"\r\n");
    // Both hints of question 2 are blanks, so its Hint is an empty string. JSON numbers go out as
    // strings.
    EXPECT_EQ(run({"export", "qvx", "--columns", "Number,Hint", "--format", "json"}).out,
              "{\"Number\":\"2\",\"Hint\":\"\"}\n"
              "{\"Number\":\"5\",\"Hint\":\"Named after a messenger\"}\n"
              "{\"Number\":\"9\",\"Hint\":\"It has rings\"}\n");
    EXPECT_EQ(run({"export", "config", "--columns", "SysOp,BBS"}).out, "SysOp,BBS\r\nTobrin,Halcyra BBS\r\n");

    const RUN_RESULT unknown = run({"export", "qvx", "--columns", "Number,colour"});
    EXPECT_EQ(unknown.status, 2);
    // The column list is checked before any output, so a refused export leaves not even a header
    // behind.
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "trivia-db: export: --columns: qvx has no column \"colour\"\n");
    const RUN_RESULT joined_config = run({"export", "config", "--joined"});
    EXPECT_EQ(joined_config.status, 2);
    EXPECT_EQ(joined_config.err, "trivia-db: export: --joined is for the question tables qvx and advanced\n");
    EXPECT_EQ(run({"export", "config", "--columns", "Question"}).status, 2) << "only questions have joined columns";
    // The player's question number is a field of its own.
    EXPECT_EQ(run({"export", "userfile", "--columns", "Question"}).out, "question\r\n");
}

TEST_F(ExportOrderTest, JoinedTextsGoOutAndComeBackAsTheyWent) {
    const RUN_RESULT joined = run({"export", "qvx", "--joined"});
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out,
              "Number,Question,Answer1,Hint,keyw1,keyw2,keyw3,keyw4,keyw5,keyw6,retries,difflevel\r\n"
              "2,Which is the largest planet?,JUPITER,,GAS,,,,,,3,2\r\n"
              "5,Which planet is closest to the Sun?,MERCURY,Named after a messenger,,,,,,,3,2\r\n"
              "9,\"Which planet has the most moons, counting the small ones?\",SATURN,It has rings,,,,,,,3,2\r\n");
    for (const char* format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const std::string out = run({"export", "qvx", "--joined", "--format", format}).out;
        // Each format goes into new, empty tables, so what is read back can only come from the
        // import. The import gets no --format, and the name joined.txt gives no hint, so the
        // format has to be recognised from the content.
        const fs::path other = make_folder();
        use_folder(other);
        create_tables();
        const fs::path file = other / "joined.txt";
        write_file(file, out);
        const RUN_RESULT imported = run_trivia_db(other, {"import", "qvx", file.string()});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(run_trivia_db(other, {"export", "qvx", "--joined", "--format", format}).out, out);
        use_folder(other);
        const std::vector<RECORD> records = read_records("qvx");
        // An assertion that ends the test here, because the lines below index into the records.
        ASSERT_EQ(records.size(), 3u);
        // Each text fills its lines anew, as long as they can be.
        EXPECT_EQ(records[1][QVX_QUESTION1], "Which planet is closest to the Sun?");
        // The joined text has 35 characters and fits in Question1, so the part that was stored in
        // Question3 has moved up and left that line empty.
        EXPECT_EQ(records[1][QVX_QUESTION3], "");
        // The 59 blanks went out as an empty Hint and come back as an empty field. The stored
        // record differs from the first one, although both export the same joined text.
        EXPECT_EQ(records[0][QVX_HINT1], "");
        remove_folder(other);
        // The folder in use has just been removed, so the fixture's own is selected again before
        // the next format or TearDown.
        use_folder(folder);
    }
}

TEST_F(ExportOrderTest, WithoutItsIndexFileATableIsStillExportedInDataFileOrder) {
    // Without the index the order of adding shows through: 9, 2, 5. The export still succeeds, and
    // the warning goes to the error stream, so the CSV stays usable.
    fs::remove(folder / "QVX.IDX");
    const RUN_RESULT result = run({"export", "qvx", "--columns", "Number"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Number\r\n9\r\n2\r\n5\r\n");
    EXPECT_EQ(result.err,
              "trivia-db: warning: qvx: its index file cannot be used (the index file is missing or does not match "
              "the data file); exported in data file order; run: trivia-db repair qvx\n");
}

}  // namespace
