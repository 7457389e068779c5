// "S)ysOp Game Configuration" driven through the main menu.
#include <cstring>
#include <fstream>

#include "editor/screens.h"
#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

// Drives the configuration form with scripted keys against a CONFIG table on disk, then reads the
// table back. A script that stops inside a screen sets keys_ran_out, and the rows and colours on
// display at that moment can be checked. A script that continues through menu_exit() must return,
// and many tests then also require that no table was left open. Tests of open and write errors run
// config_screen directly, without the menu. Most tests start from the record below, whose fields
// are in the order in which TAB visits them.
const RECORD default_config = {"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON",
                               "900",         "600",    "300"};

// The first key closes the title window. Items count from 0, so 1 is the second one, after the
// initialise command.
KEYS to_config() { return title_key().then(menu_item(1)); }

// Deletes the field's text (at most width characters), then types text.
KEYS replace_field(const std::string& text, int width) { return KEYS().key(KEY_DEL, width).text(text); }

// form_keys begin in the first field of the open form and must end with a key that closes it,
// because the keys for the exit item follow directly.
struct ConfigCase {
    const char* name;
    KEYS form_keys;
    RECORD expected;
};

class ConfigScreen : public ScreensE2E, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigScreen, WritesTheRecordOnlyWithF10) {
    const ConfigCase& c = GetParam();
    create_table(config_schema, {default_config});
    SCRIPT_RUN run = run_editor(to_config().then(c.form_keys).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    // Comparing the whole table, not just its first record, also shows that saving rewrote the
    // record and did not add a second one.
    EXPECT_EQ(read_table(config_schema), std::vector<RECORD>{c.expected});
    EXPECT_EQ(check_table(config_schema), "");
}

const ConfigCase config_cases[] = {
    {"esc_after_changes_writes_nothing",
     replace_field("Nova BBS", 29).key(KEY_TAB, 5).text("off").key(KEY_ESC),
     default_config},
    {"f10_writes_what_was_typed",
     // Time takes 99 although its hint says 1-10; typing its last position
     // moves on to "Questions"; letters in Local M become capitals and the
     // digit typed in Local B is refused.
     replace_field("Nova BBS", 29).key(KEY_TAB, 3).text("99").text("0").key(KEY_TAB).text("off").text("1").key(
         KEY_F10),
     {"Nova BBS", "Tobrin", "Beaming back to Halcyra BBS", "99", "0", "OFF", "ON", "900", "600", "300"}},
    {"time_zero_is_stored", KEYS().key(KEY_ENTER, 3).text("0").key(KEY_F10),
     {"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "0", "2", "ON", "ON", "900", "600", "300"}},
    // The key that closes the help types nothing.
    {"help_closed_by_a_key_that_is_not_typed", KEYS().key(KEY_F1).text("x").key(KEY_TAB).text("Zed").key(KEY_F10),
     {"Halcyra BBS", "Zedrin", "Beaming back to Halcyra BBS", "2", "2", "ON", "ON", "900", "600", "300"}},
    {"f10_unchanged_rewrites_the_same", KEYS().key(KEY_F10), default_config},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigScreen, ::testing::ValuesIn(config_cases),
                         [](const ::testing::TestParamInfo<ConfigCase>& case_info) { return case_info.param.name; });

// F1 in each field shows what it holds and its rule, whole on the panel's
// rows, in place of "Help Screen - Not done yet".
TEST_F(ScreensE2E, ConfigHelpSaysWhatEachFieldHolds) {
    const char* const firsts[] = {
        "BBS name: up to 29 characters", "SysOp: up to 26 characters", "LogOff message: up to 40 characters",
        "Time: digits, up to 2",         "Questions: digits, up to 2", "Local monitor: letters, up to 3",
        "Local beeps: letters, up to 3", "Hard points: digits, up to 3", "Medium points: digits, up to 3",
        "Easy points: digits, up to 3",
    };
    create_table(config_schema, {default_config});
    for (int field = 0; field < 10; ++field) {
        SCOPED_TRACE(firsts[field]);
        SCRIPT_RUN run = run_editor(to_config().key(KEY_TAB, field).key(KEY_F1));
        ASSERT_TRUE(run.keys_ran_out) << run.report();
        EXPECT_GE(run.row_of(firsts[field]), 7) << run.report();
        EXPECT_TRUE(run.shows("- Press any key -"));
    }
}

TEST_F(ScreensE2E, ConfigFormShowsTheRecordUnderItsHeadings) {
    create_table(config_schema, {default_config});
    SCRIPT_RUN run = run_editor(to_config());
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.row_of("SysOp Configuration Screen"), 2);
    EXPECT_EQ(run.row_of("F1 = Help   ESC = Exit"), 4);
    EXPECT_EQ(run.row_of("F10 = Save & Exit"), 5);
    // The label takes 11 columns from 15, so the field starts at 26. Its 29 columns hold the 11
    // characters of the name and 18 blanks.
    EXPECT_EQ(run.rows[7].substr(15, 40), " BBS Name: Halcyra BBS" + std::string(18, ' '));
    // The field is drawn over the blanks of the label.
    EXPECT_EQ(run.rows[14].substr(15, 36), "  Local M: ON (Local Monitor On/Off)");
    // Column 26 is the first cell of the field and column 15 the first of its label, so the two
    // must differ in colour.
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[7][26]), 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[7][15]), 0x17);
}

