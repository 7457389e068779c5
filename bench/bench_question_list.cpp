// The editor's question list on 100,000 and 1,000,000 standard questions
// shaped like the import benchmark's (three question lines, an answer, two
// hints, key words), with the editor's own engine settings: the first
// window of 20 rows as the list opens, and a search that reads every
// question up to the last, the only one holding the words.
//
// The table is written by a child process, so that this one starts as the
// editor does, with nothing in its page cache; rss_before_mib is its
// memory with the list open, rss_after_mib after the searches.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/quiz_words.h"
#include "editor/program_entry.h"
#include "editor/question_window.h"
#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20261218;
constexpr const char* WANTED = "island of zanzibar";

// Writes the table of `questions` questions in number order into the
// current drive; the last one alone holds WANTED. False on failure.
bool write_table(int questions) {
    DBTABLE* table = nullptr;
    db_init(128, 512);
    if (create_schema_table(qvx_schema, &table) != SCHEMA_CREATED) return false;
    std::mt19937 random(SEED);
    std::vector<std::string> record(QVX_FIELD_COUNT);
    std::vector<const char*> values(QVX_FIELD_COUNT + 1, nullptr);
    for (int n = 1; n <= questions; ++n) {
        record[QVX_NUMBER] = std::to_string(stored_question_number(n));
        record[QVX_QUESTION1] = quiz_words(random, 30, 60);
        record[QVX_QUESTION2] = quiz_words(random, 20, 60);
        record[QVX_QUESTION3] = quiz_words(random, 0, 40);
        record[QVX_ANSWER1] = quiz_words(random, 4, 20);
        record[QVX_HINT1] = quiz_words(random, 20, 59);
        record[QVX_HINT2] = n == questions ? std::string("an Island of ZANZIBAR") : quiz_words(random, 0, 59);
        record[QVX_KEYW1] = quiz_words(random, 3, 12);
        record[QVX_KEYW2] = quiz_words(random, 3, 12);
        record[QVX_KEYW3] = quiz_words(random, 0, 12);
        record[QVX_RETRIES] = std::to_string(1 + random() % 20);
        record[QVX_DIFFLEVEL] = std::to_string(1 + random() % 3);
        for (size_t f = 0; f < record.size(); ++f) values[f] = record[f].c_str();
        if (db_add_record(table, nullptr, values.data()) != 1) return false;
    }
    return db_close_table(table) == 1 && db_shutdown() == 1;
}

// The resident memory of this process in KiB, from /proc/self/status.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The table of one size, written once into a temporary folder, and open as
// the editor's list has it with a page cache of cache_bytes.
struct LIST_TABLE {
    int questions;
    fs::path folder;
    uint64_t cache_bytes = 0;
    DBTABLE* table = nullptr;
    QUESTION_SOURCE source{};
    LISTED_QUESTION first{};
    long rss_before_kib = 0;

    explicit LIST_TABLE(int count) : questions(count) {
        std::string pattern = (fs::temp_directory_path() / "bench-list-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        dos_set_drive_root(folder.c_str());
        const pid_t child = fork();
        if (child == 0) _exit(write_table(questions) ? 0 : 1);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
    }
    ~LIST_TABLE() {
        close();
        fs::remove_all(folder);
    }

    // As the editor runs: the engine's default 5 block buffers, the page
    // cache set before the first table opens, the first window read.
    void open(uint64_t bytes) {
        close();
        cache_bytes = bytes;
        dos_set_drive_root(folder.c_str());
        dos_set_cache_bytes(cache_bytes);
        table = db_open_table("qvx");
        if (table == nullptr) std::abort();
        source = {&qvx_schema, QVX_NUMBER, QVX_QUESTION1, table, db_get_index(table, NUMBER_INDEX)};
        QUESTION_ROWS rows;
        if (first_questions(source, 20, &rows) != 1 || rows.empty()) std::abort();
        first = rows.front();
        rss_before_kib = resident_kib();
    }
    void close() {
        if (table == nullptr) return;
        db_close_table(table);
        db_shutdown();
        table = nullptr;
    }
};

// The table of the running case, as its arguments say (questions; page
// cache in MiB, 0 for the editor's own), open alone.
LIST_TABLE& list_table(const benchmark::State& state) {
    static std::map<int, std::unique_ptr<LIST_TABLE>> made;
    static LIST_TABLE* open = nullptr;
    const auto questions = static_cast<int>(state.range(0));
    const uint64_t cache_bytes =
        state.range(1) == 0 ? EDITOR_PAGE_CACHE_BYTES : static_cast<uint64_t>(state.range(1)) << 20;
    std::unique_ptr<LIST_TABLE>& table = made[questions];
    if (open != table.get() || !table || table->cache_bytes != cache_bytes) {
        // The child that writes a table starts from an engine with no table open.
        if (open != nullptr) open->close();
        if (!table) table = std::make_unique<LIST_TABLE>(questions);
        table->open(cache_bytes);
        open = table.get();
    }
    return *table;
}

void first_window(benchmark::State& state) {
    LIST_TABLE& t = list_table(state);
    QUESTION_ROWS rows;
    for (auto _ : state) {
        if (first_questions(t.source, 20, &rows) != 1 || rows.size() != 20) state.SkipWithError("no window");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(first_window)->ArgNames({"questions", "cache_mib"})->Args({100000, 0})->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond);

// rss_growth_mib is what the searches left behind: the memory after them
// above the memory with the list open.
void search_to_the_last(benchmark::State& state) {
    LIST_TABLE& t = list_table(state);
    LISTED_QUESTION found;
    for (auto _ : state) {
        bool wrapped = false;
        if (find_question(t.source, t.first, WANTED, &found, &wrapped) != 1) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found.key.data());
    }
    const long rss_after_kib = resident_kib();
    state.counters["questions_per_s"] =
        benchmark::Counter(static_cast<double>(t.questions), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_before_mib"] = static_cast<double>(t.rss_before_kib) / 1024;
    state.counters["rss_after_mib"] = static_cast<double>(rss_after_kib) / 1024;
    state.counters["rss_growth_mib"] = static_cast<double>(rss_after_kib - t.rss_before_kib) / 1024;
}
// The editor's own page cache, and the default one for comparison.
BENCHMARK(search_to_the_last)->ArgNames({"questions", "cache_mib"})->Args({100000, 0})->Args({1000000, 0})
    ->Args({1000000, 64})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
