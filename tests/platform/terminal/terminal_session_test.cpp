// The terminal backend on a pseudo-terminal made by the test: start, keys,
// presenting, and giving the terminal back on every way out.
#include "platform/bios_keyboard.h"
#include "platform/bios_video.h"
#include "platform/terminal/platform_terminal.h"
#include "tests/platform/terminal/pty_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

constexpr char ENTER_ALTERNATE[] = "\x1b[?1049h";
constexpr char LEAVE_ALTERNATE[] = "\x1b[?1049l";
constexpr char PASTE_ON[] = "\x1b[?2004h";
constexpr char PASTE_OFF[] = "\x1b[?2004l";

bool cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

// The child's side of a session: keys in (a lone Esc among them), a frame out, then SIGTERM ends the
// wait and the terminal is given back exactly as it was. The exit code tells
// which step failed.
[[noreturn]] void child_session() {
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    if (terminal_start() != 0) _exit(10);
    put_char(0, 0, 'H');
    if (bios_key_read() != 0x1E61) _exit(11);
    if (bios_key_read() != 0x4800) _exit(12);
    if (bios_key_read() != 0x011B) _exit(16);
    put_char(1, 0, 'K');
    try {
        bios_key_read();
        _exit(13);
    } catch (const PLATFORM_TERMINATION& t) {
        if (t.signal_number != SIGTERM) _exit(14);
    }
    terminal_stop();
    terminal_stop();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    if (std::memcmp(&before, &after, sizeof before) != 0) _exit(15);
    _exit(0);
}

// The child's side: a key typed while the terminal is too small must never
// arrive; the next key and the pastes after enlarging must.
[[noreturn]] void child_hidden_screen() {
    if (terminal_start() != 0) _exit(10);
    put_char(0, 0, 'H');
    if (bios_key_read() != 0x3062) _exit(11);
    put_char(1, 0, 'K');
    // Its line end stays, for the field to make a space of.
    if (bios_key_read() != KEY_WORD_PASTE || bios_paste_text() != "pas\r\nted") _exit(12);
    // A paste whose end never comes ends after a silence, as it stands.
    if (bios_key_read() != KEY_WORD_PASTE || bios_paste_text() != "no end") _exit(13);
    terminal_stop();
    _exit(0);
}

}  // namespace

TEST(TerminalSession, KeysFramesAndTerminationSignal) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) child_session();
    std::string seen;
    ASSERT_TRUE(read_until(master, &seen, "H")) << seen;
    EXPECT_NE(seen.find(ENTER_ALTERNATE), std::string::npos);
    ASSERT_EQ(write(master, "a", 1), 1);
    usleep(50000);
    ASSERT_EQ(write(master, "\x1b[A", 3), 3);
    usleep(50000);
    ASSERT_EQ(write(master, "\x1b", 1), 1);  // a lone Esc: told by the pause after it
    ASSERT_TRUE(read_until(master, &seen, "K")) << seen;
    kill(pid, SIGTERM);
    EXPECT_TRUE(read_until(master, &seen, LEAVE_ALTERNATE));
    int status = exit_status(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(master);
}

// While the terminal is too small the notice replaces the screen and keys
// are dropped with a beep; enlarged to 24 rows it shows the screen again and
// keys and pastes arrive, even a paste whose end never comes. Bracketed
// paste is on from start to stop.
TEST(TerminalSession, KeysWhileTheScreenIsHiddenAreDropped) {
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) child_hidden_screen();
    std::string seen;
    ASSERT_TRUE(read_until(master, &seen, "H")) << seen;
    EXPECT_NE(seen.find(PASTE_ON), std::string::npos);
    set_size(master, 20, 60);
    ASSERT_TRUE(read_until(master, &seen, "Please enlarge the terminal to 80x24")) << seen;
    seen.clear();
    ASSERT_EQ(write(master, "a", 1), 1);
    ASSERT_TRUE(read_until(master, &seen, "\a")) << seen;
    seen.clear();
    set_size(master, 24, 80);
    ASSERT_TRUE(read_until(master, &seen, "H")) << seen;
    ASSERT_EQ(write(master, "b", 1), 1);
    ASSERT_TRUE(read_until(master, &seen, "K")) << seen;
    const char paste[] = "\x1b[200~pas\r\nted\x1b[201~";
    ASSERT_EQ(write(master, paste, sizeof paste - 1), static_cast<ssize_t>(sizeof paste - 1));
    const char open_paste[] = "\x1b[200~no end";
    ASSERT_EQ(write(master, open_paste, sizeof open_paste - 1), static_cast<ssize_t>(sizeof open_paste - 1));
    EXPECT_TRUE(read_until(master, &seen, PASTE_OFF)) << seen;
    int status = exit_status(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(master);
}

TEST(TerminalSession, FatalSignalGivesTheTerminalBackFirst) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (terminal_start() != 0) _exit(10);
        raise(SIGILL);
        _exit(11);
    }
    std::string seen;
    EXPECT_TRUE(read_until(master, &seen, LEAVE_ALTERNATE));
    int status = exit_status(pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGILL);
    termios now{};
    ASSERT_EQ(tcgetattr(master, &now), 0);
    EXPECT_TRUE(cooked(now));
    close(master);
}

TEST(TerminalSession, WithoutATerminalStartFailsWithOneLine) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        _exit(terminal_start() == -1 ? 0 : 1);
    }
    close(err[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    int status = exit_status(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}
