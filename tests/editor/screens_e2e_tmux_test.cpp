// Operator sessions in a real terminal: trivia-editor in a detached tmux
// session, driven with send-keys and watched with capture-pane; afterwards
// the files are read back through the table store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/editor/screens_e2e_fixture.h"
#include "tests/tmux_session.h"

namespace {

class EditorSession : public ScreensE2E {
protected:
    TMUX_SESSION session;

    void SetUp() override {
        if (!TMUX_SESSION::available()) GTEST_SKIP() << "tmux is not installed";
        ScreensE2E::SetUp();
    }

    void TearDown() override {
        if (directory.empty()) return;
        session.stop();
        ScreensE2E::TearDown();
    }

    void start(int columns, int rows) { session.start(directory, TRIVIA_EDITOR_BINARY, {"qinit"}, columns, rows); }

    std::string screen() { return session.screen(); }
    bool shows(const std::string& text) { return session.shows(text); }
    void keys(const std::string& names) { session.keys(names); }
    void type(const std::string& text) { session.type(text); }
    std::string exit_status() { return session.exit_status(); }

    // From the title window to the main menu.
    void menu_from_the_title() {
        ASSERT_TRUE(shows(" TRIVIA EDITOR ")) << screen();
        keys("Space");
        ASSERT_TRUE(shows("Your Choice ??")) << screen();
    }

    // From the title window on: I)nitialize DATA Files, confirmed with YES,
    // and back at the main menu.
    void initialise_from_the_title() {
        ASSERT_NO_FATAL_FAILURE(menu_from_the_title());
        keys("Enter");
        ASSERT_TRUE(shows("YES/NO")) << screen();
        type("YES");
        keys("Enter");
        ASSERT_TRUE(shows("---[ Press ANY Key ]---")) << screen();
        EXPECT_TRUE(shows("Question File(s) Done!"));
        keys("Space");
        ASSERT_TRUE(shows("Your Choice ??")) << screen();
    }

    // From the answer field of a question form: retry limit 3, difficulty 2,
    // and F10.
    void save_with_retries_and_difficulty() {
        keys("Tab Tab Tab");
        type("3");
        keys("Tab");
        type("2");
        keys("F10");
    }

    // Sends raw bytes to the terminal in one write, as a fast typist's keys
    // arrive: the program finds them all waiting at once.
    void type_at_once(const std::string& raw) {
        std::string hex;
        char byte[4];
        for (unsigned char c : raw) {
            snprintf(byte, sizeof byte, "%02x ", c);
            hex += byte;
        }
        session.bytes(hex);
    }

