// Waits on a real terminal sleep: a screen waiting for a key makes a few
// host calls over a second, not one every millisecond; a timed wait wakes
// once per deadline; the terminal's own timeouts (a lone Esc, a paste whose
// end never comes) and a resize still end or wake the wait. Each child runs
// the waiting loops as the toolkit does (poll the key status, then idle;
// idle until the tick word or the time of day moves on) and sends its call
// counts back through a pipe.
#include "platform/bios_clock.h"
#include "platform/bios_keyboard.h"
#include "platform/platform_headless.h"
#include "platform/terminal/platform_terminal.h"
#include "platform/terminal/terminal_tty.h"
#include "tests/platform/terminal/pty_session.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace {

// The most host calls of each kind a waiting screen may make in a second
// of waiting; before the waits slept it was one poll a millisecond and a
// size query every ten.
constexpr uint64_t CALLS_PER_IDLE_SECOND = 20;

// What the child sends back: its terminal calls and the kernel's count of
// the times it slept, over the waits measured; `failed_step` is 0 when
// every key and wait came as expected.
struct WAIT_REPORT {
    TERMINAL_CALL_COUNTS calls;
    long sleeps;
    int failed_step;
};

long voluntary_switches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// The wait of every control: key status, and while no key waits, sleep
// until input arrives.
uint16_t next_key() {
    uint16_t key = 0;
    while (!bios_key_status(&key)) platform_idle(PLATFORM_IDLE_UNTIL_INPUT);
    return bios_key_read();
}

void tick_wait() {
    const uint16_t start = bios_tick_word();
    while (bios_tick_word() == start) platform_idle(bios_hundredths_until_tick_leaves(start));
}

uint32_t hundredths_of_day() {
    const DOS_TIME t = dos_get_time();
    return t.hours * 360000u + t.minutes * 6000u + t.seconds * 100u + t.hundredths;
}

