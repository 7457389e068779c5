// trivia-db find: the questions whose texts contain a text, by the rule of
// the editor's question list.
#include <gtest/gtest.h>

#include "tests/tools/tables_fixture.h"

namespace {

// Runs find over three qvx questions and one advanced question and checks status, output and
// errors. The seeded texts put the same word in different fields, such as a hint in one record and
// an answer in another, so a hit shows which fields were searched. Matches are listed with qvx
// before advanced, as short lines or as whole records in the form export uses.
class FindTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        RECORD planet = qvx_record("10000001", "Which planet is the largest?", "JUPITER");
        planet[QVX_KEYW1] = "GAS";
        // The stored text holds é as the single byte 0x82; the expected output has it as the UTF-8
        // pair C3 A9, so find converts both the search text and what it prints.
        RECORD cafe = qvx_record("10000002", "Where is the caf\x82?", "PARIS");
        cafe[QVX_HINT2] = "Think of the Seine";
        RECORD river = qvx_record("10000012", "Which river flows through Paris?", "SEINE");
        add_records("qvx", {planet, cafe, river});
        add_records("advanced",
                    {{"Which gas giant has the most moons?", "", "10000003", "SATURN", "GAS", "", "", "", "", "", "",
                      "", "", "", ""}});
    }
};

// The arguments and what they must give: status 0 when something is found, 1 when nothing is, 2
// for a usage error. out is compared whole.
struct FIND_CASE {
    std::vector<std::string> args;
    int status;
    std::string out;
};

TEST_F(FindTest, OneLineForEachQuestionFound) {
    // A question gets one line however many of its fields match: "GAS" is in both the text and a
    // keyword of advanced 3. With --field answer1, "paris" finds only question 2, although
    // question 12 has the word in its text. An empty text is contained in every question.
    const FIND_CASE cases[] = {
        {{"find", "seine"}, 0, "qvx 2: Where is the caf\xC3\xA9?\nqvx 12: Which river flows through Paris?\n"},
        {{"find", "GAS"}, 0, "qvx 1: Which planet is the largest?\nadvanced 3: Which gas giant has the most moons?\n"},
        {{"find", "gas", "--table", "advanced"}, 0, "advanced 3: Which gas giant has the most moons?\n"},
        {{"find", "Caf\xC3\xA9"}, 0, "qvx 2: Where is the caf\xC3\xA9?\n"},
        {{"find", "CAF\xC3\x89"}, 1, ""},  // letters beyond ASCII are compared as they are
        {{"find", "paris", "--field", "answer1"}, 0, "qvx 2: Where is the caf\xC3\xA9?\n"},
        {{"find", "paris", "--field", "Question1", "--table", "qvx"}, 0, "qvx 12: Which river flows through Paris?\n"},
        {{"find", "nothing like it"}, 1, ""},
        {{"find", ""}, 0,
         "qvx 1: Which planet is the largest?\nqvx 2: Where is the caf\xC3\xA9?\nqvx 12: Which river flows through "
         "Paris?\nadvanced 3: Which gas giant has the most moons?\n"},
    };
    for (const FIND_CASE& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const RUN_RESULT result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
    EXPECT_EQ(run({"find", "nothing like it"}).err, "trivia-db: no question contains \"nothing like it\"\n");
}

TEST_F(FindTest, WholeRecordsAsExportWritesThem) {
    const RUN_RESULT csv = run({"find", "seine", "--table", "qvx", "--format", "csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    const std::string exported = run({"export", "qvx"}).out;
    // The header is taken from a real export, so the two commands cannot drift apart; the 2 keeps
    // its line end.
    const std::string header = exported.substr(0, exported.find("\r\n") + 2);
    EXPECT_EQ(csv.out, header + "2,Where is the caf\xC3\xA9?,,,,,PARIS,,Think of the Seine,,,,,,,3,2\r\n" +
                           "12,Which river flows through Paris?,,,,,SEINE,,,,,,,,,3,2\r\n");
    const RUN_RESULT json = run({"find", "jupiter", "--table", "qvx", "--format", "json"});
    EXPECT_EQ(json.status, 0);
    // Only question 1 matches, and it comes first in the export, so the result must be the
    // beginning of that output. An empty result would pass this comparison too, which is why the
    // next check looks for the number.
    EXPECT_EQ(json.out, run({"export", "qvx", "--format", "json"}).out.substr(0, json.out.size()));
    EXPECT_NE(json.out.find("\"Number\":\"1\""), std::string::npos);
}

TEST_F(FindTest, WrongOptionsAreUsageErrors) {
    // Whole records need --table, since the two tables have different columns. Number and retries
    // are real columns but not searchable texts, and the euro sign is refused where é is accepted.
    const FIND_CASE cases[] = {
        {{"find", "x", "--format", "csv"}, 2, ""},
        {{"find", "x", "--field", "Number"}, 2, ""},
        {{"find", "x", "--field", "retries", "--table", "qvx"}, 2, ""},
        {{"find", "x", "--field", "nosuch"}, 2, ""},
        {{"find", "x", "--table", "userfile"}, 2, ""},
        {{"find", "\xE2\x82\xAC"}, 2, ""},
    };
    for (const FIND_CASE& c : cases) {
        // The last argument labels the case, because the search text is "x" in nearly all of them.
        SCOPED_TRACE(c.args.back());
        const RUN_RESULT result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_FALSE(result.err.empty());
    }
}

}  // namespace
