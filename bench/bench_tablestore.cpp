// Table store throughput on question records shaped like the standard
// question table (17 fields, indexes "Number" and "difficulty"): add, find
// by number and read, update, a full scan in number order and one in data
// file order, for 1,000, 10,000 and 100,000 records, with the editor's pool
// of 5 block buffers and with 256, over the default page cache.
//
// The same operations on SQLite, run first: with its default page cache and
// with one as large as ours. Each run of either side is one transaction that
// writes what it changed before the clock stops (50 runs of each case of
// 1,000 records, 5 of 10,000, one of 100,000): ours with safe writes off,
// SQLite with journal_mode=OFF and synchronous=OFF. Counters: ns/op, file
// calls per operation, and on our side x_sqlite (the headline: SQLite with
// the same memory) and x_sqlite_2mb (its default cache), its speed over
// SQLite's; the table at the end gives the same ratios over every run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/run_benchmarks.h"
#include "bench/support/call_counts.h"
#include "bench/support/ratios.h"
#include "bench/support/timed_runs.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "tablestore/db.h"

#ifdef HAVE_SQLITE3
#include "bench/support/sqlite_side.h"
#endif

namespace {

// Added to every question number so that all have eight digits, 10000001 to 10100000 for the
// largest table. At equal width the order of the texts is the order of the numbers, which SQLite's
// TEXT column Number relies on for ORDER BY.
constexpr int NUMBER_BIAS = 10000000;
constexpr int FIELD_COUNT = 17;
constexpr int NUMBER_FIELD = 4;
constexpr int DIFFICULTY_FIELD = 16;
// The order of the names fixes each field's position in a QUESTION, in typical_length and in the
// SQLite columns: Number at 4, retries at 15, difflevel at 16. Moving a name means moving those
// with it. The null ends the list.
const char* const qvx_fields[] = {"hint1",     "hint2",     "Question1", "Question5", "Number",    "Answer1",
                                  "keyw1",     "keyw2",     "keyw3",     "Question2", "Question3", "Question4",
                                  "keyw4",     "keyw5",     "keyw6",     "retries",   "difflevel", nullptr};
const char* const number_key[] = {"Number", nullptr};
// difflevel takes only three values, so Number follows it to keep the keys distinct.
const char* const difficulty_key[] = {"difflevel", "Number", nullptr};
// Typical lengths of each field of a question as operators type them.
const int typical_length[FIELD_COUNT] = {38, 30, 55, 0, 8, 14, 7, 6, 6, 48, 25, 0, 5, 0, 0, 1, 1};

using QUESTION = std::vector<std::string>;

// Makes random capital letters for each field, then overwrites the three numeric ones. The letters
// drawn for those are thrown away but still advance the generator, so a change here shifts every
// later text.
QUESTION make_question(int number, std::mt19937* random) {
    QUESTION fields(FIELD_COUNT);
    for (int i = 0; i < FIELD_COUNT; ++i) {
        // Lengths vary by a third either way: typical 55 gives a spread of 18, so 37 to 73
        // characters. A typical length of 0 gives an empty field.
        const int spread = typical_length[i] / 3;
        const int length = typical_length[i] + std::uniform_int_distribution<int>(-spread, spread)(*random);
        for (int c = 0; c < length; ++c)
            fields[i].push_back(static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(*random)));
    }
    fields[NUMBER_FIELD] = std::to_string(NUMBER_BIAS + number);
    // Field 15 is retries, running 1 to 20: number 19 gives 20 and number 20 gives 1 again.
    fields[15] = std::to_string(1 + number % 20);
    // Runs 1 to 3 and depends on the number alone, so remaking a question under its number keeps
    // its key in the difficulty index.
    fields[DIFFICULTY_FIELD] = std::to_string(1 + number % 3);
    return fields;
}

// The pointers borrow the question's own strings, so the question must outlive the result and stay
// unchanged. The null at the end closes the list for the table store.
std::vector<const char*> pointers(const QUESTION& question) {
    std::vector<const char*> out;
    for (const std::string& field : question) out.push_back(field.c_str());
    out.push_back(nullptr);
    return out;
}

// The questions 1..count that both sides add, made once per count so that
// the add figures measure the stores rather than the making of the texts.
const std::vector<QUESTION>& questions(int count) {
    // Only one set is kept. Asking for another count rebuilds it and ends the life of the texts
    // handed out before. The fixed seed gives the same texts for the same count whenever it is
    // rebuilt.
    static std::vector<QUESTION> made;
    if (static_cast<int>(made.size()) != count) {
        made.clear();
        std::mt19937 random(7);
        for (int i = 1; i <= count; ++i) made.push_back(make_question(i, &random));
    }
    return made;
}

