// Bulk import of generated standard questions with trivia-db, against the
// same rows inserted into SQLite (a table of 17 text columns with the same two
// indexes, in one transaction).
//
// into_empty/N: N questions into an empty `qvx`.
// thousand_into/N: 1,000 more questions into a `qvx` that already holds N,
// to show how the cost per 1,000 changes as the table grows.
// Counters: questions_per_s, and per_1000, the time per 1,000 questions.
// After the runs the ratios of the two engines are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "schema/schemas.h"
#include "tablestore/db.h"
#include "tools/trivia-db/import_rows.h"
#include "tools/trivia-db/trivia_db.h"

#ifdef HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20261218;
constexpr int64_t THOUSAND = 1000;

std::string words(std::mt19937& random, size_t min_length, size_t max_length) {
    static const char* const vocabulary[] = {"which", "river", "planet", "king", "year", "city",
                                             "ocean", "famous", "first", "painter", "country",
                                             "mountain", "invented", "wrote", "largest", "the"};
    const size_t length = std::uniform_int_distribution<size_t>(min_length, max_length)(random);
    std::string text;
    while (text.size() < length) {
        if (!text.empty()) text += ' ';
        text += vocabulary[random() % 16];
    }
    return text.substr(0, length);
}

// `count` questions in CSV, shaped like the editor's: three question lines,
// an answer, two hints, up to six key words, retry limit and difficulty.
std::string generated_csv(int64_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::ostringstream csv;
    csv << "Question1,Question2,Question3,Answer1,hint1,hint2,keyw1,keyw2,keyw3,retries,difflevel\r\n";
    for (int64_t i = 0; i < count; i++) {
        csv << words(random, 30, 60) << ',' << words(random, 20, 60) << ',' << words(random, 0, 40)
            << ',' << words(random, 4, 20) << ',' << words(random, 20, 59) << ','
            << words(random, 0, 59) << ',' << words(random, 3, 12) << ',' << words(random, 3, 12)
            << ',' << words(random, 0, 12) << ',' << 1 + random() % 20 << ',' << 1 + random() % 3
            << "\r\n";
    }
    return csv.str();
}

fs::path fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "bench-import-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

fs::path write_rows(const fs::path& folder, int64_t count, uint32_t seed) {
    const fs::path file = folder / ("rows-" + std::to_string(count) + ".csv");
    std::ofstream(file, std::ios::binary) << generated_csv(count, seed);
    return file;
}

// An empty `qvx` with its two indexes in `folder`; the engine is stopped
// again so that the import starts it with its own buffer pool.
void create_empty_qvx(const fs::path& folder) {
    dos_set_drive_root(folder.c_str());
    dos_set_current_directory("\\");
    DBTABLE* table = db_create_table(qvx_schema.name, 0, qvx_schema.fields);
    for (int16_t i = 0; i < qvx_schema.index_count; i++) {
        db_create_index(table, qvx_schema.indexes[i].name, qvx_schema.indexes[i].key_fields);
    }
    db_close_table(table);
    db_shutdown();
}

