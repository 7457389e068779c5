// "U)ser Information - Modify" driven through the main menu: by number and
// through the list of players.
#include <cstdio>

#include "editor/screens.h"
#include "forms/group.h"
#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"
#include "toolkit/list.h"

namespace {

// Zero-pads to the eight-character key the user table is searched by, so 23 becomes "00000023".
// The buffer is eight digits plus the terminator; snprintf would cut a longer number.
std::string usernum(int n) {
    char text[9];
    snprintf(text, sizeof text, "%08d", n);
    return text;
}

// User n sits at index n - 1. The tests use the result both to fill the table and as the expected
// contents when it is read back, so it has to stay deterministic.
std::vector<RECORD> users(int count) {
    std::vector<RECORD> records;
    for (int n = 1; n <= count; ++n) records.push_back(user_record(usernum(n), "Player " + std::to_string(n)));
    return records;
}

// The main menu's user item, then the number typed over "00000000" and Enter.
KEYS user_number(const std::string& typed) {
    KEYS keys = title_key().then(menu_item(2));
    // With nothing typed, Enter submits the default "00000000", whose value of 0 opens the list of
    // players.
    if (!typed.empty()) keys.text(typed);
    return keys.key(KEY_ENTER);
}

// Text inside the list frame: the first visible item is on screen row 3, from column 5, 70 columns
// wide. The item number counts visible rows, so once the list has scrolled, row 0 is no longer the
// first record.
std::string list_row(const SCRIPT_RUN& run, int item) { return run.rows[3 + item].substr(5, 70); }

// Fills to the full row width so that a comparison also catches text left over behind a shorter
// line. The text must not be longer than width, because the subtraction is unsigned.
std::string padded(const std::string& text, size_t width = 70) { return text + std::string(width - text.size(), ' '); }

// F1 in each field shows what it holds and its rule, whole on the panel's
// rows, in place of "Help Screen - Not done yet".
TEST_F(ScreensE2E, UserHelpSaysWhatEachFieldHolds) {
    // Listed in Tab order: the index of an entry is the number of Tabs that lead to its field from
    // the first one.
    const char* const firsts[] = {
        "User number: digits, up to 8", "User name: up to 26 characters",  "Points: digits, up to 10",
        "Alias: up to 20 characters",   "Command prompt: up to 20 characters", "Xpert mode: up to 3 characters",
        "Hint: up to 3 characters",     "Letter: up to 3 characters",     "Question number: digits, up to 8",
        "Advanced question: digits, up to 8", "Library card: digits, up to 8", "Last date on: up to 8 characters",
    };
    create_table(userfile_schema, users(2));
    for (int field = 0; field < 12; ++field) {
        SCOPED_TRACE(firsts[field]);
        // A fresh run per field, so the count of Tabs starts from the first field again. Field 0
        // gets no Tab at all.
        SCRIPT_RUN run = run_editor(user_number("00000001").key(KEY_TAB, field).key(KEY_F1));
        ASSERT_TRUE(run.keys_ran_out) << run.report();
        // Row 7 is where the form's own first field stands; the help has to begin there or lower.
        EXPECT_GE(run.row_of(firsts[field]), 7) << run.report();
        EXPECT_TRUE(run.shows("- Press any key -"));
    }
    // Field 11 is the date. Its help has a further line showing the shape of the value, which the
    // loop above does not look for.
    SCRIPT_RUN date = run_editor(user_number("00000001").key(KEY_TAB, 11).key(KEY_F1));
    EXPECT_TRUE(date.shows("Shaped like 11/10/92")) << date.report();
}

TEST_F(ScreensE2E, UserNumberScreen) {
    create_table(userfile_schema, users(1));
    SCRIPT_RUN run = run_editor(title_key().then(menu_item(2)));
    // Running out of keys is the expected end here: the prompt is still waiting, so its screen can
    // be read.
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.row_of("Quorvane Series Trivia Door"), 5);
    EXPECT_EQ(run.rows[8].substr(17, 25), "Enter User Record Number:");
    EXPECT_EQ(run.rows[16].substr(15, 46), "Information: This is provided to update/modify");
    EXPECT_EQ(run.rows[11].substr(35, 10), "0 for LIST");
    EXPECT_EQ(run.rows[12].substr(35, 8), "00000000");
    // In a text attribute the high digit is the background and the low digit the foreground, so
    // 0x1F is bright white on blue.
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[3][9]), 0x1F);
}

