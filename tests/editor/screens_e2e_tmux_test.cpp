// One operator session in a real terminal: trivia-editor in a detached tmux
// session of 80x25, driven with send-keys and watched with capture-pane;
// afterwards the files are read back through the table store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/editor/screens_e2e_fixture.h"

namespace {

std::string shell_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

class EditorSession : public ScreensE2E {
protected:
    std::string socket;

    void SetUp() override {
        if (std::system("tmux -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        ScreensE2E::SetUp();
        socket = "screens-e2e-" + std::to_string(getpid());
        // The wrapper keeps the pane open after the editor ends and records
        // its exit status.
        std::ofstream(directory + "/session.sh") << "\"$@\"\necho $? > exit_status\nexec sleep 600\n";
    }

    void TearDown() override {
        if (socket.empty()) return;
        tmux("kill-server");
        ScreensE2E::TearDown();
    }

    std::string tmux(const std::string& arguments) {
        return shell_output("tmux -f /dev/null -L " + socket + " " + arguments + " 2>/dev/null");
    }

    std::string screen() { return tmux("capture-pane -p -t 0"); }

    // Waits up to ten seconds for text to appear on the screen.
    bool shows(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    void keys(const std::string& names) { tmux("send-keys -t 0 " + names); }
    void type(const std::string& text) { tmux("send-keys -t 0 -l '" + text + "'"); }

    std::string exit_status() {
        std::string status;
        for (int i = 0; i < 200 && status.empty(); ++i) {
            std::ifstream(directory + "/exit_status") >> status;
            if (status.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return status;
    }
};

TEST_F(EditorSession, InitialiseAddViewConfigureAndExit) {
    const std::string binary = TRIVIA_EDITOR_BINARY;
    ASSERT_EQ(binary.find('\''), std::string::npos);
    tmux("new-session -d -x 80 -y 25 -c '" + directory + "' \"sh session.sh '" + binary + "' qinit\"");
    ASSERT_TRUE(shows(" TRIVIA EDITOR ")) << screen();
    keys("Space");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();

    // I)nitialize DATA Files, confirmed with YES.
    keys("Enter");
    ASSERT_TRUE(shows("YES/NO")) << screen();
    type("YES");
    keys("Enter");
    ASSERT_TRUE(shows("---[ Press ANY Key ]---")) << screen();
    EXPECT_TRUE(shows("Question File(s) Done!"));
    keys("Space");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();

    // Q)uestions DB - Add: two questions, then Esc on the third form.
    keys("Down Down Down Down Enter");
    ASSERT_TRUE(shows("MODE: Add Questions")) << screen();
    ASSERT_TRUE(shows("Question Number :1")) << screen();
    keys("Tab");
    type("What is two plus two?");
    keys("Tab Tab Tab Tab Tab");
    type("four");
    keys("Tab Tab Tab");
    type("3");
    keys("Tab");
    type("2");
    keys("F10");
    ASSERT_TRUE(shows("Question Number :2")) << screen();
    keys("Tab");
    type("Which planet is called the Red Planet?");
    keys("Tab Tab Tab Tab Tab");
    type("mars");
    keys("Tab Tab Tab");
    type("3");
    keys("Tab");
    type("2");
    keys("F10");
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

// Find a question by a word in the modify screen's list, delete it, and
// check the files.
TEST_F(EditorSession, FindAQuestionByAWordAndDeleteIt) {
    const std::string binary = TRIVIA_EDITOR_BINARY;
    ASSERT_EQ(binary.find('\''), std::string::npos);
    std::vector<RECORD> records;
    for (int n = 1; n <= 30; ++n) records.push_back(qvx_record(n));
    records[16][QVX_HINT1] = "Think of Zanzibar";
    create_table(qvx_schema, records);
    tmux("new-session -d -x 80 -y 25 -c '" + directory + "' \"sh session.sh '" + binary + "'\"");
    ASSERT_TRUE(shows(" TRIVIA EDITOR ")) << screen();
    keys("Space");
    ASSERT_TRUE(shows("Your Choice ??")) << screen();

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
    ASSERT_TRUE(shows("      16  Question 16 line 1")) << screen();
    EXPECT_EQ(screen().find("Question 17 line 1"), std::string::npos) << screen();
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
