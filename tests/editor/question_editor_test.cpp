// The question editors of both question tables, driven through the main menu.
#include <map>

#include "editor/screens.h"
#include "platform/files/dos_file.h"
#include "platform/platform_headless.h"
#include "platform/us_keyboard.h"
#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

struct QUESTION_KIND {
    const char* name;
    const TABLE_SCHEMA* schema;
    int modify_item;
    int add_item;
    RECORD (*record)(int n);
    void (*editor)(QUESTION_MODE mode);
};

void PrintTo(const QUESTION_KIND& k, std::ostream* os) { *os << k.name; }

const QUESTION_KIND standard = {"qvx", &qvx_schema, 3, 4, qvx_record, question_editor};
const QUESTION_KIND advanced = {"advanced", &advanced_schema, 6, 7, advanced_record, advanced_editor};

// A record of the table with the named fields set and every other one empty.
RECORD make_record(const TABLE_SCHEMA& schema, const std::map<std::string, std::string>& fields) {
    RECORD record;
    for (int i = 0; i < schema.field_count; ++i) {
        auto it = fields.find(schema.fields[i]);
        record.push_back(it == fields.end() ? "" : it->second);
    }
    return record;
}

int field_index(const TABLE_SCHEMA& schema, const std::string& name) {
    for (int i = 0; i < schema.field_count; ++i)
        if (name == schema.fields[i]) return i;
    return -1;
}

// From the number field: question line 1, then on through lines 2 to 5 to
// the answer, and F10 there.
KEYS question_keys(const std::string& line1, const std::string& answer) {
    return KEYS().key(KEY_TAB).text(line1).key(KEY_TAB, 5).text(answer).key(KEY_F10);
}

// The same, with a retry limit of 3 and difficulty 2 where the table has
// them: a question that every rule accepts.
KEYS complete_question_keys(const TABLE_SCHEMA& schema, const std::string& line1, const std::string& answer) {
    KEYS keys = KEYS().key(KEY_TAB).text(line1).key(KEY_TAB, 5).text(answer);
    if (&schema == &qvx_schema) keys.key(KEY_TAB, 3).text("3").key(KEY_TAB).text("2");
    return keys.key(KEY_F10);
}

KEYS add_mode(const QUESTION_KIND& k) { return title_key().then(menu_item(k.add_item)); }
KEYS modify_mode(const QUESTION_KIND& k, const std::string& number) {
    return title_key().then(menu_item(k.modify_item)).text(number).key(KEY_ENTER);
}

class QuestionEditor : public ScreensE2E, public ::testing::WithParamInterface<QUESTION_KIND> {
protected:
    const QUESTION_KIND& k = GetParam();
    std::vector<RECORD> stored(int count) {
        std::vector<RECORD> records;
        for (int n = 1; n <= count; ++n) records.push_back(k.record(n));
        return records;
    }
};

TEST_P(QuestionEditor, AddOnAnEmptyTableOffersOneAndStoresItBiased) {
    create_table(*k.schema);
    SCRIPT_RUN shown = run_editor(add_mode(k));
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_EQ(shown.row_of("MODE: Add Questions"), 1);
    EXPECT_EQ(shown.rows[4].substr(27, 8), "1       ");

    // Letters typed into the answer and the key words are stored as capitals;
    // the one-digit difficulty moves on to the first key word by itself.
    KEYS keys = add_mode(k).key(KEY_TAB).text("What is the capital of France?").key(KEY_TAB, 5).text("paris");
    keys.key(KEY_TAB, 3);
    if (k.schema == &qvx_schema) keys.text("3").key(KEY_TAB).text("2");
    keys.text("france").key(KEY_F10).key(KEY_ESC).then(menu_exit());
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    std::map<std::string, std::string> fields = {
        {"Number", "10000001"}, {"Question1", "What is the capital of France?"}, {"Answer1", "PARIS"},
        {"keyw1", "FRANCE"}};
    if (k.schema == &qvx_schema) {
        fields["retries"] = "3";
        fields["difflevel"] = "2";
    }
    EXPECT_EQ(read_table(*k.schema), std::vector<RECORD>{make_record(*k.schema, fields)});
    EXPECT_EQ(check_table(*k.schema), "");
}

TEST_P(QuestionEditor, SavingSevenOffersEightWithAnEmptiedForm) {
    create_table(*k.schema, stored(6));
    SCRIPT_RUN run = run_editor(add_mode(k).then(complete_question_keys(*k.schema, "Seventh question", "seven")));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.rows[4].substr(27, 8), "8       ");
    // The emptied form: question lines empty, hints and key words blanks.
    EXPECT_EQ(run.rows[6].substr(14, 60), std::string(60, ' '));
    EXPECT_EQ(run.rows[12].substr(14, 60), std::string(60, ' '));

    // Each save is kept at once, also by a run that ends without leaving.
    create_table(*k.schema, stored(6));
    SCRIPT_RUN saved = run_editor(add_mode(k).then(complete_question_keys(*k.schema, "Seventh question", "seven"))
                                      .then(complete_question_keys(*k.schema, "Eighth question", "eight"))
                                      .key(KEY_ESC)
                                      .then(menu_exit()));
    ASSERT_TRUE(saved.returned) << saved.report();
    std::vector<RECORD> records = read_table(*k.schema);
    ASSERT_EQ(records.size(), 8u);
    const int number = field_index(*k.schema, "Number");
    const int hint1 = field_index(*k.schema, "hint1");
    const int keyw6 = field_index(*k.schema, "keyw6");
    EXPECT_EQ(records[6][number], "10000007");
    EXPECT_EQ(records[6][field_index(*k.schema, "Answer1")], "SEVEN");
    EXPECT_EQ(records[7][number], "10000008");
    // What the operator typed is stored, without blanks of the form's own,
    // in the first pass and every later one.
    EXPECT_EQ(records[6][hint1], "");
    EXPECT_EQ(records[7][hint1], "");
    EXPECT_EQ(records[7][keyw6], "");
}