// Esc at the number prompt returns to the main menu; it opens neither the
// list nor a record.
TEST_F(ScreensE2E, EscAtTheUserPromptReturnsToTheMenu) {
    create_table(userfile_schema, users(3));
    // The untouched default would open the list and "2" would start a search if Enter were
    // pressed, so the two values cover both ways Esc could go wrong.
    for (const char* typed : {"", "2"}) {
        SCOPED_TRACE(typed);
        // One run stops at the menu so that its screen can be read; the second repeats the keys
        // and leaves the program, which shows that no table stayed open.
        SCRIPT_RUN menu = run_editor(title_key().then(menu_item(2)).text(typed).key(KEY_ESC));
        ASSERT_TRUE(menu.keys_ran_out) << menu.report();
        EXPECT_TRUE(menu.shows("Your Choice ??")) << menu.report();
        SCRIPT_RUN run = run_editor(title_key().then(menu_item(2)).text(typed).key(KEY_ESC).then(menu_exit()));
        ASSERT_TRUE(run.returned) << run.report();
        EXPECT_TRUE(run.left_open.empty());
        EXPECT_EQ(read_table(userfile_schema), users(3));
    }
}

// A table holding the stored numbers, the text typed at the prompt, and the outcome. The name
// becomes part of the test's name.
struct ByNumberCase {
    const char* name;
    std::vector<std::string> stored;
    const char* typed;
    const char* found;  // usernum shown in the form, or null for error 650
};

class UserByNumber : public ScreensE2E, public ::testing::WithParamInterface<ByNumberCase> {};

TEST_P(UserByNumber, FindsTheNumberExactlyAsTyped) {
    const ByNumberCase& c = GetParam();
    std::vector<RECORD> records;
    for (const std::string& n : c.stored) records.push_back(user_record(n, "User " + n));
    create_table(userfile_schema, records);
    SCRIPT_RUN run = run_editor(user_number(c.typed));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    if (c.found == nullptr) {
        EXPECT_TRUE(run.shows("ERROR: User Record NOT Found")) << run.report();
        // The message waits for a key. Space dismisses it, and menu_exit works only if that leads
        // back to the main menu.
        SCRIPT_RUN closed = run_editor(user_number(c.typed).key(KEY_SPACE).then(menu_exit()));
        ASSERT_TRUE(closed.returned) << closed.report();
        EXPECT_TRUE(closed.left_open.empty());
        return;
    }
    EXPECT_EQ(run.row_of("User Record Update Screen"), 2) << run.report();
    // The field is blank-padded on screen, which is why a found value of "12" is written with six
    // spaces after it in the cases.
    EXPECT_EQ(run.rows[7].substr(31, 8), c.found);
}

// A cursor key before the first digit keeps the default for editing, as
// the prompt's overwrite mode edits it; Ctrl-Y empties it.
TEST_F(ScreensE2E, UserPromptKeepsItsDefaultWhenTheCursorMovesFirst) {
    // Both outcomes have a record of their own. Right moves past the first 0, so "1" overwrites
    // the second one and gives "01000000"; had the digit replaced the whole default, "Typed" would
    // come up instead.
    create_table(userfile_schema, {user_record("01000000", "Moved"), user_record("1", "Typed")});
    SCRIPT_RUN moved = run_editor(title_key().then(menu_item(2)).key(KEY_RIGHT).text("1").key(KEY_ENTER));
    ASSERT_TRUE(moved.keys_ran_out) << moved.report();
    EXPECT_EQ(moved.rows[8].substr(31, 5), "Moved") << moved.report();
    // Ctrl-Y empties the text after the cursor has moved, so the "1" stands alone and finds the
    // other record.
    SCRIPT_RUN cleared = run_editor(title_key().then(menu_item(2)).key(KEY_RIGHT).key(KEY_CTRL_Y).text("1").key(KEY_ENTER));
    ASSERT_TRUE(cleared.keys_ran_out) << cleared.report();
    EXPECT_EQ(cleared.rows[8].substr(31, 5), "Typed") << cleared.report();
    // A control character is not typed there either (it would show as a face).
    SCRIPT_RUN control = run_editor(title_key().then(menu_item(2)).key(0x1E01).text("1").key(KEY_ENTER));
    // The low byte of 0x1E01 is the character 01. It must neither enter the text nor count as
    // editing: the "1" after it still replaces the default whole and finds record "1".
    ASSERT_TRUE(control.keys_ran_out) << control.report();
    EXPECT_EQ(control.rows[8].substr(31, 5), "Typed") << control.report();
}

