// Speed of the index engine: insert, find, next-walk, replace and delete of
// N entries with keys of 8 to 30 bytes, with the default pool of 5 buffers
// and with 256, counting block reads and writes per operation; and the same
// operations on SQLite for comparison, run first so that each index row can
// give its speed as a multiple of SQLite's ("x_sqlite").
//
// Both sides time the operations alone: the entries they work on are added
// and written out beforehand, and what the operations change is written out
// inside the timed part. SQLite runs them in one transaction (a read
// transaction for find and walk) with journal_mode=OFF and synchronous=OFF,
// on a table with one indexed key column; its INTEGER PRIMARY KEY is the
// position, so that its index holds (key, position) pairs in the order of the
// engine's entries and answers find and walk by itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "indexengine/ix.h"
#include "platform/dos_file.h"

#ifdef HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace {

std::vector<std::string> make_keys(int64_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> keys(static_cast<size_t>(count));
    for (std::string& key : keys) {
        key.resize(8 + rng() % 23);
        for (char& c : key) c = static_cast<char>('A' + rng() % 26);
    }
    return keys;
}

std::filesystem::path fresh_directory() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_index";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

enum class OP { INSERT, FIND, WALK, REPLACE, DELETE };

struct Counts {
    uint32_t reads, writes;
};

Counts io_now() {
    DOS_CALL_COUNTS c = dos_call_counts();
    return {c.reads, c.writes};
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// SQLite's operations per second, by operation and entry count.
std::map<std::pair<OP, int64_t>, double> sqlite_rates;

// Operations per second over the timed parts of every iteration.
double report_rate(benchmark::State& state, int64_t count, double seconds) {
    double rate = static_cast<double>(count) * static_cast<double>(state.iterations()) / seconds;
    state.counters["ops/s"] = rate;
    return rate;
}

int16_t length_of(const std::string& key) { return static_cast<int16_t>(key.size()); }

void run_index(benchmark::State& state, OP op) {
    const int64_t count = state.range(0);
    const int buffers = static_cast<int>(state.range(1));
    const std::vector<std::string> keys = make_keys(count, 1);
    const std::vector<std::string> replacements = make_keys(count, 2);
    Counts io{0, 0};
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path dir = fresh_directory();
        dos_set_drive_root(dir.c_str());
        ix_init(5, 512);
        if (buffers > 5) ix_add_buffers(buffers - 5);
        IXHANDLE* h = ix_create("BENCH.IDX", nullptr, 0);
        if (op != OP::INSERT) {
            for (int64_t i = 0; i < count; ++i) ix_insert(h, keys[i].data(), length_of(keys[i]), static_cast<int32_t>(i), 1);
            ix_flush(h);
        }
        Counts before = io_now();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        int32_t position = 0;
        switch (op) {
        case OP::INSERT:
            for (int64_t i = 0; i < count; ++i) ix_insert(h, keys[i].data(), length_of(keys[i]), static_cast<int32_t>(i), 1);
            break;
        case OP::FIND:
            for (int64_t i = 0; i < count; ++i) ix_find(h, keys[i].data(), length_of(keys[i]), &position);
            break;
        case OP::WALK:
            while (ix_next(h, &position) == 1) {
            }
            break;
        case OP::REPLACE:
            for (int64_t i = 0; i < count; ++i)
                ix_replace(h, keys[i].data(), length_of(keys[i]), static_cast<int32_t>(i), replacements[i].data(),
                           length_of(replacements[i]), static_cast<int32_t>(i), 1);
            break;
        case OP::DELETE:
            for (int64_t i = 0; i < count; ++i) ix_delete(h, keys[i].data(), length_of(keys[i]), static_cast<int32_t>(i));
            break;
        }
        ix_flush(h);
        seconds += seconds_since(start);
        state.PauseTiming();
        Counts after = io_now();
        io.reads += after.reads - before.reads;
        io.writes += after.writes - before.writes;
        ix_shutdown();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    double rate = report_rate(state, count, seconds);
    double ops = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["reads/op"] = io.reads / ops;
    state.counters["writes/op"] = io.writes / ops;
    auto sqlite = sqlite_rates.find({op, count});
    if (sqlite != sqlite_rates.end()) state.counters["x_sqlite"] = rate / sqlite->second;
}

void BM_IndexInsert(benchmark::State& s) { run_index(s, OP::INSERT); }
void BM_IndexFind(benchmark::State& s) { run_index(s, OP::FIND); }
void BM_IndexWalk(benchmark::State& s) { run_index(s, OP::WALK); }
void BM_IndexReplace(benchmark::State& s) { run_index(s, OP::REPLACE); }
void BM_IndexDelete(benchmark::State& s) { run_index(s, OP::DELETE); }

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t count : {10000, 100000, 1000000})
        for (int64_t buffers : {5, 256}) b->Args({count, buffers});
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

