// The whole programs as an operator runs them, each a child process timed
// from its start to its end: trivia-db import, export and check of the
// standard question table, against sqlite-questions (bench/sqlite-questions),
// a small program that does the same on SQLite: it reads the same CSV,
// checks the rows by the same rules, gives the same numbers and writes the
// same CSV. Both write as for an operator: trivia-db with its journal and
// syncs, SQLite with its rollback journal and synchronous=FULL.
//
// Like with like: trivia-db's import warns of rows that hold a question of
// the table or of an earlier row, so sqlite-questions does the same check
// (the same compared text's hash of every question of the table and of each
// row, the duplicates counted). trivia-db runs with --no-backup: the copy of
// the table that it keeps for undo before a bulk change is work SQLite's
// program does not do.
//
// import/N: N generated questions into the demo tables (or, on SQLite, a
//   table holding the same demo questions).
// thousand into/N: 1,000 more questions into a table of N.
// export/N: every question of a table of N (and the demo questions) as CSV;
//   the two programs' files must be the same, byte for byte.
// check/N: trivia-db check qvx against PRAGMA integrity_check with the same
//   checks of the field names and of numbers that several questions hold.
//
// SQLite runs with a page cache as large as ours ("sqlite same memory", the
// headline ratio) and with its default one ("sqlite 2 MB cache"). Counters:
// questions_per_s, peak_MiB (the largest peak resident memory of the
// program over the runs) and, on trivia-db's rows, x_sqlite and x_sqlite_2mb
// over every run so far; the table at the end gives the ratios over every
// run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/child_program.h"
#include "bench/support/quiz_words.h"
#include "bench/support/ratios.h"
#include "bench/support/run_benchmarks.h"
#include "platform/files/dos_file.h"
#include "tablestore/db.h"
#include "tools/demo-data/demo_data.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20261218;
constexpr int64_t THOUSAND = 1000;
// Runs of the cases of 1,000 questions, each some tens of milliseconds.
constexpr int64_t THOUSAND_RUNS = 50;

const char* const OURS = "trivia-db";

// `count` questions in CSV, shaped like the editor's: three question lines,
// an answer, two hints, up to three key words, retry limit and difficulty.
void write_generated_csv(const fs::path& file, int64_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::ofstream csv(file, std::ios::binary);
    csv << "Question1,Question2,Question3,Answer1,hint1,hint2,keyw1,keyw2,keyw3,retries,difflevel\r\n";
    for (int64_t i = 0; i < count; i++) {
        csv << quiz_words(random, 30, 60) << ',' << quiz_words(random, 20, 60) << ',' << quiz_words(random, 0, 40)
            << ',' << quiz_words(random, 4, 20) << ',' << quiz_words(random, 20, 59) << ','
            << quiz_words(random, 0, 59) << ',' << quiz_words(random, 3, 12) << ',' << quiz_words(random, 3, 12)
            << ',' << quiz_words(random, 0, 12) << ',' << 1 + random() % 20 << ',' << 1 + random() % 3 << "\r\n";
    }
}

