// The question list of the modify screens (0 at the number prompt): paging
// by windows through the "Number" index, the search line, opening and
// deleting, on 1, 20 and 100,000 questions; and Esc at the number prompts.
#include <filesystem>
#include <map>

#include "editor/screens.h"
#include "platform/files/dos_file.h"
#include "tablestore/db.h"
#include "tests/editor/screens_e2e_fixture.h"
#include "toolkit/keyboard.h"

namespace {

// One table kind the list tests run on: its name as it appears in the test names, its schema, the
// menu item that opens its modify screen, and the function that makes question n for it.
struct LIST_KIND {
    const char* name;
    const TABLE_SCHEMA* schema;
    int modify_item;
    RECORD (*record)(int n);
};

// GoogleTest finds this through argument-dependent lookup and prints the kind's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const LIST_KIND& k, std::ostream* os) { *os << k.name; }

const LIST_KIND standard = {"qvx", &qvx_schema, 3, qvx_record};
const LIST_KIND advanced = {"advanced", &advanced_schema, 6, advanced_record};

// Compares names exactly, case included: "hint2" but "Question1". The callers cast the result to
// size_t and index a RECORD with it, so the name must be one of the schema's fields.
int field_index(const TABLE_SCHEMA& schema, const std::string& name) {
    for (int i = 0; i < schema.field_count; ++i)
        if (name == schema.fields[i]) return i;
    return -1;
}

// The list's rows stand on screen rows 2 to 21, each the number in eight
// columns, two blanks and the first question line, from column 3.
std::string list_row(const SCRIPT_RUN& run, int r) { return run.rows[static_cast<size_t>(2 + r)].substr(3, 74); }

std::string row_text(int n, const std::string& line) {
    std::string number = std::to_string(n);
    std::string text = std::string(8 - number.size(), ' ') + number + "  " + line;
    return text + std::string(74 - text.size(), ' ');
}

// The row of the list in the highlight's colours, or -1.
int highlighted_row(const SCRIPT_RUN& run) {
    // Takes the first row whose cell in column 3 is not in the ordinary colour 0x4F, so the
    // highlight's own colour is not fixed here. The answer only means something while the list is
    // on the screen.
    for (int r = 0; r < 20; ++r)
        if (static_cast<uint8_t>(run.attrs[static_cast<size_t>(2 + r)][3]) != 0x4F) return r;
    return -1;
}

// Each test runs once per table kind. Every key script starts again at the title screen, but the
// table stays on disk between the runs of one test, so a test makes it anew after a run that
// deleted something. A script that stops early is checked by the screen it stopped on, with
// keys_ran_out; one that ends in menu_exit is checked by returned and then by the stored records.
class QuestionList : public ScreensE2E, public ::testing::WithParamInterface<LIST_KIND> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam may be used in
    // this initializer.
    const LIST_KIND& k = GetParam();

    // Question n stands at index n - 1, which the tests rely on when they change single records.
    std::vector<RECORD> stored(int count) {
        std::vector<RECORD> records;
        for (int n = 1; n <= count; ++n) records.push_back(k.record(n));
        return records;
    }
    // Makes the record afresh, so the answer is the generator's text even where a test has stored
    // something else for that question.
    std::string line1(int n) { return k.record(n)[static_cast<size_t>(field_index(*k.schema, "Question1"))]; }
    KEYS list_keys() { return title_key().then(menu_item(k.modify_item)).text("0").key(KEY_ENTER); }
};

TEST_P(QuestionList, ThePromptSaysSoAndZeroOpensTheList) {
    create_table(*k.schema, stored(3));
    SCRIPT_RUN prompt = run_editor(title_key().then(menu_item(k.modify_item)));
    ASSERT_TRUE(prompt.keys_ran_out) << prompt.report();
    EXPECT_EQ(prompt.row_of("Enter 0 for a LIST of the questions: find, open or delete"), 7);

    SCRIPT_RUN run = run_editor(list_keys());
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_TRUE(run.shows("[ Questions:  Number, Question ]")) << run.report();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(list_row(run, n - 1), row_text(n, line1(n)));
    // Index 3 is the first row after the three questions: unused rows are blank over the full
    // width.
    EXPECT_EQ(list_row(run, 3), std::string(74, ' '));
    EXPECT_EQ(highlighted_row(run), 0);
    EXPECT_TRUE(run.shows("Find:"));
}

