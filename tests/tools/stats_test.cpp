// trivia-db stats: the figures of tables built for them, as text and as
// JSON, from one read of each table, without the damage check.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "tests/tools/tables_fixture.h"

namespace {

namespace fs = std::filesystem;

// The tables hold a question's number with 10000000 added: shown 1 is stored as "10000001" and
// shown 90 as "10000090". Both have eight digits, which lets RunsNoDamageCheck exchange one number
// for another in the data file without moving a byte.
std::string stored(int shown) { return std::to_string(10000000 + shown); }

// A date as the user form shows it, `days_ago` days before today.
std::string date_before_today(int days_ago) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    const year_month_day today{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)),
                               day(static_cast<unsigned>(local.tm_mday))};
    // The subtraction is done on a count of days, so month ends and leap years come out right: one
    // day before March 1, 2024 gives 02/29/24.
    const year_month_day then{sys_days(today) - days(days_ago)};
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%02d", static_cast<unsigned>(then.month()),
                  static_cast<unsigned>(then.day()), static_cast<int>(then.year()) % 100);
    return text;
}

// Lays the given values over the defaults of qvx_record. `fields` is applied last, so a field
// named there wins over the other arguments.
RECORD question(int number, const char* text, const char* difficulty, const char* retries,
                const std::vector<std::pair<int, const char*>>& fields = {}) {
    RECORD record = qvx_record(stored(number), text, "ANSWER");
    record[QVX_DIFFLEVEL] = difficulty;
    record[QVX_RETRIES] = retries;
    for (const auto& [field, value] : fields) record[static_cast<size_t>(field)] = value;
    return record;
}

RECORD player(int number, const std::string& name, const std::string& points, const std::string& date) {
    RECORD record(USERFILE_FIELD_COUNT);
    record[USER_USERNUM] = std::to_string(number);
    record[USER_USERNAME] = name;
    record[USER_POINTS] = points;
    record[USER_DATE] = date;
    return record;
}

class StatsTest : public TablesTest {
protected:
    void SetUp() override {
        // The base class must go first: it creates the tables that add_records opens by name.
        TablesTest::SetUp();
        // The figures expected below follow from these six. Questions 1 and 2 differ only in case
        // and the question mark and form the duplicate group; two questions share number 4. The
        // hint of question 90 is blank, so with question 2 and both of number 4 it makes four
        // without hints. Only the Hamlet question lacks key words. PLANET counts three, the third
        // from the lower-case word in QVX_KEYW6 of question 3.
        add_records("qvx", {question(1, "Which planet is the largest?", "1", "3",
                                     {{QVX_HINT1, "A gas giant"}, {QVX_KEYW1, "PLANET"}, {QVX_KEYW2, "JUPITER"}}),
                            question(2, "WHICH PLANET IS THE LARGEST", "1", "3", {{QVX_KEYW1, "PLANET"}}),
                            question(3, "Which river is the longest?", "2", "5",
                                     {{QVX_HINT2, "In Africa"}, {QVX_KEYW1, "RIVER"}, {QVX_KEYW6, "planet"}}),
                            question(4, "Who wrote Hamlet?", "3", "20"),
                            question(4, "Who painted the Mona Lisa?", "x", "0", {{QVX_KEYW1, "ART"}}),
                            question(90, "Which ocean is the largest?", "2", "3",
                                     {{QVX_HINT1, "   "}, {QVX_KEYW3, "OCEAN"}})});
        std::vector<RECORD> advanced;
        for (int i = 1; i <= 12; i++) {
            RECORD record = advanced_record(stored(i), "Advanced question " + std::to_string(i), "A");
            // Each record has a word of its own beside COMMON, 13 different words in all, more
            // than the ten that stats lists. The zero in K01 to K09 makes the alphabetical order
            // the numerical one.
            record[ADV_KEYW1] = (i < 10 ? "K0" : "K") + std::to_string(i);
            record[ADV_KEYW2] = "COMMON";
            record[ADV_HINT1] = "A hint";
            advanced.push_back(record);
        }
        add_records("advanced", advanced);
        std::vector<RECORD> players;
        // Players 1 to 3 were last seen 400 days ago, player 4 exactly 365 and the others 2. Only
        // the first three are expected as not seen for a year, so player 4 fixes the limit: 365
        // days is not yet too long.
        for (int i = 1; i <= 12; i++)
            players.push_back(player(i, "Player " + std::to_string(i), std::to_string(100 * i),
                                     i <= 3 ? date_before_today(400) : date_before_today(i == 4 ? 365 : 2)));
        // Neither the points nor the date can be read: the player is still one of the 13, is
        // counted as without a date and stays out of the list by points.
        players.push_back(player(13, "Nobody", "lots", "soon"));
        add_records("userfile", players);
    }

