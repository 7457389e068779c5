// Question files as operators find them elsewhere (tests/tools/fixtures/):
// one text per question, typographic quotes and dashes, accents in and
// outside code page 437, a CJK answer, an emoji, a column the table lacks,
// blanks around numbers and no retries column. One pass with --rejects
// imports what fits and keeps the rest for fixing.
#include <gtest/gtest.h>

#include <map>

#include "tests/tools/tables_fixture.h"
#include "tools/trivia-db/formats/csv.h"

namespace {

namespace fs = std::filesystem;

// The two paths below are built from this one, so it must stay above them: constants at this level
// are initialized in the order they are written.
const fs::path FIXTURES = fs::path(SOURCE_DIR) / "tests/tools/fixtures";
const fs::path REAL_QUESTIONS = FIXTURES / "real_questions.csv";
const fs::path REAL_QUESTIONS_SEMICOLON = FIXTURES / "real_questions_semicolon.csv";

// The options that let the fixture in: its Source column left out, and a
// retry limit for every question.
const std::vector<std::string> FITTING = {"--ignore-columns", "source", "--default", "retries=3"};

std::vector<std::string> import_args(const fs::path& file, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"import", "qvx", file.string()};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

// Records of qvx by their visible number.
std::map<int, RECORD> questions_by_number() {
    // Keyed by the stored number less 10000000, so 10000101 is found at 101. Two records with one
    // number would leave one entry, so a size check on the map also shows that the numbers differ.
    std::map<int, RECORD> by_number;
    for (const RECORD& record : read_records("qvx")) by_number[std::stoi(record[QVX_NUMBER]) - 10000000] = record;
    return by_number;
}

// Replaces the one `from` in `text`.
void replace_once(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // ASSERT_NE leaves only this function: the test is marked as failed but goes on with the text
    // unchanged.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Adds nothing to the fixture, so qvx holds no question until a test imports some.
class RealFilesTest : public TablesTest {};

TEST_F(RealFilesTest, RejectsHoldExactlyTheRowsThatCannotFitAndImportAgainAfterAFix) {
    const fs::path rejects = folder / "rejects.csv";
    // FITTING writes the column as "source" while the file has "Source": the option matches
    // without regard to case.
    std::vector<std::string> options = FITTING;
    options.insert(options.end(), {"--rejects", rejects.string()});
    const RUN_RESULT result = run(import_args(REAL_QUESTIONS, options));
    // With --rejects, refused rows do not fail the run; the status stays 0 and the 28 others are
    // stored.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(without_copy_note(result.err), "");
    EXPECT_EQ(result.out,
              "qvx: 32 rows read, 28 imported (28 added, 0 replaced), 4 refused (in " + rejects.string() +
                  "), 23 folded (45 characters, first on line 2: U+201C \xE2\x80\x9C as \")\n");

    const std::vector<CSV_TEXT_RECORD> kept = csv_records(read_file(rejects));
    ASSERT_EQ(kept.size(), 5u);
    // The file's own columns come first, even Source, which the import ignores, and the reason is
    // added at the end, so a row can be mended and read again.
    EXPECT_EQ(kept[0].fields, (std::vector<std::string>{"Number", "Question", "Answer1", "Hint", "keyw1",
                                                        "difflevel", "Source", "reason"}));
    // The row's answer as it came, and the reason given. The first answer has two characters, but
    // only the first of them is named.
    const std::pair<const char*, const char*> rows[] = {
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "line 9: Answer1: character U+6771 is not in code page 437"},
        {"Museum", "line 13: Question needs 6 lines of 60 characters, 5 at most"},
        {"opentdb",
         "line 14: Hint holds a word longer than 60 characters: "
         "\"https://opentdb.com/api_config.php?category=9&difficulty=medium&type=multiple\""},
        {"\xF0\x9F\x98\x82", "line 15: Answer1: character U+1F602 is not in code page 437"},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        ASSERT_EQ(kept[i + 1].fields.size(), 8u) << i;
        EXPECT_EQ(kept[i + 1].fields[2], rows[i].first) << "the row as the file gave it";
        EXPECT_EQ(kept[i + 1].fields[7], rows[i].second);
    }

    const std::map<int, RECORD> imported = questions_by_number();
    ASSERT_EQ(imported.size(), 28u);
    const RECORD& mars = imported.at(101);  // " 101": blanks around numbers are trimmed
    EXPECT_EQ(mars[QVX_QUESTION1], "\"Which planet is known as the Red Planet?\"");
    EXPECT_EQ(mars[QVX_DIFFLEVEL], "3");
    EXPECT_EQ(mars[QVX_RETRIES], "3");
    EXPECT_EQ(mars[QVX_KEYW1], "PLANET");
    EXPECT_EQ(imported.at(102)[QVX_HINT1], "It's bigger than all the land put together.");
    // Rows without a number follow the highest one given.
    const RECORD& quixote = imported.at(103);
    EXPECT_EQ(quixote[QVX_QUESTION1], "Who wrote \"Don Quixote\"?");
    EXPECT_EQ(quixote[QVX_HINT1], "A Spanish writer of the Golden Age...");
    EXPECT_EQ(imported.at(104)[QVX_QUESTION1], "In which city is the Sagrada Fam\xA1lia?");  // í is held
    EXPECT_EQ(imported.at(105)[QVX_QUESTION1], "Which composer wrote \"F\x81r Elise\"?");    // ü is held
    EXPECT_EQ(imported.at(106)[QVX_ANSWER1], "BUCURESTI");                                  // ș is not
    // The literal is split because D is a hexadecimal digit and would be read as part of the
    // escape \xA2. That byte is ó; the other two accented letters lose their marks.
    EXPECT_EQ(imported.at(107)[QVX_ANSWER1], "L\xA2" "DZ");                                  // Łódź
    const RECORD& apollo = imported.at(110);
    // The question is wrapped between words at 60 characters: this line has 57, and "became" with
    // its space would make 64. It fills all five question fields, the most a row may need.
    EXPECT_EQ(apollo[QVX_QUESTION1], "During the Apollo 11 mission in July 1969, Neil Armstrong");
    EXPECT_EQ(apollo[QVX_QUESTION2], "became the first person to walk on the Moon. His crewmate");
    EXPECT_EQ(apollo[QVX_QUESTION3], "joined him on the lunar surface about twenty minutes later,");
    EXPECT_EQ(apollo[QVX_QUESTION4], "while Michael Collins stayed in orbit aboard the command");
    EXPECT_EQ(apollo[QVX_QUESTION5], "module. Who was that second moonwalker?");
    EXPECT_EQ(apollo[QVX_HINT2], "");
    EXPECT_EQ(imported.at(111)[QVX_HINT1], "He was also a sculptor - and a poet.");
    EXPECT_EQ(imported.at(112)[QVX_HINT1], "It's about 3,530 km long.");  // a no-break space
    EXPECT_EQ(imported.at(115)[QVX_QUESTION1], "Which Sao Paulo-born driver won three Formula One titles?");
    // Code page 437 has no capital Í or Á, so these letters stay small in an answer put in
    // capitals: A1 is í and A0 is á. It has no ř at all, which becomes a plain R.
    EXPECT_EQ(imported.at(116)[QVX_ANSWER1], "ANTON\xA1N DVOR\xA0K");
    EXPECT_EQ(imported.at(123)[QVX_ANSWER1], "H\x93 CH\xA1 MINH CITY");  // ồ keeps its circumflex
    EXPECT_EQ(imported.at(124)[QVX_HINT1], "She won it twice - in physics and in chemistry.");
    EXPECT_EQ(run({"check", "qvx"}).out, "qvx: sound\n");

    std::string fixed = read_file(rejects);
    replace_once(fixed, "\xE6\x9D\xB1\xE4\xBA\xAC", "Tokyo");
    // Without this sentence the question wraps to five lines instead of six.
    replace_once(fixed, " It was dedicated to the Muses, the nine goddesses of the arts.", "");
    replace_once(fixed, "See https://opentdb.com/api_config.php?category=9&difficulty=medium&type=multiple",
                 "See the opentdb.com website.");
    replace_once(fixed, "\xF0\x9F\x98\x82", "Tears of joy");
    write_file(rejects, fixed);
    const fs::path rejects_again = folder / "rejects-again.csv";
    options = FITTING;
    options.insert(options.end(), {"--rejects", rejects_again.string()});
    // No option names the added reason column, yet the file is accepted, so a mended rejects file
    // needs only the options of the first run.
    const RUN_RESULT again = run(import_args(rejects, options));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "qvx: 4 rows read, 4 imported (4 added, 0 replaced), 0 refused, 1 folded (2 characters, "
                         "first on line 5: U+201C \xE2\x80\x9C as \")\n");
    // The header is written even when no row is refused, and reason is not added a second time.
    EXPECT_EQ(read_file(rejects_again), "Number,Question,Answer1,Hint,keyw1,difflevel,Source,reason\r\n");
    const std::map<int, RECORD> all = questions_by_number();
    ASSERT_EQ(all.size(), 32u);
    // The first run's 28 questions end at 128, since refused rows use up no number, so the mended
    // rows start at 129.
    EXPECT_EQ(all.at(129)[QVX_ANSWER1], "TOKYO");
    EXPECT_EQ(all.at(130)[QVX_QUESTION5], "place that keeps collections?");
    EXPECT_EQ(run({"check", "qvx"}).out, "qvx: sound\n");
}

