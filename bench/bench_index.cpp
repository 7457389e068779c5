// Speed of the index engine: insert, find, next-walk, replace and delete of
// N entries with keys of 8 to 30 bytes, with the default pool of 5 buffers
// and with 256, counting block reads and writes per operation; and the same
// operations on SQLite for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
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

int16_t length_of(const std::string& key) { return static_cast<int16_t>(key.size()); }

void run_index(benchmark::State& state, OP op) {
    const int64_t count = state.range(0);
    const int buffers = static_cast<int>(state.range(1));
    const std::vector<std::string> keys = make_keys(count, 1);
    const std::vector<std::string> replacements = make_keys(count, 2);
    Counts io{0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path dir = fresh_directory();
        dos_set_drive_root(dir.c_str());
        ix_init(5, 512);
        if (buffers > 5) ix_add_buffers(buffers - 5);
        IXHANDLE* h = ix_create("BENCH.IDX", nullptr, 0);
        if (op != OP::INSERT)
            for (int64_t i = 0; i < count; ++i) ix_insert(h, keys[i].data(), length_of(keys[i]), static_cast<int32_t>(i), 1);
        Counts before = io_now();
        state.ResumeTiming();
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
        state.PauseTiming();
        Counts after = io_now();
        io.reads += after.reads - before.reads;
        io.writes += after.writes - before.writes;
        ix_shutdown();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    double ops = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["ops/s"] = benchmark::Counter(ops, benchmark::Counter::kIsRate);
    state.counters["reads/op"] = io.reads / ops;
    state.counters["writes/op"] = io.writes / ops;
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

BENCHMARK(BM_IndexInsert)->Apply(sizes);
BENCHMARK(BM_IndexFind)->Apply(sizes);
BENCHMARK(BM_IndexWalk)->Apply(sizes);
BENCHMARK(BM_IndexReplace)->Apply(sizes);
BENCHMARK(BM_IndexDelete)->Apply(sizes);

#ifdef HAVE_SQLITE3

void exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void run_sqlite(benchmark::State& state, OP op) {
    const int64_t count = state.range(0);
    const std::vector<std::string> keys = make_keys(count, 1);
    const std::vector<std::string> replacements = make_keys(count, 2);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path dir = fresh_directory();
        sqlite3* db = nullptr;
        sqlite3_open((dir / "bench.db").c_str(), &db);
        exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        exec(db, "CREATE TABLE t(k BLOB, pos INTEGER); CREATE INDEX t_k ON t(k, pos);");
        sqlite3_stmt *insert, *find, *walk, *update, *remove;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "SELECT pos FROM t WHERE k >= ? ORDER BY k LIMIT 1", -1, &find, nullptr);
        sqlite3_prepare_v2(db, "SELECT pos FROM t ORDER BY k, pos", -1, &walk, nullptr);
        sqlite3_prepare_v2(db, "UPDATE t SET k = ? WHERE k = ? AND pos = ?", -1, &update, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ? AND pos = ?", -1, &remove, nullptr);
        exec(db, "BEGIN");
        auto add = [&](int64_t i) {
            sqlite3_bind_blob(insert, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, i);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        if (op != OP::INSERT)
            for (int64_t i = 0; i < count; ++i) add(i);
        state.ResumeTiming();
        switch (op) {
        case OP::INSERT:
            for (int64_t i = 0; i < count; ++i) add(i);
            break;
        case OP::FIND:
            for (int64_t i = 0; i < count; ++i) {
                sqlite3_bind_blob(find, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
                sqlite3_step(find);
                sqlite3_reset(find);
            }
            break;
        case OP::WALK:
            while (sqlite3_step(walk) == SQLITE_ROW) {
            }
            sqlite3_reset(walk);
            break;
        case OP::REPLACE:
            for (int64_t i = 0; i < count; ++i) {
                sqlite3_bind_blob(update, 1, replacements[i].data(), static_cast<int>(replacements[i].size()), SQLITE_STATIC);
                sqlite3_bind_blob(update, 2, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
                sqlite3_bind_int64(update, 3, i);
                sqlite3_step(update);
                sqlite3_reset(update);
            }
            break;
        case OP::DELETE:
            for (int64_t i = 0; i < count; ++i) {
                sqlite3_bind_blob(remove, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
                sqlite3_bind_int64(remove, 2, i);
                sqlite3_step(remove);
                sqlite3_reset(remove);
            }
            break;
        }
        exec(db, "COMMIT");
        state.PauseTiming();
        for (sqlite3_stmt* s : {insert, find, walk, update, remove}) sqlite3_finalize(s);
        sqlite3_close(db);
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["ops/s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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

}  // namespace

BENCHMARK_MAIN();