// A refused F10 shows the rule's message, moves the focus to the field
// whose value is refused, keeps the form open with everything typed and
// writes nothing.
struct RefusedCase {
    const char* name;
    bool standard_only;   // a rule of the retry limit or the difficulty
    KEYS form_keys;       // from the number field, ending with F10
    const char* message;
    int focus_row;        // the refused field's screen row
    const char* marker;   // typed after the message: lands in that field
    int kept_row;         // a row whose typed text the form still shows
    const char* kept;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase refused_cases[] = {
    {"empty_answer", false, KEYS().key(KEY_TAB).text("A question without answer").key(KEY_F10),
     "You have to have at LEAST a 1 character", 12, "#", 6, "A question without answer"},
    {"three_letters_f10_in_line_1", false, KEYS().key(KEY_TAB).text("abc").key(KEY_F10),
     "You have to have at LEAST a 5 character", 6, "#", 6, "abc"},
    // Leaving the empty line 1 shows 500 on the status row (the space lands
    // in line 2); F10 after the answer shows it in the box and goes back to
    // line 1.
    {"empty_line_1", false, KEYS().key(KEY_TAB, 2).key(KEY_SPACE).key(KEY_TAB, 4).text("x").key(KEY_F10),
     "You have to have at LEAST a 5 character", 6, "#", 12, "X"},
    {"retry_never_visited", true, KEYS().key(KEY_TAB).text("Long enough").key(KEY_TAB, 5).text("yes").key(KEY_F10),
     "ReTry Limit is 1 to 20.  Try again!", 17, "7", 12, "YES"},
    {"difficulty_never_visited",
     true,
     KEYS().key(KEY_TAB).text("Long enough").key(KEY_TAB, 5).text("yes").key(KEY_TAB, 3).text("5").key(KEY_F10),
     "Diffculty Level is 1 - 3 only!!", 19, "2", 17, "5"},
    {"retry_zero", true,
     KEYS().key(KEY_TAB).text("Long enough").key(KEY_TAB, 5).text("yes").key(KEY_TAB, 3).text("0").key(KEY_F10),
     "ReTry Limit is 1 to 20.  Try again!", 17, "7", 6, "Long enough"},
    // Eight digits fill the number field and move on to line 1.
    {"number_above_the_last", false,
     KEYS().text("90000000").text("Long enough").key(KEY_TAB, 5).text("yes").key(KEY_F10),
     "Question numbers end at 89999999", 4, "1", 6, "Long enough"},
};

class RefusedSave : public ScreensE2E,
                    public ::testing::WithParamInterface<std::tuple<QUESTION_KIND, RefusedCase>> {};

TEST_P(RefusedSave, KeepsTheFormAndWritesNothing) {
    const QUESTION_KIND& k = std::get<0>(GetParam());
    const RefusedCase& c = std::get<1>(GetParam());
    create_table(*k.schema, {k.record(1), k.record(2)});
    KEYS keys = add_mode(k).then(c.form_keys);
    SCRIPT_RUN shown = run_editor(keys);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows(c.message)) << shown.report();

    SCRIPT_RUN kept = run_editor(KEYS(keys).key(KEY_SPACE).text(c.marker));
    ASSERT_TRUE(kept.keys_ran_out) << kept.report();
    EXPECT_EQ(kept.row_of("MODE: Add Questions"), 1) << kept.report();
    EXPECT_NE(kept.rows[c.kept_row].find(c.kept), std::string::npos) << kept.report();
    // The input area of the refused field: number, text lines, retry limit
    // or difficulty.
    const size_t col = c.focus_row == 4 ? 27 : (c.focus_row >= 17 ? 18 : 14);
    const size_t width = c.focus_row == 4 ? 8 : (c.focus_row == 17 ? 2 : (c.focus_row == 19 ? 1 : 60));
    EXPECT_NE(kept.rows[c.focus_row].substr(col, width).find(c.marker), std::string::npos) << kept.report();