// The door may store values longer than the form's fields: they are shown
// cut, and written back whole unless the operator changed them.
TEST_F(ScreensE2E, ConfigKeepsLongStoredValuesThatWereNotChanged) {
    const std::string long_bbs = "The Very Long Name Of This Board BBS";  // 36 > 29
    const std::string long_logoff = std::string(55, 'x');                  // 55 > 40
    RECORD stored = default_config;
    stored[0] = long_bbs;
    stored[2] = long_logoff;
    create_table(config_schema, {stored});

    SCRIPT_RUN shown = run_editor(to_config());
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    // Thirty cells are read for a field of 29: the last must be blank, which shows that the longer
    // value does not run over the field's edge.
    EXPECT_EQ(shown.rows[7].substr(26, 30), long_bbs.substr(0, 29) + " ");

    // Field 0 is only passed over with TAB, so all 36 of its characters must survive, while fields
    // 1 and 2 are really edited.
    SCRIPT_RUN run = run_editor(to_config().key(KEY_TAB).text("Zed").key(KEY_TAB).text("y").key(KEY_F10).then(
        menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    RECORD expected = stored;
    expected[1] = "Zedrin";
    // The edit works on the 40 characters shown: "y" overtypes the first and 39 remain. The 15
    // that were never shown are lost, because a changed field is stored as the form holds it.
    expected[2] = "y" + std::string(39, 'x');
    EXPECT_EQ(read_table(config_schema), std::vector<RECORD>{expected});
}

// A record too long for the screen's buffer is reported, not replaced by the
// empty form.
TEST_F(ScreensE2E, ConfigRecordTooLongIsReportedAndLeftAlone) {
    RECORD stored = default_config;
    stored[2] = std::string(190, 'z');
    create_table(config_schema, {stored});
    SCRIPT_RUN shown = run_editor(to_config());
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows("Error finding CONFIG record"));
    EXPECT_FALSE(shown.shows("SysOp Configuration Screen"));

    // The space closes the message. The exit item then works only if the program has gone back to
    // the menu and not into a form.
    SCRIPT_RUN run = run_editor(to_config().key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(read_table(config_schema), std::vector<RECORD>{stored});
}

// Without the table the open fails; with an empty table the open succeeds and the search for the
// record fails. The two cases reach different messages.
struct ConfigErrorCase {
    const char* name;
    bool create;
    const char* message;
};

class ConfigErrors : public ScreensE2E, public ::testing::WithParamInterface<ConfigErrorCase> {};

TEST_P(ConfigErrors, ReportAndReturnWithNothingOpen) {
    const ConfigErrorCase& c = GetParam();
    if (c.create) create_table(config_schema);
    // The first run has no keys, so it stops while the message is on display. The second supplies
    // the key and checks that the screen returns.
    SCRIPT_RUN shown = run_screen(config_screen, KEYS());
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows(c.message));
    SCRIPT_RUN run = run_screen(config_screen, KEYS().key(KEY_SPACE));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
}

const ConfigErrorCase config_error_cases[] = {
    {"no_table", false, "DataBase OPEN Failure"},
    {"no_record", true, "Error finding CONFIG record"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigErrors, ::testing::ValuesIn(config_error_cases),
                         [](const ::testing::TestParamInfo<ConfigErrorCase>& case_info) { return case_info.param.name; });

// The record cannot be rewritten: 263, the table closed, the record as the
// table store left it.
TEST_F(ScreensE2E, ConfigWriteFailureShows263AndClosesTheTable) {
    create_table(config_schema, {default_config});
    expect_failed_write(config_screen, KEYS().key(KEY_TAB).text("Zed").key(KEY_F10), "ERROR: USER DataBase Empty");
    // The script had changed "Tobrin" to "Zedrin" on the form, so finding the old record shows
    // that no part of the edit was stored.
    EXPECT_EQ(read_table(config_schema), std::vector<RECORD>{default_config});
}

// Rewrites the only record of a data file so that it holds only its first
// `keep` fields, as a record written for a shorter table would.
void keep_first_fields(const std::string& path, int keep) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The first two bytes hold the length of the names area, low byte first. The casts stop a byte
    // of 0x80 or more from being extended with its sign. The record's own two-byte length comes at
    // 4 + names, and its fields start right after that.
    size_t names = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8);
    size_t entry = 4 + names;
    size_t body = entry + 2;
    size_t end = body;
    // Each field ends with a zero byte, and end moves to just behind it. Keeping 3 fields of
    // default_config gives 12 + 7 + 28 = 47 bytes. keep must not exceed the number of fields
    // stored, or find has no zero byte to return.
    for (int i = 0; i < keep; ++i) end = bytes.find('\0', end) + 1;
    std::string out = bytes.substr(0, entry);
    uint16_t length = static_cast<uint16_t>(end - body);
    // The new length goes in low byte first, as it was read: 47 becomes 0x2F, 0x00. Left at the
    // old value, it would claim bytes that are no longer there.
    out.push_back(static_cast<char>(length & 0xFF));
    out.push_back(static_cast<char>(length >> 8));
    out += bytes.substr(body, end - body);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // editor opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

TEST_F(ScreensE2E, ConfigRecordWithFewerFieldsLoadsThemEmpty) {
    create_table(config_schema, {default_config});
    keep_first_fields(directory + "/CONFIG.DB", 3);
    SCRIPT_RUN shown = run_editor(to_config());
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_EQ(shown.rows[10].substr(26, 27), "Beaming back to Halcyra BBS");
    // Time, field 3, is the first one cut off. It must show blanks, not leftovers from memory or a
    // default.
    EXPECT_EQ(shown.rows[12].substr(26, 2), "  ");
    EXPECT_EQ(shown.rows[19].substr(26, 3), "   ");
    // The raw bytes are compared, because reading the records back might not tell a short record
    // from one padded with empty fields.
    const std::string before = file_bytes("CONFIG.DB");
    SCRIPT_RUN run = run_editor(to_config().key(KEY_TAB, 3).text("7").key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(file_bytes("CONFIG.DB"), before);
}

TEST_F(ScreensE2E, ConfigRecordWithFewerFieldsIsSavedWhole) {
    create_table(config_schema, {default_config});
    keep_first_fields(directory + "/CONFIG.DB", 3);
    SCRIPT_RUN run = run_editor(to_config().key(KEY_ENTER, 3).text("5").key(KEY_F10).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    // Saving writes all ten fields: the six that were missing and not typed in become empty
    // strings, not the defaults.
    const RECORD saved = {"Halcyra BBS", "Tobrin", "Beaming back to Halcyra BBS", "5", "", "", "", "", "", ""};
    EXPECT_EQ(read_table(config_schema), std::vector<RECORD>{saved});
    EXPECT_EQ(check_table(config_schema), "");
}

}  // namespace
