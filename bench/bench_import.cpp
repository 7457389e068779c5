// The whole programs as an operator runs them: trivia-db import of generated
// standard questions into the demo tables, and trivia-db export of the
// question table as CSV, against small SQLite programs doing the same on an
// equivalent table (17 text columns, the same two indexes, the demo questions
// in it first).
//
// import/N journal: trivia-db as it runs for an operator (one transaction,
//   journal and syncs), against SQLite with its default rollback journal and
//   synchronous=FULL.
// import/N no journal: trivia-db with safe writes off (no journal, no syncs),
//   against SQLite with journal_mode=OFF and synchronous=OFF.
// export/N: every question written as CSV to a file, N questions in the
//   table; SQLite selects them in rowid order and writes them with the same
//   CSV writer.
// thousand into/N: 1,000 more questions into a table of N (both sides without
//   journal), to show how the cost grows with the table.
//
// Every SQLite program runs with SQLite's default page cache ("sqlite") and
// with one as large as our page cache ("sqlite same memory"), and counts its
// file calls through the counting VFS. Counters: questions_per_s, calls/op,
// and on our side x_sqlite and x_sqlite_mem over every run so far; the table
// at the end gives the ratios over every run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/run_benchmarks.h"
#include "bench/support/call_counts.h"
#include "bench/support/ratios.h"
#include "bench/support/timed_runs.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "schema/schemas.h"
#include "tablestore/db.h"
#include "tools/demo-data/demo_data.h"
#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/import/import_rows.h"
#include "tools/trivia-db/trivia_db.h"

#ifdef HAVE_SQLITE3
#include "bench/support/sqlite_side.h"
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

const char* const OURS = "trivia-db";

enum class RUN { IMPORT_JOURNAL, IMPORT_NO_JOURNAL, EXPORT, THOUSAND_INTO };

// What an export finds in the table: the demo questions and the rows.
int64_t table_questions(int64_t rows) { return rows + demo_standard_count; }

// "export/100030": an export is named by the questions it writes.
std::string case_of(RUN run, int64_t rows) {
    static const char* const names[] = {"import journal/", "import no journal/", "export/", "thousand into/"};
    return names[static_cast<int>(run)] + std::to_string(run == RUN::EXPORT ? table_questions(rows) : rows);
}

// --- trivia-db -------------------------------------------------------------

bool run_trivia_db(std::vector<std::string> args, std::ostream& out) {
    args.insert(args.begin(), "trivia-db");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::ostringstream err;
    return trivia_db_main(static_cast<int>(args.size()), argv.data(), out, err) == 0;
}

bool import_rows(const fs::path& folder, const fs::path& file) {
    std::ostringstream out;
    return run_trivia_db({"--dir", folder.string(), "import", "qvx", file.string()}, out);
}

bool export_rows(const fs::path& folder, const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    return run_trivia_db({"--dir", folder.string(), "export", "qvx"}, out) && out.good();
}

void make_demo_tables(const fs::path& folder) {
    dos_set_drive_root(folder.c_str());
    dos_set_current_directory("\\");
    if (!write_demo_data().empty()) std::abort();
    db_shutdown();
}

void BM_TriviaDb(benchmark::State& state, RUN run) {
    const int64_t rows = state.range(0);
    const fs::path folder = fresh_folder();
    const fs::path file = write_rows(folder, run == RUN::THOUSAND_INTO ? THOUSAND : rows, SEED);
    const fs::path first = run == RUN::THOUSAND_INTO ? write_rows(folder, rows, SEED + 1) : fs::path();
    dos_set_safe_writes(run == RUN::IMPORT_JOURNAL || run == RUN::EXPORT);
    const double questions = static_cast<double>(run == RUN::EXPORT ? table_questions(rows)
                                                 : run == RUN::THOUSAND_INTO ? THOUSAND : rows);
    TIMED_RUNS timed;
    for (auto _ : state) {
        make_demo_tables(folder);
        if ((run == RUN::EXPORT && !import_rows(folder, file)) || (rows > 0 && !first.empty() && !import_rows(folder, first))) {
            state.SkipWithError("the table cannot be filled");
            break;
        }
        time_run(state, &timed, our_call_counts, questions, [&] {
            return run == RUN::EXPORT ? export_rows(folder, folder / "export.csv") : import_rows(folder, file);
        });
    }
    dos_set_safe_writes(true);
    fs::remove_all(folder);
    const std::string case_name = case_of(run, rows);
    report_runs(state, timed, case_name, OURS, "questions_per_s");
    sqlite_ratio_counters(state, case_name, OURS);
}