// The second number stored with "12" and "7" is a decoy: "12000000" is what would be found if the
// digits were laid over the default in place. The search compares text, so "12" is not turned into
// "00000012" either.
const ByNumberCase by_number_cases[] = {
    {"full_number", {"00000001", "00000002"}, "00000002", "00000002"},
    // The first digit typed replaces the default "00000000" whole.
    {"typed_digits_replace_the_default", {"12", "12000000"}, "12", "12      "},
    {"short_number_as_typed", {"7", "70000000"}, "7", "7       "},
    {"unknown_number", {"00000001"}, "5", nullptr},
};

// The case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UserByNumber, ::testing::ValuesIn(by_number_cases),
                         [](const ::testing::TestParamInfo<ByNumberCase>& case_info) { return case_info.param.name; });

// Any text whose numeric value is 0 opens the list instead of a search.
class UserListOpens : public ScreensE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(UserListOpens, WhenTheNumberIsZero) {
    create_table(userfile_schema, {user_record("00000001", "Ada")});
    SCRIPT_RUN run = run_editor(user_number(GetParam()));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    // The row reads number, name, question number, points; 12 and 1500 are the values user_record
    // fills in by itself.
    EXPECT_EQ(list_row(run, 0), padded("00000001, Ada, 12, 1500")) << run.report();
}

INSTANTIATE_TEST_SUITE_P(Cases, UserListOpens, ::testing::Values("", "0", "abc", " x1"),
                         [](const ::testing::TestParamInfo<const char*>& case_info) {
                             // Named by index because values such as "" and " x1" cannot be part
                             // of a test name.
                             return "case_" + std::to_string(case_info.index);
                         });

// The record cannot be rewritten: 263, the table closed, the record as the
// table store left it.
TEST_F(ScreensE2E, UserWriteFailureShows263AndClosesTheTable) {
    create_table(userfile_schema, users(2));
    // Runs the user screen directly, so the keys begin at the number prompt with no title or menu
    // before it. Tab goes from the number to the name, and F10 is what tries to write.
    expect_failed_write(user_editor, KEYS().text("00000002").key(KEY_ENTER).key(KEY_TAB).text("Zed").key(KEY_F10),
                        "ERROR: USER DataBase Empty");
    EXPECT_EQ(read_table(userfile_schema), users(2));
}

// With create false there is no table to open; with create true the table exists but holds no
// records.
struct UserErrorCase {
    const char* name;
    bool create;
    const char* message;
};

class UserErrors : public ScreensE2E, public ::testing::WithParamInterface<UserErrorCase> {};

TEST_P(UserErrors, ReportAndReturnWithNothingOpen) {
    const UserErrorCase& c = GetParam();
    if (c.create) create_table(userfile_schema);
    // No keys at all: the message has to appear before the screen asks for a number.
    SCRIPT_RUN shown = run_screen(user_editor, KEYS());
    ASSERT_TRUE(shown.keys_ran_out) << shown.report();
    EXPECT_TRUE(shown.shows(c.message));
    // A single Space must be enough both to dismiss the message and to end the screen.
    SCRIPT_RUN run = run_screen(user_editor, KEYS().key(KEY_SPACE));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
}