    // The block of one table in the text figures.
    static std::string block(const std::string& out, const std::string& table) {
        const size_t start = out.find(table + "\n");
        if (start == std::string::npos) return "";
        // The block goes on while lines start with two spaces, so it ends at the next table's
        // name, which is not indented.
        size_t end = start + table.size() + 1;
        while (end < out.size() && out.compare(end, 2, "  ") == 0) end = out.find('\n', end) + 1;
        return out.substr(start, end - start);
    }
};

TEST_F(StatsTest, GivesTheFiguresOfEachQuestionTable) {
    const RUN_RESULT result = run({"stats"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The whole block is compared, so the order of the lines and the column widths are fixed too.
    // Key words go by count, and those with the same count by alphabet: ART to RIVER after PLANET.
    // The difficulty "x" and the retry limit "0" land in the two lines for other values.
    EXPECT_EQ(block(result.out, "qvx"),
              "qvx\n"
              "  questions             6\n"
              "  hard                  2\n"
              "  medium                2\n"
              "  easy                  1\n"
              "  other difficulty      1\n"
              "  retry limit 3         3\n"
              "  retry limit 5         1\n"
              "  retry limit 20        1\n"
              "  other retry limit     1\n"
              "  without hints         4\n"
              "  without key words     1\n"
              "  duplicate groups      1 (2 questions)\n"
              "  shared numbers        1\n"
              "  highest number        90\n"
              "  key words             PLANET (3)\n"
              "                        ART (1)\n"
              "                        JUPITER (1)\n"
              "                        OCEAN (1)\n"
              "                        RIVER (1)\n"
              "  records               6\n"
              "  data bytes            " + std::to_string(fs::file_size(folder / "QVX.DB")) + "\n"
              "  index bytes           " + std::to_string(fs::file_size(folder / "QVX.IDX")) + "\n"
              "  free bytes            0\n");
    const std::string advanced = block(result.out, "advanced");
    EXPECT_NE(advanced.find("  questions             12\n  without hints         0\n  without key words     0\n"
                            "  duplicate groups      0\n  shared numbers        0\n  highest number        12\n"
                            "  key words             COMMON (12)\n                        K01 (1)\n"),
              std::string::npos)
        << advanced;
    // COMMON and K01 to K09 make ten; K10 to K12 are cut off, and the records line comes straight
    // after.
    EXPECT_NE(advanced.find("K09 (1)\n  records               12\n"), std::string::npos) << "ten key words at most";
    EXPECT_EQ(advanced.find("hard"), std::string::npos) << "advanced questions have no difficulty";
}

TEST_F(StatsTest, GivesThePlayersTheBestAndThoseNotSeenForAYear) {
    const RUN_RESULT result = run({"stats"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string best;
    // Players 12 down to 3 are the ten with the most points. Only the first line carries the
    // label; the others have 24 spaces, the width of the label.
    for (int i = 12; i >= 3; i--)
        best += std::string(i == 12 ? "  best by points        " : "                        ") + "Player " +
                std::to_string(i) + " (" + std::to_string(100 * i) + ")\n";
    EXPECT_EQ(block(result.out, "userfile"), "userfile\n"
                                             "  players               13\n"
                                             "  not seen for a year   3\n"
                                             "  without a date        1\n" +
                                                 best + "  records               13\n  data bytes            " +
                                                 std::to_string(fs::file_size(folder / "USERFILE.DB")) +
                                                 "\n  index bytes           " +
                                                 std::to_string(fs::file_size(folder / "USERFILE.IDX")) +
                                                 "\n  free bytes            0\n");
    EXPECT_TRUE(block(result.out, "config").starts_with("config\n  records               1\n")) << result.out;
}

TEST_F(StatsTest, GivesTheSameFiguresAsJson) {
    const RUN_RESULT result = run({"stats", "--format", "json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json figures = nlohmann::json::parse(result.out);
    const nlohmann::json& qvx = figures["qvx"];
    EXPECT_EQ(qvx["questions"], 6);
    // Objects of nlohmann::json compare by key, so the order in which stats writes the members
    // does not matter here.
    EXPECT_EQ(qvx["by_difficulty"], nlohmann::json::parse(R"({"hard":2,"medium":2,"easy":1,"other":1})"));
    EXPECT_EQ(qvx["by_retry_limit"], nlohmann::json::parse(R"({"3":3,"5":1,"20":1,"other":1})"));
    EXPECT_EQ(qvx["without_hints"], 4);
    EXPECT_EQ(qvx["without_key_words"], 1);
    EXPECT_EQ(qvx["key_words"][0], nlohmann::json::parse(R"({"word":"PLANET","count":3})"));
    EXPECT_EQ(qvx["key_words"].size(), 5u);
    EXPECT_EQ(qvx["duplicate_groups"], 1);
    EXPECT_EQ(qvx["duplicate_questions"], 2);
    EXPECT_EQ(qvx["shared_numbers"], 1);
    EXPECT_EQ(qvx["highest_number"], 90);
    EXPECT_EQ(qvx["records"], 6);
    EXPECT_EQ(qvx["data_bytes"], fs::file_size(folder / "QVX.DB"));
    EXPECT_EQ(qvx["free_bytes"], 0);
    // `figures` is const, and indexing a const json with a key it lacks is undefined, so the
    // absence is asked with contains.
    EXPECT_FALSE(figures["advanced"].contains("by_difficulty"));
    const nlohmann::json& players = figures["userfile"];
    EXPECT_EQ(players["players"], 13);
    EXPECT_EQ(players["not_seen_for_a_year"], 3);
    EXPECT_EQ(players["without_a_date"], 1);
    EXPECT_EQ(players["best_by_points"].size(), 10u);
    EXPECT_EQ(players["best_by_points"][0], nlohmann::json::parse(R"({"name":"Player 12","points":1200})"));
    EXPECT_EQ(figures["config"]["records"], 1);
}

TEST_F(StatsTest, AnEmptyTableHasNoHighestNumber) {
    const RUN_RESULT result = run({"--no-backup", "delete", "advanced", "1-12"});
    ASSERT_EQ(result.status, 0) << result.err;
    const RUN_RESULT stats = run({"stats", "--format", "json"});
    // Taken by value: the parsed document is a temporary, and a reference into it would dangle
    // after this line.
    const nlohmann::json advanced = nlohmann::json::parse(stats.out)["advanced"];
    EXPECT_EQ(advanced["questions"], 0);
    EXPECT_TRUE(advanced["highest_number"].is_null());
    EXPECT_GT(advanced["free_bytes"], 0) << "the deleted records left their slots free";
    EXPECT_NE(block(run({"stats"}).out, "advanced").find("  highest number        -\n"), std::string::npos);
}

TEST_F(StatsTest, RunsNoDamageCheck) {
    // A stored number that differs from its key in the "Number" index: check
    // finds it; what stats reads is sound, so it gives the figures.
    std::string bytes = read_file(folder / "QVX.DB");
    // Only the data file is edited: its record now says 91 while the index still has the key for
    // 90.
    bytes.replace(bytes.find(stored(90)), 8, stored(91));
    write_file(folder / "QVX.DB", bytes);
    // Proves that the damage is there to be found; without this the test could pass on a sound
    // table.
    EXPECT_EQ(run({"check", "qvx"}).status, 1);
    const RUN_RESULT result = run({"stats"});
    EXPECT_EQ(result.status, 0) << result.err;
    // 91 shows that the figure comes from the data file, as the key in the index would give 90.
    EXPECT_NE(block(result.out, "qvx").find("  highest number        91\n"), std::string::npos) << result.out;
}

TEST_F(StatsTest, ADamagedTableIsNamedWithCheckAndTheOthersAreGiven) {
    fs::resize_file(folder / "USERFILE.DB", fs::file_size(folder / "USERFILE.DB") - 3);
    const RUN_RESULT result = run({"stats", "--format", "json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "trivia-db: userfile: the data file is damaged: its records run past its end; run: trivia-db check "
              "userfile\n");
    // Standard output must still parse as one JSON document although the status is 1. The damaged
    // table gets an `error` member there, with the words of the message on standard error but
    // without the table name and the advice to run check.
    const nlohmann::json figures = nlohmann::json::parse(result.out);
    EXPECT_EQ(figures["userfile"]["error"], "the data file is damaged: its records run past its end");
    EXPECT_EQ(figures["qvx"]["questions"], 6);
}

}  // namespace
