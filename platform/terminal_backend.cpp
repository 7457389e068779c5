// The terminal backend: presents the active video page whenever the program
// waits, and fills the keyboard buffer from the terminal's input.
#include "platform/backend.h"
#include "platform/clock_util.h"
#include "platform/key_buffer.h"
#include "platform/key_decoder.h"
#include "platform/platform_terminal.h"
#include "platform/presenter.h"
#include "platform/terminal_tty.h"
#include "platform/video_state.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

// Frames in polling and idle loops are built at most this often.
constexpr int64_t PRESENT_INTERVAL_MS = 10;

struct TERMINAL_BACKEND_STATE {
    PRESENTER_STATE presenter;
    KEY_DECODER decoder;
    int64_t pending_since_ms = 0;  // when the last bytes of the decoder's pending ones arrived
    int64_t last_present_ms = -PRESENT_INTERVAL_MS;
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

static void present() {
    if (!terminal_running()) return;
    terminal.last_present_ms = now_ms();
    PRESENTER_SCREEN screen{};
    if (terminal_resize_pending) {
        terminal_resize_pending = 0;
        presenter_invalidate(&terminal.presenter);
    }
    terminal_size(&screen.terminal_rows, &screen.terminal_columns);
    const VIDEO_STATE* video = video_state();
    screen.cells = video_memory(video_active_segment()) + video_page_offset();
    screen.rows = VIDEO_ROWS;
    screen.columns = video->columns;
    screen.cursor_row = video->cursor_row[video->page];
    screen.cursor_col = video->cursor_col[video->page];
    screen.cursor_shape = video->cursor_shape;
    terminal.frame.clear();
    presenter_frame(&screen, &terminal.presenter, &terminal.frame);
    if (!terminal.frame.empty()) write_frame(terminal.frame);
}

static void present_paced() {
    if (now_ms() - terminal.last_present_ms >= PRESENT_INTERVAL_MS || terminal_resize_pending) present();
}

static void push_keys(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) key_buffer_push(key);
}

// Waits up to timeout_ms (-1: no limit) for input or a signal, then decodes
// what arrived; an escape sequence left incomplete past its timeout is
// decoded as it stands.
static void gather_input(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}};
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
            key_decoder_feed(&terminal.decoder, bytes, static_cast<size_t>(n), &keys);
            if (key_decoder_pending(&terminal.decoder)) terminal.pending_since_ms = now_ms();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone: no key can come any more, so end as on a hang-up.
            terminal_termination_signal = SIGHUP;
        }
    }
    if (key_decoder_pending(&terminal.decoder) &&
        now_ms() - terminal.pending_since_ms >= KEY_ESCAPE_TIMEOUT_MS)
        key_decoder_timeout(&terminal.decoder, &keys);
    push_keys(keys);
}

// How long a blocking wait may sleep: until the escape timeout of pending
// bytes, else until input or a signal.
static int wait_timeout_ms() {
    if (!key_decoder_pending(&terminal.decoder)) return -1;
    int64_t left = terminal.pending_since_ms + KEY_ESCAPE_TIMEOUT_MS - now_ms();
    return left > 0 ? static_cast<int>(left) : 0;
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
        gather_input(wait_timeout_ms());
        check_termination();
        if (terminal_resize_pending) present();
    }
    return key;
}

static void terminal_idle() {
    check_termination();
    present_paced();
    gather_input(1);
    check_termination();
}

static void terminal_speaker_changed(bool, uint16_t) {}

const PLATFORM_BACKEND TERMINAL_BACKEND = {
    terminal_key_status, terminal_key_read, terminal_idle, clock_read_system, terminal_speaker_changed,
};
