// Raw mode, the alternate screen and the signal handlers of the terminal
// backend. Every way out gives the terminal back as terminal_start found it:
// terminal_stop (also at exit), the termination signals (through the waits,
// see platform_terminal.h) and the fatal signals (restored in the handler
// with async-signal-safe calls only, then re-raised).
#include "platform/terminal/platform_terminal.h"
#include "platform/backend.h"
#include "platform/exit_hook.h"
#include "platform/terminal/terminal_tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

volatile sig_atomic_t terminal_termination_signal = 0;
volatile sig_atomic_t terminal_resize_pending = 0;
TERMINAL_CALL_COUNTS terminal_calls = {0, 0};

// Enter: the alternate screen, the application keypad (so that keypad Enter
// and minus can be told from the main keys), then bracketed paste (so that a
// paste can be told from typing).
static constexpr char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b=\x1b[?2004h";
// Leave: no bracketed paste, default colours, default cursor style, cursor
// shown, normal keypad, main screen. Built in, so the fatal-signal handler
// need not build it.
static constexpr char RESTORE_SEQUENCE[] = "\x1b[?2004l\x1b[0m\x1b[0 q\x1b[?25h\x1b>\x1b[?1049l";

// SIGQUIT asks the program to stop as SIGTERM does (Ctrl-\ does not send it:
// raw mode has no signal keys), so a change in progress is rolled back
// rather than cut off by a core dump.
static constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
static constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
static constexpr int HANDLED_COUNT =  // termination, fatal, SIGWINCH
    static_cast<int>(std::size(TERMINATION_SIGNALS) + std::size(FATAL_SIGNALS)) + 1;

struct TERMINAL_TTY {
    volatile sig_atomic_t running;
    volatile sig_atomic_t size_stale;  // set by SIGWINCH: the size below must be asked again
    int rows;
    int columns;
    termios saved;
    int wake_pipe[2];
    int handled_signals[HANDLED_COUNT];
    struct sigaction previous_actions[HANDLED_COUNT];
};

static TERMINAL_TTY tty = {0, 1, 25, 80, {}, {-1, -1}, {}, {}};

bool terminal_running() { return tty.running != 0; }

int terminal_wake_fd() { return tty.running ? tty.wake_pipe[0] : -1; }

// The flag is cleared before the terminal is asked, so that a SIGWINCH
// arriving meanwhile has the size asked again on the next call.
void terminal_size(int* rows, int* columns) {
    if (tty.size_stale) {
        tty.size_stale = 0;
        ++terminal_calls.size_queries;
        winsize size{};
        const bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
        tty.rows = known ? size.ws_row : 25;
        tty.columns = known ? size.ws_col : 80;
    }
    *rows = tty.rows;
    *columns = tty.columns;
}

static void write_all_raw(const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

static void wake_waiter() {
    int saved_errno = errno;
    char byte = 1;
    if (write(tty.wake_pipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake-up is already waiting.
    }
    errno = saved_errno;
}

static void on_termination_signal(int signal_number) {
    terminal_termination_signal = signal_number;
    wake_waiter();
}

static void on_resize_signal(int) {
    tty.size_stale = 1;
    terminal_resize_pending = 1;
    wake_waiter();
}

// Runs with the default action already back in place (SA_RESETHAND): the
// re-raised signal ends the program as it would have without us.
static void on_fatal_signal(int signal_number) {
    if (tty.running) {
        write_all_raw(RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.saved);
    }
    raise(signal_number);
}

static void install_handler(int index, int signal_number, void (*handler)(int), int flags) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    tty.handled_signals[index] = signal_number;
    sigaction(signal_number, &action, &tty.previous_actions[index]);
}

static void install_handlers() {
    int index = 0;
    for (int s : TERMINATION_SIGNALS) install_handler(index++, s, on_termination_signal, SA_RESTART);
    for (int s : FATAL_SIGNALS) install_handler(index++, s, on_fatal_signal, SA_RESETHAND);
    install_handler(index, SIGWINCH, on_resize_signal, SA_RESTART);
}

static void restore_handlers() {
    for (int i = 0; i < HANDLED_COUNT; ++i) sigaction(tty.handled_signals[i], &tty.previous_actions[i], nullptr);
}

static termios raw_mode(const termios& original) {
    termios raw = original;
    // Input: no SIGINT on a break, no CR-to-NL translation (Enter arrives as
    // CR), no parity checking or stripping of the eighth bit (UTF-8 and Alt
    // bytes pass), no XON/XOFF flow control (Ctrl-S and Ctrl-Q are keys).
    raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    // Output: no post-processing; the presenter sends CR LF itself.
    raw.c_oflag &= ~(OPOST);
    // Eight-bit characters.
    raw.c_cflag |= CS8;
    // Local: no echo, no line editing, no Ctrl-V literal-next, and no signals
    // from Ctrl-C, Ctrl-Z or Ctrl-\: they arrive as keys, as on the PC.
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN | ISIG);
    // A read returns at once with whatever is waiting; waits use poll().
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
}

int terminal_start() {
    if (tty.running) return 0;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "trivia-editor: standard input and output must be a terminal\n");
        return -1;
    }
    if (tcgetattr(STDIN_FILENO, &tty.saved) != 0) {
        std::fprintf(stderr, "trivia-editor: cannot read the terminal settings: %s\n", std::strerror(errno));
        return -1;
    }
    if (pipe2(tty.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::fprintf(stderr, "trivia-editor: cannot create a pipe: %s\n", std::strerror(errno));
        return -1;
    }
    termios raw = raw_mode(tty.saved);
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
        std::fprintf(stderr, "trivia-editor: cannot set raw mode: %s\n", std::strerror(errno));
        close(tty.wake_pipe[0]);
        close(tty.wake_pipe[1]);
        return -1;
    }
    terminal_termination_signal = 0;
    terminal_resize_pending = 1;
    tty.size_stale = 1;
    install_handlers();
    tty.running = 1;
    write_all_raw(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
    static bool stop_registered = false;
    if (!stop_registered) stop_registered = platform_at_exit(terminal_stop) == 0;
    platform_select_backend(&TERMINAL_BACKEND);
    return 0;
}

void terminal_stop() {
    if (!tty.running) return;
    write_all_raw(RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.saved);
    tty.running = 0;
    restore_handlers();
    close(tty.wake_pipe[0]);
    close(tty.wake_pipe[1]);
    tty.wake_pipe[0] = tty.wake_pipe[1] = -1;
}
