// What safe writes cost: an import of questions with the journal and its
// syncs against the same import without them, and an editor-style save (one
// question added as one transaction, with its syncs) into tables of several
// sizes.
//
// import/N/journal: N questions imported by trivia-db as it runs for an
//   operator (one transaction: journal, syncs, commit).
// import/N/unsafe:  the same with safe writes switched off (no journal, no
//   syncs), the figure the first is held against.
// import/N/no_directory_syncs: the journalled import without the syncs of
//   the journal's folder (after the journal is made and after it is
//   deleted), the figure that says what those cost.
// save/N: one question added to a table of N questions as one transaction
//   (begin, add, commit with its syncs), the table held open as the editor's
//   add screen holds it.
// Counters: host calls per import or per save (calls/op), and of them
// reads, writes and syncs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/run_benchmarks.h"
#include "bench/support/call_counts.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_journal.h"
#include "schema/schemas.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20261218;

std::string question_csv(int64_t count) {
    std::mt19937 random(SEED);
    std::ostringstream csv;
    csv << "Question1,Question2,Answer1,hint1,keyw1,retries,difflevel\n";
    for (int64_t i = 0; i < count; ++i)
        csv << "Which city on the river number " << random() % 100000 << " was founded first,"
            << "and in which year was it " << i << ",ANSWER " << random() % 1000 << ",Think of the sea,"
            << "CITY," << 1 + random() % 20 << ',' << 1 + random() % 3 << '\n';
    return csv.str();
}

fs::path fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "bench-safe-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

void create_empty_qvx(const fs::path& folder) {
    dos_set_drive_root(folder.c_str());
    dos_set_current_directory("\\");
    DBTABLE* table = nullptr;
    if (create_schema_table(qvx_schema, &table) != SCHEMA_CREATED) std::abort();
    db_close_table(table);
    db_shutdown();
}

bool import(const fs::path& folder, const fs::path& file) {
    std::string args[] = {"trivia-db", "--dir", folder.string(), "import", "qvx", file.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(), nullptr};
    std::ostringstream out, err;
    return trivia_db_main(6, argv, out, err) == 0;
}

enum IMPORT_KIND { IMPORT_UNSAFE, IMPORT_JOURNAL, IMPORT_NO_DIRECTORY_SYNCS };

// Seconds of an import of each kind, by question count: one mean per
// repetition.
std::map<std::pair<int64_t, IMPORT_KIND>, std::vector<double>> import_seconds;

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_Import(benchmark::State& state, IMPORT_KIND kind) {
    const int64_t rows = state.range(0);
    const fs::path folder = fresh_folder();
    const fs::path file = folder / "rows.csv";
    std::ofstream(file, std::ios::binary) << question_csv(rows);
    dos_set_safe_writes(kind != IMPORT_UNSAFE);
    dos_set_directory_syncs(kind != IMPORT_NO_DIRECTORY_SYNCS);
    double seconds = 0;
    CALL_COUNTS calls{};
    for (auto _ : state) {
        create_empty_qvx(folder);
        const CALL_COUNTS before = our_call_counts();
        const auto start = std::chrono::steady_clock::now();
        if (!import(folder, file)) state.SkipWithError("the import failed");
        const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(taken);
        seconds += taken;
        calls += our_call_counts() - before;
    }
    put_call_counters(state, calls, static_cast<double>(state.iterations()));
    import_seconds[{rows, kind}].push_back(seconds / static_cast<double>(state.iterations()));
    dos_set_safe_writes(true);
    dos_set_directory_syncs(true);
    fs::remove_all(folder);
}

void BM_Save(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const fs::path folder = fresh_folder();
    create_empty_qvx(folder);
    if (rows > 0) {
        const fs::path file = folder / "rows.csv";
        std::ofstream(file, std::ios::binary) << question_csv(rows);
        if (!import(folder, file)) state.SkipWithError("the import failed");
    }
    dos_set_drive_root(folder.c_str());
    DBTABLE* table = db_open_table(qvx_schema.name);
    std::vector<std::string> record(QVX_FIELD_COUNT);
    record[QVX_QUESTION1] = std::string("A question saved with F10 in the add screen");
    record[QVX_ANSWER1] = std::string("ANSWER");
    record[QVX_RETRIES] = std::string("3");
    record[QVX_DIFFLEVEL] = std::string("2");
    int64_t number = 50000000;
    const CALL_COUNTS before = our_call_counts();
    for (auto _ : state) {
        record[QVX_NUMBER] = std::to_string(stored_question_number(static_cast<int32_t>(number++)));
        std::vector<const char*> values;
        for (const std::string& value : record) values.push_back(value.c_str());
        values.push_back(nullptr);
        if (db_begin(table) != 1 || db_add_record(table, nullptr, values.data()) != 1 || db_commit(table) != 1)
            state.SkipWithError("the save failed");
    }
    put_call_counters(state, our_call_counts() - before, static_cast<double>(state.iterations()));
    db_close_table(table);
    db_shutdown();
    fs::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_Import, unsafe, IMPORT_UNSAFE)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Import, journal, IMPORT_JOURNAL)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Import, no_directory_syncs, IMPORT_NO_DIRECTORY_SYNCS)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The journalled import against another kind of the same size, the
// medians over the repetitions.
void print_ratios_to(IMPORT_KIND other, const char* title) {
    std::printf("\n%s (medians)\n", title);
    for (const auto& [key, runs] : import_seconds) {
        if (key.second != IMPORT_JOURNAL) continue;
        const auto found = import_seconds.find({key.first, other});
        if (found == import_seconds.end()) continue;
        const double seconds = median_of(runs), other_seconds = median_of(found->second);
        std::printf("  %7lld questions: %8.3f s / %8.3f s = %5.3f\n", static_cast<long long>(key.first), seconds,
                    other_seconds, seconds / other_seconds);
    }
}

void print_ratios() {
    print_ratios_to(IMPORT_UNSAFE, "import with journal and syncs / without them");
    print_ratios_to(IMPORT_NO_DIRECTORY_SYNCS, "import with the folder's syncs / without them (at most 1.02)");
}

}  // namespace

int main(int argc, char** argv) {
    if (!run_benchmarks(argc, argv)) return 1;
    print_ratios();
    return 0;
}
