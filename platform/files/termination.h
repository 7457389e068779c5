#pragma once
// Termination signals for a program without a terminal (trivia-db). SIGTERM,
// SIGINT and SIGHUP end the program at once (a line on standard error, exit
// status 128 + the signal) while no transaction runs; during a transaction
// they are only noted, and the program rolls it back at its next check of
// termination_pending() and then ends. The terminal backend has its own
// handlers (platform_terminal.h).
void termination_catch(const char* program_name);
// The signal noted during a transaction, or 0.
int termination_pending();
// SIGXFSZ is ignored, so that a write beyond the file size limit fails with
// EFBIG and is reported like any other write error.
void ignore_file_size_signal();