void import_file(const fs::path& folder, const fs::path& file, benchmark::State& state) {
    std::string args[] = {"trivia-db", "--dir", folder.string(), "import", "qvx", file.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    std::ostringstream out;
    std::ostringstream err;
    if (trivia_db_main(6, argv, out, err) != 0) state.SkipWithError(err.str().c_str());
}

// One way of storing the rows: made empty, then given files of rows.
struct ENGINE {
    const char* name;  // prefix of the figures kept for the ratios
    void (*make_empty)(const fs::path& folder);
    void (*load)(const fs::path& folder, const fs::path& file, benchmark::State& state);
};

// Seconds per 1,000 questions of the last run of each benchmark, by name.
std::map<std::string, double> seconds_per_thousand;

void report(benchmark::State& state, const std::string& name, int64_t rows, double seconds) {
    state.SetIterationTime(seconds);
    // Counters hold one iteration's figures; the rates divide by the
    // iterations' total time.
    state.counters["questions_per_s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per 1,000 questions.
    state.counters["per_1000"] =
        benchmark::Counter(static_cast<double>(rows) / THOUSAND,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    seconds_per_thousand[name] = seconds * THOUSAND / static_cast<double>(rows);
}

// Loads `file` and reports the time it took.
void timed_load(benchmark::State& state, const ENGINE& engine, const fs::path& folder,
                const fs::path& file, const std::string& name, int64_t rows) {
    const auto start = std::chrono::steady_clock::now();
    engine.load(folder, file, state);
    report(state, std::string(engine.name) + name, rows,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// range(0) questions into an empty table.
void into_empty(benchmark::State& state, const ENGINE& engine) {
    const int64_t rows = state.range(0);
    const fs::path folder = fresh_folder();
    const fs::path file = write_rows(folder, rows, SEED);
    for (auto _ : state) {
        engine.make_empty(folder);
        timed_load(state, engine, folder, file, "empty/" + std::to_string(rows), rows);
    }
    fs::remove_all(folder);
}

// 1,000 questions into a table that holds range(0) already.
void thousand_into(benchmark::State& state, const ENGINE& engine) {
    const int64_t existing = state.range(0);
    const fs::path folder = fresh_folder();
    const fs::path first = write_rows(folder, existing, SEED);
    const fs::path more = write_rows(folder, THOUSAND, SEED + 1);
    for (auto _ : state) {
        engine.make_empty(folder);
        if (existing > 0) engine.load(folder, first, state);
        timed_load(state, engine, folder, more, "grown/" + std::to_string(existing), THOUSAND);
    }
    fs::remove_all(folder);
}

const ENGINE trivia_db_engine = {"", create_empty_qvx, import_file};

#ifdef HAVE_SQLITE3

// Reads, checks and numbers the rows as trivia-db does, so that both sides
// differ only in the engine that stores them.
PREPARED_ROWS prepared_rows(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    INPUT_FILE input;
    read_input_file(text.str(), FILE_FORMAT::CSV, input);
    std::vector<std::string> fields(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    return prepare_rows(input, fields, 0);
}

fs::path sqlite_path(const fs::path& folder) { return folder / "qvx.sqlite"; }

void create_empty_sqlite(const fs::path& folder) {
    fs::remove(sqlite_path(folder));
    sqlite3* db = nullptr;
    sqlite3_open(sqlite_path(folder).c_str(), &db);
    std::string create = "CREATE TABLE qvx (";
    for (int i = 0; i < QVX_FIELD_COUNT; i++) create += std::string(i ? ", " : "") + qvx_fields[i] + " TEXT";
    create += ");"
              "CREATE INDEX qvx_number ON qvx (Number);"
              "CREATE INDEX qvx_difficulty ON qvx (difflevel, Number);";
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void insert_sqlite(const fs::path& folder, const fs::path& file, benchmark::State&) {
    const PREPARED_ROWS prepared = prepared_rows(file);
    sqlite3* db = nullptr;
    sqlite3_open(sqlite_path(folder).c_str(), &db);
    std::string insert = "INSERT INTO qvx VALUES (?";
    for (int i = 1; i < QVX_FIELD_COUNT; i++) insert += ", ?";
    insert += ")";
    sqlite3_stmt* statement = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr);
    for (const std::vector<std::string>& record : prepared.records) {
        for (int i = 0; i < QVX_FIELD_COUNT; i++) {
            sqlite3_bind_text(statement, i + 1, record[i].c_str(), static_cast<int>(record[i].size()), SQLITE_STATIC);
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const ENGINE sqlite_engine = {"sqlite ", create_empty_sqlite, insert_sqlite};

BENCHMARK_CAPTURE(into_empty, sqlite, sqlite_engine)
    ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(thousand_into, sqlite, sqlite_engine)
    ->Arg(0)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

#endif

BENCHMARK_CAPTURE(into_empty, trivia_db, trivia_db_engine)
    ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(thousand_into, trivia_db, trivia_db_engine)
    ->Arg(0)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void print_ratios() {
    std::printf("\nseconds per 1,000 questions: trivia-db / SQLite\n");
    for (const auto& [name, seconds] : seconds_per_thousand) {
        const auto sqlite = seconds_per_thousand.find("sqlite " + name);
        if (sqlite == seconds_per_thousand.end()) continue;
        std::printf("  %-14s %9.4f s / %9.4f s = %7.1f\n", name.c_str(), seconds, sqlite->second,
                    seconds / sqlite->second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_ratios();
    return 0;
}
