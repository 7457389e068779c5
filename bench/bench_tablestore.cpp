// Table store throughput on question records shaped like the standard
// question table (17 fields, indexes "Number" and "difficulty"): add, find
// by number, update and a full scan in number order, for 1,000, 10,000 and
// 100,000 records, with the default pool of 5 block buffers and with 256.
// The same operations on SQLite (one transaction, no journal, no sync) when
// it is available, and at the end the ratio of the two times.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "tablestore/db.h"

#ifdef HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace {

constexpr int NUMBER_BIAS = 10000000;
constexpr int FIELD_COUNT = 17;
constexpr int NUMBER_FIELD = 4;
constexpr int DIFFICULTY_FIELD = 16;
const char* const qvx_fields[] = {"hint1",     "hint2",     "Question1", "Question5", "Number",    "Answer1",
                                  "keyw1",     "keyw2",     "keyw3",     "Question2", "Question3", "Question4",
                                  "keyw4",     "keyw5",     "keyw6",     "retries",   "difflevel", nullptr};
const char* const number_key[] = {"Number", nullptr};
const char* const difficulty_key[] = {"difflevel", "Number", nullptr};
// Typical lengths of each field of a question as operators type them.
const int typical_length[FIELD_COUNT] = {38, 30, 55, 0, 8, 14, 7, 6, 6, 48, 25, 0, 5, 0, 0, 1, 1};

using QUESTION = std::vector<std::string>;

QUESTION make_question(int number, std::mt19937* random) {
    QUESTION fields(FIELD_COUNT);
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const int spread = typical_length[i] / 3;
        const int length = typical_length[i] + std::uniform_int_distribution<int>(-spread, spread)(*random);
        for (int c = 0; c < length; ++c)
            fields[i].push_back(static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(*random)));
    }
    fields[NUMBER_FIELD] = std::to_string(NUMBER_BIAS + number);
    fields[15] = std::to_string(1 + number % 20);
    fields[DIFFICULTY_FIELD] = std::to_string(1 + number % 3);
    return fields;
}

std::vector<const char*> pointers(const QUESTION& question) {
    std::vector<const char*> out;
    for (const std::string& field : question) out.push_back(field.c_str());
    out.push_back(nullptr);
    return out;
}

// The questions 1..count that both sides add, made once per count so that
// the add figures measure the stores rather than the making of the texts.
const std::vector<QUESTION>& questions(int count) {
    static std::vector<QUESTION> made;
    if (static_cast<int>(made.size()) != count) {
        made.clear();
        std::mt19937 random(7);
        for (int i = 1; i <= count; ++i) made.push_back(make_question(i, &random));
    }
    return made;
}

std::filesystem::path fresh_directory(const char* tag) {
    std::filesystem::path directory = std::filesystem::temp_directory_path() / (std::string("bench-table-") + tag);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    return directory;
}

// The table store side: one table of `count` questions, kept between
// benchmarks with the same size and pool.
struct STORE {
    int count = 0;
    int buffers = 0;
    DBTABLE* table = nullptr;
    DBINDEX* by_number = nullptr;
};
STORE store;

void close_store() {
    if (store.table != nullptr) db_close_table(store.table);
    db_shutdown();
    store = STORE{};
}

bool fill_store(int count, int buffers) {
    close_store();
    dos_set_drive_root(fresh_directory("store").c_str());
    if (db_init(static_cast<uint16_t>(buffers), 512) != 1) return false;
    store.table = db_create_table("qvx", 0, qvx_fields);
    if (store.table == nullptr || db_create_index(store.table, "Number", number_key) != 1 ||
        db_create_index(store.table, "difficulty", difficulty_key) != 1)
        return false;
    for (const QUESTION& question : questions(count))
        if (db_add_record(store.table, nullptr, pointers(question).data()) != 1) return false;
    store.by_number = db_get_index(store.table, "Number");
    store.count = count;
    store.buffers = buffers;
    return store.by_number != nullptr;
}

bool ensure_store(int count, int buffers) {
    return (store.count == count && store.buffers == buffers) || fill_store(count, buffers);
}

void report_calls(benchmark::State& state, const DOS_CALL_COUNTS& before, double operations) {
    const DOS_CALL_COUNTS after = dos_call_counts();
    state.counters["reads/op"] = (after.reads - before.reads) / operations;
    state.counters["writes/op"] = (after.writes - before.writes) / operations;
}

void BM_TableAdd(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int buffers = static_cast<int>(state.range(1));
    questions(count);
    const DOS_CALL_COUNTS before = dos_call_counts();
    for (auto _ : state) {
        if (!fill_store(count, buffers)) state.SkipWithError("cannot build the table");
    }
    report_calls(state, before, static_cast<double>(count) * static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * count);
}

