// End-to-end runs of the trivia-editor program in a real terminal: a detached
// tmux session of 80x25, driven with send-keys and read with capture-pane.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run_command(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool wait_for(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// Text attributes in force at one cell of a capture-pane -e line.
struct SGR_STATE {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool operator==(const SGR_STATE&) const = default;
};

// One captured row: a character per cell (non-ASCII glyphs as '?') and the
// attributes of each cell.
struct STYLED_ROW {
    std::string text;
    std::vector<SGR_STATE> styles;
};

void apply_sgr(SGR_STATE& s, const std::string& params) {
    std::vector<int> codes;
    std::stringstream in(params);
    std::string part;
    while (std::getline(in, part, ';')) codes.push_back(part.empty() ? 0 : std::stoi(part));
    if (codes.empty()) codes.push_back(0);
    for (size_t i = 0; i < codes.size(); ++i) {
        const int c = codes[i];
        if (c == 0) s = SGR_STATE{};
        else if (c == 1) s.bold = true;
        else if (c == 22) s.bold = false;
        else if (c == 5) s.blink = true;
        else if (c == 25) s.blink = false;
        else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) s.fg = c;
        else if (c == 39) s.fg = -1;
        else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) s.bg = c;
        else if (c == 49) s.bg = -1;
        else if ((c == 38 || c == 48) && i + 1 < codes.size()) {
            const size_t extra = codes[i + 1] == 5 ? 2 : 4;
            int value = 0;
            for (size_t k = i + 1; k <= i + extra && k < codes.size(); ++k) value = value * 256 + codes[k];
            (c == 38 ? s.fg : s.bg) = 1000 + value;
            i += extra;
        }
    }
}

STYLED_ROW parse_styled_row(const std::string& line) {
    STYLED_ROW row;
    SGR_STATE state;
    for (size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
            const size_t end = line.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
            if (end == std::string::npos) break;
            if (line[end] == 'm') apply_sgr(state, line.substr(i + 2, end - i - 2));
            i = end + 1;
            continue;
        }
        size_t length = 1;
        if (c >= 0xF0) length = 4;
        else if (c >= 0xE0) length = 3;
        else if (c >= 0xC0) length = 2;
        row.text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        row.styles.push_back(state);
        i += length;
    }
    return row;
}

class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("tmux -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        char pattern[] = "/tmp/trivia-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        socket = "trivia-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ofstream script(dir / "run.sh");
        script << "stty -g > stty_before\n"
                  "sh -c 'echo $$ > editor_pid; exec \"$0\"' \"$1\"\n"
                  "echo $? > exit_status\n"
                  "stty -g > stty_after\n"
                  "echo EDITOR-ENDED\n"
                  "exec sleep 600\n";
    }

    void TearDown() override {
        if (socket.empty()) return;
        tmux("kill-server");
        std::filesystem::remove_all(dir);
    }

    std::string tmux(const std::string& arguments) {
        return run_command("tmux -f /dev/null -L '" + socket + "' " + arguments + " 2>/dev/null");
    }

    void start_editor() {
        const std::string binary = TRIVIA_EDITOR_BINARY;
        ASSERT_EQ(binary.find('\''), std::string::npos);
        ASSERT_EQ(dir.string().find('\''), std::string::npos);
        tmux("new-session -d -x 80 -y 25 -c '" + dir.string() + "' \"sh run.sh '" + binary + "'\"");
        ASSERT_TRUE(wait_for([&] { return screen().find(" TRIVIA EDITOR ") != std::string::npos; }))
            << "no title window:\n" << screen();
    }

    std::string screen() { return tmux("capture-pane -p -t 0"); }

    std::vector<STYLED_ROW> styled_screen() {
        std::vector<STYLED_ROW> rows;
        std::stringstream in(tmux("capture-pane -e -p -t 0"));
        std::string line;
        while (std::getline(in, line)) rows.push_back(parse_styled_row(line));
        return rows;
    }

    // Attributes at the first cell of text on the styled screen.
    static SGR_STATE style_of(const std::vector<STYLED_ROW>& rows, const std::string& text) {
        for (const STYLED_ROW& row : rows) {
            const size_t at = row.text.find(text);
            if (at != std::string::npos) return row.styles[at];
        }
        ADD_FAILURE() << "not on screen: " << text;
        return {};
    }

    std::string exit_status() {
        wait_for([&] { return !read_file(dir / "exit_status").empty(); });
        return read_file(dir / "exit_status");
    }

    void expect_terminal_restored() {
        EXPECT_TRUE(wait_for([&] { return screen().find("EDITOR-ENDED") != std::string::npos; })) << screen();
        EXPECT_EQ(screen().find("TRIVIA EDITOR"), std::string::npos);
        EXPECT_EQ(screen().find("Your Choice ??"), std::string::npos);
        EXPECT_FALSE(read_file(dir / "stty_before").empty());
        EXPECT_EQ(read_file(dir / "stty_after"), read_file(dir / "stty_before"));
    }

    std::filesystem::path dir;
    std::string socket;
};

TEST_F(TerminalEndToEnd, TitleMenuHotLettersAndExit) {
    start_editor();
    tmux("send-keys -t 0 Space");
    ASSERT_TRUE(wait_for([&] { return screen().find("Your Choice ??") != std::string::npos; })) << screen();
    const std::string menu = screen();
    const char* items[] = {
        "I)nitialize DATA Files", "S)ysOp Game Configuration", "U)ser Information - Modify", "Q)uestions DB - Modify",
        "Q)uestions DB - Add",    "Q)uestions DB - View",      "A)dvanced DB - Modify",      "A)dvanced DB - Add",
        "A)dvanced DB - View",    "L)ibrary - Modify/Add Info", "C)atalog of Products",      "E)xit to DOS - QUIT Program",
    };
    for (const char* item : items) EXPECT_NE(menu.find(item), std::string::npos) << item;
    const std::vector<STYLED_ROW> first = styled_screen();
    const SGR_STATE highlight = style_of(first, "I)nitialize DATA Files");
    const SGR_STATE normal = style_of(first, "S)ysOp Game Configuration");
    ASSERT_FALSE(highlight == normal);

    tmux("send-keys -t 0 q q q");
    ASSERT_TRUE(wait_for([&] {
        const std::vector<STYLED_ROW> rows = styled_screen();
        return style_of(rows, "Q)uestions DB - View") == highlight;
    }));
    const std::vector<STYLED_ROW> after = styled_screen();
    EXPECT_EQ(style_of(after, "Q)uestions DB - Add"), normal);
    EXPECT_EQ(style_of(after, "I)nitialize DATA Files"), normal);

    tmux("send-keys -t 0 e Enter");
    EXPECT_EQ(exit_status(), "0\n");
    expect_terminal_restored();
}

TEST_F(TerminalEndToEnd, TerminationSignalEndsTheProgramAndRestoresTheTerminal) {
    start_editor();
    const pid_t pid = static_cast<pid_t>(std::stol(read_file(dir / "editor_pid")));
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(exit_status(), std::to_string(128 + SIGTERM) + "\n");
    expect_terminal_restored();
}

}  // namespace
