/*
 * Ends the process at once on SIGTERM, SIGINT or SIGHUP when no transaction is running; otherwise
 * the signal is only recorded, for termination_pending() to report.
 */
#include "platform/files/termination.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

#include "platform/files/dos_journal.h"

namespace {

volatile sig_atomic_t pending_signal = 0;
const char* program = "";

// Async-signal-safe: write and _exit only.
void on_termination_signal(int signal_number) {
    if (dos_transactions_running() > 0) {
        pending_signal = signal_number;
        return;
    }
    const char* name = signal_number == SIGINT ? "SIGINT" : signal_number == SIGTERM ? "SIGTERM" : "SIGHUP";
    (void)!write(STDERR_FILENO, program, std::strlen(program));
    (void)!write(STDERR_FILENO, ": interrupted by ", 17);
    (void)!write(STDERR_FILENO, name, std::strlen(name));
    (void)!write(STDERR_FILENO, "\n", 1);
    // The shell's convention for death by signal: SIGINT, 2, gives 130.
    _exit(128 + signal_number);
}

}  // namespace

void termination_catch(const char* program_name) {
    // Set before the handlers that read it are installed; only the pointer is kept, so the string
    // must outlive them.
    program = program_name;
    struct sigaction action{};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
    ignore_file_size_signal();
}

int termination_pending() { return pending_signal; }

// A write beyond the file size limit then fails with EFBIG instead of killing the process.
void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }
