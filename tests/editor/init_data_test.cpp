// "I)nitialize DATA Files" driven through the main menu.
#include <filesystem>

#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

// Runs the initialise command from the main menu and checks which tables it replaces. The user and
// configuration tables are made anew after a YES; the two question tables only if the program was
// also started with the word qinit. answer_keys() builds the script from the title to the exit
// item, while tests that look at a window stop their keys early so that it stays on display. The
// record below is what a fresh configuration table must contain.
const RECORD default_config = {"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON",
                               "900",         "600",    "300"};

// The menu, the answer typed over "NO", the key that ends the prompt, the key
// for "Press ANY Key" when initialisation runs, and the exit item.
KEYS answer_keys(const std::string& typed, uint16_t end_key, bool runs) {
    KEYS keys = title_key().then(menu_item(0));
    // With nothing typed, the prompt keeps its "NO".
    if (!typed.empty()) keys.text(typed);
    keys.key(end_key);
    // The final window appears only if initialisation ran. Without it this key would go to the
    // menu instead.
    if (runs) keys.key(KEY_SPACE);
    return keys.then(menu_exit());
}

// qinit puts that word on the command line, and runs tells whether the answer counts as a yes. The
// two are independent: a refusal must hold even when qinit is given.
struct InitCase {
    const char* name;
    const char* typed;
    uint16_t end_key;
    bool qinit;
    bool runs;
};

class InitialiseDataFiles : public ScreensE2E, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitialiseDataFiles, CreatesTheTablesOnlyAfterYes) {
    const InitCase& c = GetParam();
    create_table(userfile_schema, {user_record("1", "Ada")});
    // These values differ from the defaults in every field, so a table that was left alone cannot
    // be mistaken for a new one.
    create_table(config_schema, {{"Old BBS", "Old", "Bye", "5", "5", "OFF", "OFF", "1", "2", "3"}});
    create_table(qvx_schema, {qvx_record(1), qvx_record(2)});
    create_table(advanced_schema, {advanced_record(1)});
    // Data and index are kept as raw bytes, so that even a rewrite with the same records would
    // show up if it changed either file.
    const std::string qvx_before = file_bytes("QVX.DB") + file_bytes("QVX.IDX");
    const std::string advanced_before = file_bytes("ADVANCED.DB") + file_bytes("ADVANCED.IDX");

    SCRIPT_RUN run = run_editor(answer_keys(c.typed, c.end_key, c.runs),
                                c.qinit ? std::vector<std::string>{"qinit"} : std::vector<std::string>{});
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());

    // After a refusal the old contents must still be there, and the checks for new tables below do
    // not apply.
    if (!c.runs) {
        EXPECT_EQ(read_table(userfile_schema).size(), 1u);
        EXPECT_EQ(read_table(config_schema)[0][0], "Old BBS");
        EXPECT_EQ(read_table(qvx_schema).size(), 2u);
        return;
    }
    EXPECT_TRUE(read_table(userfile_schema).empty());
    EXPECT_EQ(read_table(config_schema), std::vector<RECORD>{default_config});
    if (c.qinit) {
        EXPECT_TRUE(read_table(qvx_schema).empty());
        EXPECT_TRUE(read_table(advanced_schema).empty());
    } else {
        EXPECT_EQ(file_bytes("QVX.DB") + file_bytes("QVX.IDX"), qvx_before);
        EXPECT_EQ(file_bytes("ADVANCED.DB") + file_bytes("ADVANCED.IDX"), advanced_before);
    }
    for (const TABLE_SCHEMA* schema : {&userfile_schema, &config_schema, &qvx_schema, &advanced_schema})
        EXPECT_EQ(check_table(*schema), "") << schema->name;
}