    // True once the program has beeped (it beeps only for keys it drops).
    bool beeped() {
        return tmux_wait_for([&] { return session.tmux("display-message -p -t 0 '#{window_bell_flag}'") == "1\n"; });
    }
};

constexpr const char* OWNERSHIP_NOTICE = "(C) 1994 Quorvane Door Works - All Rights Reserved";

TEST_F(EditorSession, InitialiseAddViewConfigureAndExit) {
    start(80, 25);
    ASSERT_NO_FATAL_FAILURE(initialise_from_the_title());

    // Q)uestions DB - Add: two questions, then Esc on the third form.
    keys("Down Down Down Down Enter");
    ASSERT_TRUE(shows("MODE: Add Questions")) << screen();
    ASSERT_TRUE(shows("Question Number :1")) << screen();
    keys("Tab");
    type("What is two plus two?");
    keys("Tab Tab Tab Tab Tab");
    type("four");
    save_with_retries_and_difficulty();
    ASSERT_TRUE(shows("Question Number :2")) << screen();
    keys("Tab");
    type("Which planet is called the Red Planet?");
    keys("Tab Tab Tab Tab Tab");
    type("mars");
    save_with_retries_and_difficulty();
    ASSERT_TRUE(shows("Question Number :3")) << screen();
    keys("Escape");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();

    // Q)uestions DB - View: question 1, then Enter on "N" for question 2.
    keys("Down Down Down Down Down Enter");
    ASSERT_TRUE(shows("VIEW QUESTION(s)")) << screen();
    type("1");
    keys("Enter");
    ASSERT_TRUE(shows("What is two plus two?")) << screen();
    EXPECT_TRUE(shows("Answer: FOUR"));
    keys("Space");
    ASSERT_TRUE(shows("VIEW QUESTION(s)")) << screen();
    keys("Enter");
    ASSERT_TRUE(shows("Which planet is called the Red Planet?")) << screen();
    EXPECT_TRUE(shows("Answer: MARS"));
    keys("Space");
    ASSERT_TRUE(shows("VIEW QUESTION(s)")) << screen();
    type("0");
    keys("Enter");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();

    // S)ysOp Game Configuration: a new board name and the monitor off.
    keys("Down Enter");
    ASSERT_TRUE(shows("SysOp Configuration Screen")) << screen();
    ASSERT_TRUE(shows("Halcyra BBS")) << screen();
    for (int i = 0; i < 11; ++i) keys("DC");
    type("Test Board");
    keys("Tab Tab Tab Tab Tab");
    type("off");
    keys("F10");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();

    // E)xit to DOS.
    keys("End Enter");
    EXPECT_EQ(exit_status(), "0") << screen();

    std::vector<RECORD> questions = read_table(qvx_schema);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0][QVX_NUMBER], "10000001");
    EXPECT_EQ(questions[0][QVX_QUESTION1], "What is two plus two?");
    EXPECT_EQ(questions[0][QVX_ANSWER1], "FOUR");
    EXPECT_EQ(questions[1][QVX_NUMBER], "10000002");
    EXPECT_EQ(questions[1][QVX_ANSWER1], "MARS");
    std::vector<RECORD> config = read_table(config_schema);
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0][CONFIG_BBS], "Test Board");
    EXPECT_EQ(config[0][CONFIG_LOCALM], "OFF");
    EXPECT_EQ(config[0][CONFIG_SYSOP], "Tobrin");
    EXPECT_TRUE(read_table(userfile_schema).empty());
    EXPECT_TRUE(read_table(advanced_schema).empty());
    for (const TABLE_SCHEMA* schema : {&userfile_schema, &config_schema, &qvx_schema, &advanced_schema})
        EXPECT_EQ(check_table(*schema), "") << schema->name;
}

// The default size of most terminal windows: every screen shows its rows 1
// to 24, so the forms' ownership notice on row 24 stays in sight. The
// question arrives as a paste with a line end, and a title
// report and a mouse report arrive in the answer field: neither types
// anything.
TEST_F(EditorSession, At80x24InitialiseAddAndViewAQuestion) {
    start(80, 24);
    ASSERT_TRUE(shows(" TRIVIA EDITOR ")) << screen();
    EXPECT_EQ(screen().find("Please enlarge"), std::string::npos);
    EXPECT_FALSE(session.cursor().visible);
    ASSERT_NO_FATAL_FAILURE(initialise_from_the_title());

    keys("Down Down Down Down Enter");
    ASSERT_TRUE(shows("Question Number :1")) << screen();
    std::vector<std::string> rows = session.screen_rows();
    ASSERT_EQ(rows.size(), 24u) << screen();
    EXPECT_NE(rows[0].find("MODE: Add Questions"), std::string::npos) << screen();  // screen row 1
    EXPECT_NE(rows[23].find(OWNERSHIP_NOTICE), std::string::npos) << screen();      // screen row 24
    const TMUX_CURSOR on_number = session.cursor();
    EXPECT_TRUE(on_number.visible);
    EXPECT_EQ(on_number.y, 3);  // the number field on screen row 4
    EXPECT_EQ(on_number.x, 27);

    // The paste's line end parts its lines; what does not fit on line 1
    // goes on in line 2, broken between words, and the cursor follows it.
    keys("Tab");
    const std::string line_one = "What is two plus two? Think of four apples and count them";
    session.paste("What is two plus two?\n Think of four apples and count them all, then add none");
    ASSERT_TRUE(shows("Question:" + line_one)) << screen();
    ASSERT_TRUE(shows(":all, then add none")) << screen();
    keys("Tab Tab Tab Tab");
    session.bytes("1b 5d 30 3b 74 69 74 6c 65 07");  // ESC ] 0;title BEL
    session.bytes("1b 5b 4d 20 21 21");              // an X10 mouse report
    type("four");
    save_with_retries_and_difficulty();
    ASSERT_TRUE(shows("Question Number :2")) << screen();
    keys("Escape");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();

    keys("Down Down Down Down Down Enter");
    ASSERT_TRUE(shows("VIEW QUESTION(s)")) << screen();
    type("1");
    keys("Enter");
    ASSERT_TRUE(shows("What is two plus two?")) << screen();
    EXPECT_TRUE(shows("Answer: FOUR")) << screen();
    EXPECT_FALSE(session.cursor().visible);
    keys("Space");
    ASSERT_TRUE(shows("VIEW QUESTION(s)")) << screen();
    type("0");
    keys("Enter");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();
    keys("End Enter");
    EXPECT_EQ(exit_status(), "0") << screen();

    std::vector<RECORD> questions = read_table(qvx_schema);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0][QVX_QUESTION1], line_one);
    EXPECT_EQ(questions[0][QVX_QUESTION2], "all, then add none");
    EXPECT_EQ(questions[0][QVX_ANSWER1], "FOUR");
}