// Deletes whatever an earlier run left under the same tag, so a table or database open there must
// be closed first. The two sides use different tags and leave each other's files alone.
std::filesystem::path fresh_directory(const char* tag) {
    std::filesystem::path directory = std::filesystem::temp_directory_path() / (std::string("bench-table-") + tag);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    return directory;
}

// The values index the names in case_of, so both lists must keep the same order.
enum class OP { ADD, FIND, UPDATE, SCAN, PHYSICAL_SCAN };

// Gives for example "find+read/1000". Both sides build their case names here, so that their
// figures for one case can be matched.
std::string case_of(OP op, int count) {
    static const char* const names[] = {"add", "find+read", "update", "scan by number", "scan in file order"};
    return std::string(names[static_cast<int>(op)]) + "/" + std::to_string(count);
}

// Operations of one timed run: every record for add and the scans, as many
// finds as records, and a fifth as many updates.
int operations_of(OP op, int count) { return op == OP::UPDATE ? count / 5 : count; }

std::string our_side(int buffers) { return "ours " + std::to_string(buffers) + " buffers"; }

// One family of benchmarks per size, each run about 50,000 operations'
// worth, so that the cases of 1,000 records give a steady figure too. The
// second argument is the side's pool or cache.
void register_sizes(const char* name, void (*run)(benchmark::State&), const std::vector<int64_t>& second) {
    for (int count : {1000, 10000, 100000}) {
        auto* benchmark = benchmark::RegisterBenchmark(name, run);
        for (int64_t value : second) benchmark->Args({count, value});
        benchmark->Iterations(std::max(1, 50000 / count))->UseManualTime()->Unit(benchmark::kMillisecond);
        if (second.front() == 0) benchmark->ArgNames({"", "same_memory"});
    }
}

// The table store side: one table of `count` questions, kept open between
// benchmarks with the same size and pool.
struct STORE {
    // With buffers, tells ensure_store what the open table holds; 0 means there is none.
    int count = 0;
    int buffers = 0;
    DBTABLE* table = nullptr;
    DBINDEX* by_number = nullptr;
    DBINDEX* physical = nullptr;
};
STORE store;

// Also works when no table is open. Resetting the whole structure drops the index pointers with
// their table and makes the next ensure_store build anew.
void close_store() {
    if (store.table != nullptr) db_close_table(store.table);
    db_shutdown();
    store = STORE{};
}

// Expects an empty table with store.table set, and adds in rising number order. It stops at the
// first record that is not added.
bool add_all(int count) {
    for (const QUESTION& question : questions(count))
        if (db_add_record(store.table, nullptr, pointers(question).data()) != 1) return false;
    return true;
}

// An empty table with its indexes, on `buffers` block buffers.
bool empty_store(int count, int buffers) {
    // Must come before fresh_directory, which deletes the old table's files.
    close_store();
    dos_set_drive_root(fresh_directory("store").c_str());
    // Blocks are 512 bytes, so the pools are 2,560 bytes for 5 buffers and 131,072 for 256.
    if (db_init(static_cast<uint16_t>(buffers), 512) != 1) return false;
    store.table = db_create_table("qvx", 0, qvx_fields);
    // The indexes exist before the first record, so the add figures include keeping both up to
    // date.
    if (store.table == nullptr || db_create_index(store.table, "Number", number_key) != 1 ||
        db_create_index(store.table, "difficulty", difficulty_key) != 1)
        return false;
    store.by_number = db_get_index(store.table, "Number");
    store.physical = db_get_index(store.table, "Physical Index");
    // The table is still empty here. This is the count the caller goes on to add; the finds draw
    // their numbers from it and scan checks its total against it.
    store.count = count;
    store.buffers = buffers;
    return store.by_number != nullptr && store.physical != nullptr;
}

// Reuses a filled table of the same size and pool, even after updates, since those neither add nor
// remove records or change a number. Otherwise it fills a new one in one transaction.
bool ensure_store(int count, int buffers) {
    if (store.count == count && store.buffers == buffers) return true;
    return empty_store(count, buffers) && db_begin(store.table) == 1 && add_all(count) && db_commit(store.table) == 1;
}

