// Speed of the index engine: insert, find, next-walk, replace and delete of
// N entries with keys of 8 to 30 bytes, with the editor's pool of 5 block
// buffers and with 256, over the default page cache; and the same operations
// on SQLite, run first so that each index row can give its speed as a
// multiple of SQLite's: "x_sqlite" (the headline) against SQLite with a page
// cache as large as ours, "x_sqlite_2mb" against its default cache.
//
// Both sides time the operations alone: the entries they work on are added
// and written out beforehand. Each side runs its timed operations in one
// transaction that writes what they changed to the file before the clock
// stops: ours with safe writes off (no journal, no syncs), SQLite with
// journal_mode=OFF and synchronous=OFF. SQLite's table is a WITHOUT ROWID
// table of (key, position) pairs whose primary key is the pair: one B-tree in
// the order of the engine's entries, as an index file is one tree (a rowid
// table with an index on the key would write two trees for every entry).
//
// Counters: ns/op, file calls per operation (calls/op and its reads, writes
// and syncs: host calls on our side, VFS calls on SQLite's), block_reads/op
// (block cache misses, ours only) and the height of the tree worked on (the
// larger of before and after).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/run_benchmarks.h"
#include "bench/support/call_counts.h"
#include "bench/support/ratios.h"
#include "bench/support/timed_runs.h"
#include "indexengine/ix.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"

#ifdef HAVE_SQLITE3
#include "bench/support/sqlite_side.h"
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

std::string case_of(OP op, int64_t count) {
    static const char* const names[] = {"insert", "find", "walk", "replace", "delete"};
    return std::string(names[static_cast<int>(op)]) + "/" + std::to_string(count);
}

std::string our_side(int buffers) { return "ours " + std::to_string(buffers) + " buffers"; }

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int16_t length_of(const std::string& key) { return static_cast<int16_t>(key.size()); }

// The height word of an index file's header.
double tree_height(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return header[22] | header[23] << 8;
}

const char* const INDEX_FILE = "BENCH.IDX";
const char* const JOURNAL_FILE = "BENCH.JNL";

DOS_TRANSACTION* begin_index_transaction() { return dos_begin(JOURNAL_FILE, &INDEX_FILE, 1); }

void run_index(benchmark::State& state, OP op) {
    const int64_t count = state.range(0);
    const int buffers = static_cast<int>(state.range(1));
    const std::vector<std::string> keys = make_keys(count, 1);
    const std::vector<std::string> replacements = make_keys(count, 2);
    TIMED_RUNS timed;
    uint32_t block_reads = 0;
    double height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path dir = fresh_directory();
        dos_set_drive_root(dir.c_str());
        ix_init(5, 512);
        if (buffers > 5) ix_add_buffers(buffers - 5);
        IXHANDLE* h = ix_create(INDEX_FILE, nullptr, 0);
        if (op != OP::INSERT) {
            DOS_TRANSACTION* fill = begin_index_transaction();
            for (int64_t i = 0; i < count; ++i) ix_insert(h, keys[i].data(), length_of(keys[i]), static_cast<int32_t>(i), 1);
            ix_flush(h);
            dos_commit(fill);
        }
        const double height_before = tree_height(dir / INDEX_FILE);
        const uint32_t reads_before = dos_call_counts().reads;
        const CALL_COUNTS calls_before = our_call_counts();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        DOS_TRANSACTION* transaction = begin_index_transaction();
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
        if (transaction == nullptr || dos_commit(transaction) != 0) state.SkipWithError("the transaction failed");
        timed.seconds += seconds_since(start);
        state.PauseTiming();
        timed.operations += static_cast<double>(count);
        timed.calls += our_call_counts() - calls_before;
        block_reads += dos_call_counts().reads - reads_before;
        ix_shutdown();
        height = std::max(height_before, tree_height(dir / INDEX_FILE));
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    const std::string case_name = case_of(op, count);
    report_runs(state, timed, case_name, our_side(buffers));
    state.counters["block_reads/op"] = block_reads / timed.operations;
    state.counters["height"] = height;
    sqlite_ratio_counters(state, case_name, our_side(buffers));
}

