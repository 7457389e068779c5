// trivia-db repair and find on a table of 100,000 standard questions.
//
// repair/N: the table's index file is gone; `trivia-db repair qvx` rebuilds
// it from the data file (copying the old files into backup/ first, then the
// whole table as one transaction, with journal and syncs).
// trivia-db repair/N: the same repair by the trivia-db program as a child
// process, from its start to its end, with its peak resident memory
// (peak_MiB, VmHWM as wait4 reports it) and the page cache it runs with.
// import/N: the same rows, exported to CSV, imported into an empty table.
// find/N: `trivia-db find` of a word over the table, the files in the cache.
// The import's counter repair_over_import is the ratio of the two times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/child_program.h"
#include "bench/support/filled_tables.h"
#include "platform/files/dos_file.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20261218;

// Runs trivia-db in-process; its output, or the benchmark's error.
std::string trivia_db(benchmark::State& state, const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"trivia-db", "--dir", folder.string()});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    if (trivia_db_main(static_cast<int>(args.size()), argv.data(), out, err) > 1)
        state.SkipWithError(err.str().c_str());
    return out.str();
}

// A sentence of `words` words from a small vocabulary.
std::string sentence(std::mt19937& random, int words) {
    static const char* const vocabulary[] = {"which", "planet", "river", "wrote", "first", "city", "largest",
                                             "ocean", "king", "painted", "invented", "mountain", "year", "the"};
    std::string text;
    for (int i = 0; i < words; i++) text += std::string(i ? " " : "") + vocabulary[random() % 14];
    return text.substr(0, 60);
}

// The tables with `count` standard questions in qvx.
const fs::path& filled_folder(int64_t count) {
    return filled_tables("bench-repair-table", count,
                         [random = std::mt19937(SEED)](int64_t n, std::vector<std::string>& values) mutable {
                             values[QVX_QUESTION1] = sentence(random, 8);
                             values[QVX_QUESTION2] = sentence(random, 6);
                             values[QVX_NUMBER] = std::to_string(stored_question_number(static_cast<int32_t>(n)));
                             values[QVX_ANSWER1] = "ANSWER " + std::to_string(n);
                             values[QVX_HINT1] = sentence(random, 7);
                             values[QVX_KEYW1] = "KEY" + std::to_string(n % 97);
                             values[QVX_RETRIES] = std::to_string(1 + n % 20);
                             values[QVX_DIFFLEVEL] = std::to_string(1 + n % 3);
                         });
}

std::map<std::string, double> seconds_of;

void report(benchmark::State& state, const std::string& name, double seconds) {
    state.SetIterationTime(seconds);
    state.counters["questions_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    seconds_of[name] = seconds;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void repair(benchmark::State& state) {
    const fs::path& table = filled_folder(state.range(0));
    const fs::path folder = fresh_folder("bench-repair");
    for (auto _ : state) {
        fs::remove_all(folder);
        fs::copy(table, folder, fs::copy_options::recursive);
        fs::remove(folder / "QVX.IDX");
        const auto start = std::chrono::steady_clock::now();
        trivia_db(state, folder, {"repair", "qvx"});
        report(state, "repair", since(start));
    }
    fs::remove_all(folder);
}

// The tables of `count` questions made by a child process, moved into a
// folder of this one: a program's peak memory counts what its parent held
// when it was started, and this process stays as small as it was.
const fs::path& folder_made_aside(int64_t count) {
    static std::map<int64_t, fs::path> made;
    fs::path& folder = made[count];
    if (!folder.empty()) return folder;
    if (made.size() == 1)
        std::atexit([] {
            for (const auto& [n, path] : made) fs::remove_all(path);
        });
    folder = fresh_folder("bench-repair-aside");
    fs::remove(folder);
    const pid_t maker = fork();
    if (maker == 0) {
        fs::rename(filled_folder(count), folder);
        _exit(0);
    }
    int status = 0;
    if (maker < 0 || waitpid(maker, &status, 0) != maker || status != 0) std::abort();
    return folder;
}

void trivia_db_repair(benchmark::State& state) {
    const fs::path& table = folder_made_aside(state.range(0));
    const fs::path folder = fresh_folder("bench-repair-program");
    uint64_t peak = 0;
    for (auto _ : state) {
        fs::remove_all(folder);
        fs::copy(table, folder, fs::copy_options::recursive);
        fs::remove(folder / "QVX.IDX");
        const PROGRAM_RUN run = run_program({TRIVIA_DB_BINARY, "--dir", folder.string(), "repair", "qvx"}, "");
        if (!run.ok) state.SkipWithError(run.errors.c_str());
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peak_bytes);
    }
    state.counters["questions_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["page_cache_MiB"] = static_cast<double>(dos_cache_bytes()) / (1 << 20);
    fs::remove_all(folder);
}

void import(benchmark::State& state) {
    const fs::path& table = filled_folder(state.range(0));
    const fs::path folder = fresh_folder("bench-repair-import");
    const fs::path rows = folder.string() + ".csv";
    std::ofstream(rows, std::ios::binary) << trivia_db(state, table, {"export", "qvx"});
    for (auto _ : state) {
        fs::remove_all(folder);
        fs::copy(table, folder, fs::copy_options::recursive);
        fs::remove(folder / "QVX.DB");
        fs::remove(folder / "QVX.IDX");
        dos_set_drive_root(folder.c_str());
        dos_set_current_directory("\\");
        DBTABLE* empty = nullptr;
        create_schema_table(qvx_schema, &empty);
        db_close_table(empty);
        db_shutdown();
        const auto start = std::chrono::steady_clock::now();
        trivia_db(state, folder, {"import", "qvx", rows.string()});
        report(state, "import", since(start));
    }
    if (seconds_of.count("repair") != 0)
        state.counters["repair_over_import"] = seconds_of["repair"] / seconds_of["import"];
    fs::remove(rows);
    fs::remove_all(folder);
}

void find(benchmark::State& state) {
    const fs::path& table = filled_folder(state.range(0));
    trivia_db(state, table, {"find", "painted river"});  // the files come into the cache
    size_t found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string out = trivia_db(state, table, {"find", "painted river", "--table", "qvx"});
        state.SetIterationTime(since(start));
        found = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    }
    state.counters["found"] = static_cast<double>(found);
}

// The program first, while this process has not made a table itself.
BENCHMARK(trivia_db_repair)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(repair)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(import)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(find)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