// Draws numbers from the whole table, with repeats: 10000001 to 10001000 for 1,000 records. Every
// one exists, so anything but a find is a failure.
bool find_and_read(int operations, std::mt19937* random) {
    // The longest question make_question can give has 320 characters, or 337 with a zero after
    // each of its 17 fields.
    char buffer[600];
    char* values[FIELD_COUNT + 1];
    for (int i = 0; i < operations; ++i) {
        const std::string number = std::to_string(NUMBER_BIAS + 1 + static_cast<int>((*random)() % store.count));
        const char* key[] = {number.c_str(), nullptr};
        // The find has to come first: the read is given the index but no key.
        if (db_find_record(store.table, store.by_number, key) != DB_FOUND ||
            db_read_record(store.table, store.by_number, values, buffer, sizeof buffer) != 1)
            return false;
        benchmark::DoNotOptimize(values[0]);
    }
    return true;
}

// Records found by number and rewritten with texts of other lengths.
bool update(int operations, std::mt19937* random) {
    for (int i = 0; i < operations; ++i) {
        const int number = 1 + static_cast<int>((*random)() % store.count);
        // Only the texts change; number, retries and difflevel come out as before, so no key in
        // either index moves. Making the text falls within the timed run, as it does in
        // lite_update.
        const QUESTION question = make_question(number, random);
        const char* key[] = {question[NUMBER_FIELD].c_str(), nullptr};
        if (db_find_record(store.table, store.by_number, key) != DB_FOUND ||
            db_update_record(store.table, store.by_number, pointers(question).data()) != 1)
            return false;
    }
    return true;
}

// Walks the whole table in the order of the index it is given, reading each record in full.
bool scan(DBINDEX* index) {
    char buffer[600];
    char* values[FIELD_COUNT + 1];
    int seen = 0;
    for (int rc = db_first_record(store.table, index); rc == DB_ON_RECORD; rc = db_next_record(store.table, index)) {
        if (db_read_record(store.table, index, values, buffer, sizeof buffer) != 1) return false;
        benchmark::DoNotOptimize(values[0]);
        ++seen;
    }
    // The loop ends on any result other than DB_ON_RECORD, so the count tells a full scan from one
    // that broke off early.
    return seen == store.count;
}

// Prepares the table outside the clock, times one transaction around the operation, and reports it
// beside SQLite's figures for the same case.
void run_store(benchmark::State& state, OP op) {
    const int count = static_cast<int>(state.range(0));
    const int buffers = static_cast<int>(state.range(1));
    const int operations = operations_of(op, count);
    // Makes the texts now, so that the first timed add does not pay for them.
    questions(count);
    // The same seed as in run_lite, and the draws come in the same order, so both sides find and
    // update the same questions.
    std::mt19937 random(11);
    TIMED_RUNS timed;
    for (auto _ : state) {
        // An add needs an empty table in every iteration; the other operations share a filled one.
        if (!(op == OP::ADD ? empty_store(count, buffers) : ensure_store(count, buffers))) {
            state.SkipWithError("cannot build the table");
            break;
        }
        time_run(state, &timed, our_call_counts, operations, [&] {
            if (db_begin(store.table) != 1) return false;
            bool done = false;
            switch (op) {
            case OP::ADD: done = add_all(count); break;
            case OP::FIND: done = find_and_read(operations, &random); break;
            case OP::UPDATE: done = update(operations, &random); break;
            case OP::SCAN: done = scan(store.by_number); break;
            case OP::PHYSICAL_SCAN: done = scan(store.physical); break;
            }
            // The commit comes first in the condition so that it runs even after a failed
            // operation and leaves no transaction open.
            return db_commit(store.table) == 1 && done;
        });
    }
    const std::string case_name = case_of(op, count);
    report_runs(state, timed, case_name, our_side(buffers));
    sqlite_ratio_counters(state, case_name, our_side(buffers));
}

void BM_TableAdd(benchmark::State& state) { run_store(state, OP::ADD); }
void BM_TableFind(benchmark::State& state) { run_store(state, OP::FIND); }
void BM_TableUpdate(benchmark::State& state) { run_store(state, OP::UPDATE); }
void BM_TableScan(benchmark::State& state) { run_store(state, OP::SCAN); }
void BM_TablePhysicalScan(benchmark::State& state) { run_store(state, OP::PHYSICAL_SCAN); }

#ifdef HAVE_SQLITE3

// The SQLite side: the same table with the two indexes, kept open between
// benchmarks with the same size and cache.
struct LITE {
    int count = 0;
    bool same_memory = false;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* scan = nullptr;
    sqlite3_stmt* physical_scan = nullptr;
};
LITE lite;

