#pragma once
// The terminal's module state that the signal handlers share with the
// terminal backend: the descriptors, the flags the handlers set, and the
// sequence that gives the terminal back.
#include <csignal>
#include <cstdint>

#include "platform/backend.h"

// The backend that terminal_start selects (terminal_backend.cpp).
extern const PLATFORM_BACKEND TERMINAL_BACKEND;

// The signal that asked the program to end, or 0.
extern volatile sig_atomic_t terminal_termination_signal;
// Set by SIGWINCH; the presenter repaints and clears it.
extern volatile sig_atomic_t terminal_resize_pending;

bool terminal_running();
// The read end of the self-pipe the handlers write to, so that a wait for
// input also wakes for a signal; -1 when not running.
int terminal_wake_fd();
// The terminal's size in cells; 80x25 when it cannot be asked. Asked of the
// terminal at the start and after each SIGWINCH only.
void terminal_size(int* rows, int* columns);

// The host calls of the terminal backend that an idle screen would make
// again and again: each poll (a wait that may sleep, or a look at the input
// without waiting) and each query of the terminal's size.
struct TERMINAL_CALL_COUNTS {
    uint64_t polls;
    uint64_t size_queries;
};
// Counted since the program started.
extern TERMINAL_CALL_COUNTS terminal_calls;
