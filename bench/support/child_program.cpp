/*
 * Runs a program by posix_spawn and waits for it with wait4, which yields the exit status and the
 * resource usage of that one child. Standard error goes through a temporary file that is read back
 * after the end and removed, so a talkative child cannot block on a full pipe.
 */
#include "bench/support/child_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

PROGRAM_RUN run_program(const std::vector<std::string>& args, const std::string& output) {
    PROGRAM_RUN run{false, -1, 0, 0, ""};
    std::string errors_path = (std::filesystem::temp_directory_path() / "bench-child-errors-XXXXXX").string();
    const int errors_fd = mkstemp(errors_path.data());
    if (errors_fd < 0) {
        run.errors = "cannot make a file for the program's errors";
        return run;
    }
    std::vector<char*> argv;
    // The pointers borrow the strings of `args`, which must hold at least the program's path;
    // posix_spawn does not search PATH for it.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, errors_fd, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    rusage usage{};
    if (spawned == 0) wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    close(errors_fd);
    // A child ended by a signal has no exit status, so `status` stays -1 and `ok` becomes false.
    if (spawned == 0 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.ok = run.status == 0;
    run.peak_bytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
    std::ostringstream errors;
    errors << std::ifstream(errors_path).rdbuf();
    run.errors = spawned != 0 ? std::string("cannot start ") + args[0] : errors.str();
    std::filesystem::remove(errors_path);
    return run;
}