const UserErrorCase user_error_cases[] = {
    {"no_table", false, "DataBase OPEN Failure"},
    {"empty_table", true, "ERROR: USER DataBase Empty"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserErrors, ::testing::ValuesIn(user_error_cases),
                         [](const ::testing::TestParamInfo<UserErrorCase>& case_info) { return case_info.param.name; });

TEST_F(ScreensE2E, ListOfOneUserEndsWithTheClosingLine) {
    create_table(userfile_schema, {user_record("00000001", "Ada")});
    SCRIPT_RUN run = run_editor(user_number(""));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    // Centred in the top frame row: left + 1 + (70 - 51) / 2.
    EXPECT_EQ(run.rows[2].substr(14, 51), "[ User Records:  Number, Name, Question #, Points ]");
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[2][14]), 0x5F);
    EXPECT_EQ(list_row(run, 0), padded("00000001, Ada, 12, 1500"));
    // The highlight starts on the first item, in 0x70, black on light grey.
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[3][5]), 0x70);
    EXPECT_EQ(list_row(run, 1), padded(" --- ESC to Continue or Enter on Choice---"));
    // The closing line is an item of the list with a colour of its own, 0x4F, white on red, until
    // the highlight lands on it.
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[4][5]), 0x4F);
    EXPECT_EQ(list_row(run, 2), padded(""));
    EXPECT_EQ(run.row_of("Press ENTER on Choice (or) ESC to Continue"), 17);
    EXPECT_EQ(run.row_of("Quorvane Series Trivia Door"), 20);

    SCRIPT_RUN esc = run_editor(user_number("").key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(esc.returned) << esc.report();
    EXPECT_TRUE(esc.left_open.empty());
}

// A page takes 20 records, so pages is users / 20 + 1 and last_page_rows is users % 20. For 20
// users that gives two pages, the second with only the closing line.
struct PageCase {
    const char* name;
    int users;
    int pages;               // pages shown before Esc returns to the menu
    int last_page_rows;      // rows of records on the last page
};

class UserListPages : public ScreensE2E, public ::testing::WithParamInterface<PageCase> {};

// End shows the bottom of each page; Esc moves on to the next page.
TEST_P(UserListPages, TwentyUsersPerPage) {
    const PageCase& c = GetParam();
    create_table(userfile_schema, users(c.users));
    KEYS keys = user_number("");
    // The keys build up over the loop: every run replays the session from the start and stops one
    // step further, at the top of a page and then at its bottom.
    for (int page = 1; page <= c.pages; ++page) {
        SCRIPT_RUN top = run_editor(keys);
        ASSERT_TRUE(top.keys_ran_out) << top.report();
        const int first_user = (page - 1) * 20 + 1;
        const bool last = page == c.pages;
        // A last page without records has the closing line as its first item, so there is no user
        // number to compare.
        if (!last || c.last_page_rows > 0) {
            EXPECT_EQ(list_row(top, 0).substr(0, 8), usernum(first_user)) << "page " << page;
        } else {
            EXPECT_EQ(list_row(top, 0), padded(" --- ESC to Continue or Enter on Choice---"));
        }
        keys.key(KEY_END);
        SCRIPT_RUN bottom = run_editor(keys);
        ASSERT_TRUE(bottom.keys_ran_out) << bottom.report();
        if (!last) {
            // 21 items in 12 rows: the last row shows item 20.
            EXPECT_EQ(list_row(bottom, 11), padded("ESC to Continue or Enter on Choice")) << "page " << page;
            // The row above shows the page's last record, item 19 counted from 0: user 20 on page
            // one.
            EXPECT_EQ(list_row(bottom, 10).substr(0, 8), usernum(first_user + 19));
        } else {
            int items = c.last_page_rows + 1;
            // The window shows 12 rows, numbered 0 to 11. For 25 users the last page has 5 records
            // and the closing line, 6 items, so the line is on row 5 and user 21 + 5 - 1 = 25 on
            // row 4.
            int row = items > 12 ? 11 : items - 1;
            EXPECT_EQ(list_row(bottom, row), padded(" --- ESC to Continue or Enter on Choice---"));
            if (c.last_page_rows > 0) {
                EXPECT_EQ(list_row(bottom, row - 1).substr(0, 8), usernum(first_user + c.last_page_rows - 1));
            }
        }
        keys.key(KEY_ESC);
    }
    // The Esc added for the last page must have returned to the main menu, or the exit keys would
    // not end the program.
    SCRIPT_RUN run = run_editor(keys.then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
}

// Twenty users is the boundary: a page filled exactly is still followed by another one.
const PageCase page_cases[] = {
    {"one_user", 1, 1, 1},
    {"twenty_users", 20, 2, 0},
    {"twenty_five_users", 25, 2, 5},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserListPages, ::testing::ValuesIn(page_cases),
                         [](const ::testing::TestParamInfo<PageCase>& case_info) { return case_info.param.name; });

TEST_F(ScreensE2E, EnterOnAnInstructionLineKeepsTheListRunning) {
    create_table(userfile_schema, {user_record("00000001", "Ada")});
    SCRIPT_RUN run = run_editor(user_number("").key(KEY_DOWN).key(KEY_ENTER));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(list_row(run, 1), padded(" --- ESC to Continue or Enter on Choice---"));
    // The highlight now covers the closing line and replaces its red, which shows that Enter
    // neither closed the list nor moved within it.
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[4][5]), 0x70);

    // The list still takes keys afterwards: Up returns to the record and Enter opens it.
    SCRIPT_RUN chosen = run_editor(user_number("").key(KEY_DOWN).key(KEY_ENTER).key(KEY_UP).key(KEY_ENTER));
    ASSERT_TRUE(chosen.keys_ran_out) << chosen.report();
    EXPECT_EQ(chosen.row_of("User Record Update Screen"), 2);
    EXPECT_EQ(chosen.rows[8].substr(31, 3), "Ada");
}

