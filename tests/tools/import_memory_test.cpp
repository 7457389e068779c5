// The import's memory does not grow with its file: rows are checked and
// written as they are read, and what it remembers of each is a few bytes.
// Measured as the peak resident memory of trivia-db run as a program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "tests/tools/tables_fixture.h"

extern char** environ;

namespace {

struct CHILD_RUN {
    int status;         // exit status, -1 when it did not exit
    uint64_t peak_kib;  // its peak resident memory (VmHWM), as last read
    std::string out;
    std::string err;
};

// VmHWM of a running process in KiB; 0 once it has ended.
uint64_t peak_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
    return 0;
}

// Runs trivia-db and reads its peak every millisecond until it ends. The
// kernel's own count for a child (wait4) would not do: it starts from the
// memory of the process that started it, here this test's, which the
// sanitizer makes large.
CHILD_RUN run_child(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    std::vector<std::string> words = {TRIVIA_DB_BINARY, "--dir", folder.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out_path = folder.string() + ".out";
    const std::string err_path = folder.string() + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    CHILD_RUN run{-1, 0, "", ""};
    // posix_spawn returns once the child runs the program.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            run.peak_kib = std::max(run.peak_kib, peak_of(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

// `count` questions, each of its own text, with every column of qvx that
// the editor fills.
void write_questions(const std::filesystem::path& file, int count, uint32_t seed) {
    static const char* const words[] = {"which", "river", "planet", "king", "year", "city", "ocean", "famous"};
    std::mt19937 random(seed);
    auto text = [&](int length) {
        std::string t;
        while (static_cast<int>(t.size()) < length) t += std::string(words[random() % 8]) + " ";
        return t.substr(0, static_cast<size_t>(length));
    };
    std::ofstream csv(file, std::ios::binary);
    csv << "Question1,Question2,Question3,Answer1,hint1,hint2,keyw1,keyw2,retries,difflevel\r\n";
    for (int i = 0; i < count; i++)
        csv << "question " << i << ' ' << text(40) << ',' << text(50) << ',' << text(30) << ',' << text(15) << ','
            << text(50) << ',' << text(40) << ',' << text(8) << ',' << text(8) << ',' << 1 + random() % 20 << ','
            << 1 + random() % 3 << "\r\n";
}

// 200,000 questions took 640 MiB when the import held its whole file and
// every record twice. Streamed, with a page cache of 8 MiB, they take about
// 20 MiB (120 MiB in the sanitizer build); the limit leaves room for either.
TEST_F(TablesTest, AnImportOf200000RowsStaysInBoundedMemory) {
    const uint32_t seed = 20270105;
    const std::filesystem::path rows = folder / "rows.csv";
    write_questions(rows, 200000, seed);
    const CHILD_RUN run = run_child(folder, {"--no-backup", "--cache-mb", "8", "import", "qvx", rows.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("200000 imported (200000 added"), std::string::npos) << run.out;
    const uint64_t limit_kib = 200 * 1024;
    EXPECT_GT(run.peak_kib, 0u);
    EXPECT_LT(run.peak_kib, limit_kib) << "peak " << run.peak_kib / 1024 << " MiB, seed " << seed;
}

}  // namespace
