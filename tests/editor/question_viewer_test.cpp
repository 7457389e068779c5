// The question viewers of both question tables, driven through the main menu.
#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

// Plays keys through the main menu into the viewers of both question tables and checks what they
// print, how they step and jump, and how they end. view_number() makes the keys up to the first
// question, and the tests append to them; each longer script is played from the start of the
// program again. QuestionViewer runs once per table, while ViewerEnds crosses the two tables with
// a list of endings and also checks that viewing leaves the stored records unchanged.
struct VIEW_KIND {
    const char* name;
    const TABLE_SCHEMA* schema;
    int view_item;
    RECORD (*record)(int n);
    int keyword_rows[2];  // rows of key words 1-3 and 4-6
};

void PrintTo(const VIEW_KIND& k, std::ostream* os) { *os << k.name; }

const VIEW_KIND standard = {"qvx", &qvx_schema, 5, qvx_record, {19, 20}};
const VIEW_KIND advanced = {"advanced", &advanced_schema, 8, advanced_record, {17, 19}};

// typed has three meanings: null stops after the menu choice, "" presses Enter on the number the
// prompt offers, and other text is typed in before Enter.
KEYS view_number(const VIEW_KIND& k, const char* typed) {
    KEYS keys = title_key().then(menu_item(k.view_item));
    // No prompt is shown when the viewer cannot start.
    if (typed == nullptr) return keys;
    if (typed[0] != '\0') keys.text(typed);
    return keys.key(KEY_ENTER);
}

std::vector<RECORD> numbered(const VIEW_KIND& k, std::initializer_list<int> numbers) {
    std::vector<RECORD> records;
    for (int n : numbers) records.push_back(k.record(n));
    return records;
}

class QuestionViewer : public ScreensE2E, public ::testing::WithParamInterface<VIEW_KIND> {
protected:
    const VIEW_KIND& k = GetParam();
};

TEST_P(QuestionViewer, ShowsTheWholeQuestion) {
    create_table(*k.schema, numbered(k, {1, 2, 3}));
    SCRIPT_RUN run = run_editor(view_number(k, "2"));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.rows[4].substr(30, 18), "Question Number: 2");
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[4][47]), 0x8C);
    // "Question" and "Advanced" both have eight letters, so for either table the text is 10 + 8 +
    // 9 = 27 characters long and one substr fits both.
    EXPECT_EQ(run.rows[6].substr(10, 27), "Question: " + std::string(k.schema == &qvx_schema ? "Question" : "Advanced")
                                                                 .append(" 2 line 1"));
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[6][20]), 0x05);
    // The blank after the number shows that nothing follows it, so question 20 could not pass for
    // 2.
    for (int line = 2; line <= 5; ++line)
        EXPECT_EQ(run.rows[5 + line].substr(20, 12), "line " + std::to_string(line) + " of 2 ") << line;
    EXPECT_EQ(run.rows[12].substr(10, 18), "  Answer: ANSWER 2");
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[12][20]), 0x0E);
    EXPECT_EQ(run.rows[14].substr(10, 20), "    Hint: hint one 2");
    EXPECT_EQ(run.rows[15].substr(20, 10), "hint two 2");
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[15][20]), 0x09);
    const int kw = k.keyword_rows[0];
    EXPECT_EQ(run.rows[kw].substr(10, 13), "Keywords: KA2");
    EXPECT_EQ(run.rows[kw].substr(35, 3), "KB2");
    EXPECT_EQ(run.rows[kw].substr(50, 3), "KC2");
    EXPECT_EQ(run.rows[k.keyword_rows[1]].substr(20, 3), "KD2");
    EXPECT_EQ(run.rows[k.keyword_rows[1]].substr(50, 3), "KF2");
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[k.keyword_rows[1]][50]), 0x06);
    if (k.schema == &qvx_schema) {
        EXPECT_EQ(run.rows[17].substr(8, 15), "Difficulty:   2");
        EXPECT_EQ(run.rows[17].substr(40, 10), "Retries: 3");
    } else {
        EXPECT_FALSE(run.shows("Difficulty:"));
        EXPECT_FALSE(run.shows("Retries:"));
    }
}

TEST_P(QuestionViewer, EnterStepsToTheNextNumberUntil600) {
    create_table(*k.schema, numbered(k, {1, 2, 3}));
    // KEY_SPACE leaves the question shown and brings the prompt back with "N" in it. The keys are
    // extended in place from here on, so each run repeats the path of the one before and goes
    // further.
    KEYS keys = view_number(k, "2").key(KEY_SPACE);
    SCRIPT_RUN prompt = run_editor(keys);
    ASSERT_TRUE(prompt.keys_ran_out) << prompt.report();
    EXPECT_EQ(prompt.rows[12].substr(32, 8), "N       ");
    EXPECT_EQ(prompt.row_of("VIEW QUESTION(s)"), 4);
    EXPECT_EQ(prompt.row_of("To QUIT enter 0 and press ENTER"), 18);

    keys.key(KEY_ENTER);
    SCRIPT_RUN third = run_editor(keys);
    ASSERT_TRUE(third.keys_ran_out) << third.report();
    EXPECT_EQ(third.rows[4].substr(30, 18), "Question Number: 3");
    EXPECT_EQ(third.rows[12].substr(20, 8), "ANSWER 3");

    keys.key(KEY_SPACE).key(KEY_ENTER);
    SCRIPT_RUN past = run_editor(keys);
    ASSERT_TRUE(past.keys_ran_out) << past.report();
    EXPECT_TRUE(past.shows("ERROR - Question number is LARGER"));

    // The error takes one key and then gives way to the menu, not to the number prompt, so
    // menu_exit can follow directly.
    SCRIPT_RUN run = run_editor(keys.key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
}

// A number typed over the "N" jumps to that question.
TEST_P(QuestionViewer, TypingOverTheNJumpsToThatNumber) {
    create_table(*k.schema, numbered(k, {1, 2, 3}));
    SCRIPT_RUN run = run_editor(view_number(k, "3").key(KEY_SPACE).text("1").key(KEY_ENTER));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.rows[4].substr(30, 18), "Question Number: 1");
    EXPECT_EQ(run.rows[12].substr(20, 8), "ANSWER 1");
}