TEST_P(QuestionList, EnterOpensTheHighlightedQuestionInTheModifyForm) {
    create_table(*k.schema, stored(3));
    KEYS keys = list_keys().key(KEY_DOWN).key(KEY_ENTER);
    SCRIPT_RUN run = run_editor(keys);
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.row_of("MODE: Modify Questions"), 1) << run.report();
    // The form shows the number aligned left in its eight columns, while the list aligns it right.
    EXPECT_EQ(run.rows[4].substr(27, 8), "2       ");
    EXPECT_EQ(run.rows[6].substr(14, line1(2).size()), line1(2));

    // Six tabs lead from the form's first field to Answer1, and End goes behind the text already
    // there, so " x" is appended. The script is extended on a copy, which leaves keys as it was.
    SCRIPT_RUN saved = run_editor(KEYS(keys).key(KEY_TAB, 6).key(KEY_END).text(" x").key(KEY_F10).then(menu_exit()));
    ASSERT_TRUE(saved.returned) << saved.report();
    std::vector<RECORD> expected = stored(3);
    // The small x comes back as a capital. The whole table is compared, so a change to another
    // field or another question fails too.
    expected[1][static_cast<size_t>(field_index(*k.schema, "Answer1"))] = "ANSWER 2 X";
    EXPECT_EQ(read_table(*k.schema), expected);
}

// The keys stand in the frame's bottom line, which a terminal of 24 rows
// shows too (it leaves out row 0, which the list leaves empty).
TEST_P(QuestionList, TheKeyLineStandsOnARowEveryViewShows) {
    create_table(*k.schema, stored(3));
    SCRIPT_RUN run = run_editor(list_keys());
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(run.row_of("Enter = Open  Del = Delete  PgUp PgDn Home End = Page  Esc = Back"), 22) << run.report();
    EXPECT_EQ(run.rows[0], std::string(80, ' '));
}