// A child that measures the steps of `work` (which returns 0, or the number
// of the step that failed) and reports. `pipe_fds` is the report pipe.
template <typename WORK>
[[noreturn]] void run_child(const int pipe_fds[2], WORK work) {
    close(pipe_fds[0]);
    if (terminal_start() != 0) _exit(10);
    put_char(0, 0, 'H');
    WAIT_REPORT report{};
    const TERMINAL_CALL_COUNTS calls_before = terminal_calls;
    const long sleeps_before = voluntary_switches();
    report.failed_step = work();
    report.sleeps = voluntary_switches() - sleeps_before;
    report.calls = {terminal_calls.polls - calls_before.polls,
                    terminal_calls.size_queries - calls_before.size_queries};
    terminal_stop();
    const bool sent = write(pipe_fds[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    _exit(sent ? 0 : 11);
}

// The parent's side: starts the child on a new 80x25 terminal, waits for
// its first frame, lets `drive` type and resize, then reads the report.
struct CHILD {
    pid_t pid = -1;
    int master = -1;
    int report_fd = -1;
    std::string seen;
};

template <typename WORK>
CHILD start_child(WORK work) {
    int pipe_fds[2];
    CHILD child;
    if (pipe(pipe_fds) != 0) return child;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    if (child.pid == 0) run_child(pipe_fds, work);
    close(pipe_fds[1]);
    child.report_fd = pipe_fds[0];
    if (child.pid > 0 && !read_until(child.master, &child.seen, "H")) ADD_FAILURE() << child.seen;
    return child;
}

WAIT_REPORT finish_child(CHILD& child) {
    WAIT_REPORT report{};
    report.failed_step = -1;
    std::string rest;
    read_until(child.master, &rest, "\x1b[?1049l");
    if (read(child.report_fd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) report.failed_step = -1;
    close(child.report_fd);
    const int status = exit_status(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(child.master);
    return report;
}

void type(const CHILD& child, const std::string& bytes) {
    ASSERT_EQ(write(child.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

}  // namespace

// The menu, a form, the question list: a screen waits for a key, and over
// a second without one it sleeps.
TEST(IdleWait, AScreenWaitingForAKeySleepsUntilOneComes) {
    CHILD child = start_child([] { return next_key() == 0x1E61 ? 0 : 1; });
    ASSERT_GT(child.pid, 0);
    usleep(1000000);
    type(child, "a");
    const WAIT_REPORT report = finish_child(child);
    EXPECT_EQ(report.failed_step, 0);
    EXPECT_LE(report.calls.polls, CALLS_PER_IDLE_SECOND) << report.calls.polls;
    EXPECT_LE(report.calls.size_queries, CALLS_PER_IDLE_SECOND) << report.calls.size_queries;
    EXPECT_LE(report.sleeps, static_cast<long>(CALLS_PER_IDLE_SECOND)) << report.sleeps;
}

// A lone Esc is told from the start of a sequence by the pause after it,
// and a paste whose end bracket never comes ends after its silence: both
// deadlines wake a wait that has none of its own.
TEST(IdleWait, TheTerminalsOwnTimeoutsEndAWaitForAKey) {
    CHILD child = start_child([] {
        if (next_key() != 0x011B) return 1;
        if (next_key() != KEY_WORD_PASTE || bios_paste_text() != "no end") return 2;
        return 0;
    });
    ASSERT_GT(child.pid, 0);
    type(child, "\x1b");
    usleep(200000);
    type(child, "\x1b[200~no end");
    const WAIT_REPORT report = finish_child(child);
    EXPECT_EQ(report.failed_step, 0);
    EXPECT_LE(report.calls.polls, CALLS_PER_IDLE_SECOND) << report.calls.polls;
}

// A resize wakes the wait: the notice shows while the terminal is too
// small and the screen comes back when it is large enough, each size asked
// once.
TEST(IdleWait, AResizeWakesAWaitForAKey) {
    CHILD child = start_child([] { return next_key() == 0x3062 ? 0 : 1; });
    ASSERT_GT(child.pid, 0);
    set_size(child.master, 20, 60);
    EXPECT_TRUE(read_until(child.master, &child.seen, "Please enlarge the terminal to 80x24")) << child.seen;
    child.seen.clear();
    set_size(child.master, 25, 80);
    EXPECT_TRUE(read_until(child.master, &child.seen, "H")) << child.seen;
    type(child, "b");
    const WAIT_REPORT report = finish_child(child);
    EXPECT_EQ(report.failed_step, 0);
    EXPECT_LE(report.calls.size_queries, 4u);
}

// Eighteen animation steps (about a second) wake about once a step, and a
// one-second timed notice about once; neither ends early.
TEST(IdleWait, TimedWaitsWakeAtTheirDeadlines) {
    CHILD child = start_child([] {
        uint16_t before = bios_tick_word();
        for (int step = 0; step < 18; ++step) {
            tick_wait();
            const uint16_t now = bios_tick_word();
            if (now == before) return 1;
            before = now;
        }
        const uint32_t start = hundredths_of_day();
        for (uint32_t now = start; now < start + 100; now = hundredths_of_day())
            platform_idle(start + 100 - now);
        return 0;
    });
    ASSERT_GT(child.pid, 0);
    const WAIT_REPORT report = finish_child(child);
    EXPECT_EQ(report.failed_step, 0);
    EXPECT_LE(report.calls.polls, 2u * 18 + 3) << report.calls.polls;
    EXPECT_LE(report.calls.size_queries, 2u);
}

// The deadline a tick wait gives: to the first hundredth of the next tick,
// 0 once the word has moved on, and at most to midnight, where the count
// starts again.
TEST(IdleWait, ATickWaitSleepsToTheNextTick) {
    struct CASE {
        uint8_t hours, minutes, seconds, hundredths;
        uint32_t expected;
    };
    // Ticks begin at the hundredths 0, 6, 11, 17, 22 ... of the day.
    const CASE cases[] = {
        {0, 0, 0, 0, 6}, {0, 0, 0, 5, 1}, {0, 0, 0, 6, 5}, {0, 0, 0, 10, 1}, {23, 59, 59, 99, 1},
    };
    for (const CASE& c : cases) {
        headless_reset();
        headless_set_clock(2026, 1, 1, c.hours, c.minutes, c.seconds, c.hundredths);
        const uint16_t tick = bios_tick_word();
        EXPECT_EQ(bios_hundredths_until_tick_leaves(tick), c.expected)
            << int(c.hours) << ":" << int(c.minutes) << ":" << int(c.seconds) << "." << int(c.hundredths);
        EXPECT_EQ(bios_hundredths_until_tick_leaves(static_cast<uint16_t>(tick + 1)), 0u);
        for (uint32_t i = 1; i < c.expected; ++i) platform_idle();
        EXPECT_EQ(bios_tick_word(), tick);
        platform_idle();
        EXPECT_NE(bios_tick_word(), tick);
    }
}