struct ViewEndCase {
    const char* name;
    std::vector<int> stored;
    int too_long;        // number stored with a record of 600 bytes or more, or 0
    const char* typed;   // typed at the first prompt; null when none is shown
    int steps;           // Enter presses on "N" after the first question
    const char* message; // "" when the viewer simply leaves
};

class ViewerEnds : public ScreensE2E, public ::testing::WithParamInterface<std::tuple<VIEW_KIND, ViewEndCase>> {};

TEST_P(ViewerEnds, ReportAndReturnToTheMenu) {
    const VIEW_KIND& k = std::get<0>(GetParam());
    const ViewEndCase& c = std::get<1>(GetParam());
    std::vector<RECORD> records;
    // For the number too_long, the fields whose names begin with "Question" are filled with 130
    // letters each. The five question lines alone then come to 650 bytes, over the limit of 600,
    // while the other records stay as made.
    for (int n : c.stored) {
        RECORD r = k.record(n);
        if (n == c.too_long)
            for (int f = 0; f < k.schema->field_count; ++f)
                if (std::string(k.schema->fields[f]).rfind("Question", 0) == 0) r[f] = std::string(130, 'L');
        records.push_back(r);
    }
    create_table(*k.schema, records);
    KEYS keys = view_number(k, c.typed);
    for (int i = 0; i < c.steps; ++i) keys.key(KEY_SPACE).key(KEY_ENTER);
    // A case with a message needs two runs: one that stops with the message on screen, and one
    // that dismisses it with a key and leaves.
    if (c.message[0] != '\0') {
        SCRIPT_RUN shown = run_editor(keys);
        ASSERT_TRUE(shown.keys_ran_out) << shown.report();
        EXPECT_TRUE(shown.shows(c.message)) << c.message;
        keys.key(KEY_SPACE);
    }
    SCRIPT_RUN run = run_editor(keys.then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(read_table(*k.schema), records);
}

void PrintTo(const ViewEndCase& c, std::ostream* os) { *os << c.name; }

// Numbers are stored with 10000000 added, so 89999999 becomes 99999999, the last with eight
// digits: it is merely larger than the highest question, while 90000000 has its own message. In
// the gap case, Enter on "N" after question 1 asks for 2, which is not stored. An overlong last
// record stops the viewer before its prompt, hence the null; an overlong record in the middle is
// met when its number is asked for.
const ViewEndCase view_end_cases[] = {
    {"enter_on_zero_leaves", {1, 2}, 0, "", 0, ""},
    {"leading_zero_leaves", {1, 2}, 0, "07", 0, ""},
    {"gap_gives_602", {1, 3}, 0, "1", 1, "ERROR: Question NOT Found"},
    {"above_highest_gives_600", {1, 2}, 0, "5", 0, "then any question in DataBase"},
    {"above_the_last_number_gives_604", {1, 2}, 0, "90000000", 0, "Question numbers end at 89999999"},
    {"last_number_gives_600", {1, 2}, 0, "89999999", 0, "then any question in DataBase"},
    {"empty_table_gives_700", {}, 0, nullptr, 0, "ERROR: No Questions in DataBase"},
    {"last_record_too_long_gives_601", {1, 2}, 2, nullptr, 0, "ERROR Retrieving Question"},
    {"record_too_long_gives_601", {1, 2, 3}, 2, "2", 0, "ERROR Retrieving Question"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ViewerEnds,
                         ::testing::Combine(::testing::Values(standard, advanced), ::testing::ValuesIn(view_end_cases)),
                         [](const auto& case_info) {
                             // Joins table and case into names such as qvx_gap_gives_602, 18 in
                             // all, which must differ from one another.
                             return std::string(std::get<0>(case_info.param).name) + "_" + std::get<1>(case_info.param).name;
                         });

// Values are printed exactly as stored: a value longer than its form field
// runs on past the end of its row, and the rows printed after it stand over it.
TEST_P(QuestionViewer, LongStoredValuesAreShownAsStored) {
    RECORD r = k.record(1);
    for (int f = 0; f < k.schema->field_count; ++f)
        if (std::string(k.schema->fields[f]) == "Question1") r[f] = std::string(70, 'Q');
    create_table(*k.schema, {r});
    SCRIPT_RUN run = run_editor(view_number(k, "1"));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.rows[6].substr(20, 60), std::string(60, 'Q'));
    // The value starts at column 20, so 60 of its 70 letters fill row 6 to the edge and 10 run on
    // into row 7. The second line, printed later from column 20, leaves those 10 and the blanks
    // behind them standing.
    EXPECT_EQ(run.rows[7].substr(0, 31), std::string(10, 'Q') + std::string(10, ' ') + "line 2 of 1");
}

INSTANTIATE_TEST_SUITE_P(Tables, QuestionViewer, ::testing::Values(standard, advanced),
                         [](const ::testing::TestParamInfo<VIEW_KIND>& case_info) { return case_info.param.name; });

}  // namespace
