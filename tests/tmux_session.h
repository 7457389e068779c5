#pragma once
// A program in a real terminal for the end-to-end tests: a detached tmux
// session on a server of the test's own, driven with send-keys and read with
// capture-pane. The program runs under a small wrapper in the test's
// directory that records the terminal settings before and after it, its
// process id and its exit status, then prints TMUX_PROGRAM_ENDED and keeps
// the pane open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

constexpr const char* TMUX_PROGRAM_ENDED = "PROGRAM-ENDED";

inline std::string tmux_shell_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Polls the condition until it holds or ten seconds have passed.
inline bool tmux_wait_for(const std::function<bool()>& condition) {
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
    bool operator==(const STYLED_ROW&) const = default;
};

inline void apply_sgr(SGR_STATE& s, const std::string& params) {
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

inline STYLED_ROW parse_styled_row(const std::string& line) {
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

// Where the pane's cursor is and whether it shows.
struct TMUX_CURSOR {
    int x = -1;
    int y = -1;
    bool visible = false;
};

struct TMUX_SESSION {
    std::string socket;     // the server of this test: "" until started
    std::string directory;  // where the program runs and the wrapper writes

    static bool available() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

    ~TMUX_SESSION() { stop(); }

    // Runs program with its arguments in directory, in a pane of columns x
    // rows. Neither may hold a single quote.
    void start(const std::string& in_directory, const std::string& program, const std::vector<std::string>& arguments,
               int columns = 80, int rows = 25) {
        directory = in_directory;
        socket = "trivia-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ofstream(directory + "/run.sh") << "stty -g > stty_before\n"
                                                "sh -c 'echo $$ > program_pid; exec \"$@\"' sh \"$@\"\n"
                                                "echo $? > exit_status\n"
                                                "stty -g > stty_after\n"
                                                "echo "
                                             << TMUX_PROGRAM_ENDED << "\nexec sleep 600\n";
        std::string command = "sh run.sh " + quoted(program);
        for (const std::string& argument : arguments) command += " " + quoted(argument);
        tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
             quoted(directory) + " \"" + command + "\"");
    }

    void stop() {
        if (socket.empty()) return;
        tmux("kill-server");
        socket.clear();
    }

    std::string tmux(const std::string& arguments) const {
        return tmux_shell_output("tmux -f /dev/null -L '" + socket + "' " + arguments + " 2>/dev/null");
    }

    std::string screen() const { return tmux("capture-pane -p -t 0"); }

    std::vector<STYLED_ROW> styled_screen() const {
        std::vector<STYLED_ROW> rows;
        std::stringstream in(tmux("capture-pane -e -p -t 0"));
        std::string line;
        while (std::getline(in, line)) rows.push_back(parse_styled_row(line));
        return rows;
    }

    // The rows of the pane as captured, one string per row.
    std::vector<std::string> screen_rows() const {
        std::vector<std::string> rows;
        std::stringstream in(screen());
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    }

    TMUX_CURSOR cursor() const {
        TMUX_CURSOR c;
        std::stringstream in(tmux("display-message -p -t 0 '#{cursor_x} #{cursor_y} #{cursor_flag}'"));
        int flag = 0;
        if (in >> c.x >> c.y >> flag) c.visible = flag != 0;
        return c;
    }

    // Waits up to ten seconds for text to appear on the screen.
    bool shows(const std::string& text) const {
        return tmux_wait_for([&] { return screen().find(text) != std::string::npos; });
    }

    void keys(const std::string& names) const { tmux("send-keys -t 0 " + names); }
    void type(const std::string& text) const { tmux("send-keys -t 0 -l " + quoted(text)); }
    // Sends bytes as they are, given as hex pairs ("1b 5d 07").
    void bytes(const std::string& hex) const { tmux("send-keys -t 0 -H " + hex); }
    // Pastes text as a terminal does, bracketed when the program asked for it.
    void paste(const std::string& text) const {
        tmux("set-buffer -b e2e " + quoted(text));
        tmux("paste-buffer -p -d -b e2e -t 0");
    }
    void resize(int columns, int rows) const {
        tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }

    // A file the wrapper wrote, "" while it is missing.
    std::string file(const std::string& name) const {
        std::ifstream in(directory + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The program's exit status as text, once it has ended ("" if it does
    // not within ten seconds).
    std::string exit_status() const {
        tmux_wait_for([&] { return !file("exit_status").empty(); });
        std::string status = file("exit_status");
        while (!status.empty() && status.back() == '\n') status.pop_back();
        return status;
    }

    static std::string quoted(const std::string& word) {
        EXPECT_EQ(word.find('\''), std::string::npos) << word;
        return "'" + word + "'";
    }
};