// The statements go before the connection, because sqlite3_close refuses to close while any is
// unfinalized. Both calls accept null, so this also works before the first database is opened.
void close_lite() {
    for (sqlite3_stmt* statement : {lite.insert, lite.find, lite.update, lite.scan, lite.physical_scan})
        sqlite3_finalize(statement);
    sqlite3_close(lite.db);
    lite = LITE{};
}

// Lists the columns in qvx_fields order, so that result column f is field f of a QUESTION.
std::string column_list() {
    std::string out;
    for (int i = 0; i < FIELD_COUNT; ++i) out += std::string(i ? ", " : "") + qvx_fields[i];
    return out;
}

bool prepare(const std::string& sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v2(lite.db, sql.c_str(), -1, statement, nullptr) == SQLITE_OK;
}

// An empty table with its indexes, with SQLite's default cache or one as
// large as our page cache and 256 block buffers.
bool empty_lite(int count, bool same_memory) {
    close_lite();
    const std::string path = (fresh_directory("sqlite") / "qvx.sqlite").string();
    std::string error;
    // The larger cache adds 256 * 512 = 131,072 bytes to the page cache size, matching our side
    // with 256 buffers.
    lite.db = sqlite_open(path, SQLITE_SAFETY::OFF, SQLITE_CACHE{same_memory ? dos_cache_bytes() + 256 * 512 : 0},
                          &error);
    if (lite.db == nullptr) return false;
    std::string create = "CREATE TABLE qvx(";
    for (int i = 0; i < FIELD_COUNT; ++i) create += std::string(i ? ", " : "") + qvx_fields[i] + " TEXT";
    create += ");CREATE INDEX number_index ON qvx(Number);CREATE INDEX difficulty_index ON qvx(difflevel, Number);";
    std::string insert = "INSERT INTO qvx(" + column_list() + ") VALUES(";
    for (int i = 0; i < FIELD_COUNT; ++i) insert += i ? ", ?" : "?";
    std::string update = "UPDATE qvx SET ";
    // Uses parameters 1 to 17 for the fields, which leaves 18 for the number in the WHERE clause.
    for (int i = 0; i < FIELD_COUNT; ++i) update += std::string(i ? ", " : "") + qvx_fields[i] + " = ?";
    lite.count = count;
    lite.same_memory = same_memory;
    // The table must be created before the statements are prepared, since SQLite checks their
    // names against the schema. The && chain keeps that order and stops at the first failure.
    return sqlite_exec(lite.db, create.c_str()) && prepare(insert + ")", &lite.insert) &&
           prepare("SELECT " + column_list() + " FROM qvx WHERE Number = ?", &lite.find) &&
           prepare(update + " WHERE Number = ?", &lite.update) &&
           prepare("SELECT " + column_list() + " FROM qvx ORDER BY Number", &lite.scan) &&
           prepare("SELECT " + column_list() + " FROM qvx", &lite.physical_scan);
}

bool lite_add_all(int count) {
    for (const QUESTION& question : questions(count)) {
        for (int i = 0; i < FIELD_COUNT; ++i)
            sqlite3_bind_text(lite.insert, i + 1, question[i].c_str(), -1, SQLITE_TRANSIENT);
        const bool added = sqlite3_step(lite.insert) == SQLITE_DONE;
        // A statement must be reset before its parameters can be bound again, so this comes before
        // the failure check.
        sqlite3_reset(lite.insert);
        if (!added) return false;
    }
    return true;
}

bool ensure_lite(int count, bool same_memory) {
    if (lite.count == count && lite.same_memory == same_memory) return true;
    return empty_lite(count, same_memory) && sqlite_exec(lite.db, "BEGIN") && lite_add_all(count) &&
           sqlite_exec(lite.db, "COMMIT");
}