// Esc in the form of a question opened from the list goes back to the list
// with that question highlighted, in the window it was in; Esc there goes
// back to the prompt. Nothing is written.
TEST_P(QuestionList, EscFromAnOpenedQuestionReturnsToTheListOnItsRow) {
    create_table(*k.schema, stored(30));
    KEYS opened = list_keys().key(KEY_PGDN).key(KEY_DOWN, 3).key(KEY_ENTER);
    // The expected row is read from a run of the same keys that stops before Enter. The test
    // therefore need not know where PgDn lands when 30 questions do not fill a second window.
    SCRIPT_RUN before = run_editor(KEYS(list_keys()).key(KEY_PGDN).key(KEY_DOWN, 3));
    ASSERT_TRUE(before.keys_ran_out) << before.report();
    const std::string highlighted = list_row(before, highlighted_row(before));

    KEYS keys = KEYS(opened).key(KEY_TAB).text("typed, not saved").key(KEY_ESC);
    SCRIPT_RUN back = run_editor(keys);
    ASSERT_TRUE(back.keys_ran_out) << back.report();
    EXPECT_TRUE(back.shows("[ Questions:  Number, Question ]")) << back.report();
    // This must stop the test: with -1 the next line would compare screen row 1, above the list.
    ASSERT_GE(highlighted_row(back), 0) << back.report();
    EXPECT_EQ(list_row(back, highlighted_row(back)), highlighted) << back.report();

    // Opened again, then Esc twice: the prompt, then the menu.
    SCRIPT_RUN again = run_editor(KEYS(keys).key(KEY_ENTER));
    EXPECT_EQ(again.row_of("MODE: Modify Questions"), 1) << again.report();
    // stoi skips the blanks in front of the list's number, and the bare digits are then padded on
    // the right as the form shows them.
    const std::string number = std::to_string(std::stoi(highlighted.substr(0, 8)));
    EXPECT_EQ(again.rows[4].substr(27, 8), number + std::string(8 - number.size(), ' '));
    SCRIPT_RUN prompt = run_editor(KEYS(keys).key(KEY_ESC));
    EXPECT_EQ(prompt.row_of("Which Question do you wish to modify ??"), 5) << prompt.report();
    // The first Esc in keys left the form; the two added here leave the list and the prompt, so
    // that the exit keys reach the menu. The text typed into the form must not be in the table
    // afterwards.
    SCRIPT_RUN run = run_editor(KEYS(keys).key(KEY_ESC, 2).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(read_table(*k.schema), stored(30));

    // A question opened by its number still ends the editor on Esc.
    SCRIPT_RUN by_number = run_editor(title_key().then(menu_item(k.modify_item)).text("2").key(KEY_ENTER).key(KEY_ESC));
    EXPECT_TRUE(by_number.shows("Your Choice ??")) << by_number.report();
}

TEST_P(QuestionList, EscLeavesTheListForThePromptAndEscThereForTheMenu) {
    create_table(*k.schema, stored(2));
    SCRIPT_RUN back = run_editor(list_keys().key(KEY_ESC));
    ASSERT_TRUE(back.keys_ran_out) << back.report();
    EXPECT_EQ(back.row_of("Which Question do you wish to modify ??"), 5) << back.report();
    // The 0 that opened the list still stands in the prompt's field.
    EXPECT_EQ(back.rows[12].substr(32, 8), "0       ");

    SCRIPT_RUN menu = run_editor(list_keys().key(KEY_ESC).key(KEY_ESC));
    ASSERT_TRUE(menu.keys_ran_out) << menu.report();
    EXPECT_TRUE(menu.shows("Your Choice ??")) << menu.report();
    SCRIPT_RUN run = run_editor(list_keys().key(KEY_ESC).key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    // Going into the list and out again must leave nothing open.
    EXPECT_TRUE(run.left_open.empty());
    EXPECT_EQ(read_table(*k.schema), stored(2));
}

// Esc at the number prompt leaves at once: it does not open question 1.
TEST_P(QuestionList, EscAtTheNumberPromptReturnsToTheMenu) {
    create_table(*k.schema, stored(2));
    SCRIPT_RUN menu = run_editor(title_key().then(menu_item(k.modify_item)).key(KEY_ESC));
    ASSERT_TRUE(menu.keys_ran_out) << menu.report();
    EXPECT_TRUE(menu.shows("Your Choice ??")) << menu.report();
    EXPECT_FALSE(menu.shows("MODE: Modify Questions"));
    // A number already typed changes nothing: Esc drops it, and the keys that follow are meant for
    // the menu.
    SCRIPT_RUN run = run_editor(title_key().then(menu_item(k.modify_item)).text("2").key(KEY_ESC).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(read_table(*k.schema), stored(2));
}

TEST_P(QuestionList, OneQuestion) {
    create_table(*k.schema, stored(1));
    // Nothing above or below it, and no scroll bar: the frame stays.
    SCRIPT_RUN run = run_editor(list_keys().key(KEY_DOWN).key(KEY_PGDN).key(KEY_UP).key(KEY_END));
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(list_row(run, 0), row_text(1, line1(1)));
    EXPECT_EQ(list_row(run, 1), std::string(74, ' '));
    EXPECT_EQ(highlighted_row(run), 0);
    // Column 77 is where longer lists show their scroll bar; here it holds the frame's own
    // character.
    EXPECT_EQ(static_cast<uint8_t>(run.rows[5][77]), 0xBA);
}

TEST_P(QuestionList, TwentyQuestionsFillOneWindow) {
    create_table(*k.schema, stored(20));
    SCRIPT_RUN run = run_editor(list_keys());
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(list_row(run, 19), row_text(20, line1(20)));
    // There is no second window to show, so PgDn moves only the highlight, to the last row.
    SCRIPT_RUN last = run_editor(list_keys().key(KEY_PGDN));
    EXPECT_EQ(highlighted_row(last), 19);
    EXPECT_EQ(list_row(last, 0), row_text(1, line1(1)));
    // Down on the last question neither scrolls nor goes round to the first.
    SCRIPT_RUN still = run_editor(list_keys().key(KEY_END).key(KEY_DOWN).key(KEY_DOWN));
    EXPECT_EQ(highlighted_row(still), 19);
    EXPECT_EQ(list_row(still, 0), row_text(1, line1(1)));
    SCRIPT_RUN home = run_editor(list_keys().key(KEY_END).key(KEY_HOME));
    EXPECT_EQ(highlighted_row(home), 0);
}

TEST_P(QuestionList, WindowsMoveThroughTheTable) {
    // The last full window of 45 questions starts at 45 - 20 + 1 = 26.
    create_table(*k.schema, stored(45));
    struct CASE {
        const char* name;
        KEYS keys;
        int first;        // number on the window's first row
        int highlighted;  // highlighted row
    };
    // Each case starts with questions 1 to 20 and the highlight on row 0. Of 20 Downs, 19 reach
    // row 19 and the last scrolls, giving 2 to 21. After 21 Downs the window starts at 3; 19 Ups
    // reach row 0 and the twentieth scrolls back to 2. The second PgDn would start at 41 with only
    // five questions left, so the window stops at 26 with the last question highlighted; PgUp from
    // there gives 6.
    const CASE cases[] = {
        {"down past the last row moves one row", KEYS().key(KEY_DOWN, 20), 2, 19},
        {"up past the first row moves back", KEYS().key(KEY_DOWN, 21).key(KEY_UP, 20), 2, 0},
        {"page down", KEYS().key(KEY_PGDN), 21, 0},
        {"page down near the end shows the last window", KEYS().key(KEY_PGDN, 2), 26, 19},
        {"page up", KEYS().key(KEY_PGDN, 2).key(KEY_PGUP), 6, 0},
        {"page up near the start shows the first window", KEYS().key(KEY_PGDN).key(KEY_DOWN).key(KEY_PGUP, 2), 1, 0},
        {"end", KEYS().key(KEY_END), 26, 19},
        {"home", KEYS().key(KEY_END).key(KEY_HOME), 1, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        SCRIPT_RUN run = run_editor(list_keys().then(c.keys));
        ASSERT_TRUE(run.keys_ran_out) << run.report();
        EXPECT_EQ(list_row(run, 0), row_text(c.first, line1(c.first)));
        EXPECT_EQ(list_row(run, 19), row_text(c.first + 19, line1(c.first + 19)));
        EXPECT_EQ(highlighted_row(run), c.highlighted);
    }
    // The scroll bar's thumb follows the position in the whole table.
    SCRIPT_RUN top = run_editor(list_keys());
    SCRIPT_RUN bottom = run_editor(list_keys().key(KEY_END));
    EXPECT_EQ(static_cast<uint8_t>(top.rows[3][77]), 0xDB);
    EXPECT_EQ(static_cast<uint8_t>(bottom.rows[20][77]), 0xDB);
    // The thumb has left the top cell, so it moves along the bar and does not merely grow.
    EXPECT_EQ(static_cast<uint8_t>(bottom.rows[3][77]), 0xB0);
}

TEST_P(QuestionList, TypedTextFindsTheNextQuestionHoldingIt) {
    // Index i holds question i + 1, so "paris" stands in questions 7 and 25. Question 13 must not
    // match it, because byte 0x90 is not an ASCII letter.
    std::vector<RECORD> records = stored(30);
    // Case is ignored for ASCII letters only; every field with text counts.
    records[6][static_cast<size_t>(field_index(*k.schema, "hint2"))] = "Think of Paris";
    records[24][static_cast<size_t>(field_index(*k.schema, "keyw6"))] = "PARIS";
    // A hex escape takes in every hex digit after it. The blank after \x82 and the S after \x90
    // end theirs; a letter from A to F there would change the byte.
    records[12][static_cast<size_t>(field_index(*k.schema, "Question3"))] = "caf\x82 in PAR\x90S";
    create_table(*k.schema, records);
    SCRIPT_RUN typed = run_editor(list_keys().text("paris"));
    ASSERT_TRUE(typed.keys_ran_out) << typed.report();
    EXPECT_EQ(typed.rows[23].substr(8, 5), "paris");
    EXPECT_EQ(highlighted_row(typed), 0);  // letters do not jump in the list

    SCRIPT_RUN first = run_editor(list_keys().text("paris").key(KEY_ENTER));
    EXPECT_EQ(list_row(first, highlighted_row(first)), row_text(7, line1(7))) << first.report();
    // The search's message fills the last 11 columns of row 23 and is blank after a plain hit.
    EXPECT_EQ(first.rows[23].substr(69, 11), std::string(11, ' '));
    // The second Enter searches on from the question found, not from the top, and passes over 13.
    SCRIPT_RUN second = run_editor(list_keys().text("paris").key(KEY_ENTER, 2));
    EXPECT_EQ(list_row(second, highlighted_row(second)), row_text(25, line1(25))) << second.report();
    // From the last one the search goes round to the first again, and says so.
    SCRIPT_RUN round = run_editor(list_keys().text("paris").key(KEY_ENTER, 3));
    EXPECT_EQ(list_row(round, highlighted_row(round)), row_text(7, line1(7))) << round.report();
    EXPECT_EQ(round.rows[23].substr(69, 11), "Wrapped    ") << round.report();
    // A letter typed takes the word back.
    SCRIPT_RUN retyped = run_editor(list_keys().text("paris").key(KEY_ENTER, 3).text("h"));
    EXPECT_EQ(retyped.rows[23].substr(69, 11), std::string(11, ' ')) << retyped.report();
    // Bytes above 0x7F are compared as they are.
    SCRIPT_RUN accented = run_editor(list_keys().text("CAF\x82").key(KEY_ENTER));
    EXPECT_EQ(list_row(accented, highlighted_row(accented)), row_text(13, line1(13))) << accented.report();

    SCRIPT_RUN none = run_editor(list_keys().text("lisbon").key(KEY_ENTER));
    EXPECT_EQ(none.rows[23].substr(69, 11), "Not found  ") << none.report();
    // A search without a hit leaves the highlight where it was.
    EXPECT_EQ(highlighted_row(none), 0);
    // Backspace takes letters back; with the line empty, Enter opens.
    SCRIPT_RUN opened = run_editor(list_keys().text("ab").key(KEY_BACKSPACE, 2).key(KEY_ENTER));
    EXPECT_EQ(opened.row_of("MODE: Modify Questions"), 1) << opened.report();
}

TEST_P(QuestionList, TheSearchTakesQuestionsSharingANumberInTheirOrder) {
    const size_t hint2 = static_cast<size_t>(field_index(*k.schema, "hint2"));
    // Two questions share the number 2 and both hold the word. The search has to step from record
    // to record: stepping by number would pass over the twin.
    RECORD two = k.record(2);
    RECORD twin = k.record(2);
    two[hint2] = "Zanzibar";
    twin[static_cast<size_t>(field_index(*k.schema, "Question1"))] = "The other question two";
    twin[hint2] = "ZANZIBAR";
    create_table(*k.schema, {k.record(1), two, twin, k.record(3)});
    SCRIPT_RUN first = run_editor(list_keys().text("zanzibar").key(KEY_ENTER));
    ASSERT_TRUE(first.keys_ran_out) << first.report();
    EXPECT_EQ(highlighted_row(first), 1) << first.report();
    EXPECT_EQ(list_row(first, 1), row_text(2, line1(2)));
    SCRIPT_RUN second = run_editor(list_keys().text("zanzibar").key(KEY_ENTER, 2));
    EXPECT_EQ(highlighted_row(second), 2) << second.report();
    EXPECT_EQ(list_row(second, 2), row_text(2, "The other question two"));
    // The twin is reached going forward, so no wrap is reported; only the third Enter goes round,
    // back to row 1.
    EXPECT_EQ(second.rows[23].substr(69, 11), std::string(11, ' '));
    SCRIPT_RUN round = run_editor(list_keys().text("zanzibar").key(KEY_ENTER, 3));
    EXPECT_EQ(highlighted_row(round), 1) << round.report();
    EXPECT_EQ(round.rows[23].substr(69, 11), "Wrapped    ");
}

TEST_P(QuestionList, TheSearchReadsWholeQuestionsButNoNumbers) {
    std::vector<RECORD> records = stored(5);
    // Longer than any form writes, as another program may store it.
    records[3][static_cast<size_t>(field_index(*k.schema, "keyw6"))] = std::string(1500, 'x') + "Zanzibar";
    create_table(*k.schema, records);
    // The word starts 1500 bytes into the field, so it is found only if the field is read that
    // far.
    SCRIPT_RUN found = run_editor(list_keys().text("zanzibar").key(KEY_ENTER));
    ASSERT_TRUE(found.keys_ran_out) << found.report();
    EXPECT_EQ(list_row(found, highlighted_row(found)), row_text(4, line1(4))) << found.report();
    // "10000003" is the stored number of question 3: no text holds it.
    SCRIPT_RUN number = run_editor(list_keys().text("0000003").key(KEY_ENTER));
    EXPECT_EQ(number.rows[23].substr(69, 11), "Not found  ") << number.report();
}

TEST_P(QuestionList, DeleteAsksAndOnlyYesDeletes) {
    create_table(*k.schema, stored(3));
    KEYS keys = list_keys().key(KEY_DOWN).key(KEY_DEL);
    SCRIPT_RUN asked = run_editor(keys);
    ASSERT_TRUE(asked.keys_ran_out) << asked.report();
    EXPECT_TRUE(asked.shows(" Delete question 2? ")) << asked.report();
    EXPECT_EQ(asked.rows[11].substr(37, 6), "YES/NO");
    // The answer starts as NO, so a bare Enter refuses.
    EXPECT_EQ(asked.rows[12].substr(37, 3), "NO ");

    // Three ways to refuse: the preset NO, a yes abandoned with Esc, and a word that only begins
    // like yes. Each goes back to the list, from where two Escs reach the menu. None changes the
    // table, so one table serves all three.
    for (KEYS refusal : {KEYS().key(KEY_ENTER), KEYS().text("yes").key(KEY_ESC), KEYS().text("yep").key(KEY_ENTER)}) {
        SCRIPT_RUN run = run_editor(KEYS(keys).then(refusal).key(KEY_ESC, 2).then(menu_exit()));
        ASSERT_TRUE(run.returned) << run.report();
        EXPECT_EQ(read_table(*k.schema), stored(3));
    }

    // Small letters are accepted as well; other tests type YES.
    SCRIPT_RUN listed = run_editor(KEYS(keys).text("yes").key(KEY_ENTER));
    ASSERT_TRUE(listed.keys_ran_out) << listed.report();
    EXPECT_EQ(list_row(listed, 0), row_text(1, line1(1)));
    EXPECT_EQ(list_row(listed, 1), row_text(3, line1(3)));
    // Question 3 moves up into the freed row and the highlight stays on that row.
    EXPECT_EQ(highlighted_row(listed), 1);
    // The run before deleted question 2. Without a new table, Down would stand on question 3 and
    // the script would delete that one.
    create_table(*k.schema, stored(3));
    SCRIPT_RUN run = run_editor(KEYS(keys).text("yes").key(KEY_ENTER).key(KEY_ESC, 2).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_EQ(read_table(*k.schema), (std::vector<RECORD>{k.record(1), k.record(3)}));
    EXPECT_EQ(check_table(*k.schema), "");
}

TEST_P(QuestionList, QuestionsSharingANumberAreEachListedAndDeletedAlone) {
    RECORD twin = k.record(2);
    twin[static_cast<size_t>(field_index(*k.schema, "Question1"))] = "The other question two";
    create_table(*k.schema, {k.record(1), k.record(2), twin, k.record(3)});
    SCRIPT_RUN run = run_editor(list_keys());
    ASSERT_TRUE(run.keys_ran_out) << run.report();
    EXPECT_EQ(list_row(run, 1), row_text(2, line1(2)));
    EXPECT_EQ(list_row(run, 2), row_text(2, "The other question two"));
    EXPECT_EQ(list_row(run, 3), row_text(3, line1(3)));

    // Two Downs reach the twin on row 2. Deleting by number could take the first question 2
    // instead, or both.
    SCRIPT_RUN deleted = run_editor(list_keys().key(KEY_DOWN, 2).key(KEY_DEL).text("YES").key(KEY_ENTER).key(KEY_ESC, 2).then(menu_exit()));
    ASSERT_TRUE(deleted.returned) << deleted.report();
    EXPECT_EQ(read_table(*k.schema), (std::vector<RECORD>{k.record(1), k.record(2), k.record(3)}));
    // The twin opens as itself.
    create_table(*k.schema, {k.record(1), k.record(2), twin, k.record(3)});
    // Opening must also follow the highlighted record: a lookup of number 2 could bring up the
    // first of the pair.
    SCRIPT_RUN opened = run_editor(list_keys().key(KEY_DOWN, 2).key(KEY_ENTER));
    EXPECT_EQ(opened.rows[6].substr(14, 22), "The other question two") << opened.report();
}

TEST_P(QuestionList, DeletingTheOnlyQuestionReturnsToThePrompt) {
    create_table(*k.schema, stored(1));
    KEYS keys = list_keys().key(KEY_DEL).text("YES").key(KEY_ENTER);
    // With no question left the list closes to the prompt instead of showing an empty window.
    SCRIPT_RUN back = run_editor(keys);
    ASSERT_TRUE(back.keys_ran_out) << back.report();
    EXPECT_EQ(back.row_of("Which Question do you wish to modify ??"), 5) << back.report();
    // Each run of keys deletes the only question, so every run needs a new table.
    create_table(*k.schema, stored(1));
    SCRIPT_RUN empty = run_editor(KEYS(keys).key(KEY_ENTER));
    EXPECT_TRUE(empty.shows("ERROR: No Questions in DataBase")) << empty.report();
    create_table(*k.schema, stored(1));
    // The error message waits for a key; Space dismisses it and leads to the menu.
    SCRIPT_RUN run = run_editor(KEYS(keys).key(KEY_ENTER).key(KEY_SPACE).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    EXPECT_TRUE(read_table(*k.schema).empty());
}

// The last argument makes the kind's name the end of each test name. GoogleTest wants such names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, QuestionList, ::testing::Values(standard, advanced),
                         [](const ::testing::TestParamInfo<LIST_KIND>& case_info) { return case_info.param.name; });

// A table of 100,000 standard questions, made once and copied into each
// test's folder. Question 100000 alone holds the word "zanzibar".
class HundredThousand : public ScreensE2E {
protected:
    static constexpr int COUNT = 100000;

    // The base class goes first, since the files are copied into its directory. The static is
    // initialised by the first test only; later tests in the same process just copy. The drive
    // root is set last because make_table leaves it on the master folder, and the editor would
    // otherwise work on the master files.
    void SetUp() override {
        ScreensE2E::SetUp();
        static const std::string made = make_table();
        for (const char* file : {"QVX.DB", "QVX.IDX"})
            std::filesystem::copy_file(made + "/" + file, directory + "/" + file);
        ASSERT_EQ(dos_set_drive_root(directory.c_str()), 0);
    }

    // The folder's name is kept here because the atexit handler must be a plain function and
    // cannot capture it.
    static std::string& made_folder() {
        static std::string folder;
        return folder;
    }

    static std::string make_table() {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array.
        char name[] = "/tmp/screens-e2e-100k-XXXXXX";
        // With an empty name copy_file in SetUp looks for /QVX.DB and throws if there is none, so
        // the failure shows there.
        if (mkdtemp(name) == nullptr) return "";
        made_folder() = name;
        // Registered after made_folder has built its string. Exit work runs in reverse order, so
        // the folder is removed before the string is destroyed.
        std::atexit([] { std::filesystem::remove_all(made_folder()); });
        dos_set_drive_root(name);
        db_init(128, 512);
        DBTABLE* table = db_create_table("qvx", 0, qvx_schema.fields);
        db_create_index(table, "Number", qvx_schema.indexes[0].key_fields);
        db_create_index(table, "difficulty", qvx_schema.indexes[1].key_fields);
        for (int n = 1; n <= COUNT; ++n) {
            RECORD record = qvx_record(n);
            if (n == COUNT) record[QVX_QUESTION3] = "an island: Zanzibar";
            // The pointers lead into record's strings and hold only until the end of this pass, so
            // the list is built anew for each question. The null pointer ends it.
            std::vector<const char*> values;
            for (const std::string& v : record) values.push_back(v.c_str());
            values.push_back(nullptr);
            db_add_record(table, nullptr, values.data());
        }
        db_close_table(table);
        db_shutdown();
        return name;
    }

    KEYS list_keys() { return title_key().then(menu_item(standard.modify_item)).text("0").key(KEY_ENTER); }
};

TEST_F(HundredThousand, ListPagesSearchesOpensAndDeletes) {
    SCRIPT_RUN first = run_editor(list_keys().key(KEY_PGDN));
    ASSERT_TRUE(first.keys_ran_out) << first.report();
    EXPECT_EQ(list_row(first, 0), row_text(21, "Question 21 line 1"));
    // End shows 99981 to 100000, and PgUp goes 20 further back: 100000 - 39 = 99961.
    SCRIPT_RUN last = run_editor(list_keys().key(KEY_END).key(KEY_PGUP));
    EXPECT_EQ(list_row(last, 0), row_text(COUNT - 39, "Question 99961 line 1")) << last.report();

    // The only hit is the last question, so the search has to pass through all the others.
    SCRIPT_RUN found = run_editor(list_keys().text("ZANZIBAR").key(KEY_ENTER));
    ASSERT_TRUE(found.keys_ran_out) << found.report();
    EXPECT_EQ(list_row(found, highlighted_row(found)), row_text(COUNT, "Question 100000 line 1")) << found.report();

    // Enter searches while the line holds text. The eight backspaces clear "zanzibar", so the
    // second Enter opens the question found.
    SCRIPT_RUN opened = run_editor(list_keys().text("zanzibar").key(KEY_ENTER).key(KEY_BACKSPACE, 8).key(KEY_ENTER));
    EXPECT_EQ(opened.rows[4].substr(27, 8), "100000  ") << opened.report();
    EXPECT_EQ(opened.rows[8].substr(14, 19), "an island: Zanzibar");

    // Del acts on the highlighted question even with the word still in the search line.
    SCRIPT_RUN run = run_editor(
        list_keys().text("zanzibar").key(KEY_ENTER).key(KEY_DEL).text("YES").key(KEY_ENTER).key(KEY_ESC, 2).then(menu_exit()));
    ASSERT_TRUE(run.returned) << run.report();
    // Only the last record in number order is read, which is enough to show that question 100000
    // has gone.
    DBTABLE* table = db_open_table("qvx");
    ASSERT_NE(table, nullptr);
    DBINDEX* index = db_get_index(table, "Number");
    ASSERT_EQ(db_last_record(table, index), DB_ON_RECORD);
    char buffer[600];
    char* values[QVX_FIELD_COUNT + 1];
    ASSERT_EQ(db_read_record(table, index, values, buffer, sizeof buffer), 1);
    // Numbers are stored with 10000000 added, so this is question 99999.
    EXPECT_STREQ(values[QVX_NUMBER], "10099999");
    db_close_table(table);
    EXPECT_EQ(check_table(qvx_schema), "");
}

}  // namespace
