// End-to-end runs of the trivia-editor program in a real terminal: a detached
// tmux session of 80x25, driven with send-keys and read with capture-pane.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tmux_session.h"

namespace {

// Each test gets its own temporary directory and tmux session. start_editor launches the real
// binary and returns once the title window is on screen; the test then sends keys or a signal and
// reads the screen back as plain or styled text. Both tests end in expect_terminal_restored, which
// needs the program to have finished, since it compares the terminal settings saved before and
// after the run.
class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TMUX_SESSION::available()) GTEST_SKIP() << "tmux is not installed";
        // mkdtemp replaces the six X characters in place, so this must be a writable array;
        // afterwards it holds the real path.
        char pattern[] = "/tmp/trivia-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp. dir is set only once the directory
        // exists, so an empty dir means there is no session to stop and nothing to remove.
        if (dir.empty()) return;
        session.stop();
        std::filesystem::remove_all(dir);
    }

    void start_editor() {
        session.start(dir.string(), TRIVIA_EDITOR_BINARY, {});
        ASSERT_TRUE(session.shows(" TRIVIA EDITOR ")) << "no title window:\n" << session.screen();
    }

    // Attributes at the first cell of text on the styled screen.
    static SGR_STATE style_of(const std::vector<STYLED_ROW>& rows, const std::string& text) {
        for (const STYLED_ROW& row : rows) {
            // styles runs parallel to text, so the offset of the match indexes both.
            const size_t at = row.text.find(text);
            if (at != std::string::npos) return row.styles[at];
        }
        // A miss is a non-fatal failure that stays recorded, even when a polling caller finds the
        // text on a later try. Ask only for text that is already on screen.
        ADD_FAILURE() << "not on screen: " << text;
        return {};
    }

    void expect_terminal_restored() {
        EXPECT_TRUE(session.shows(TMUX_PROGRAM_ENDED)) << session.screen();
        EXPECT_EQ(session.screen().find("TRIVIA EDITOR"), std::string::npos);
        EXPECT_EQ(session.screen().find("Your Choice ??"), std::string::npos);
        // Two empty strings would compare equal on the next line, so the saved settings must be
        // shown to exist first.
        EXPECT_FALSE(session.file("stty_before").empty());
        EXPECT_EQ(session.file("stty_after"), session.file("stty_before"));
    }

    std::filesystem::path dir;
    TMUX_SESSION session;
};

TEST_F(TerminalEndToEnd, TitleMenuHotLettersAndExit) {
    start_editor();
    session.keys("Space");
    ASSERT_TRUE(session.shows("Your Choice ??")) << session.screen();
    const std::string menu = session.screen();
    const char* items[] = {
        "I)nitialize DATA Files", "S)ysOp Game Configuration", "U)ser Information - Modify", "Q)uestions DB - Modify",
        "Q)uestions DB - Add",    "Q)uestions DB - View",      "A)dvanced DB - Modify",      "A)dvanced DB - Add",
        "A)dvanced DB - View",    "L)ibrary - Modify/Add Info", "C)atalog of Products",      "E)xit to DOS - QUIT Program",
    };
    for (const char* item : items) EXPECT_NE(menu.find(item), std::string::npos) << item;
    const std::vector<STYLED_ROW> first = session.styled_screen();
    const SGR_STATE highlight = style_of(first, "I)nitialize DATA Files");
    const SGR_STATE normal = style_of(first, "S)ysOp Game Configuration");
    // If both styles were equal, the highlight checks below would prove nothing.
    ASSERT_FALSE(highlight == normal);

    session.keys("q q q");
    // send-keys does not wait for the program to redraw, so the screen is polled. From the first
    // item, three presses of q step through the Modify, Add and View entries of the questions.
    ASSERT_TRUE(tmux_wait_for([&] {
        const std::vector<STYLED_ROW> rows = session.styled_screen();
        return style_of(rows, "Q)uestions DB - View") == highlight;
    }));
    const std::vector<STYLED_ROW> after = session.styled_screen();
    EXPECT_EQ(style_of(after, "Q)uestions DB - Add"), normal);
    EXPECT_EQ(style_of(after, "I)nitialize DATA Files"), normal);

    session.keys("e Enter");
    EXPECT_EQ(session.exit_status(), "0");
    expect_terminal_restored();
}

// SIGQUIT stops the editor as SIGTERM does: through its exit path, which
// rolls back a change in progress and restores the terminal, never with a
// core dump that would leave the terminal raw and a journal behind.
TEST_F(TerminalEndToEnd, TerminationSignalsEndTheProgramAndRestoreTheTerminal) {
    const std::filesystem::path base = dir;
    for (const int signal_number : {SIGTERM, SIGQUIT, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(signal_number));
        // A folder of its own for each run: the wrapper's files of the run
        // before stay in theirs.
        dir = base / sigabbrev_np(signal_number);
        std::filesystem::create_directory(dir);
        start_editor();
        const pid_t pid = static_cast<pid_t>(std::stol(session.file("program_pid")));
        EXPECT_GT(pid, 0);
        EXPECT_EQ(kill(pid, signal_number), 0);
        EXPECT_EQ(session.exit_status(), std::to_string(128 + signal_number));
        expect_terminal_restored();
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().extension(), ".JNL") << entry.path();
        // The next run starts a server of the same name: this one must be gone.
        const std::string socket = session.socket;
        session.stop();
        EXPECT_TRUE(tmux_wait_for([&] {
            return tmux_shell_output("tmux -f /dev/null -L '" + socket + "' list-sessions 2>/dev/null").empty();
        }));
    }
    dir = base;
}

}  // namespace