TEST_F(RealFilesTest, ASemicolonCopyImportsTheSameQuestions) {
    const fs::path rejects = folder / "rejects.csv";
    std::vector<std::string> options = FITTING;
    options.insert(options.end(), {"--rejects", rejects.string()});
    ASSERT_EQ(run(import_args(REAL_QUESTIONS, options)).status, 0);
    const std::string from_commas = run({"export", "qvx"}).out;
    // Read now, because the second import is given the same rejects path and writes over it.
    const std::string rejects_of_commas = read_file(rejects);

    const fs::path other = make_folder();
    // This must come before create_tables, which takes no folder and works on the one in use.
    use_folder(other);
    create_tables();
    const RUN_RESULT result = run_trivia_db(other, import_args(REAL_QUESTIONS_SEMICOLON, options));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(run_trivia_db(other, {"export", "qvx"}).out, from_commas);
    // The rejects keep the file's own delimiter.
    std::string expected_rejects;
    // The records are parsed and written again, since swapping the characters in the text would
    // also change commas inside fields and leave the quoting of the wrong delimiter.
    for (const CSV_TEXT_RECORD& record : csv_records(rejects_of_commas)) {
        std::ostringstream line;
        csv_write_record(line, record.fields, ';');
        expected_rejects += line.str();
    }
    EXPECT_EQ(read_file(rejects), expected_rejects);
    // The checks since the folder was made are EXPECTs, so a failed one still reaches this line.
    remove_folder(other);
}