// One record found by number and read.
void BM_TableFind(benchmark::State& state) {
    if (!ensure_store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
        return state.SkipWithError("cannot build the table");
    std::mt19937 random(11);
    char buffer[600];
    char* values[FIELD_COUNT + 1];
    const DOS_CALL_COUNTS before = dos_call_counts();
    for (auto _ : state) {
        const std::string number = std::to_string(NUMBER_BIAS + 1 + static_cast<int>(random() % store.count));
        const char* key[] = {number.c_str(), nullptr};
        if (db_find_record(store.table, store.by_number, key) != DB_FOUND ||
            db_read_record(store.table, store.by_number, values, buffer, sizeof buffer) != 1)
            state.SkipWithError("find failed");
        benchmark::DoNotOptimize(values[0]);
    }
    report_calls(state, before, static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

// One record found by number and rewritten with a longer or shorter hint.
void BM_TableUpdate(benchmark::State& state) {
    if (!ensure_store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
        return state.SkipWithError("cannot build the table");
    std::mt19937 random(13);
    const DOS_CALL_COUNTS before = dos_call_counts();
    for (auto _ : state) {
        const int number = 1 + static_cast<int>(random() % store.count);
        QUESTION question = make_question(number, &random);
        const char* key[] = {question[NUMBER_FIELD].c_str(), nullptr};
        if (db_find_record(store.table, store.by_number, key) != DB_FOUND ||
            db_update_record(store.table, store.by_number, pointers(question).data()) != 1)
            state.SkipWithError("update failed");
    }
    report_calls(state, before, static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

// Every record read in number order.
void BM_TableScan(benchmark::State& state) {
    if (!ensure_store(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
        return state.SkipWithError("cannot build the table");
    char buffer[600];
    char* values[FIELD_COUNT + 1];
    const DOS_CALL_COUNTS before = dos_call_counts();
    for (auto _ : state) {
        int seen = 0;
        for (int rc = db_first_record(store.table, store.by_number); rc == DB_ON_RECORD;
             rc = db_next_record(store.table, store.by_number)) {
            db_read_record(store.table, store.by_number, values, buffer, sizeof buffer);
            ++seen;
        }
        if (seen != store.count) state.SkipWithError("scan missed records");
    }
    report_calls(state, before, static_cast<double>(state.iterations()) * store.count);
    state.SetItemsProcessed(state.iterations() * store.count);
}

void table_sizes(benchmark::internal::Benchmark* benchmark) {
    for (int count : {1000, 10000, 100000})
        for (int buffers : {5, 256}) benchmark->Args({count, buffers});
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_TableAdd)->Apply(table_sizes)->Iterations(1);
BENCHMARK(BM_TableFind)->Apply(table_sizes);
BENCHMARK(BM_TableUpdate)->Apply(table_sizes);
BENCHMARK(BM_TableScan)->Apply(table_sizes);

#ifdef HAVE_SQLITE3

// The SQLite side: the same table with the two indexes, in one transaction.
struct LITE {
    int count = 0;
    sqlite3* db = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* scan = nullptr;
};
LITE lite;

void close_lite() {
    for (sqlite3_stmt* statement : {lite.find, lite.update, lite.scan}) sqlite3_finalize(statement);
    if (lite.db != nullptr) {
        sqlite3_exec(lite.db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(lite.db);
    }
    lite = LITE{};
}

std::string column_list(const char* prefix) {
    std::string out;
    for (int i = 0; i < FIELD_COUNT; ++i) out += std::string(i ? ", " : "") + prefix + qvx_fields[i];
    return out;
}

bool fill_lite(int count) {
    close_lite();
    const std::string path = (fresh_directory("sqlite") / "qvx.sqlite").string();
    if (sqlite3_open(path.c_str(), &lite.db) != SQLITE_OK) return false;
    std::string create = "CREATE TABLE qvx(";
    for (int i = 0; i < FIELD_COUNT; ++i) create += std::string(i ? ", " : "") + qvx_fields[i] + " TEXT";
    create += ");CREATE INDEX number_index ON qvx(Number);CREATE INDEX difficulty_index ON qvx(difflevel, Number);";
    if (sqlite3_exec(lite.db, "PRAGMA journal_mode=OFF;PRAGMA synchronous=OFF;BEGIN", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(lite.db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    std::string insert = "INSERT INTO qvx(" + column_list("") + ") VALUES(";
    for (int i = 0; i < FIELD_COUNT; ++i) insert += i ? ", ?" : "?";
    insert += ")";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(lite.db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    for (const QUESTION& question : questions(count)) {
        if (!ok) break;
        for (int i = 0; i < FIELD_COUNT; ++i)
            sqlite3_bind_text(statement, i + 1, question[i].c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    std::string update = "UPDATE qvx SET ";
    for (int i = 0; i < FIELD_COUNT; ++i) update += std::string(i ? ", " : "") + qvx_fields[i] + " = ?";
    update += " WHERE Number = ?";
    ok = ok &&
         sqlite3_prepare_v2(lite.db, ("SELECT " + column_list("") + " FROM qvx WHERE Number = ?").c_str(), -1,
                            &lite.find, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(lite.db, update.c_str(), -1, &lite.update, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(lite.db, ("SELECT " + column_list("") + " FROM qvx ORDER BY Number").c_str(), -1,
                            &lite.scan, nullptr) == SQLITE_OK;
    lite.count = count;
    return ok;
}

bool ensure_lite(int count) { return lite.count == count || fill_lite(count); }

void BM_SqliteAdd(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    questions(count);
    for (auto _ : state)
        if (!fill_lite(count)) state.SkipWithError("cannot build the table");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SqliteFind(benchmark::State& state) {
    if (!ensure_lite(static_cast<int>(state.range(0)))) return state.SkipWithError("cannot build the table");
    std::mt19937 random(11);
    for (auto _ : state) {
        const std::string number = std::to_string(NUMBER_BIAS + 1 + static_cast<int>(random() % lite.count));
        sqlite3_bind_text(lite.find, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(lite.find) != SQLITE_ROW) state.SkipWithError("find failed");
        for (int i = 0; i < FIELD_COUNT; ++i) benchmark::DoNotOptimize(sqlite3_column_text(lite.find, i));
        sqlite3_reset(lite.find);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SqliteUpdate(benchmark::State& state) {
    if (!ensure_lite(static_cast<int>(state.range(0)))) return state.SkipWithError("cannot build the table");
    std::mt19937 random(13);
    for (auto _ : state) {
        const int number = 1 + static_cast<int>(random() % lite.count);
        const QUESTION question = make_question(number, &random);
        for (int i = 0; i < FIELD_COUNT; ++i)
            sqlite3_bind_text(lite.update, i + 1, question[i].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(lite.update, FIELD_COUNT + 1, question[NUMBER_FIELD].c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(lite.update) != SQLITE_DONE) state.SkipWithError("update failed");
        sqlite3_reset(lite.update);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SqliteScan(benchmark::State& state) {
    if (!ensure_lite(static_cast<int>(state.range(0)))) return state.SkipWithError("cannot build the table");
    for (auto _ : state) {
        int seen = 0;
        while (sqlite3_step(lite.scan) == SQLITE_ROW) {
            for (int i = 0; i < FIELD_COUNT; ++i) benchmark::DoNotOptimize(sqlite3_column_text(lite.scan, i));
            ++seen;
        }
        sqlite3_reset(lite.scan);
        if (seen != lite.count) state.SkipWithError("scan missed records");
    }
    state.SetItemsProcessed(state.iterations() * lite.count);
}

void lite_sizes(benchmark::internal::Benchmark* benchmark) {
    for (int count : {1000, 10000, 100000}) benchmark->Args({count});
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SqliteAdd)->Apply(lite_sizes)->Iterations(1);
BENCHMARK(BM_SqliteFind)->Apply(lite_sizes);
BENCHMARK(BM_SqliteUpdate)->Apply(lite_sizes);
BENCHMARK(BM_SqliteScan)->Apply(lite_sizes);

#endif

// Keeps the time per item of every run, and prints table store / SQLite
// ratios after the usual console output.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0)
                seconds_per_item[without_suffix(run.benchmark_name())] = 1.0 / items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const {
        std::printf("\ntable store time / SQLite time per item:\n");
        for (const auto& [name, seconds] : seconds_per_item) {
            if (name.rfind("BM_Table", 0) != 0) continue;
            // BM_TableFind/1000/5 pairs with BM_SqliteFind/1000.
            const std::string rest = name.substr(8);
            const std::string lite_name = "BM_Sqlite" + rest.substr(0, rest.rfind('/'));
            const auto lite_run = seconds_per_item.find(lite_name);
            if (lite_run != seconds_per_item.end())
                std::printf("  %-28s %8.2f\n", name.c_str(), seconds / lite_run->second);
        }
    }

private:
    // Names without their "/iterations:1" part, which both sides carry.
    static std::string without_suffix(const std::string& name) { return name.substr(0, name.find("/iterations:")); }

    std::map<std::string, double> seconds_per_item;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    close_store();
#ifdef HAVE_SQLITE3
    close_lite();
#endif
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