fs::path fresh_folder(const fs::path& under, const std::string& name) {
    std::string pattern = (under / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// --- the folders both sides start from, made once and removed at exit -------

// What the benchmarks share: the generated rows, the demo tables of each
// side and the tables filled with N questions, by side and N.
struct WORKSPACE {
    fs::path root;
    std::map<int64_t, fs::path> rows;
    std::map<std::string, fs::path> demo;
    std::map<std::string, std::map<int64_t, fs::path>> filled;
};
WORKSPACE workspace;

void remove_workspace() { fs::remove_all(workspace.root); }

const fs::path& root() {
    if (workspace.root.empty()) {
        workspace.root = fresh_folder(fs::temp_directory_path(), "bench-programs");
        std::atexit(remove_workspace);
    }
    return workspace.root;
}

// The file of `count` generated questions; the thousand that go into a
// filled table are other questions than those that filled it.
const fs::path& rows_file(int64_t count) {
    fs::path& file = workspace.rows[count];
    if (file.empty()) {
        file = root() / ("rows-" + std::to_string(count) + ".csv");
        write_generated_csv(file, count, count == THOUSAND ? SEED + 1 : SEED);
    }
    return file;
}

// What one side is: its program, and how it is told where its table is.
struct SIDE {
    std::string name;
    bool sqlite;
    uint64_t cache_mb;  // SQLite's page cache; 0 for its default or for trivia-db

    std::vector<std::string> command(const fs::path& folder, const std::string& verb,
                                     const fs::path& file = fs::path()) const;
};

#ifdef HAVE_SQLITE3
const char* const SQLITE_PROGRAM = SQLITE_QUESTIONS_BINARY;
#else
const char* const SQLITE_PROGRAM = "";
#endif

// trivia-db --dir FOLDER [--no-backup] VERB qvx [FILE]; sqlite-questions VERB FOLDER/qvx.sqlite [FILE]
// [--cache-mb MB].
std::vector<std::string> SIDE::command(const fs::path& folder, const std::string& verb, const fs::path& file) const {
    std::vector<std::string> args;
    if (sqlite)
        args = {SQLITE_PROGRAM, verb, (folder / "qvx.sqlite").string()};
    else if (verb == "import")
        args = {TRIVIA_DB_BINARY, "--dir", folder.string(), "--no-backup", verb, "qvx"};
    else
        args = {TRIVIA_DB_BINARY, "--dir", folder.string(), verb, "qvx"};
    if (!file.empty()) args.push_back(file.string());
    if (cache_mb > 0) args.insert(args.end(), {"--cache-mb", std::to_string(cache_mb)});
    return args;
}

// Runs a program that makes a table, aborting when it fails: without its
// tables no benchmark can run.
void must_run(const std::vector<std::string>& args, const std::string& output = "") {
    const PROGRAM_RUN run = run_program(args, output);
    if (!run.ok) {
        std::fprintf(stderr, "bench_import: %s failed: %s\n", args[0].c_str(), run.errors.c_str());
        std::abort();
    }
}

// The demo tables: written by the demo-data maker for trivia-db; for SQLite
// the same questions, exported by trivia-db and imported, so that both
// tables hold the same records in the same order.
const fs::path& demo_folder(const SIDE& side) {
    const std::string kind = side.sqlite ? "sqlite" : OURS;
    fs::path& folder = workspace.demo[kind];
    if (!folder.empty()) return folder;
    folder = fresh_folder(root(), "demo-" + std::string(side.sqlite ? "sqlite" : "ours"));
    if (!side.sqlite) {
        dos_set_drive_root(folder.c_str());
        dos_set_current_directory("\\");
        if (!write_demo_data().empty()) std::abort();
        db_shutdown();
        return folder;
    }
    const SIDE ours{OURS, false, 0};
    const fs::path demo_csv = root() / "demo.csv";
    must_run(ours.command(demo_folder(ours), "export"), demo_csv.string());
    must_run(side.command(folder, "create"));
    must_run(side.command(folder, "import", demo_csv));
    return folder;
}

// A copy of `from` in a new folder.
fs::path copy_of(const fs::path& from) {
    const fs::path to = fresh_folder(root(), "run");
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return to;
}

// The demo tables with `count` generated questions added, by the side's
// own program.
const fs::path& filled_folder(const SIDE& side, int64_t count) {
    fs::path& folder = workspace.filled[side.sqlite ? "sqlite" : OURS][count];
    if (folder.empty()) {
        folder = copy_of(demo_folder(side));
        must_run(side.command(folder, "import", rows_file(count)));
    }
    return folder;
}

// --- the runs ----------------------------------------------------------------

enum class RUN { IMPORT, THOUSAND_INTO, EXPORT, CHECK };

// What an export or a check finds in the table: the demo questions and the
// rows.
int64_t table_questions(int64_t rows) { return rows + demo_standard_count; }

// "export/100030": an export and a check are named by the questions they read.
std::string case_of(RUN run, int64_t rows) {
    static const char* const names[] = {"import/", "thousand into/", "export/", "check/"};
    const bool whole_table = run == RUN::EXPORT || run == RUN::CHECK;
    return names[static_cast<int>(run)] + std::to_string(whole_table ? table_questions(rows) : rows);
}

double questions_of(RUN run, int64_t rows) {
    return static_cast<double>(run == RUN::THOUSAND_INTO ? THOUSAND
                               : run == RUN::IMPORT      ? rows
                                                         : table_questions(rows));
}

// The export file each side wrote last, by case, for the comparison.
std::map<std::string, std::map<std::string, fs::path>> exports;

bool same_file(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second));
}

// True when every export of the case holds the same bytes.
bool exports_agree(const std::string& case_name) {
    const auto& files = exports[case_name];
    for (const auto& [side, file] : files)
        if (!same_file(file, files.begin()->second)) return false;
    return true;
}