TEST_F(ScreensE2E, AHotLetterMovesToTheFirstRowStartingWithIt) {
    // The numbers are stored unpadded so that the rows begin with different characters; padded
    // ones would all begin with 0.
    create_table(userfile_schema, {user_record("1", "One"), user_record("2", "Two"), user_record("3", "Three")});
    SCRIPT_RUN run = run_editor(user_number("").text("3").key(KEY_ENTER));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.rows[8].substr(31, 5), "Three");
}

// The keys are played with the form open on its first field and must close it, because the menu's
// exit keys follow directly.
struct EditCase {
    const char* name;
    KEYS form_keys;
    bool written;
};

class UserForm : public ScreensE2E, public ::testing::WithParamInterface<EditCase> {};

TEST_P(UserForm, F10WritesTheRecordBackAndEscWritesNothing) {
    const EditCase& c = GetParam();
    create_table(userfile_schema, users(25));
    // Page two, third row: user 23.
    KEYS keys = user_number("").key(KEY_ESC).key(KEY_DOWN, 2).key(KEY_ENTER).then(c.form_keys).then(menu_exit());
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    std::vector<RECORD> expected = users(25);
    if (c.written) {
        // Index 22 is user 23; field 1 is the name and field 2 the points. Comparing the whole
        // table also shows that the neighbouring records were left alone.
        expected[22][1] = "Grace";
        expected[22][2] = "99";
    }
    EXPECT_EQ(read_table(userfile_schema), expected);
    EXPECT_EQ(check_table(userfile_schema), "");
}

