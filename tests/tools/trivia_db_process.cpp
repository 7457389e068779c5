/*
 * Runs the built trivia-db as a child process and collects its exit status and output.
 * start_trivia_db returns at once; finish waits for the child, reads its two output files and
 * deletes them, so it is called once for each start. Between the two a test can use
 * wait_for_journal to catch the child in the middle of a change.
 */
#include "tests/tools/trivia_db_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

PROCESS start_trivia_db(const std::filesystem::path& folder, const std::vector<std::string>& args,
                        rlim_t file_size_limit) {
    // Output files of their own, for programs that run side by side.
    static int started = 0;
    const std::string stem = folder.string() + "." + std::to_string(++started);
    PROCESS process{0, stem + ".out", stem + ".err"};
    std::vector<std::string> words = {TRIVIA_DB_BINARY, "--dir", folder.string()};
    words.insert(words.end(), args.begin(), args.end());
    process.pid = fork();
    if (process.pid == 0) {
        const int out = open(process.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(process.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Set after the fork, so the limit binds the child alone; it stays in force across execv.
        const rlimit limit{file_size_limit, file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the child without running the test program's
        // exit handlers or writing out its buffers a second time; finish then reports 127.
        _exit(127);
    }
    return process;
}

RUN_RESULT finish(const PROCESS& process) {
    int status = 0;
    waitpid(process.pid, &status, 0);
    // A child killed by SIGKILL, signal 9, gives 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    RUN_RESULT result{code, read_file(process.out), read_file(process.err)};
    std::filesystem::remove(process.out);
    std::filesystem::remove(process.err);
    return result;
}

RUN_RESULT run_program(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       rlim_t file_size_limit) {
    return finish(start_trivia_db(folder, args, file_size_limit));
}

// A change may read and check every row of its input first, which takes
// long on a loaded machine.
bool wait_for_journal(const std::filesystem::path& folder, pid_t pid, const char* journal) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(folder / journal)) return true;
        // With WNOHANG the call returns 0 while the child still runs, so the loop goes on.
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