bool lite_find(int operations, std::mt19937* random) {
    for (int i = 0; i < operations; ++i) {
        const std::string number = std::to_string(NUMBER_BIAS + 1 + static_cast<int>((*random)() % lite.count));
        sqlite3_bind_text(lite.find, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(lite.find) == SQLITE_ROW;
        // Fetches every column, as the table store's read delivers every field. It must happen
        // before the reset, which ends the life of the row's texts.
        for (int f = 0; found && f < FIELD_COUNT; ++f) benchmark::DoNotOptimize(sqlite3_column_text(lite.find, f));
        sqlite3_reset(lite.find);
        if (!found) return false;
    }
    return true;
}

bool lite_update(int operations, std::mt19937* random) {
    for (int i = 0; i < operations; ++i) {
        const int number = 1 + static_cast<int>((*random)() % lite.count);
        const QUESTION question = make_question(number, random);
        for (int f = 0; f < FIELD_COUNT; ++f)
            sqlite3_bind_text(lite.update, f + 1, question[f].c_str(), -1, SQLITE_TRANSIENT);
        // The number is bound twice, once as a field to write and once here as the key to look up.
        sqlite3_bind_text(lite.update, FIELD_COUNT + 1, question[NUMBER_FIELD].c_str(), -1, SQLITE_TRANSIENT);
        // SQLite reports SQLITE_DONE even if no row matched; the numbers are drawn from 1 to
        // lite.count, so each has its row.
        const bool updated = sqlite3_step(lite.update) == SQLITE_DONE;
        sqlite3_reset(lite.update);
        if (!updated) return false;
    }
    return true;
}

bool lite_scan(sqlite3_stmt* statement) {
    int seen = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int f = 0; f < FIELD_COUNT; ++f) benchmark::DoNotOptimize(sqlite3_column_text(statement, f));
        ++seen;
    }
    sqlite3_reset(statement);
    // An error ends the loop just as the last row does; only the count tells them apart.
    return seen == lite.count;
}

// The counterpart of run_store, with the same texts, seed and number of operations, so that only
// the stores differ.
void run_lite(benchmark::State& state, OP op) {
    const int count = static_cast<int>(state.range(0));
    const bool same_memory = state.range(1) != 0;
    const int operations = operations_of(op, count);
    questions(count);
    std::mt19937 random(11);
    TIMED_RUNS timed;
    for (auto _ : state) {
        if (!(op == OP::ADD ? empty_lite(count, same_memory) : ensure_lite(count, same_memory))) {
            state.SkipWithError("cannot build the table");
            break;
        }
        time_run(state, &timed, sqlite_call_counts, operations, [&] {
            if (!sqlite_exec(lite.db, "BEGIN")) return false;
            bool done = false;
            switch (op) {
            case OP::ADD: done = lite_add_all(count); break;
            case OP::FIND: done = lite_find(operations, &random); break;
            case OP::UPDATE: done = lite_update(operations, &random); break;
            case OP::SCAN: done = lite_scan(lite.scan); break;
            case OP::PHYSICAL_SCAN: done = lite_scan(lite.physical_scan); break;
            }
            // COMMIT runs whether or not the operation succeeded, closing the transaction before
            // the result is judged.
            return sqlite_exec(lite.db, "COMMIT") && done;
        });
    }
    report_runs(state, timed, case_of(op, count), same_memory ? SQLITE_SAME_MEMORY : SQLITE_DEFAULT);
}

void BM_SqliteAdd(benchmark::State& state) { run_lite(state, OP::ADD); }
void BM_SqliteFind(benchmark::State& state) { run_lite(state, OP::FIND); }
void BM_SqliteUpdate(benchmark::State& state) { run_lite(state, OP::UPDATE); }
void BM_SqliteScan(benchmark::State& state) { run_lite(state, OP::SCAN); }
void BM_SqlitePhysicalScan(benchmark::State& state) { run_lite(state, OP::PHYSICAL_SCAN); }

#endif

void register_benchmarks() {
#ifdef HAVE_SQLITE3
    register_sizes("BM_SqliteAdd", BM_SqliteAdd, {0, 1});
    register_sizes("BM_SqliteFind", BM_SqliteFind, {0, 1});
    register_sizes("BM_SqliteUpdate", BM_SqliteUpdate, {0, 1});
    register_sizes("BM_SqliteScan", BM_SqliteScan, {0, 1});
    register_sizes("BM_SqlitePhysicalScan", BM_SqlitePhysicalScan, {0, 1});
#endif
    register_sizes("BM_TableAdd", BM_TableAdd, {5, 256});
    register_sizes("BM_TableFind", BM_TableFind, {5, 256});
    register_sizes("BM_TableUpdate", BM_TableUpdate, {5, 256});
    register_sizes("BM_TableScan", BM_TableScan, {5, 256});
    register_sizes("BM_TablePhysicalScan", BM_TablePhysicalScan, {5, 256});
}

}  // namespace

int main(int argc, char** argv) {
    register_benchmarks();
    // Our side's transactions keep no journal and sync nothing, as SQLite's
    // run with journal_mode=OFF and synchronous=OFF.
    dos_set_safe_writes(false);
    if (!run_benchmarks(argc, argv)) return 1;
    close_store();
#ifdef HAVE_SQLITE3
    close_lite();
#endif
    ratio_print("table store");
    return 0;
}
