#pragma once
// trivia-db run as a program of its own (the built binary), for tests of
// what happens between programs: kills, waits for locks, limits.
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tables_fixture.h"

struct PROCESS {
    pid_t pid;
    std::filesystem::path out;
    std::filesystem::path err;
};

// Starts the trivia-db program on `folder`; its output goes to files beside
// the folder, of its own. With a file size limit, writes beyond it fail (SIGXFSZ is
// ignored by the program).
PROCESS start_trivia_db(const std::filesystem::path& folder, const std::vector<std::string>& args,
                        rlim_t file_size_limit = RLIM_INFINITY);

// Waits for the program to end: its exit status (128 + N after signal N) and
// output.
RUN_RESULT finish(const PROCESS& process);

RUN_RESULT run_program(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       rlim_t file_size_limit = RLIM_INFINITY);

// Waits until a change of the program runs on `folder`: the journal
// `journal` ("QVX.JNL") exists. False when the program ended first.
bool wait_for_journal(const std::filesystem::path& folder, pid_t pid, const char* journal = "QVX.JNL");