// Made too small in the middle of a form, the terminal shows the notice and
// every key typed then is dropped; at 80x24 the form is back one row higher,
// and at 80x25 exactly as it was left, the typing going on where it stopped.
TEST_F(EditorSession, ResizedTo60x20AndBackWhileTyping) {
    start(80, 25);
    ASSERT_NO_FATAL_FAILURE(initialise_from_the_title());
    keys("Down Down Down Down Enter");
    ASSERT_TRUE(shows("Question Number :1")) << screen();
    keys("Tab");
    type("Who wrote");
    ASSERT_TRUE(shows("Who wrote")) << screen();
    const std::vector<STYLED_ROW> before = session.styled_screen();
    const std::vector<std::string> before_rows = session.screen_rows();
    const TMUX_CURSOR cursor_before = session.cursor();
    ASSERT_EQ(before.size(), 25u);

    session.resize(60, 20);
    ASSERT_TRUE(shows("Please enlarge the terminal to 80x24")) << screen();
    type(" Macbeth");
    keys("Escape F10 Tab Enter");
    ASSERT_TRUE(beeped()) << screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    session.resize(80, 24);
    ASSERT_TRUE(tmux_wait_for([&] {
        const std::vector<std::string> rows = session.screen_rows();
        return rows.size() == 24 && std::equal(rows.begin(), rows.end(), before_rows.begin() + 1);
    })) << screen();

    session.resize(80, 25);
    ASSERT_TRUE(tmux_wait_for([&] { return session.styled_screen() == before; })) << screen();
    const TMUX_CURSOR cursor_after = session.cursor();
    EXPECT_EQ(cursor_after.x, cursor_before.x);
    EXPECT_EQ(cursor_after.y, cursor_before.y);
    EXPECT_EQ(cursor_after.visible, cursor_before.visible);

    type(" Hamlet?");
    keys("Tab Tab Tab Tab Tab");
    type("shakespeare");
    save_with_retries_and_difficulty();
    ASSERT_TRUE(shows("Question Number :2")) << screen();
    keys("Escape");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();
    keys("End Enter");
    EXPECT_EQ(exit_status(), "0") << screen();

    std::vector<RECORD> questions = read_table(qvx_schema);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0][QVX_QUESTION1], "Who wrote Hamlet?");
    EXPECT_EQ(questions[0][QVX_ANSWER1], "SHAKESPEARE");
}