// Typing in the form overwrites, so the old value is deleted first, with one Del for each
// character the field can hold: 26 for the name, 10 for the points. Without that, "Grace" over
// "Player 23" would leave "Gracer 23".
const EditCase edit_cases[] = {
    {"f10_writes", KEYS().key(KEY_TAB).key(KEY_DEL, 26).text("Grace").key(KEY_TAB).key(KEY_DEL, 10).text("99").key(
                       KEY_F10),
     true},
    {"esc_writes_nothing", KEYS().key(KEY_TAB).key(KEY_DEL, 26).text("Grace").key(KEY_ESC), false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserForm, ::testing::ValuesIn(edit_cases),
                         [](const ::testing::TestParamInfo<EditCase>& case_info) { return case_info.param.name; });

TEST_F(ScreensE2E, UserFormShowsTheChosenRecord) {
    create_table(userfile_schema, users(3));
    SCRIPT_RUN run = run_editor(user_number("00000002"));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    // The prompts are right-aligned: 16 characters from column 15, so the values begin at column
    // 31, where the other tests read them too.
    EXPECT_EQ(run.rows[7].substr(15, 24), "   User Number: 00000002");
    EXPECT_EQ(run.rows[8].substr(31, 8), "Player 2");
    EXPECT_EQ(run.rows[19].substr(15, 45), "  Last Date On: 11/10/92  (example: 11/10/92)");
    EXPECT_EQ(run.row_of("F10 = Save & Exit"), 5);
}

// The door writes the user records: a value longer than its field is kept
// whole unless changed, and a record too long for the screen's buffer is
// reported instead of being replaced by an empty form.
TEST_F(ScreensE2E, UserLongValueIsKeptAndTooLongRecordIsReported) {
    RECORD long_name = user_record("00000001", std::string(40, 'N'));
    RECORD too_long = user_record("00000002", "Big");
    // Field 4 is the command prompt. Its 190 characters are what makes the record too long for the
    // form.
    too_long[4] = std::string(190, 'P');
    create_table(userfile_schema, {long_name, too_long});

    // Two Tabs pass through the name without changing it and stop at the points, where "7"
    // overwrites the first digit of "1500" and gives "7500".
    SCRIPT_RUN kept = run_editor(user_number("00000001").key(KEY_TAB, 2).text("7").key(KEY_F10).then(menu_exit()));
    ASSERT_TRUE(kept.returned) << kept.report();
    RECORD expected = long_name;
    expected[2] = "7500";
    std::vector<RECORD> records = read_table(userfile_schema);
    ASSERT_EQ(records.size(), 2u);
    // All 40 characters of the name must come back, although the field holds only 26.
    EXPECT_EQ(records[0], expected);

    SCRIPT_RUN reported = run_editor(user_number("00000002"));
    ASSERT_TRUE(reported.keys_ran_out) << reported.report();
    EXPECT_TRUE(reported.shows("ERROR: User Record NOT Found"));
    SCRIPT_RUN run = run_editor(user_number("00000002").key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(run.left_open.empty());
    // The record that could not be shown is still stored whole.
    EXPECT_EQ(read_table(userfile_schema)[1], too_long);
}

// The focus group runs a list like any other control: Tab leaves it for the
// next slot, and the list's own keys move its highlight.
TEST_F(ScreensE2E, FocusGroupRunsAList) {
    SCRIPT_RUN run = run_screen(
        [] {
            static const char* items[] = {"first", "second", "third", nullptr};
            LISTCTL a{}, b{};
            // Two lists side by side, columns 0 to 20 and 40 to 60, so their highlights can be
            // told apart by column.
            for (LISTCTL* l : {&a, &b}) {
                list_proc(MSG_INIT, l);
                l->items = items;
                l->left = l == &a ? 0 : 40;
                l->right = static_cast<int16_t>(l->left + 20);
                l->top = 0;
                l->bottom = 5;
            }
            // One slot more than there are lists: the zeroed last one marks the end of the group.
            GROUPSLOT slots[3] = {};
            slots[0] = {GROUP_KIND_LIST, &a, nullptr, nullptr};
            slots[1] = {GROUP_KIND_LIST, &b, nullptr, nullptr};
            GROUPSTATE state{};
            // The order matters: the group is initialised, then started, and only then run on the
            // keys.
            group_proc(GROUP_INIT, slots, &state);
            group_proc(GROUP_START, slots, &state);
            group_proc(GROUP_RUN, slots, &state);
        },
        KEYS().key(KEY_DOWN).key(KEY_TAB).key(KEY_DOWN, 2));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    // The items begin on row 1, inside the frame. One Down put the first list on "second", row 2,
    // and it keeps that highlight after Tab has left it; two Downs put the other list on "third",
    // row 3.
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[2][1]), 0x70);
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[3][41]), 0x70);
    // The second list's first item is back in the normal 0x07, so the highlight moved and was not
    // drawn twice.
    EXPECT_EQ(static_cast<uint8_t>(run.attrs[1][41]), 0x07);
}

}  // namespace