    SCRIPT_RUN run = run_editor(KEYS(keys).key(KEY_SPACE).key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(read_table(*k.schema), (std::vector<RECORD>{k.record(1), k.record(2)}));
}

// The cases of a table that the advanced form has too: those not about the
// retry limit or the difficulty.
template <typename CASE, size_t N>
std::vector<CASE> advanced_cases(const CASE (&cases)[N]) {
    std::vector<CASE> kept;
    for (const CASE& c : cases)
        if (!c.standard_only) kept.push_back(c);
    return kept;
}

INSTANTIATE_TEST_SUITE_P(Standard, RefusedSave,
                         ::testing::Combine(::testing::Values(standard), ::testing::ValuesIn(refused_cases)),
                         [](const auto& case_info) {
                             return std::string(std::get<0>(case_info.param).name) + "_" + std::get<1>(case_info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Advanced, RefusedSave,
                         ::testing::Combine(::testing::Values(advanced), ::testing::ValuesIn(advanced_cases(refused_cases))),
                         [](const auto& case_info) {
                             return std::string(std::get<0>(case_info.param).name) + "_" + std::get<1>(case_info.param).name;
                         });

// In modify mode too: line 1 emptied and F10 keeps the loaded question in
// the form, and the record on disk stays as it was.
TEST_P(QuestionEditor, RefusedSaveInModifyModeKeepsEveryEdit) {
    create_table(*k.schema, stored(3));
    // Leaving the emptied line 1 shows 500 on the status row, taking no key.
    KEYS keys = modify_mode(k, "2").key(KEY_TAB).key(KEY_DEL, 60).key(KEY_TAB).key(KEY_TAB, 4);
    keys.key(KEY_END).text(" more").key(KEY_F10);
    SCRIPT_RUN shown = run_editor(keys);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows("You have to have at LEAST a 5 character")) << shown.report();
    SCRIPT_RUN kept = run_editor(KEYS(keys).key(KEY_SPACE).text("Back again"));
    ASSERT_TRUE(kept.keys_ran_out) << kept.report();
    EXPECT_EQ(kept.row_of("MODE: Modify Questions"), 1);
    EXPECT_EQ(kept.rows[6].substr(14, 10), "Back again");
    EXPECT_EQ(kept.rows[12].substr(14, 13), "ANSWER 2 MORE");
    EXPECT_EQ(kept.rows[7].substr(14, 11), "line 2 of 2");
    SCRIPT_RUN run = run_editor(KEYS(keys).key(KEY_SPACE).key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(read_table(*k.schema), stored(3));

    // Mended and saved, every edit is stored.
    SCRIPT_RUN saved = run_editor(KEYS(keys).key(KEY_SPACE).text("Back again").key(KEY_F10).then(menu_exit()));
    ASSERT_TRUE(saved.returned) << saved.report();
    RECORD expected = k.record(2);
    expected[field_index(*k.schema, "Question1")] = "Back again";
    expected[field_index(*k.schema, "Answer1")] = "ANSWER 2 MORE";
    EXPECT_EQ(read_table(*k.schema)[1], expected);
}

struct RangeCase {
    const char* name;
    KEYS in_retry;        // typed from the retry field on, until the error would show
    const char* message;  // the refusal shown, or null when the value is taken
};

const char* const RETRY_REFUSED = "ReTry Limit is 1 to 20.  Try again!";
const char* const DIFFICULTY_REFUSED = "Diffculty Level is 1 - 3 only!!";

const RangeCase range_cases[] = {
    {"retry_zero", KEYS().text("0").key(KEY_F10), RETRY_REFUSED},
    {"retry_empty", KEYS().key(KEY_F10), RETRY_REFUSED},
    // Two digits fill the field, which leaves it; Esc then ends the editor.
    {"retry_twenty_one", KEYS().text("21"), RETRY_REFUSED},
    // F10 checks the difficulty that was never visited.
    {"retry_five", KEYS().text("5").key(KEY_F10), DIFFICULTY_REFUSED},
    // Twenty fills the field and moves on to the difficulty, one digit moves on again.
    {"retry_twenty", KEYS().text("20").text("2").key(KEY_F10), nullptr},
    // The one-digit difficulty field is left as soon as a digit is typed.
    {"difficulty_zero", KEYS().text("5").key(KEY_TAB).text("0"), DIFFICULTY_REFUSED},
    {"difficulty_four", KEYS().text("5").key(KEY_TAB).text("4"), DIFFICULTY_REFUSED},
    {"difficulty_empty", KEYS().text("5").key(KEY_TAB).key(KEY_F10), DIFFICULTY_REFUSED},
    {"difficulty_three", KEYS().text("5").key(KEY_TAB).text("3").key(KEY_F10), nullptr},
};

class RangeLimits : public ScreensE2E, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeLimits, OutOfRangeIsRefusedWhenLeftAndBlocksTheSave) {
    const RangeCase& c = GetParam();
    create_table(qvx_schema);
    KEYS keys = add_mode(standard).key(KEY_TAB).text("Which number is this?").key(KEY_TAB, 5).text("ten");
    keys.key(KEY_TAB, 3).then(c.in_retry);
    SCRIPT_RUN shown = run_editor(keys);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    for (const char* message : {RETRY_REFUSED, DIFFICULTY_REFUSED})
        EXPECT_EQ(shown.shows(message), c.message == message) << message;
    if (c.message != nullptr) keys.key(KEY_SPACE);
    create_table(qvx_schema);  // a save of the first run is kept
    SCRIPT_RUN run = run_editor(keys.key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(read_table(qvx_schema).size(), c.message != nullptr ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeLimits, ::testing::ValuesIn(range_cases),
                         [](const ::testing::TestParamInfo<RangeCase>& case_info) { return case_info.param.name; });

// Typing on through every field that can refuse its value: each refusal is
// shown on the status row without taking a key, so every typed character
// lands in the field it was typed into. Played as scripted keys (typed as
// the editor waits) and typed ahead (all in the keyboard buffer at once).
struct TypedThrough {
    const char* name;
    bool standard_only;
    KEYS keys;            // from the number field on
    int status_after;     // the refusal still on row 23 when the keys end, or -1
    std::vector<std::pair<int, std::string>> fields;  // screen row, column 14 or 18 on, text typed there
};

void PrintTo(const TypedThrough& c, std::ostream* os) { *os << c.name; }

const TypedThrough typed_through[] = {
    // Line 1 too short when left (500): the next word goes to line 2.
    {"short_line_1", false, KEYS().key(KEY_TAB).text("Hi").key(KEY_TAB).text("Named after a river"), -1,
     {{6, "Hi"}, {7, "Named after a river"}}},
    // An empty answer when left (501): the hint takes the next letters.
    {"empty_answer", false, KEYS().key(KEY_TAB).text("Long enough").key(KEY_TAB, 5).key(KEY_TAB).text("Tobrin"), -1,
     {{12, ""}, {14, "Tobrin"}}},
    // A full retry field moves on by itself (502), and so does a full
    // difficulty field (503): the key words take what follows.
    {"full_retry_and_difficulty", true,
     KEYS().key(KEY_TAB).text("Long enough").key(KEY_TAB, 5).text("yes").key(KEY_TAB, 3).text("25").text("5").text(
         "spanish"),
     -1, {{12, "YES"}, {17, "25"}, {19, "5"}, {21, "SPANISH"}}},
    {"refusal_shown_until_the_next_key", true,
     KEYS().key(KEY_TAB).text("Long enough").key(KEY_TAB, 5).text("yes").key(KEY_TAB, 3).text("25"), 17,
     {{17, "25"}}},
};

class TypedThroughRefusals : public ScreensE2E,
                             public ::testing::WithParamInterface<std::tuple<QUESTION_KIND, TypedThrough>> {};

// The field's text from its first column: the text lines at 14, the retry
// limit and the difficulty at 18, the first key word at 19.
std::string field_text(const SCRIPT_RUN& run, int row, size_t length) {
    const size_t col = row == 17 || row == 19 ? 18 : (row >= 18 ? 19 : 14);
    return run.rows[static_cast<size_t>(row)].substr(col, length);
}

TEST_P(TypedThroughRefusals, EveryTypedCharacterLandsInItsField) {
    const QUESTION_KIND& k = std::get<0>(GetParam());
    const TypedThrough& c = std::get<1>(GetParam());
    create_table(*k.schema);
    const KEYS keys = add_mode(k).then(c.keys);
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.row_of("MODE: Add Questions"), 1) << run.report();
    for (const auto& [row, text] : c.fields)
        EXPECT_EQ(field_text(run, row, text.size() + 1), text + " ") << "row " << row << "\n" << run.report();
    const std::string status = run.rows[23];
    if (c.status_after < 0)
        EXPECT_EQ(status, std::string(80, ' ')) << run.report();
    else
        EXPECT_NE(status.find("ReTry Limit is 1 to 20.  Try again!"), std::string::npos) << run.report();

    // All keys in the keyboard buffer at once: the same fields.
    std::vector<uint16_t> ahead;
    for (const KEYS::STEP& step : c.keys.steps) {
        ahead.insert(ahead.end(), step.keys.begin(), step.keys.end());
        for (char ch : step.text) ahead.push_back(us_key_for_byte(static_cast<uint8_t>(ch)));
    }
    void (*editor)(QUESTION_MODE) = k.editor;
    SCRIPT_RUN fast = run_screen(
        [editor, ahead] {
            headless_type_ahead(ahead);
            editor(QUESTION_ADD);
        },
        KEYS());
    ASSERT_TRUE(fast.keys_ran_out) << fast.report();
    for (const auto& [row, text] : c.fields)
        EXPECT_EQ(field_text(fast, row, text.size() + 1), text + " ") << "row " << row << "\n" << fast.report();
}

INSTANTIATE_TEST_SUITE_P(Standard, TypedThroughRefusals,
                         ::testing::Combine(::testing::Values(standard), ::testing::ValuesIn(typed_through)),
                         [](const auto& case_info) { return std::string(std::get<1>(case_info.param).name); });

INSTANTIATE_TEST_SUITE_P(Advanced, TypedThroughRefusals,
                         ::testing::Combine(::testing::Values(advanced), ::testing::ValuesIn(advanced_cases(typed_through))),
                         [](const auto& case_info) { return std::string(std::get<1>(case_info.param).name); });

// F1 on every field of both question forms: the field's rule, what it
// holds, its width and limits, in the notice panel until a key.
struct HelpCase {
    const char* name;
    bool standard_only;
    int tabs;           // from the number field to the field whose help is asked for
    const char* first;  // the rule's line
    const char* note;   // the line under it, or null
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

const HelpCase help_cases[] = {
    {"number", false, 0, "Question number: 1 to 89999999", "Empty or 0: leave without saving"},
    {"line_1", false, 1, "Question line 1: 5 to 60 characters", "Five lines; a word flows on to the next"},
    {"line_5", false, 5, "Question line: up to 60 characters", "Five lines; a word flows on to the next"},
    {"answer", false, 6, "Answer: capitals, 1 to 60", nullptr},
    {"hint_2", false, 8, "Hint: up to 60 characters", "Two lines; a word flows on to the next"},
    {"retry", true, 9, "Retry limit: 1 to 20 tries", "How often a player may answer"},
    {"difficulty", true, 10, "Difficulty: 1 to 3", "1 hard, 2 medium, 3 easy"},
    {"key_word_1", false, -1, "Key word: capitals, up to 12", nullptr},
};

class QuestionHelp : public ScreensE2E, public ::testing::WithParamInterface<std::tuple<QUESTION_KIND, HelpCase>> {};

// Shown in black on green until a key; keys typed while it shows never
// reach the field: neither the one that closes it nor those typed ahead.
TEST_P(QuestionHelp, ShowsTheFieldsRuleUntilAKey) {
    const QUESTION_KIND& k = std::get<0>(GetParam());
    const HelpCase& c = std::get<1>(GetParam());
    create_table(*k.schema);
    // The key words come after the difficulty in the standard form only.
    const int tabs = c.tabs >= 0 ? c.tabs : (k.schema == &qvx_schema ? 11 : 9);
    KEYS keys = add_mode(k).key(KEY_TAB, tabs).key(KEY_F1);
    SCRIPT_RUN shown = run_editor(keys);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    const int row = shown.row_of(c.first);
    ASSERT_GE(row, 7) << shown.report();
    EXPECT_EQ(static_cast<uint8_t>(shown.attrs[row][shown.rows[row].find(c.first)]), 0x20);
    if (c.note != nullptr) {
        EXPECT_EQ(shown.row_of(c.note), row + 2) << shown.report();
    }
    EXPECT_TRUE(shown.shows("- Press any key -"));
    EXPECT_FALSE(shown.shows("Not done yet"));

    // The 7 closes the panel and is not typed; the form takes the keys after it.
    SCRIPT_RUN back = run_editor(KEYS(keys).text("7").key(KEY_ESC));
    ASSERT_TRUE(back.keys_ran_out) << back.report();
    EXPECT_TRUE(back.shows("Your Choice ??")) << back.report();
    SCRIPT_RUN typed = run_editor(KEYS(keys).text("7"));
    ASSERT_TRUE(typed.keys_ran_out) << typed.report();
    EXPECT_FALSE(typed.shows(c.first)) << typed.report();
    for (const std::string& r : typed.rows) EXPECT_EQ(r.find('7'), std::string::npos) << typed.report();

    // Typed ahead while the panel shows: dropped with it.
    void (*editor)(QUESTION_MODE) = k.editor;
    std::vector<uint16_t> to_field(static_cast<size_t>(tabs), KEY_TAB);
    to_field.push_back(KEY_F1);
    SCRIPT_RUN ahead = run_screen(
        [editor, to_field] {
            headless_type_ahead(to_field);
            headless_type_ahead({us_key_for_byte('7'), us_key_for_byte('8')});
            editor(QUESTION_ADD);
        },
        KEYS().text("9"));
    ASSERT_TRUE(ahead.keys_ran_out) << ahead.report();
    EXPECT_FALSE(ahead.shows(c.first)) << ahead.report();
    for (const std::string& r : ahead.rows) {
        EXPECT_EQ(r.find('7'), std::string::npos) << ahead.report();
        EXPECT_EQ(r.find('8'), std::string::npos) << ahead.report();
    }
}

INSTANTIATE_TEST_SUITE_P(Standard, QuestionHelp,
                         ::testing::Combine(::testing::Values(standard), ::testing::ValuesIn(help_cases)),
                         [](const auto& case_info) { return std::string(std::get<1>(case_info.param).name); });

INSTANTIATE_TEST_SUITE_P(Advanced, QuestionHelp,
                         ::testing::Combine(::testing::Values(advanced), ::testing::ValuesIn(advanced_cases(help_cases))),
                         [](const auto& case_info) { return std::string(std::get<1>(case_info.param).name); });

TEST_P(QuestionEditor, EscKeepsTheTextsForTheNextAddForm) {
    create_table(*k.schema);
    KEYS keys = add_mode(k).key(KEY_TAB).text("Abandoned question").key(KEY_ESC).then(menu_item(k.add_item));
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.rows[6].substr(14, 18), "Abandoned question");
    EXPECT_EQ(run.rows[4].substr(27, 8), "1       ");
}

// Ctrl-J, Ctrl-C, Ctrl-A and the other control characters never reach a
// field; code page 437 letters do.
TEST_P(QuestionEditor, ControlCharactersAreNotTyped) {
    create_table(*k.schema);
    const uint16_t ctrl_j = 0x240A, ctrl_c = 0x2E03, ctrl_a = 0x1E01, ctrl_backspace = 0x0E7F;
    KEYS keys = add_mode(k).key(KEY_TAB).text("Caf\x82").key(ctrl_j).key(ctrl_c).key(ctrl_a).key(ctrl_backspace);
    keys.text(" au lait?").key(KEY_TAB, 5).text("yes").key(ctrl_j).key(KEY_TAB).key(ctrl_a).text("hint");
    if (k.schema == &qvx_schema) keys.key(KEY_TAB, 2).text("3").key(KEY_TAB).text("2");
    SCRIPT_RUN run = run_editor(keys.key(KEY_F10).key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    std::vector<RECORD> records = read_table(*k.schema);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][static_cast<size_t>(field_index(*k.schema, "Question1"))], "Caf\x82 au lait?");
    EXPECT_EQ(records[0][static_cast<size_t>(field_index(*k.schema, "Answer1"))], "YES");
    EXPECT_EQ(records[0][static_cast<size_t>(field_index(*k.schema, "hint1"))], "hint");
}

// Typing on past the end of a question line or a hint line carries the word
// being typed to the next line, as a text editor does, instead of cutting
// it; the fifth line and the second hint end their texts.
TEST_P(QuestionEditor, TypedWordsFlowOnToTheNextLine) {
    create_table(*k.schema);
    const std::string question =
        "Which river flows through Paris and meets the sea at Le Havre after a long way?";
    const std::string hint = "It shares its name with a department of France, and the boats on it carry tourists";
    KEYS keys = add_mode(k).key(KEY_TAB).text(question).key(KEY_TAB, 4).text("seine").key(KEY_TAB).text(hint);
    if (k.schema == &qvx_schema) keys.key(KEY_TAB).text("3").key(KEY_TAB).text("2");
    keys.key(KEY_F10).key(KEY_ESC).then(menu_exit());
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.returned) << run.report();
    std::vector<RECORD> records = read_table(*k.schema);
    ASSERT_EQ(records.size(), 1u);
    const RECORD& r = records[0];
    EXPECT_EQ(r[field_index(*k.schema, "Question1")], "Which river flows through Paris and meets the sea at Le");
    EXPECT_EQ(r[field_index(*k.schema, "Question2")], "Havre after a long way?");
    EXPECT_EQ(r[field_index(*k.schema, "Question3")], "");
    EXPECT_EQ(r[field_index(*k.schema, "Answer1")], "SEINE");
    EXPECT_EQ(r[field_index(*k.schema, "hint1")], "It shares its name with a department of France, and the");
    EXPECT_EQ(r[field_index(*k.schema, "hint2")], "boats on it carry tourists");

    // Line 5 ends the question: a word typed past it is cut, and the rest
    // goes into the answer, as in any field.
    create_table(*k.schema);
    KEYS last = add_mode(k).key(KEY_TAB, 5).text(std::string(58, 'x') + " abcd");
    SCRIPT_RUN cut = run_editor(last);
    ASSERT_TRUE(cut.keys_ran_out) << cut.report();
    EXPECT_EQ(cut.rows[10].substr(14, 60), std::string(58, 'x') + " a");
    EXPECT_EQ(cut.rows[12].substr(14, 4), "BCD ");
}

// Ctrl-Y clears the field being edited, wherever the cursor stands in it.
TEST_P(QuestionEditor, CtrlYClearsTheField) {
    create_table(*k.schema, {k.record(1)});
    SCRIPT_RUN run = run_editor(
        modify_mode(k, "1").key(KEY_TAB, 6).key(KEY_RIGHT, 3).key(KEY_CTRL_Y).text("new").key(KEY_F10).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    RECORD expected = k.record(1);
    expected[field_index(*k.schema, "Answer1")] = "NEW";
    EXPECT_EQ(read_table(*k.schema), std::vector<RECORD>{expected});
}

// Question numbers end at 89999999: add mode saves that one, then says the
// table is full and returns to the menu.
TEST_P(QuestionEditor, AddModeStopsAtTheLastNumber) {
    create_table(*k.schema, {k.record(89999998)});
    KEYS keys = add_mode(k);
    SCRIPT_RUN offered = run_editor(keys);
    ASSERT_TRUE(offered.keys_ran_out) << offered.report();
    EXPECT_EQ(offered.rows[4].substr(27, 8), "89999999");
    keys.then(complete_question_keys(*k.schema, "The very last question", "last"));
    SCRIPT_RUN full = run_editor(keys);
    ASSERT_TRUE(full.keys_ran_out) << full.report();
    EXPECT_TRUE(full.shows("The question table is full")) << full.report();
    // That run kept its save: the whole session again on the table as before.
    create_table(*k.schema, {k.record(89999998)});
    SCRIPT_RUN run = run_editor(KEYS(keys).key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    std::vector<RECORD> records = read_table(*k.schema);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][static_cast<size_t>(field_index(*k.schema, "Number"))], "99999999");
    // Started again at the limit, add mode says so at once.
    SCRIPT_RUN again = run_editor(add_mode(k));
    EXPECT_TRUE(again.shows("The question table is full")) << again.report();
    EXPECT_FALSE(again.shows("MODE: Add Questions"));
}

// A number that a question holds is refused at F10 with the form kept; the
// number offered next is always one that no question holds.
TEST_P(QuestionEditor, ANumberAQuestionHoldsIsRefusedAndTheOfferedOneIsFree) {
    std::vector<RECORD> records = {k.record(1), k.record(2), k.record(3), k.record(5), k.record(6)};
    create_table(*k.schema, records);
    KEYS typed_two = add_mode(k).text("2").then(complete_question_keys(*k.schema, "A question for number two", "x"));
    SCRIPT_RUN refused = run_editor(typed_two);
    ASSERT_TRUE(refused.keys_ran_out) << refused.report();
    EXPECT_TRUE(refused.shows("Question 2 already exists")) << refused.report();
    SCRIPT_RUN kept = run_editor(KEYS(typed_two).key(KEY_SPACE));
    EXPECT_EQ(kept.row_of("MODE: Add Questions"), 1) << kept.report();
    EXPECT_EQ(kept.rows[6].substr(14, 25), "A question for number two");

    // Mended to 4, the question is saved; 5 and 6 are taken, so 7 is offered.
    KEYS mended = KEYS(typed_two).key(KEY_SPACE).key(KEY_HOME).text("4").key(KEY_F10);
    SCRIPT_RUN next = run_editor(mended);
    ASSERT_TRUE(next.keys_ran_out) << next.report();
    EXPECT_EQ(next.rows[4].substr(27, 8), "7       ") << next.report();
    create_table(*k.schema, records);
    SCRIPT_RUN run = run_editor(KEYS(mended).key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    std::vector<RECORD> stored_now = read_table(*k.schema);
    ASSERT_EQ(stored_now.size(), 6u);
    const int number = field_index(*k.schema, "Number");
    EXPECT_EQ(stored_now[3][number], "10000004");
    EXPECT_EQ(stored_now[3][field_index(*k.schema, "Question1")], "A question for number two");
    EXPECT_EQ(check_table(*k.schema), "");
}

// Modify mode refuses another question's number but keeps the question's
// own, however it is typed; the refused check leaves the right record to
// rewrite.
TEST_P(QuestionEditor, ModifyRefusesAnotherQuestionsNumber) {
    std::vector<RECORD> records = {k.record(1), k.record(2), k.record(3), k.record(5)};
    create_table(*k.schema, records);
    const KEYS to_three = modify_mode(k, "2").key(KEY_HOME).text("3").key(KEY_F10);
    SCRIPT_RUN refused = run_editor(to_three);
    ASSERT_TRUE(refused.keys_ran_out) << refused.report();
    EXPECT_TRUE(refused.shows("Question 3 already exists")) << refused.report();

    SCRIPT_RUN own = run_editor(modify_mode(k, "2").key(KEY_HOME).text("02").key(KEY_F10).then(menu_exit()));
    ASSERT_TRUE(own.returned) << own.report();
    EXPECT_EQ(read_table(*k.schema), records);

    SCRIPT_RUN moved = run_editor(KEYS(to_three).key(KEY_SPACE).key(KEY_HOME).text("4").key(KEY_F10).then(menu_exit()));
    ASSERT_TRUE(moved.returned) << moved.report();
    RECORD renumbered = k.record(2);
    renumbered[field_index(*k.schema, "Number")] = "10000004";
    EXPECT_EQ(read_table(*k.schema), (std::vector<RECORD>{k.record(1), k.record(3), renumbered, k.record(5)}));
}

TEST_P(QuestionEditor, ClearingTheNumberEndsTheEditorWithoutSaving) {
    create_table(*k.schema, {k.record(1)});
    KEYS keys = add_mode(k).key(KEY_DEL).then(question_keys("A question never saved", "none"));
    SCRIPT_RUN run = run_editor(keys.then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(read_table(*k.schema).size(), 1u);
}

struct ModifyErrorCase {
    const char* name;
    int stored;          // questions 1..stored
    int missing;         // a number left out, or 0
    int too_long;        // a number stored with a record of 600 bytes or more, or 0
    const char* typed;
    const char* message;
};

class ModifyErrors : public ScreensE2E,
                     public ::testing::WithParamInterface<std::tuple<QUESTION_KIND, ModifyErrorCase>> {};

TEST_P(ModifyErrors, ReportAndReturnToTheMenu) {
    const QUESTION_KIND& k = std::get<0>(GetParam());
    const ModifyErrorCase& c = std::get<1>(GetParam());
    std::vector<RECORD> records;
    for (int n = 1; n <= c.stored; ++n) {
        if (n == c.missing) continue;
        RECORD r = k.record(n);
        if (n == c.too_long)
            for (const char* name : {"Question2", "Question3", "Question4", "hint1", "hint2"})
                r[field_index(*k.schema, name)] = std::string(130, 'L');
        records.push_back(r);
    }
    create_table(*k.schema, records);
    SCRIPT_RUN shown = run_editor(modify_mode(k, c.typed));
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows(c.message)) << c.message;
    SCRIPT_RUN run = run_editor(modify_mode(k, c.typed).key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(read_table(*k.schema), records);
}

void PrintTo(const ModifyErrorCase& c, std::ostream* os) { *os << c.name; }

const ModifyErrorCase modify_error_cases[] = {
    {"empty_table_any_number", 0, 0, 0, "5", "ERROR - Question number is LARGER"},
    // 0 asks for the list, which has nothing to show.
    {"empty_table_zero", 0, 0, 0, "0", "ERROR: No Questions in DataBase"},
    {"above_highest", 3, 0, 0, "4", "then any question in DataBase"},
    {"missing_number", 3, 2, 0, "2", "ERROR: Question NOT Found"},
    {"record_too_long", 3, 0, 2, "2", "ERROR Retrieving Question"},
    // The stored form of 90000000 and above has nine digits.
    {"above_the_last_number", 3, 0, 0, "90000000", "Question numbers end at 89999999"},
    {"eight_nines", 3, 0, 0, "99999999", "Question numbers end at 89999999"},
    {"the_last_number", 3, 0, 0, "89999999", "ERROR - Question number is LARGER"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ModifyErrors,
                         ::testing::Combine(::testing::Values(standard, advanced),
                                            ::testing::ValuesIn(modify_error_cases)),
                         [](const auto& case_info) {
                             return std::string(std::get<0>(case_info.param).name) + "_" + std::get<1>(case_info.param).name;
                         });

// Without the highest stored number no number would be safe to offer.
TEST_P(QuestionEditor, AddWithAnUnreadableLastQuestionReports601) {
    RECORD last = k.record(2);
    for (const char* name : {"Question2", "Question3", "Question4", "hint1", "hint2"})
        last[field_index(*k.schema, name)] = std::string(130, 'L');
    create_table(*k.schema, {k.record(1), last});
    SCRIPT_RUN shown = run_editor(add_mode(k));
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows("ERROR Retrieving Question"));
    EXPECT_FALSE(shown.shows("MODE: Add Questions"));
    SCRIPT_RUN run = run_editor(add_mode(k).key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(read_table(*k.schema).size(), 2u);
}

TEST_P(QuestionEditor, ModifyLoadsTheQuestionAndRewritesItInPlace) {
    RECORD second = k.record(2);
    const int line2 = field_index(*k.schema, "Question2");
    second[line2] = std::string(75, 'W');  // longer than the form's 60
    create_table(*k.schema, {k.record(1), second, k.record(3)});

    SCRIPT_RUN shown = run_editor(modify_mode(k, "2"));
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_EQ(shown.row_of("MODE: Modify Questions"), 1);
    EXPECT_EQ(shown.rows[4].substr(27, 8), "2       ");
    const std::string& line1 = second[field_index(*k.schema, "Question1")];
    EXPECT_EQ(shown.rows[6].substr(14, 60), line1 + std::string(60 - line1.size(), ' '));
    EXPECT_EQ(shown.rows[7].substr(14, 61), std::string(60, 'W') + " ");
    EXPECT_EQ(shown.rows[12].substr(14, 8), "ANSWER 2");

    SCRIPT_RUN run = run_editor(modify_mode(k, "2").key(KEY_TAB, 6).key(KEY_END).text(" x").key(KEY_F10).then(
        menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    RECORD expected = second;
    expected[field_index(*k.schema, "Answer1")] = "ANSWER 2 X";
    EXPECT_EQ(read_table(*k.schema), (std::vector<RECORD>{k.record(1), expected, k.record(3)}));
    EXPECT_EQ(check_table(*k.schema), "");
}

// A failed add shows 261 and ends the editor with its form cleared and its
// table closed: the next run opens the table and offers the same number with
// an empty form.
TEST_P(QuestionEditor, FailedAddShows261AndEndsTheEditor) {
    create_table(*k.schema, {k.record(1)});
    void (*editor)(QUESTION_MODE) = k.editor;
    auto failing_add = [editor] {
        dos_fault_arm(DOS_FAULT_WRITE, 1);
        editor(QUESTION_ADD);
        dos_fault_clear();
        editor(QUESTION_ADD);
    };
    KEYS keys = complete_question_keys(*k.schema, "A question that is not stored", "lost");
    SCRIPT_RUN shown = run_screen(failing_add, keys);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows("ERROR when adding question!!")) << shown.report();
    SCRIPT_RUN next = run_screen(failing_add, KEYS(keys).key(KEY_SPACE));
    ASSERT_TRUE(next.keys_ran_out) << next.report();
    EXPECT_EQ(next.row_of("MODE: Add Questions"), 1) << next.report();
    EXPECT_EQ(next.rows[4].substr(27, 8), "2       ");
    EXPECT_EQ(next.rows[6].substr(14, 60), std::string(60, ' '));
    SCRIPT_RUN run = run_screen(failing_add, KEYS(keys).key(KEY_SPACE).key(KEY_ESC));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(read_table(*k.schema), std::vector<RECORD>{k.record(1)});
}

// A failed update shows 603 and ends the editor with its table closed.
TEST_P(QuestionEditor, FailedUpdateShows603) {
    create_table(*k.schema, {k.record(1), k.record(2)});
    void (*editor)(QUESTION_MODE) = k.editor;
    expect_failed_write([editor] { editor(QUESTION_MODIFY); }, KEYS().text("2").key(KEY_ENTER).key(KEY_TAB, 6).text("X").key(KEY_F10),
                        "ERROR when modifying record");
    EXPECT_EQ(read_table(*k.schema), (std::vector<RECORD>{k.record(1), k.record(2)}));
}

// The question buffers are shared: a form left with Esc in one editor shows
// its texts in the next add-mode form of the other.
TEST_P(QuestionEditor, EscKeepsTheTextsForTheOtherEditorsAddForm) {
    const QUESTION_KIND& other = k.schema == &qvx_schema ? advanced : standard;
    create_table(*k.schema);
    create_table(*other.schema);
    KEYS keys = add_mode(k).key(KEY_TAB).text("Left in one editor").key(KEY_ESC).then(menu_item(other.add_item));
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.row_of("MODE: Add Questions"), 1);
    EXPECT_EQ(run.rows[6].substr(14, 18), "Left in one editor");
}

TEST_P(QuestionEditor, ModifyPromptScreen) {
    create_table(*k.schema, {k.record(1)});
    SCRIPT_RUN run = run_editor(title_key().then(menu_item(k.modify_item)));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.row_of("Which Question do you wish to modify ??"), 5);
    EXPECT_EQ(run.row_of(k.schema == &qvx_schema ? "To VIEW questions please utilize the V)iew Questions Command"
                                                 : "To VIEW questions please utilize the View Questions Command"),
              18);
    EXPECT_EQ(run.rows[11].substr(32, 16), "Question Number:");
    EXPECT_EQ(run.rows[12].substr(32, 8), "1       ");
}

INSTANTIATE_TEST_SUITE_P(Tables, QuestionEditor, ::testing::Values(standard, advanced),
                         [](const ::testing::TestParamInfo<QUESTION_KIND>& case_info) { return case_info.param.name; });

TEST_F(ScreensE2E, AdvancedQuestionStoresLineFourBeforeLineThreeAndNoRetryOrDifficulty) {
    create_table(advanced_schema);
    KEYS keys = add_mode(advanced).key(KEY_TAB).text("Line one of it").key(KEY_TAB).text("two").key(KEY_TAB).text(
        "three");
    keys.key(KEY_TAB).text("four").key(KEY_TAB).text("five").key(KEY_TAB).text("answer").key(KEY_F10).key(KEY_ESC);
    SCRIPT_RUN run = run_editor(keys.then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    RECORD expected = {"Line one of it", "five", "10000001", "ANSWER", "", "", "", "two", "four", "three",
                       "",               "",     "",         "",       ""};
    EXPECT_EQ(read_table(advanced_schema), std::vector<RECORD>{expected});
}

TEST_F(ScreensE2E, AdvancedFormHasNoRetryRowsAndKeyWordsHigherUp) {
    create_table(advanced_schema);
    SCRIPT_RUN run = run_editor(add_mode(advanced));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_FALSE(run.shows("ReTry Limit:"));
    EXPECT_EQ(run.row_of("Key Words - 1:"), 18);
    EXPECT_EQ(run.rows[2].find("To QUIT.   No Save - Press ESC") != std::string::npos, true);
}

}  // namespace
