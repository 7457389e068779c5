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

// Thrown out of the waits (key services, platform_idle) after SIGTERM, SIGHUP
// or SIGINT arrived, so that the program entry can unwind and return through
// its normal exit path (exit routines run, the terminal is restored). The
// handlers themselves only set a flag. A terminal that closes (end of input)
// counts as SIGHUP.
struct PLATFORM_TERMINATION {
    int signal_number;
};
