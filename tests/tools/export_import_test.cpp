/*
 * Runs the export and import commands against tables in temporary folders and checks their output,
 * their messages and the records left behind. The round trips build questions that hold every code
 * page 437 text byte, export them, import the text into fresh tables in a second folder and
 * compare the records. The other tests cover numbering, refused rows, a missing index, a failed
 * write, the engine's buffers and the progress bar. Where nothing may be written, the files or
 * records are compared after the run. Some tests switch the current folder with use_folder, which
 * read_records and create_tables depend on.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "indexengine/ix.h"
#include "platform/files/dos_file.h"
#include "tablestore/db.h"
#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/commands.h"

namespace {

// Every code page 437 text byte (0x20-0xFF without 0x7F), cut into question
// lines of at most 60.
std::vector<std::string> every_text_byte_in_lines() {
    // 0x20 to 0xFF without 0x7F is 223 bytes. Cut at every 56 that makes three full lines and one
    // of 55, so the four lines fit Question1 to Question4. The very last byte is 0xFF, which the
    // folding test relies on.
    std::string all;
    for (int byte = 0x20; byte < 0x100; byte++) {
        if (byte != 0x7F) all += static_cast<char>(byte);
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < all.size(); at += 56) lines.push_back(all.substr(at, 56));
    return lines;
}

// Questions as the editor writes them: capitals in answers and key words,
// blank-filled hints and key words, numbers with gaps.
std::vector<RECORD> editor_questions() {
    const std::vector<std::string> lines = every_text_byte_in_lines();
    // The first line runs from 0x20 to 0x57 and so holds a leading blank, a quote and a comma,
    // which the CSV writer has to quote and double.
    RECORD first = qvx_record("10000001", lines[0], "\x80\x9A\xA5 \"QUOTED\", WITH COMMA");
    first[QVX_QUESTION2] = lines[1];
    first[QVX_QUESTION3] = lines[2];
    first[QVX_QUESTION4] = lines[3];
    // Fields full of blanks must come back as blanks. If the reader or the import trimmed them,
    // the records would differ from the originals.
    first[QVX_HINT1] = std::string(59, ' ');
    first[QVX_HINT2] = std::string(59, ' ');
    for (int k : {QVX_KEYW1, QVX_KEYW2, QVX_KEYW3, QVX_KEYW4, QVX_KEYW5, QVX_KEYW6}) {
        first[k] = std::string(12, ' ');
    }
    RECORD second = qvx_record("10000002", "Which planet is the largest?", "JUPITER");
    second[QVX_KEYW1] = "GAS";
    // The highest number of retries the import accepts, so that the round trip also touches that
    // limit.
    second[QVX_RETRIES] = "20";
    second[QVX_DIFFLEVEL] = "1";
    // Question5 is filled while 2 to 4 stay empty, so a round trip that closed the gap would show.
    // Number 5 after 2 likewise shows that given numbers are kept and not counted anew.
    RECORD third = qvx_record("10000005", "Is \xE3 (pi) more than 3?", "YES");
    third[QVX_QUESTION5] = "Think of a circle.";
    return {first, second, third};
}

// The same questions in the field order of `advanced`.
std::vector<RECORD> as_advanced(const std::vector<RECORD>& questions) {
    std::vector<RECORD> records;
    for (const RECORD& q : questions) {
        // A record is known by position alone, so this order must match the table's fields
        // exactly. Question5 comes second and Question4 stands before Question3. The table has no
        // retries or difflevel, so these are dropped.
        records.push_back({q[QVX_QUESTION1], q[QVX_QUESTION5], q[QVX_NUMBER], q[QVX_ANSWER1],
                           q[QVX_KEYW1], q[QVX_KEYW2], q[QVX_KEYW3], q[QVX_QUESTION2],
                           q[QVX_QUESTION4], q[QVX_QUESTION3], q[QVX_KEYW4], q[QVX_HINT1],
                           q[QVX_HINT2], q[QVX_KEYW5], q[QVX_KEYW6]});
    }
    return records;
}

struct ROUND_TRIP_CASE {
    const char* table;
    const char* format;
};

const ROUND_TRIP_CASE round_trip_cases[] = {
    {"qvx", "csv"}, {"qvx", "json"}, {"advanced", "csv"}, {"advanced", "json"}};

TEST_F(TablesTest, ExportThenImportIntoEmptyTablesGivesTheSameRecords) {
    add_records("qvx", editor_questions());
    add_records("advanced", as_advanced(editor_questions()));
    for (const ROUND_TRIP_CASE& c : round_trip_cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.format);
        // The previous round ended in its other folder, so each round has to come back to the
        // tables that were filled above.
        use_folder(folder);
        const std::vector<RECORD> original = read_records(c.table);
        const RUN_RESULT exported = run({"export", c.table, "--format", c.format});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");

        const std::filesystem::path other = make_folder();
        use_folder(other);
        create_tables();
        // The ending says nothing about the format, which is why both formats can use this name:
        // --format is passed each time.
        const std::filesystem::path file = other / "questions.txt";
        write_file(file, exported.out);
        // --strict folds nothing, so that every byte comes back as it was.
        const RUN_RESULT imported =
            run_trivia_db(other, {"import", c.table, file.string(), "--format", c.format, "--strict"});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out,
                  std::string(c.table) + ": 3 rows read, 3 imported (3 added, 0 replaced), 0 refused, 0 folded\n");
        use_folder(other);
        EXPECT_EQ(read_records(c.table), original);
        // Exporting the imported table gives the same text again, so both the records and their
        // order have survived.
        EXPECT_EQ(run_trivia_db(other, {"export", c.table, "--format", c.format}).out, exported.out);
        EXPECT_EQ(run_trivia_db(other, {"check", c.table}).status, 0);
        remove_folder(other);
    }
}

// Without --strict the one byte that comes back otherwise is 0xFF: it is
// exported as the no-break space it shows, which folds to a space.
TEST_F(TablesTest, ExportThenImportFoldsOnlyTheNoBreakSpace) {
    add_records("qvx", editor_questions());
    std::vector<RECORD> expected = read_records("qvx");
    // A reference into expected, so changing its last byte below changes the record that is
    // compared at the end.
    std::string& last_line = expected[0][QVX_QUESTION4];
    // Makes sure the byte built above still ends this line; otherwise the test would replace some
    // other character and prove nothing about the no-break space.
    ASSERT_EQ(last_line.back(), '\xFF');
    last_line.back() = ' ';
    const RUN_RESULT exported = run({"export", "qvx"});
    const std::filesystem::path other = make_folder();
    use_folder(other);
    create_tables();
    const std::filesystem::path file = other / "questions.csv";
    write_file(file, exported.out);
    const RUN_RESULT imported = run_trivia_db(other, {"import", "qvx", file.string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "qvx: 3 rows read, 3 imported (3 added, 0 replaced), 0 refused, 1 folded (1 character, first on "
              "line 2: U+00A0 as a space)\n");
    use_folder(other);
    EXPECT_EQ(read_records("qvx"), expected);
    remove_folder(other);
}

TEST_F(TablesTest, ExportShowsVisibleNumbersAndUtf8) {
    add_records("qvx", {qvx_record("10000012", "Caf\x82 or th\x82?", "TH\x90")});
    const RUN_RESULT csv = run({"export", "qvx"});
    EXPECT_EQ(csv.status, 0);
    // 10000012 is shown as 12. The é is byte 0x82 in the table and C3 A9 in the output; É is 0x90
    // and C3 89. Number leads the columns, whatever its place in the stored record.
    EXPECT_EQ(csv.out,
              "Number,Question1,Question2,Question3,Question4,Question5,Answer1,hint1,hint2,keyw1,keyw2,keyw3,"
              "keyw4,keyw5,keyw6,retries,difflevel\r\n"
              "12,Caf\xC3\xA9 or th\xC3\xA9?,,,,,TH\xC3\x89,,,,,,,,,3,2\r\n");
    const RUN_RESULT json = run({"export", "QVX", "--format", "json"});
    // One object on one line. Numbers are written as strings too, and empty fields are not left
    // out.
    EXPECT_EQ(json.out,
              "{\"Number\":\"12\",\"Question1\":\"Caf\xC3\xA9 or th\xC3\xA9?\",\"Question2\":\"\","
              "\"Question3\":\"\",\"Question4\":\"\",\"Question5\":\"\",\"Answer1\":\"TH\xC3\x89\","
              "\"hint1\":\"\",\"hint2\":\"\",\"keyw1\":\"\",\"keyw2\":\"\",\"keyw3\":\"\",\"keyw4\":\"\","
              "\"keyw5\":\"\",\"keyw6\":\"\",\"retries\":\"3\",\"difflevel\":\"2\"}\n");
}

TEST_F(TablesTest, ExportsTheOtherTablesAsStored) {
    const RUN_RESULT config = run({"export", "config"});
    EXPECT_EQ(config.status, 0);
    EXPECT_EQ(config.out,
              "BBS,SysOp,lomess,Time,example,LocalM,LocalB,pt_hard,pt_med,pt_easy\r\n"
              "Halcyra BBS,Tobrin,Beaming back to Halcyra BBS,2,2,ON,ON,900,600,300\r\n");
    // The user number and the question number both look like numbers the export could shorten.
    // They must come out as 00000007 and 10000003, unlike the Number of a question table.
    add_records("userfile", {{"00000007", "Ann \x1B[2J", "120", "", "", "", "", "", "10000003", "", "", "11/10/92"}});
    const RUN_RESULT users = run({"export", "userfile"});
    EXPECT_EQ(users.status, 0);
    // The escape byte leaves as its screen glyph, never raw; user question
    // numbers stay as stored, as the user editor shows them.
    EXPECT_EQ(users.out,
              "usernum,username,points,alias,prompt,xpertmode,hint,letter,question,xpertquest,libnum,date\r\n"
              "00000007,Ann \xE2\x86\x90[2J,120,,,,,,10000003,,,11/10/92\r\n");
}

TEST_F(TablesTest, ANumberThatIsNotBiasedIsExportedAsItStandsWithAWarning) {
    add_records("qvx", {qvx_record("5", "Stored by another program", "X")});
    const RUN_RESULT result = run({"export", "qvx"});
    EXPECT_EQ(result.status, 0);
    // The line feed in front makes sure that the row starts with 5 and not with a longer number
    // that ends in it.
    EXPECT_NE(result.out.find("\n5,Stored by another program,,,,,X,"), std::string::npos) << result.out;
    // The record is named by its position in the table. The warning goes to the error output, so
    // the exported text stays usable, and the status is still 0.
    EXPECT_EQ(result.err,
              "trivia-db: warning: record 1: Number \"5\" is not a stored question number; exported "
              "as it stands\n");
}

TEST_F(TablesTest, NewQuestionsAreNumberedAfterTheExistingOnes) {
    add_records("qvx", {qvx_record("10000001", "Question one", "A"), qvx_record("10000003", "Question three", "C")});
    const std::filesystem::path file = folder / "new.jsonl";
    // The second row gives its number, retries and level as JSON numbers, the others use strings;
    // both forms are accepted.
    write_file(file,
               "{\"Question1\":\"First new one\",\"Answer1\":\"yes\",\"retries\":\"2\",\"difflevel\":\"3\"}\n"
               "{\"Number\":10,\"Question1\":\"Given number\",\"Answer1\":\"no\",\"retries\":2,\"difflevel\":1}\n"
               "{\"Question1\":\"Second new one\",\"Answer1\":\"maybe\",\"retries\":\"2\",\"difflevel\":\"2\"}\n");
    const RUN_RESULT result = run({"import", "qvx", file.string(), "--format", "json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<RECORD> records = read_records("qvx");
    ASSERT_EQ(records.size(), 5u);
    // Numbering goes on from the highest one: 3 is followed by 4, and the gap at 2 is not filled.
    // The given 10 then moves the count on, so the last row gets 11.
    EXPECT_EQ(records[2][QVX_NUMBER], "10000004");
    EXPECT_EQ(records[3][QVX_NUMBER], "10000010");
    EXPECT_EQ(records[4][QVX_NUMBER], "10000011");
    EXPECT_EQ(records[2][QVX_ANSWER1], "YES");
    // The check also covers the index, so the added questions must have been entered there as
    // well.
    EXPECT_EQ(run({"check", "qvx"}).out, "qvx: sound\n");
}

TEST_F(TablesTest, RefusedRowsAreAllListedAndNothingIsWritten) {
    add_records("qvx", editor_questions());
    // Both files are kept as bytes, so that even a change that leaves the records alone would be
    // noticed.
    const std::string data_before = read_file(folder / "QVX.DB");
    const std::string index_before = read_file(folder / "QVX.IDX");
    const std::filesystem::path file = folder / "bad.csv";
    write_file(file,
               "Question1,Answer1,retries,difflevel\r\n"
               "What is two and two?,four,3,1\r\n"
               "Why?,because,3,1\r\n"
               "\"A question on\r\ntwo lines\",x,3,1\r\n"
               "How many legs has a spider?,eight,25,2\r\n"
               "Too,many,fields,here,now\r\n"
               "Which sign is \xE2\x82\xAC?,euro,1,3\r\n");
    const RUN_RESULT result = run({"import", "qvx", file.string()});
    EXPECT_EQ(result.status, 1);
    const std::string at = "trivia-db: " + file.string() + ": line ";
    // A row is reported at the line where it begins, which is 4 for the one with the line end
    // inside. All rows are checked before the import gives up, hence 5 problems in 6 rows.
    EXPECT_EQ(result.err,
              at + "3: Question1 must have at least 5 characters\n" +
              at + "4: Question1: control character U+000D\n" +
              at + "6: retries must be a number from 1 to 20\n" +
              at + "7: has 5 fields, the header has 4\n" +
              at + "8: Question1: character U+20AC is not in code page 437\n" +
              "trivia-db: import refused (5 problems in 6 rows); nothing was written\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(folder / "QVX.DB"), data_before);
    EXPECT_EQ(read_file(folder / "QVX.IDX"), index_before);
}

TEST_F(TablesTest, AFileThatCannotBeReadAsAWholeWritesNothing) {
    const std::filesystem::path file = folder / "empty.csv";
    write_file(file, "");
    const RUN_RESULT result = run({"import", "advanced", file.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "trivia-db: " + file.string() + ": the file has no header row; nothing was written\n");
    EXPECT_TRUE(read_records("advanced").empty());
}

TEST_F(TablesTest, ImportNeedsTheIndexFile) {
    // The data file stays in place, so only the missing index can be the reason for the refusal.
    std::filesystem::remove(folder / "QVX.IDX");
    const std::string data_before = read_file(folder / "QVX.DB");
    const std::filesystem::path file = folder / "one.csv";
    write_file(file, "Question1,Answer1,retries,difflevel\nWhat is two and two?,four,3,1\n");
    const RUN_RESULT result = run({"import", "qvx", file.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("qvx: its index file cannot be used"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(folder / "QVX.DB"), data_before);
}

TEST_F(TablesTest, AFailedWriteStopsTheImportAndSaysHowFarItGot) {
    const std::filesystem::path file = folder / "two.csv";
    write_file(file, "Question1,Answer1,retries,difflevel\nWhat is two and two?,four,3,1\nWhat is one and one?,two,3,1\n");
    dos_fault_arm(DOS_FAULT_WRITE, 1);
    const RUN_RESULT result = run({"import", "qvx", file.string()});
    // Cleared before anything is checked, so that a fault still armed can't reach the writes of
    // later code.
    dos_fault_clear();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("line 2: the question cannot be added"), std::string::npos) << result.err;
}

TEST_F(TablesTest, AnImportStartsTheEngineWithTheLargerPool) {
    const std::filesystem::path file = folder / "one.csv";
    write_file(file, "Question1,Answer1,retries,difflevel\nWhat is two and two?,four,3,1\n");
    // The engine must be down here. Were it still running, the import would find it with the
    // buffers it was started with, and the count below would say nothing about the import.
    ASSERT_EQ(db_shutdown(), 1);
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    ASSERT_EQ(import_command({"qvx", file.string(), FILE_FORMAT::CSV, true, false, false}, in, out, err), 0)
        << err.str();
    // Read after the command has returned, so the larger pool is still in place then.
    EXPECT_EQ(ix_buffer_count(), IMPORT_BUFFERS);
}

TEST_F(TablesTest, LongImportsShowAProgressBarOnATerminal) {
    std::string rows = "Question1,Answer1,retries,difflevel\n";
    for (int i = 0; i < 1000; i++) rows += "Question number " + std::to_string(i) + ",A,1,1\n";
    const std::filesystem::path file = folder / "many.csv";
    write_file(file, rows);
    const RUN_RESULT shown = run({"import", "qvx", file.string()}, true);
    EXPECT_EQ(shown.status, 0) << shown.err;
    // The bar is drawn over itself with a carriage return. At the end it has all 40 marks and a
    // line feed, so later output starts on its own line.
    EXPECT_NE(shown.err.find("\rimporting [" + std::string(40, '#') + "] 100% 1000/1000\n"), std::string::npos);
    rows = "Question1,Answer1,retries,difflevel\n";
    // The texts differ from those of the first file. Equal questions would be reported as
    // duplicates, and the check for an empty error output would fail.
    for (int i = 0; i < 1000; i++) rows += "Another question " + std::to_string(i) + ",A,1,1\n";
    write_file(file, rows);
    const RUN_RESULT not_a_terminal = run({"import", "qvx", file.string()}, false);
    EXPECT_EQ(not_a_terminal.status, 0);
    EXPECT_EQ(without_copy_note(not_a_terminal.err), "");
    const std::filesystem::path short_file = folder / "few.csv";
    write_file(short_file, "Question1,Answer1,retries,difflevel\nA short import,A,1,1\n");
    // A single row draws no bar even on a terminal, so the bar depends on the length of the import
    // as well as on the terminal.
    const RUN_RESULT short_import = run({"import", "qvx", short_file.string()}, true);
    EXPECT_EQ(short_import.status, 0);
    EXPECT_EQ(without_copy_note(short_import.err), "");
    // 1000 + 1000 + 1 questions: showing the bar or leaving it out makes no difference to what is
    // stored.
    EXPECT_EQ(read_records("qvx").size(), 2001u);
}

}  // namespace
