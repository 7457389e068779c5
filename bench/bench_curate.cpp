// Curating the question bank, each command the trivia-db program started as
// a child process and timed from its start to its end, the tables' files in
// the host's cache (each case runs once before it is timed).
//
// duplicates/N: `trivia-db duplicates` over a table of N standard questions,
//   one in a thousand there twice (its copy in other case, with other
//   blanks and punctuation), and the demo's advanced questions.
// stats/N: `trivia-db stats` over the same tables.
//   Counters: seconds per run, peak_MiB (the program's peak resident memory)
//   and beside_cache_MiB (that peak less the page cache of 64 MiB, which a
//   read of the 1,000,000-question table fills).
// import with copy/N: 1,000 new questions into a table of N, with its
//   journal and syncs, keeping the copy for undo (the import's journal,
//   moved into the copy's folder at the commit); each run alternates
//   with the same import under --no-backup. Counters: without_copy_ms and
//   copy_share, the copy's time over the import's without it, (with -
//   without) / without, over every run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/child_program.h"
#include "bench/support/filled_tables.h"
#include "bench/support/run_benchmarks.h"
#include "schema/schemas.h"
#include "tablestore/db.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20261218;
constexpr int64_t MILLION = 1000000;
constexpr int64_t HUNDRED_THOUSAND = 100000;
constexpr int64_t IMPORTED_ROWS = 1000;
constexpr int64_t COPY_RUNS = 10;
constexpr double PAGE_CACHE_MIB = 64;
constexpr double MIB = 1024.0 * 1024.0;
// One question in this many is the copy of the one before it.
constexpr int64_t COPY_EVERY = 1000;

// `count` words of a vocabulary of 64, at most 60 characters.
std::string sentence(std::mt19937& random, int count) {
    static const char* const vocabulary[] = {
        "which", "planet", "river", "wrote", "first", "city", "largest", "ocean", "king", "painted", "invented",
        "mountain", "year", "the", "famous", "country", "capital", "song", "queen", "battle", "island", "bridge",
        "smallest", "oldest", "novel", "poem", "desert", "forest", "lake", "empire", "tower", "opera", "symphony",
        "element", "metal", "star", "moon", "comet", "galaxy", "animal", "bird", "fish", "insect", "flower", "tree",
        "fruit", "language", "alphabet", "number", "prime", "angle", "circle", "square", "triangle", "voyage",
        "explorer", "inventor", "scientist", "artist", "composer", "author", "ruler", "war", "treaty"};
    std::string text;
    for (int i = 0; i < count; i++) text += std::string(i ? " " : "") + vocabulary[random() % 64];
    return text.substr(0, 60);
}

// The same question as others write it: in capitals, with a question mark
// and a blank more.
std::string written_otherwise(const std::string& text) {
    std::string copy = " " + text + "?";
    for (char& c : copy) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return copy.substr(0, 60);
}

// The tables with `count` standard questions in qvx, one in COPY_EVERY the
// one before it written otherwise.
const fs::path& filled_folder(int64_t count) {
    return filled_tables("bench-curate-table", count,
                         [random = std::mt19937(SEED)](int64_t n, std::vector<std::string>& values) mutable {
                             const bool copy = n % COPY_EVERY == 0;
                             values[QVX_QUESTION1] =
                                 copy ? written_otherwise(values[QVX_QUESTION1]) : sentence(random, 8);
                             if (!copy) values[QVX_QUESTION2] = sentence(random, 6);
                             values[QVX_NUMBER] = std::to_string(stored_question_number(static_cast<int32_t>(n)));
                             values[QVX_ANSWER1] = "ANSWER " + std::to_string(n);
                             values[QVX_HINT1] = n % 10 == 0 ? "" : sentence(random, 7);
                             values[QVX_KEYW1] = "KEY" + std::to_string(n * 7919 % 3000);
                             values[QVX_KEYW2] = n % 2 == 0 ? "" : "WORD" + std::to_string(n % 40);
                             values[QVX_RETRIES] = std::to_string(1 + n % 20);
                             values[QVX_DIFFLEVEL] = std::to_string(1 + n % 3);
                         });
}

std::vector<std::string> trivia_db(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {TRIVIA_DB_BINARY, "--dir", folder.string()});
    return args;
}

// Runs the command over the table of state.range(0) questions, once to
// bring its files into the host's cache, then timed; `expected` is its exit
// status.
void whole_command(benchmark::State& state, const std::string& command, int expected) {
    const fs::path& folder = filled_folder(state.range(0));
    const std::vector<std::string> args = trivia_db(folder, {command});
    run_program(args, "");
    double peak = 0;
    for (auto _ : state) {
        const PROGRAM_RUN run = run_program(args, "");
        if (run.status != expected) state.SkipWithError(run.errors.c_str());
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, static_cast<double>(run.peak_bytes) / MIB);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["beside_cache_MiB"] = peak - PAGE_CACHE_MIB;
}

void duplicates(benchmark::State& state) { whole_command(state, "duplicates", 1); }
void stats(benchmark::State& state) { whole_command(state, "stats", 0); }

// The folder of the import's rows; removed at exit.
fs::path rows_folder;

void remove_rows_folder() { fs::remove_all(rows_folder); }

// The import's rows: new questions, none a duplicate.
fs::path import_file() {
    if (!rows_folder.empty()) return rows_folder / "rows.csv";
    rows_folder = fresh_folder("bench-curate-rows");
    std::atexit(remove_rows_folder);
    std::ofstream out(rows_folder / "rows.csv", std::ios::binary);
    out << "Question1,Question2,Answer1,hint1,keyw1,retries,difflevel\n";
    std::mt19937 random(SEED + 1);
    for (int64_t n = 0; n < IMPORTED_ROWS; n++)
        out << sentence(random, 9) << ',' << sentence(random, 5) << ",ANSWER,A hint,NEW" << n % 50 << ",3,2\n";
    return rows_folder / "rows.csv";
}

// The import of the rows into a fresh copy of the table folder; its
// seconds, or a negative number when it failed (said in the state).
double import_seconds(benchmark::State& state, const fs::path& table, const fs::path& folder, bool with_copy) {
    std::vector<std::string> args = {TRIVIA_DB_BINARY, "--dir", folder.string()};
    if (!with_copy) args.emplace_back("--no-backup");
    for (const char* word : {"import", "qvx"}) args.emplace_back(word);
    args.push_back(import_file().string());
    fs::remove_all(folder);
    fs::copy(table, folder, fs::copy_options::recursive);
    const PROGRAM_RUN run = run_program(args, "");
    if (!run.ok) state.SkipWithError(run.errors.c_str());
    return run.seconds;
}

// Each iteration imports without the copy, then with it; the time is the
// import with it.
void import_with_copy(benchmark::State& state) {
    const fs::path& table = filled_folder(state.range(0));
    const fs::path folder = fresh_folder("bench-curate-import");
    double with = 0, without = 0;
    for (auto _ : state) {
        without += import_seconds(state, table, folder, false);
        const double seconds = import_seconds(state, table, folder, true);
        with += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["without_copy_ms"] = 1000 * without / static_cast<double>(state.iterations());
    state.counters["copy_share"] = (with - without) / without;
    fs::remove_all(folder);
}

BENCHMARK(duplicates)->Arg(MILLION)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(stats)->Arg(MILLION)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(import_with_copy)
    ->Name("import with copy")
    ->Arg(HUNDRED_THOUSAND)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(COPY_RUNS);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks(argc, argv) ? 0 : 1; }
