// The integrity check of a question table of N questions, shaped like the
// editor's (three question lines, an answer, two hints, key words, retry
// limit and difficulty), one number in a thousand held twice:
//
// db_check/N: db_check_table in this process, the table's files in the
//   page cache (a first check brings them in).
// trivia-db check/N: `trivia-db check qvx` as a child process, from its start
//   to its end: the table store's check, the field names and the numbers
//   that several questions hold.
//
// Counters: MB_per_s (of the data file) and, for the program, peak_MiB (its
// peak resident memory, VmHWM, with what this process held when it started
// it: a few MiB) and the page cache it runs with.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/child_program.h"
#include "bench/support/run_benchmarks.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "schema/question_number.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20270105;

std::string words(std::mt19937& random, size_t min_length, size_t max_length) {
    static const char* const vocabulary[] = {"which", "river", "planet", "king",  "year",    "city",  "ocean",
                                             "famous", "first", "painter", "country", "mountain", "wrote"};
    const size_t length = std::uniform_int_distribution<size_t>(min_length, max_length)(random);
    std::string text;
    while (text.size() < length) text += std::string(text.empty() ? "" : " ") + vocabulary[random() % 13];
    return text.substr(0, length);
}

// Folders of filled tables, by question count; removed at exit.
std::map<int64_t, fs::path> filled_folders;

void remove_filled_folders() {
    for (const auto& [count, folder] : filled_folders) fs::remove_all(folder);
}

// The question table in `folder` with `count` questions (without journal
// and syncs: making it is not what is measured).
void fill_table(const fs::path& folder, int64_t count) {
    dos_set_drive_root(folder.c_str());
    dos_set_current_directory("\\");
    dos_set_safe_writes(false);
    DBTABLE* table = nullptr;
    if (create_schema_table(qvx_schema, &table) != SCHEMA_CREATED || table == nullptr) std::abort();
    db_begin(table);
    std::mt19937 random(SEED);
    std::vector<std::string> values(QVX_FIELD_COUNT);
    std::vector<const char*> pointers(QVX_FIELD_COUNT + 1, nullptr);
    for (int64_t n = 1; n <= count; n++) {
        values[QVX_QUESTION1] = words(random, 30, 60);
        values[QVX_QUESTION2] = words(random, 20, 60);
        values[QVX_QUESTION3] = words(random, 0, 40);
        values[QVX_ANSWER1] = words(random, 4, 20);
        values[QVX_HINT1] = words(random, 20, 59);
        values[QVX_HINT2] = words(random, 0, 59);
        values[QVX_KEYW1] = words(random, 3, 12);
        values[QVX_KEYW2] = words(random, 3, 12);
        values[QVX_NUMBER] = std::to_string(stored_question_number(static_cast<int32_t>(n % 1000 == 0 ? n - 1 : n)));
        values[QVX_RETRIES] = std::to_string(1 + random() % 20);
        values[QVX_DIFFLEVEL] = std::to_string(1 + random() % 3);
        for (size_t f = 0; f < values.size(); f++) pointers[f] = values[f].c_str();
        db_add_record(table, nullptr, pointers.data());
    }
    db_commit(table);
    db_close_table(table);
    db_shutdown();
}

// The folder of the table of `count` questions, made once by a child
// process: a program's peak memory counts what its parent held when it was
// started, and this process stays as small as it was.
const fs::path& filled_folder(int64_t count) {
    fs::path& folder = filled_folders[count];
    if (!folder.empty()) return folder;
    if (filled_folders.size() == 1) std::atexit(remove_filled_folders);
    std::string pattern = (fs::temp_directory_path() / "bench-check-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    const pid_t maker = fork();
    if (maker == 0) {
        fill_table(folder, count);
        _exit(0);
    }
    int status = 0;
    if (maker < 0 || waitpid(maker, &status, 0) != maker || status != 0) std::abort();
    return folder;
}

double data_file_mb(const fs::path& folder) { return static_cast<double>(fs::file_size(folder / "QVX.DB")) / 1e6; }

void db_check(benchmark::State& state) {
    const fs::path& folder = filled_folder(state.range(0));
    dos_set_drive_root(folder.c_str());
    dos_set_current_directory("\\");
    char message[512];
    int result = db_check_table(qvx_schema.name, message, sizeof message);
    for (auto _ : state) result = db_check_table(qvx_schema.name, message, sizeof message);
    if (result != 1) state.SkipWithError(message);
    db_shutdown();
    state.counters["MB_per_s"] =
        benchmark::Counter(data_file_mb(folder), benchmark::Counter::kIsIterationInvariantRate);
}

void trivia_db_check(benchmark::State& state) {
    const fs::path& folder = filled_folder(state.range(0));
    double seconds = 0;
    uint64_t peak = 0;
    for (auto _ : state) {
        const PROGRAM_RUN run = run_program({TRIVIA_DB_BINARY, "--dir", folder.string(), "check", "qvx"}, "");
        if (!run.ok) state.SkipWithError(run.errors.c_str());
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        peak = std::max(peak, run.peak_bytes);
    }
    state.counters["MB_per_s"] = data_file_mb(folder) * static_cast<double>(state.iterations()) / seconds;
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["page_cache_MiB"] = static_cast<double>(dos_cache_bytes()) / (1 << 20);
}

// The programs first, while this process has not checked a table itself.
BENCHMARK(trivia_db_check)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(db_check)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks(argc, argv) ? 0 : 1; }
