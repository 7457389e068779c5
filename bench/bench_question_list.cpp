// The editor's question list on 100,000 standard questions, with the
// editor's own 5 block buffers: the first window of 20 rows as the list
// opens, and a search that reads every question up to the last, the only
// one holding the word.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/question_window.h"
#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"

namespace {

namespace fs = std::filesystem;

constexpr int QUESTIONS = 100000;
constexpr uint32_t SEED = 20261218;

// A text of length characters cut from a run of words at a random place.
std::string words(std::mt19937& random, size_t length) {
    static const std::string run =
        "which river planet king year city ocean famous first painter country the which river planet king year "
        "city ocean famous first painter country the";
    return run.substr(random() % (run.size() - length), length);
}

// The table, made once in a temporary folder and left open on the
// engine's default buffers.
struct LIST_TABLE {
    fs::path folder;
    DBTABLE* table = nullptr;
    QUESTION_SOURCE source{};

    LIST_TABLE() {
        std::string pattern = (fs::temp_directory_path() / "bench-list-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        dos_set_drive_root(folder.c_str());
        db_init(128, 512);
        if (create_schema_table(qvx_schema, &table) != SCHEMA_CREATED) std::abort();
        std::mt19937 random(SEED);
        for (int n = 1; n <= QUESTIONS; ++n) {
            std::vector<std::string> record(QVX_FIELD_COUNT);
            record[QVX_NUMBER] = std::to_string(stored_question_number(n));
            record[QVX_QUESTION1] = words(random, 50);
            record[QVX_QUESTION2] = words(random, 40);
            record[QVX_ANSWER1] = std::string("ANSWER");
            record[QVX_HINT1] = words(random, 50);
            record[QVX_KEYW1] = std::string("KEY");
            record[QVX_RETRIES] = std::string("3");
            record[QVX_DIFFLEVEL] = std::string("2");
            if (n == QUESTIONS) record[QVX_HINT2] = std::string("an island: Zanzibar");
            std::vector<const char*> values;
            for (const std::string& v : record) values.push_back(v.c_str());
            values.push_back(nullptr);
            if (db_add_record(table, nullptr, values.data()) != 1) std::abort();
        }
        db_close_table(table);
        db_shutdown();
        // As the editor runs: the engine's default 5 block buffers.
        table = db_open_table("qvx");
        if (table == nullptr) std::abort();
        source = {&qvx_schema, QVX_NUMBER, QVX_QUESTION1, table, db_get_index(table, NUMBER_INDEX)};
    }
    ~LIST_TABLE() {
        db_close_table(table);
        db_shutdown();
        fs::remove_all(folder);
    }
};

LIST_TABLE& list_table() {
    static LIST_TABLE made;
    return made;
}

void first_window(benchmark::State& state) {
    LIST_TABLE& t = list_table();
    QUESTION_ROWS rows;
    for (auto _ : state) {
        if (first_questions(t.source, 20, &rows) != 1 || rows.size() != 20) state.SkipWithError("no window");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(first_window)->Unit(benchmark::kMillisecond);

void search_to_the_last(benchmark::State& state) {
    LIST_TABLE& t = list_table();
    QUESTION_ROWS first;
    first_questions(t.source, 1, &first);
    LISTED_QUESTION found;
    for (auto _ : state) {
        bool wrapped = false;
        if (find_question(t.source, first.front(), "ZANZIBAR", &found, &wrapped) != 1) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found.key.data());
    }
    state.counters["questions_per_s"] = benchmark::Counter(QUESTIONS, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(search_to_the_last)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