#ifdef HAVE_SQLITE3

// --- the SQLite programs -----------------------------------------------------

// Reads, checks and numbers the rows as trivia-db does, so that both sides
// differ only in the engine that stores them.
PREPARED_ROWS prepared_rows(const fs::path& file, int32_t highest_number) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    INPUT_FILE input;
    read_input_file(text.str(), FILE_FORMAT::CSV, input);
    std::vector<std::string> fields(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    return prepare_rows(input, fields, highest_number);
}

fs::path sqlite_path(const fs::path& folder) { return folder / "qvx.sqlite"; }

struct LITE_RUN {
    SQLITE_SAFETY safety;
    SQLITE_CACHE cache;
};

bool insert_records(sqlite3* db, const std::vector<std::vector<std::string>>& records) {
    std::string insert = "INSERT INTO qvx VALUES (?";
    for (int i = 1; i < QVX_FIELD_COUNT; i++) insert += ", ?";
    insert += ")";
    sqlite3_stmt* statement = nullptr;
    if (!sqlite_exec(db, "BEGIN") || sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (const std::vector<std::string>& record : records) {
        for (int i = 0; i < QVX_FIELD_COUNT; i++)
            sqlite3_bind_text(statement, i + 1, record[i].c_str(), static_cast<int>(record[i].size()), SQLITE_STATIC);
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return sqlite_exec(db, "COMMIT") && ok;
}

// The highest question number in the table, as the import program asks it.
int32_t highest_number(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    int32_t highest = 0;
    if (sqlite3_prepare_v2(db, "SELECT MAX(Number) FROM qvx", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        highest = static_cast<int32_t>(std::stol(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))) -
                  QUESTION_NUMBER_BIAS;
    sqlite3_finalize(statement);
    return highest;
}

// The import program: opens the database, numbers the file's rows after the
// highest question number stored, adds them in one transaction.
bool sqlite_import(const fs::path& folder, const fs::path& file, const LITE_RUN& run) {
    std::string error;
    sqlite3* db = sqlite_open(sqlite_path(folder).string(), run.safety, run.cache, &error);
    if (db == nullptr) return false;
    const PREPARED_ROWS prepared = prepared_rows(file, highest_number(db));
    const bool ok = prepared.refusals.empty() && insert_records(db, prepared.records);
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// The export program: every row in rowid order as CSV, numbers as the editor
// shows them.
bool sqlite_export(const fs::path& folder, const fs::path& file, const LITE_RUN& run) {
    std::string error;
    sqlite3* db = sqlite_open(sqlite_path(folder).string(), run.safety, run.cache, &error);
    if (db == nullptr) return false;
    std::ofstream out(file, std::ios::binary);
    std::vector<std::string> values(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    csv_write_record(out, values);
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, "SELECT * FROM qvx", -1, &statement, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < QVX_FIELD_COUNT; i++) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            values[static_cast<size_t>(i)].assign(text != nullptr ? text : "");
        }
        values[QVX_NUMBER] = std::to_string(std::stol(values[QVX_NUMBER]) - QUESTION_NUMBER_BIAS);
        csv_write_record(out, values);
    }
    sqlite3_finalize(statement);
    out.flush();
    return sqlite3_close(db) == SQLITE_OK && ok && rc == SQLITE_DONE && out.good();
}

// The equivalent of the demo tables: the question table holding the demo
// questions.
bool make_sqlite_demo(const fs::path& folder) {
    fs::remove(sqlite_path(folder));
    std::string error;
    sqlite3* db = sqlite_open(sqlite_path(folder).string(), SQLITE_SAFETY::OFF, SQLITE_CACHE{0}, &error);
    if (db == nullptr) return false;
    std::string create = "CREATE TABLE qvx (";
    for (int i = 0; i < QVX_FIELD_COUNT; i++) create += std::string(i ? ", " : "") + qvx_fields[i] + " TEXT";
    create += ");"
              "CREATE INDEX qvx_number ON qvx (Number);"
              "CREATE INDEX qvx_difficulty ON qvx (difflevel, Number);";
    std::vector<std::vector<std::string>> demo;
    for (int n = 0; n < demo_standard_count; ++n) {
        const DEMO_QUESTION& q = demo_standard_questions[n];
        std::vector<std::string> record(QVX_FIELD_COUNT);
        for (int line = 0; line < 5; ++line) record[static_cast<size_t>(QVX_QUESTION1 + line)] = q.lines[line] ? q.lines[line] : "";
        record[QVX_NUMBER] = std::to_string(QUESTION_NUMBER_BIAS + n + 1);
        record[QVX_ANSWER1] = q.answer;
        record[QVX_HINT1] = q.hint1;
        record[QVX_HINT2] = q.hint2;
        record[QVX_RETRIES] = q.retries;
        record[QVX_DIFFLEVEL] = q.difficulty;
        demo.push_back(record);
    }
    const bool ok = sqlite_exec(db, create.c_str()) && insert_records(db, demo);
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// range(1): 0 for SQLite's default cache, 1 for one as large as our page cache.
void BM_Sqlite(benchmark::State& state, RUN run) {
    const int64_t rows = state.range(0);
    const bool same_memory = state.range(1) != 0;
    const LITE_RUN lite{run == RUN::IMPORT_JOURNAL ? SQLITE_SAFETY::OPERATOR : SQLITE_SAFETY::OFF,
                        SQLITE_CACHE{same_memory ? dos_cache_bytes() : 0}};
    const LITE_RUN fill{SQLITE_SAFETY::OFF, SQLITE_CACHE{0}};
    const fs::path folder = fresh_folder();
    const fs::path file = write_rows(folder, run == RUN::THOUSAND_INTO ? THOUSAND : rows, SEED);
    const fs::path first = run == RUN::THOUSAND_INTO ? write_rows(folder, rows, SEED + 1) : fs::path();
    const double questions = static_cast<double>(run == RUN::EXPORT ? table_questions(rows)
                                                 : run == RUN::THOUSAND_INTO ? THOUSAND : rows);
    TIMED_RUNS timed;
    for (auto _ : state) {
        if (!make_sqlite_demo(folder) || (run == RUN::EXPORT && !sqlite_import(folder, file, fill)) ||
            (rows > 0 && !first.empty() && !sqlite_import(folder, first, fill))) {
            state.SkipWithError("the table cannot be filled");
            break;
        }
        time_run(state, &timed, sqlite_call_counts, questions, [&] {
            return run == RUN::EXPORT ? sqlite_export(folder, folder / "export.csv", lite)
                                      : sqlite_import(folder, file, lite);
        });
    }
    fs::remove_all(folder);
    report_runs(state, timed, case_of(run, rows), same_memory ? SQLITE_SAME_MEMORY : SQLITE_DEFAULT, "questions_per_s");
}

void lite_rows(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> rows) {
    for (int64_t count : rows)
        for (int64_t same_memory : {0, 1}) b->Args({count, same_memory});
    b->ArgNames({"", "same_memory"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Sqlite, import_journal, RUN::IMPORT_JOURNAL)->Apply([](auto* b) { lite_rows(b, {1000, 10000, 100000}); });
BENCHMARK_CAPTURE(BM_Sqlite, import_no_journal, RUN::IMPORT_NO_JOURNAL)->Apply([](auto* b) { lite_rows(b, {1000, 10000, 100000}); });
BENCHMARK_CAPTURE(BM_Sqlite, export, RUN::EXPORT)->Apply([](auto* b) { lite_rows(b, {100000}); });
BENCHMARK_CAPTURE(BM_Sqlite, thousand_into, RUN::THOUSAND_INTO)
    ->Apply([](auto* b) { lite_rows(b, {0, 10000, 100000}); })
    ->Iterations(1);

#endif

void our_rows(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> rows) {
    for (int64_t count : rows) b->Arg(count);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_TriviaDb, import_journal, RUN::IMPORT_JOURNAL)->Apply([](auto* b) { our_rows(b, {1000, 10000, 100000}); });
BENCHMARK_CAPTURE(BM_TriviaDb, import_no_journal, RUN::IMPORT_NO_JOURNAL)->Apply([](auto* b) { our_rows(b, {1000, 10000, 100000}); });
BENCHMARK_CAPTURE(BM_TriviaDb, export, RUN::EXPORT)->Apply([](auto* b) { our_rows(b, {100000}); });
BENCHMARK_CAPTURE(BM_TriviaDb, thousand_into, RUN::THOUSAND_INTO)
    ->Apply([](auto* b) { our_rows(b, {0, 10000, 100000}); })
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (!run_benchmarks(argc, argv)) return 1;
    ratio_print("trivia-db against SQLite programs (questions per second)");
    return 0;
}