#ifdef HAVE_SQLITE3

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

struct SqliteBench {
    sqlite3* db = nullptr;
    sqlite3_stmt *insert = nullptr, *find = nullptr, *walk = nullptr, *update = nullptr, *remove = nullptr;

    bool open(const std::filesystem::path& file) {
        return sqlite3_open(file.c_str(), &db) == SQLITE_OK && exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") &&
               exec(db, "CREATE TABLE t(pos INTEGER PRIMARY KEY, k BLOB); CREATE INDEX t_k ON t(k);") &&
               prepare("INSERT INTO t(pos, k) VALUES(?, ?)", &insert) &&
               prepare("SELECT pos FROM t WHERE k >= ? ORDER BY k LIMIT 1", &find) &&
               prepare("SELECT pos FROM t ORDER BY k", &walk) &&
               prepare("UPDATE t SET k = ? WHERE pos = ? AND k = ?", &update) &&
               prepare("DELETE FROM t WHERE pos = ? AND k = ?", &remove);
    }
    bool prepare(const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v2(db, sql, -1, statement, nullptr) == SQLITE_OK;
    }
    void close() {
        for (sqlite3_stmt* s : {insert, find, walk, update, remove}) sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

void bind_key(sqlite3_stmt* statement, int at, const std::string& key) {
    sqlite3_bind_blob(statement, at, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

void step_once(sqlite3_stmt* statement) {
    sqlite3_step(statement);
    sqlite3_reset(statement);
}

void run_sqlite(benchmark::State& state, OP op) {
    const int64_t count = state.range(0);
    const std::vector<std::string> keys = make_keys(count, 1);
    const std::vector<std::string> replacements = make_keys(count, 2);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path dir = fresh_directory();
        SqliteBench bench;
        if (!bench.open(dir / "bench.db")) {
            state.SkipWithError(sqlite3_errmsg(bench.db));
            bench.close();
            break;
        }
        auto add = [&](int64_t i) {
            sqlite3_bind_int64(bench.insert, 1, i);
            bind_key(bench.insert, 2, keys[i]);
            step_once(bench.insert);
        };
        if (op != OP::INSERT) {
            exec(bench.db, "BEGIN");
            for (int64_t i = 0; i < count; ++i) add(i);
            exec(bench.db, "COMMIT");
        }
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        exec(bench.db, "BEGIN");
        switch (op) {
        case OP::INSERT:
            for (int64_t i = 0; i < count; ++i) add(i);
            break;
        case OP::FIND:
            for (int64_t i = 0; i < count; ++i) {
                bind_key(bench.find, 1, keys[i]);
                step_once(bench.find);
            }
            break;
        case OP::WALK:
            while (sqlite3_step(bench.walk) == SQLITE_ROW) {
            }
            sqlite3_reset(bench.walk);
            break;
        case OP::REPLACE:
            for (int64_t i = 0; i < count; ++i) {
                bind_key(bench.update, 1, replacements[i]);
                sqlite3_bind_int64(bench.update, 2, i);
                bind_key(bench.update, 3, keys[i]);
                step_once(bench.update);
            }
            break;
        case OP::DELETE:
            for (int64_t i = 0; i < count; ++i) {
                sqlite3_bind_int64(bench.remove, 1, i);
                bind_key(bench.remove, 2, keys[i]);
                step_once(bench.remove);
            }
            break;
        }
        exec(bench.db, "COMMIT");
        seconds += seconds_since(start);
        state.PauseTiming();
        bench.close();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    if (seconds > 0) sqlite_rates[{op, count}] = report_rate(state, count, seconds);
}

void BM_SqliteInsert(benchmark::State& s) { run_sqlite(s, OP::INSERT); }
void BM_SqliteFind(benchmark::State& s) { run_sqlite(s, OP::FIND); }
void BM_SqliteWalk(benchmark::State& s) { run_sqlite(s, OP::WALK); }
void BM_SqliteReplace(benchmark::State& s) { run_sqlite(s, OP::REPLACE); }
void BM_SqliteDelete(benchmark::State& s) { run_sqlite(s, OP::DELETE); }

void sqlite_sizes(benchmark::internal::Benchmark* b) {
    for (int64_t count : {10000, 100000, 1000000}) b->Args({count});
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SqliteInsert)->Apply(sqlite_sizes);
BENCHMARK(BM_SqliteFind)->Apply(sqlite_sizes);
BENCHMARK(BM_SqliteWalk)->Apply(sqlite_sizes);
BENCHMARK(BM_SqliteReplace)->Apply(sqlite_sizes);
BENCHMARK(BM_SqliteDelete)->Apply(sqlite_sizes);

#endif

// The default key comparison alone, on neighbouring keys of a sorted set as a
// binary search meets them near its end: the benchmark's random keys, keys
// shaped like the table store's number keys (index byte, then the decimal
// text of a biased question number), and long keys that differ in case only.
enum class SHAPE { RANDOM_TEXT, NUMBER_KEYS, CASE_ONLY };

std::vector<std::string> shaped_keys(SHAPE shape, int64_t count) {
    std::vector<std::string> keys;
    if (shape == SHAPE::RANDOM_TEXT) keys = make_keys(count, 3);
    for (int64_t i = 0; shape == SHAPE::NUMBER_KEYS && i < count; ++i)
        keys.push_back(std::string(1, '\x01').append(std::to_string(10000000 + i * 7)));
    for (int64_t i = 0; shape == SHAPE::CASE_ONLY && i < count; ++i)
        keys.push_back(std::string(30, i % 2 ? 'q' : 'Q').append(std::to_string(i)));
    std::sort(keys.begin(), keys.end());
    return keys;
}

void BM_DefaultCompare(benchmark::State& state) {
    const std::vector<std::string> keys = shaped_keys(static_cast<SHAPE>(state.range(0)), 4096);
    for (auto _ : state) {
        int sum = 0;
        for (size_t i = 1; i < keys.size(); ++i)
            sum += ix_default_compare(reinterpret_cast<const uint8_t*>(keys[i - 1].data()), length_of(keys[i - 1]),
                                      reinterpret_cast<const uint8_t*>(keys[i].data()), length_of(keys[i]));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size() - 1));
}

BENCHMARK(BM_DefaultCompare)
    ->Arg(static_cast<int64_t>(SHAPE::RANDOM_TEXT))
    ->Arg(static_cast<int64_t>(SHAPE::NUMBER_KEYS))
    ->Arg(static_cast<int64_t>(SHAPE::CASE_ONLY));

BENCHMARK(BM_IndexInsert)->Apply(sizes);
BENCHMARK(BM_IndexFind)->Apply(sizes);
BENCHMARK(BM_IndexWalk)->Apply(sizes);
BENCHMARK(BM_IndexReplace)->Apply(sizes);
BENCHMARK(BM_IndexDelete)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
