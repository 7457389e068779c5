#pragma once
// The real terminal backend: raw mode, the alternate screen and the
// presenter that draws the active video page. Chosen once, by the program
// entry; tests use platform_headless.h instead.

// Checks that stdin and stdout are terminals, saves their state, enters raw
// mode and the alternate screen and installs the signal handlers. 0, or -1
// after printing a one-line reason to stderr (the caller exits with status 2).
int terminal_start();
// Restores the terminal exactly as terminal_start found it. Safe to call more
// than once; also run for fatal signals and at exit.
void terminal_stop();

// Which rows a terminal of 24 rows shows of the 25 on the screen: those from
// first_row (0 or 1) on. Each program says it once, before terminal_start,
// as its screens need (0 until then).
void terminal_set_short_view(int first_row);

// Thrown out of the waits (key services, platform_idle) after SIGTERM, SIGHUP,
// SIGINT or SIGQUIT arrived, so that the program entry can unwind and return
// through its normal exit path (exit routines run, the terminal is restored). The
// handlers themselves only set a flag. A terminal that closes (end of input)
// counts as SIGHUP.
struct PLATFORM_TERMINATION {
    int signal_number;
};