// ESC ends the prompt just as ENTER does, so "YES" with ESC still runs. Capitals do not matter,
// but the whole word does: "YE" overtypes both letters of "NO" and is refused.
const InitCase init_cases[] = {
    {"yes_enter_qinit", "YES", KEY_ENTER, true, true},
    {"yes_enter_protected", "YES", KEY_ENTER, false, true},
    {"lower_case_yes", "yes", KEY_ENTER, true, true},
    {"yes_then_esc", "YES", KEY_ESC, true, true},
    {"enter_on_no", "", KEY_ENTER, true, false},
    {"esc_on_no", "", KEY_ESC, true, false},
    {"partly_typed_ye", "YE", KEY_ENTER, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitialiseDataFiles, ::testing::ValuesIn(init_cases),
                         [](const ::testing::TestParamInfo<InitCase>& case_info) { return case_info.param.name; });

TEST_F(ScreensE2E, InitialisationOnAnEmptyFolderCreatesAllFourTables) {
    // No table is created first, so this shows that the command does not depend on old files being
    // there to replace.
    SCRIPT_RUN run = run_editor(answer_keys("YES", KEY_ENTER, true), {"qinit"});
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(read_table(userfile_schema).empty());
    EXPECT_EQ(read_table(config_schema).size(), 1u);
    EXPECT_TRUE(read_table(qvx_schema).empty());
    EXPECT_TRUE(read_table(advanced_schema).empty());
}

// Only the line about the question files depends on qinit; the other lines are expected in both
// cases.
struct ProgressCase {
    const char* name;
    bool qinit;
    const char* question_line;
};

class InitialisationProgress : public ScreensE2E, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(InitialisationProgress, ShowsEveryStepBeforeTheFinalKey) {
    const ProgressCase& c = GetParam();
    KEYS keys = title_key().then(menu_item(0)).text("YES").key(KEY_ENTER);
    // The script stops before the last key, so the progress window is still open with all its
    // lines when the screen is examined.
    SCRIPT_RUN run = run_editor(keys, c.qinit ? std::vector<std::string>{"qinit"} : std::vector<std::string>{});
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_TRUE(run.shows(" INITIALIZING "));
    EXPECT_EQ(run.row_of("Please Wait!!!"), 5);
    EXPECT_EQ(run.row_of("User DataBase File Done!"), 7);
    EXPECT_EQ(run.row_of("Config File w/defaults Done!"), 9);
    EXPECT_EQ(run.row_of(c.question_line), 11);
    EXPECT_EQ(run.row_of("Computer Library DataBase File Done!"), 13);
    EXPECT_EQ(run.row_of("Files are EMPTY, You now need to input info!!"), 15);
    EXPECT_EQ(run.row_of("---[ Press ANY Key ]---"), 17);
}

const ProgressCase progress_cases[] = {
    {"qinit", true, "Question File(s) Done!"},
    {"protected", false, "Question File(s) Initialization Protected!"},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitialisationProgress, ::testing::ValuesIn(progress_cases),
                         [](const ::testing::TestParamInfo<ProgressCase>& case_info) { return case_info.param.name; });

TEST_F(ScreensE2E, WarningWindowAsksForYes) {
    SCRIPT_RUN run = run_editor(title_key().then(menu_item(0)));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_TRUE(run.shows(" WARNING!! "));
    EXPECT_EQ(run.row_of("You are about to initialize the"), 7);
    EXPECT_EQ(run.row_of("PROGRAM DATA FILES!!"), 9);
    EXPECT_EQ(run.row_of("Type the word YES if you wish to continue"), 16);
    EXPECT_TRUE(run.shows("YES/NO"));
    // The answer field is three columns wide and starts out as "NO" and a blank, which is why
    // ENTER alone refuses.
    EXPECT_EQ(run.rows[12].substr(37, 3), "NO ");
}

// A table that cannot be created stops initialisation with 257; the progress
// window and the tables created so far are closed, so later commands can open
// them.
TEST_F(ScreensE2E, FailedCreationShowsTheErrorAndClosesWhatWasCreated) {
    // A folder with the table's file name keeps the file from being created. The user table comes
    // earlier in the sequence, so one finished table is there to be closed when the error strikes.
    std::filesystem::create_directory(directory + "/CONFIG.DB");
    KEYS to_error = title_key().then(menu_item(0)).text("YES").key(KEY_ENTER);
    SCRIPT_RUN shown = run_editor(to_error);
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows("DataBase File CREATION Error"));

    // The space closes the message. Reaching the exit item afterwards shows that the program
    // returned to the menu instead of going on with the remaining tables.
    SCRIPT_RUN run = run_editor(KEYS(to_error).key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_TRUE(read_table(userfile_schema).empty());
}

}  // namespace