// One run of the case on a folder of its own (or on the filled table, which
// exports and checks only read).
PROGRAM_RUN run_once(const SIDE& side, RUN run, int64_t rows, const std::string& case_name) {
    if (run == RUN::EXPORT || run == RUN::CHECK) {
        const fs::path& table = filled_folder(side, rows);
        if (run == RUN::CHECK) return run_program(side.command(table, "check"), "");
        const fs::path output = root() / ("export-" + std::to_string(rows) + "-" + side.name + ".csv");
        exports[case_name][side.name] = output;
        return run_program(side.command(table, "export"), output.string());
    }
    const fs::path folder = copy_of(run == RUN::IMPORT ? demo_folder(side) : filled_folder(side, rows));
    const PROGRAM_RUN result = run_program(side.command(folder, "import", rows_file(run == RUN::IMPORT ? rows : THOUSAND)), "");
    fs::remove_all(folder);
    return result;
}

void run_side(benchmark::State& state, const SIDE& side, RUN run) {
    const int64_t rows = state.range(0);
    const std::string case_name = case_of(run, rows);
    double seconds = 0;
    double operations = 0;
    uint64_t peak = 0;
    for (auto _ : state) {
        const PROGRAM_RUN result = run_once(side, run, rows, case_name);
        if (!result.ok) {
            state.SkipWithError(result.errors.c_str());
            break;
        }
        state.SetIterationTime(result.seconds);
        seconds += result.seconds;
        operations += questions_of(run, rows);
        peak = std::max(peak, result.peak_bytes);
    }
    if (seconds <= 0) return;
    state.counters["questions_per_s"] = operations / seconds;
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    ratio_add(case_name, side.name, operations, seconds);
    if (side.sqlite) return;
    sqlite_ratio_counters(state, case_name, side.name);
    if (run == RUN::EXPORT && !exports_agree(case_name)) state.SkipWithError("the exports of the two programs differ");
}

// SQLite's page cache as large as ours, in whole MiB.
uint64_t same_memory_mb() { return (dos_cache_bytes() + (uint64_t{1} << 20) - 1) >> 20; }

void BM_TriviaDb(benchmark::State& state, RUN run) { run_side(state, SIDE{OURS, false, 0}, run); }

void BM_Sqlite(benchmark::State& state, RUN run) {
    const bool same_memory = state.range(1) != 0;
    run_side(state, SIDE{same_memory ? SQLITE_SAME_MEMORY : SQLITE_DEFAULT, true, same_memory ? same_memory_mb() : 0},
             run);
}

// The sizes of each case. The cases of 1,000 questions run often enough for
// a steady figure; the others as often as Google Benchmark's minimum time
// asks, at least once.
struct SIZES {
    RUN run;
    std::vector<int64_t> rows;
};
const SIZES CASES[] = {
    {RUN::IMPORT, {THOUSAND, 10000, 100000, 1000000}},
    {RUN::THOUSAND_INTO, {10000, 100000, 1000000}},
    {RUN::EXPORT, {10000, 100000, 1000000}},
    {RUN::CHECK, {10000, 100000, 1000000}},
};

bool thousand_questions(RUN run, int64_t rows) { return run == RUN::THOUSAND_INTO || rows == THOUSAND; }

void register_benchmarks() {
    static const char* const names[] = {"import", "thousand_into", "export", "check"};
#ifdef HAVE_SQLITE3
    for (const SIZES& sizes : CASES)
        for (int64_t rows : sizes.rows)
            for (int64_t same_memory : {1, 0}) {
                auto* b = benchmark::RegisterBenchmark((std::string("BM_Sqlite/") + names[static_cast<int>(sizes.run)]).c_str(),
                                                       BM_Sqlite, sizes.run);
                b->Args({rows, same_memory})->ArgNames({"", "same_memory"})->UseManualTime()->Unit(benchmark::kMillisecond);
                if (thousand_questions(sizes.run, rows)) b->Iterations(THOUSAND_RUNS);
            }
#endif
    for (const SIZES& sizes : CASES)
        for (int64_t rows : sizes.rows) {
            auto* b = benchmark::RegisterBenchmark((std::string("BM_TriviaDb/") + names[static_cast<int>(sizes.run)]).c_str(),
                                                   BM_TriviaDb, sizes.run);
            b->Arg(rows)->UseManualTime()->Unit(benchmark::kMillisecond);
            if (thousand_questions(sizes.run, rows)) b->Iterations(THOUSAND_RUNS);
        }
}

}  // namespace

int main(int argc, char** argv) {
    register_benchmarks();
    if (!run_benchmarks(argc, argv)) return 1;
    ratio_print("trivia-db against sqlite-questions, whole programs (questions per second)");
    return 0;
}
