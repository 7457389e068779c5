// The terminal backend: presents the active video page whenever the program
// waits, and fills the keyboard buffer from the terminal's input. While the
// terminal is too small to show the screen (the presenter shows its notice
// instead), every key and paste that arrives is dropped with a beep, so that
// nothing acts on a screen the operator cannot see.
//
// Every wait blocks in one poll until input arrives, a signal writes to the
// self-pipe, or the nearest deadline falls due: the caller's (a delay, a tick
// of an animation), the escape timeout of incomplete bytes, or the silence
// that ends an open paste. A screen waiting for a key therefore sleeps until
// the operator does something.
#include "platform/backend.h"
#include "platform/bios_clock.h"
#include "platform/clock_util.h"
#include "platform/key_buffer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/paste_collector.h"
#include "platform/terminal/platform_terminal.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal_tty.h"
#include "platform/video_state.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>

// Frames in polling loops (key status asked without waiting) are built at
// most this often.
constexpr int64_t PRESENT_INTERVAL_MS = 10;
// Milliseconds in one hundredth of a second, the unit of the callers' waits.
constexpr int64_t MS_PER_HUNDREDTH = 10;
// A deadline that never falls due.
constexpr int64_t NO_DEADLINE = -1;
// A paste whose end bracket has not come after this long without input ends
// as it stands. Longer than the escape timeout: a long paste may arrive in
// pieces over a slow connection.
constexpr int64_t PASTE_SILENCE_MS = 1000;

struct TERMINAL_BACKEND_STATE {
    PRESENTER_STATE presenter;
    KEY_DECODER decoder;
    PASTE_COLLECTOR paste;
    int64_t pending_since_ms = 0;  // when the last bytes of the decoder's pending ones arrived
    int64_t last_input_ms = 0;     // when the last bytes arrived
    int64_t last_present_ms = -PRESENT_INTERVAL_MS;
    int short_view_first_row = 0;
    std::string frame;
};

static TERMINAL_BACKEND_STATE terminal;

static int64_t now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

static void check_termination() {
    if (terminal_termination_signal != 0) throw PLATFORM_TERMINATION{terminal_termination_signal};
}

static void write_frame(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The active video page and the terminal it goes to.
static PRESENTER_SCREEN current_screen() {
    PRESENTER_SCREEN screen{};
    terminal_size(&screen.terminal_rows, &screen.terminal_columns);
    const VIDEO_STATE* video = video_state();
    screen.cells = video_memory(video_active_segment()) + video_page_offset();
    screen.rows = VIDEO_ROWS;
    screen.columns = video->columns;
    screen.cursor_row = video->cursor_row[video->page];
    screen.cursor_col = video->cursor_col[video->page];
    screen.cursor_shape = video->cursor_shape;
    screen.short_view_first_row = terminal.short_view_first_row;
    return screen;
}

static bool screen_shown() {
    PRESENTER_SCREEN screen = current_screen();
    return presenter_view(&screen).fits;
}

static void present() {
    if (!terminal_running()) return;
    terminal.last_present_ms = now_ms();
    if (terminal_resize_pending) {
        terminal_resize_pending = 0;
        presenter_invalidate(&terminal.presenter);
    }
    PRESENTER_SCREEN screen = current_screen();
    terminal.frame.clear();
    presenter_frame(&screen, &terminal.presenter, &terminal.frame);
    if (!terminal.frame.empty()) write_frame(terminal.frame);
}

static void present_paced() {
    if (now_ms() - terminal.last_present_ms >= PRESENT_INTERVAL_MS || terminal_resize_pending) present();
}

// Hands decoded keys on to the keyboard buffer, or drops them with a beep
// while the screen is hidden.
static void take_keys(const std::vector<uint16_t>& keys) {
    if (keys.empty()) return;
    bool shown = screen_shown();
    for (uint16_t key : keys) paste_collector_take(&terminal.paste, key, shown);
    if (!shown) write_frame("\a");
}

// Waits up to timeout_ms (-1: no limit) for input or a signal, then decodes
// what arrived; an escape sequence left incomplete past its timeout is
// decoded as it stands, and a paste left open past its silence ends.
static void gather_input(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}};
    ++terminal_calls.polls;
    int ready = poll(fds, terminal_wake_fd() >= 0 ? 2 : 1, timeout_ms);
    std::vector<uint16_t> keys;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (read(fds[1].fd, drain, sizeof drain) > 0) {
        }
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        uint8_t bytes[256];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n > 0) {
            terminal.last_input_ms = now_ms();
            key_decoder_feed(&terminal.decoder, bytes, static_cast<size_t>(n), &keys);
            if (key_decoder_pending(&terminal.decoder)) terminal.pending_since_ms = terminal.last_input_ms;
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone: no key can come any more, so end as on a hang-up.
            terminal_termination_signal = SIGHUP;
        }
    }
    int64_t now = now_ms();
    if (key_decoder_pending(&terminal.decoder) && now - terminal.pending_since_ms >= KEY_ESCAPE_TIMEOUT_MS)
        key_decoder_timeout(&terminal.decoder, &keys);
    take_keys(keys);
    if (terminal.paste.open && now - terminal.last_input_ms >= PASTE_SILENCE_MS)
        paste_collector_end(&terminal.paste, screen_shown());
}

static int64_t earlier_deadline(int64_t a, int64_t b) {
    if (a == NO_DEADLINE) return b;
    if (b == NO_DEADLINE) return a;
    return a < b ? a : b;
}

// How long a blocking wait may sleep (-1: until input or a signal): until
// the caller's deadline (on the monotonic clock, or NO_DEADLINE), the escape
// timeout of pending bytes or the silence that ends an open paste, whichever
// is first.
static int wait_timeout_ms(int64_t caller_deadline) {
    int64_t deadline = caller_deadline;
    if (key_decoder_pending(&terminal.decoder))
        deadline = earlier_deadline(deadline, terminal.pending_since_ms + KEY_ESCAPE_TIMEOUT_MS);
    if (terminal.paste.open) deadline = earlier_deadline(deadline, terminal.last_input_ms + PASTE_SILENCE_MS);
    if (deadline == NO_DEADLINE) return -1;
    const int64_t left = deadline - now_ms();
    if (left <= 0) return 0;
    return left < INT_MAX ? static_cast<int>(left) : INT_MAX;
}

static bool terminal_key_status(uint16_t* key) {
    check_termination();
    present_paced();
    gather_input(0);
    check_termination();
    return key_buffer_peek(key);
}

static uint16_t terminal_key_read() {
    check_termination();
    present();
    uint16_t key = 0;
    while (!key_buffer_pop(&key)) {
        gather_input(wait_timeout_ms(NO_DEADLINE));
        check_termination();
        if (terminal_resize_pending) present();
    }
    return key;
}

// The frame is built before every sleep, unpaced: the poll just before may
// have skipped it, and nothing else would show the screen until the wait ends.
static void terminal_idle(uint32_t most_hundredths) {
    check_termination();
    present();
    const int64_t deadline = most_hundredths == PLATFORM_IDLE_UNTIL_INPUT
                                 ? NO_DEADLINE
                                 : now_ms() + int64_t{most_hundredths} * MS_PER_HUNDREDTH;
    gather_input(wait_timeout_ms(deadline));
    check_termination();
}

static void terminal_speaker_changed(bool, uint16_t) {}

void terminal_set_short_view(int first_row) { terminal.short_view_first_row = first_row; }

const PLATFORM_BACKEND TERMINAL_BACKEND = {
    terminal_key_status, terminal_key_read, terminal_idle, clock_read_system, terminal_speaker_changed,
};