// At 80x24, three questions typed in one burst, two of them with a value
// refused on the way (a retry limit of 25 that moves on by itself, an empty
// answer left) and mended: the refusals show on the status row and take no
// key, so every character lands where it was typed; a line typed past its
// end flows on to the next.
TEST_F(EditorSession, At80x24ThreeQuestionsTypedFastLoseNoCharacter) {
    start(80, 24);
    ASSERT_NO_FATAL_FAILURE(initialise_from_the_title());
    keys("Down Down Down Down Enter");
    ASSERT_TRUE(shows("Question Number :1")) << screen();

    const std::string tab = "\t", back_tab = "\x1b[Z", f10 = "\x1b[21~", clear = "\x19";
    const std::string line_three = "Which planet is called the Red Planet, and which god of war gave it its name?";
    std::string burst;
    // 1: every value sound.
    burst += tab + "What is two plus two?" + tab + tab + tab + tab + tab + "four" + tab + tab + tab + "3" + tab + "2" +
             "numbers" + f10;
    // 2: the retry limit 25 fills its field and is refused; back to it,
    // cleared, 5; the difficulty 2 moves on to the first key word.
    burst += tab + "Named after a river, which city lies on the Seine?" + tab + tab + tab + tab + tab + "paris" + tab +
             tab + tab + "25" + back_tab + clear + "5" + tab + "2" + "spanish" + f10;
    // 3: a question longer than its line (the cursor follows it to line 2),
    // then the answer left empty and refused; the hint typed on, then back
    // to the answer.
    burst += tab + line_three + tab + tab + tab + tab + tab + "Think of Mars" + back_tab + "mars" + tab +
             tab + tab + "3" + tab + "1" + "planet" + f10;
    type_at_once(burst);
    ASSERT_TRUE(shows("Question Number :4")) << screen();
    EXPECT_EQ(screen().find("ReTry Limit is 1 to 20"), std::string::npos) << screen();
    keys("Escape");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();
    keys("End Enter");
    EXPECT_EQ(exit_status(), "0") << screen();

    std::vector<RECORD> questions = read_table(qvx_schema);
    ASSERT_EQ(questions.size(), 3u);
    // Every field typed, as typed (answers and key words in capitals).
    const std::vector<std::vector<std::pair<int, std::string>>> typed = {
        {{QVX_NUMBER, "10000001"}, {QVX_QUESTION1, "What is two plus two?"}, {QVX_ANSWER1, "FOUR"},
         {QVX_RETRIES, "3"}, {QVX_DIFFLEVEL, "2"}, {QVX_KEYW1, "NUMBERS"}},
        {{QVX_NUMBER, "10000002"}, {QVX_QUESTION1, "Named after a river, which city lies on the Seine?"},
         {QVX_ANSWER1, "PARIS"}, {QVX_RETRIES, "5"}, {QVX_DIFFLEVEL, "2"}, {QVX_KEYW1, "SPANISH"}},
        {{QVX_NUMBER, "10000003"}, {QVX_ANSWER1, "MARS"}, {QVX_HINT1, "Think of Mars"}, {QVX_RETRIES, "3"},
         {QVX_DIFFLEVEL, "1"}, {QVX_KEYW1, "PLANET"}},
    };
    for (size_t q = 0; q < typed.size(); ++q)
        for (const auto& [field, text] : typed[q]) EXPECT_EQ(questions[q][field], text) << qvx_schema.fields[field];
    EXPECT_EQ(questions[2][QVX_QUESTION1] + " " + questions[2][QVX_QUESTION2], line_three);
    EXPECT_LE(questions[2][QVX_QUESTION1].size(), 60u);
    EXPECT_EQ(check_table(qvx_schema), "");
}

// Find a question by a word in the modify screen's list, delete it, and
// check the files.
TEST_F(EditorSession, FindAQuestionByAWordAndDeleteIt) {
    std::vector<RECORD> records;
    for (int n = 1; n <= 30; ++n) records.push_back(qvx_record(n));
    records[16][QVX_HINT1] = "Think of Zanzibar";
    create_table(qvx_schema, records);
    start(80, 25);
    ASSERT_NO_FATAL_FAILURE(menu_from_the_title());

    // Q)uestions DB - Modify, 0 for the list.
    keys("Down Down Down Enter");
    ASSERT_TRUE(shows("Enter 0 for a LIST of the questions")) << screen();
    type("0");
    keys("Enter");
    ASSERT_TRUE(shows("[ Questions:  Number, Question ]")) << screen();
    type("zanzibar");
    ASSERT_TRUE(shows("Find: zanzibar")) << screen();
    keys("Enter");
    keys("DC");
    ASSERT_TRUE(shows(" Delete question 17? ")) << screen();
    type("yes");
    keys("Enter");
    // The list is drawn again without the deleted question.
    EXPECT_TRUE(tmux_wait_for([&] { return screen().find("Question 17 line 1") == std::string::npos; })) << screen();
    ASSERT_TRUE(shows("      16  Question 16 line 1")) << screen();
    keys("Escape");
    ASSERT_TRUE(shows("Which Question do you wish to modify ??")) << screen();
    keys("Escape");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();
    keys("End Enter");
    EXPECT_EQ(exit_status(), "0") << screen();

    records.erase(records.begin() + 16);
    EXPECT_EQ(read_table(qvx_schema), records);
    EXPECT_EQ(check_table(qvx_schema), "");
}

}  // namespace