TEST_F(RealFilesTest, AColumnTheTableLacksRefusesTheFileByName) {
    const RUN_RESULT result = run(import_args(REAL_QUESTIONS, {"--default", "retries=3", "--rejects",
                                                               (folder / "rejects.csv").string()}));
    EXPECT_EQ(result.status, 1);
    const std::string at = "trivia-db: " + REAL_QUESTIONS.string() + ": ";
    EXPECT_EQ(result.err, at + "line 1: unknown column \"Source\"\n" + at +
                              "give --ignore-columns Source to leave out the 1 unknown column\n"
                              "trivia-db: import refused (1 problem in the columns); nothing was written\n");
    // A refusal over the columns leaves not even an empty rejects file.
    EXPECT_FALSE(fs::exists(folder / "rejects.csv"));
    EXPECT_TRUE(read_records("qvx").empty());
}

TEST_F(RealFilesTest, AMissingRetriesColumnIsNamedWithTheDefaultThatFillsIt) {
    const RUN_RESULT result = run(import_args(REAL_QUESTIONS, {"--ignore-columns", "Source"}));
    EXPECT_EQ(result.status, 1);
    const std::string at = "trivia-db: " + REAL_QUESTIONS.string() + ": ";
    EXPECT_NE(result.err.find(at + "line 2: retries must be a number from 1 to 20\n"), std::string::npos)
        << result.err;
    // A row with two faults gets one line, the faults joined by a semicolon.
    EXPECT_NE(result.err.find(at + "line 9: Answer1: character U+6771 is not in code page 437; retries must be a "
                                   "number from 1 to 20\n"),
              std::string::npos);
    EXPECT_NE(result.err.find(at + "32 rows give no retries; --default retries=VALUE fills it\n"
                                   "trivia-db: import refused (32 problems in 32 rows); nothing was written\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(read_records("qvx").empty());
}

TEST_F(RealFilesTest, StrictRefusesWhatWouldBeFolded) {
    // There is no --rejects here, so a single row that needs folding refuses the whole file.
    const RUN_RESULT result = run(import_args(REAL_QUESTIONS, {"--ignore-columns", "Source", "--default",
                                                               "retries=3", "--strict"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("line 2: Question: character U+201C is not in code page 437\n"), std::string::npos)
        << result.err;
    // Without --strict the same letter is folded, and the answer is stored as BUCURESTI.
    EXPECT_NE(result.err.find("line 7: Answer1: character U+0219 is not in code page 437\n"), std::string::npos)
        << "an accent the code page lacks";
    // "Für Elise" is refused for its curly quote, never for ü, which the
    // code page holds.
    EXPECT_NE(result.err.find("line 6: Question: character U+201C is not in code page 437\n"), std::string::npos);
    EXPECT_EQ(result.err.find("U+00FC"), std::string::npos);
    EXPECT_TRUE(read_records("qvx").empty());
}

}  // namespace