void BM_IndexInsert(benchmark::State& s) { run_index(s, OP::INSERT); }
void BM_IndexFind(benchmark::State& s) { run_index(s, OP::FIND); }
void BM_IndexWalk(benchmark::State& s) { run_index(s, OP::WALK); }
void BM_IndexReplace(benchmark::State& s) { run_index(s, OP::REPLACE); }
void BM_IndexDelete(benchmark::State& s) { run_index(s, OP::DELETE); }

constexpr int64_t COUNTS[] = {10000, 100000, 1000000};

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t count : COUNTS)
        for (int64_t buffers : {5, 256}) b->Args({count, buffers});
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

#ifdef HAVE_SQLITE3

struct SqliteBench {
    sqlite3* db = nullptr;
    sqlite3_stmt *insert = nullptr, *find = nullptr, *walk = nullptr, *update = nullptr, *remove = nullptr;

    bool open(const std::filesystem::path& file, SQLITE_CACHE cache, std::string* error) {
        db = sqlite_open(file.string(), SQLITE_SAFETY::OFF, cache, error);
        return db != nullptr &&
               sqlite_exec(db, "CREATE TABLE t(k BLOB, pos INTEGER, PRIMARY KEY(k, pos)) WITHOUT ROWID;") &&
               prepare("INSERT INTO t(pos, k) VALUES(?, ?)", &insert) &&
               prepare("SELECT pos FROM t WHERE k >= ? ORDER BY k, pos LIMIT 1", &find) &&
               prepare("SELECT pos FROM t ORDER BY k, pos", &walk) &&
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

// range(1): 0 for SQLite's default cache, 1 for one of our page cache's size
// and 256 block buffers.
void run_sqlite(benchmark::State& state, OP op) {
    const int64_t count = state.range(0);
    const bool same_memory = state.range(1) != 0;
    const SQLITE_CACHE cache{same_memory ? dos_cache_bytes() + 256 * 512 : 0};
    const std::vector<std::string> keys = make_keys(count, 1);
    const std::vector<std::string> replacements = make_keys(count, 2);
    TIMED_RUNS timed;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::path dir = fresh_directory();
        SqliteBench bench;
        std::string error;
        if (!bench.open(dir / "bench.db", cache, &error)) {
            state.SkipWithError(error.c_str());
            bench.close();
            break;
        }
        auto add = [&](int64_t i) {
            sqlite3_bind_int64(bench.insert, 1, i);
            bind_key(bench.insert, 2, keys[i]);
            step_once(bench.insert);
        };
        if (op != OP::INSERT) {
            sqlite_exec(bench.db, "BEGIN");
            for (int64_t i = 0; i < count; ++i) add(i);
            sqlite_exec(bench.db, "COMMIT");
        }
        const CALL_COUNTS calls_before = sqlite_call_counts();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        sqlite_exec(bench.db, "BEGIN");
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
        sqlite_exec(bench.db, "COMMIT");
        timed.seconds += seconds_since(start);
        state.PauseTiming();
        timed.operations += static_cast<double>(count);
        timed.calls += sqlite_call_counts() - calls_before;
        bench.close();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    report_runs(state, timed, case_of(op, count), same_memory ? SQLITE_SAME_MEMORY : SQLITE_DEFAULT);
}

void BM_SqliteInsert(benchmark::State& s) { run_sqlite(s, OP::INSERT); }
void BM_SqliteFind(benchmark::State& s) { run_sqlite(s, OP::FIND); }
void BM_SqliteWalk(benchmark::State& s) { run_sqlite(s, OP::WALK); }
void BM_SqliteReplace(benchmark::State& s) { run_sqlite(s, OP::REPLACE); }
void BM_SqliteDelete(benchmark::State& s) { run_sqlite(s, OP::DELETE); }

void sqlite_sizes(benchmark::internal::Benchmark* b) {
    for (int64_t count : COUNTS)
        for (int64_t same_memory : {0, 1}) b->Args({count, same_memory});
    b->ArgNames({"", "same_memory"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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

int main(int argc, char** argv) {
    // Our side's transactions keep no journal and sync nothing, as SQLite's
    // run with journal_mode=OFF and synchronous=OFF.
    dos_set_safe_writes(false);
    if (!run_benchmarks(argc, argv)) return 1;
    ratio_print("index engine");
    return 0;
}
