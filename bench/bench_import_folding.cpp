// What folding and word-wrapping cost an import: trivia-db import of 100,000
// questions written as operators find them ("joined typographic": the
// question and the hint each one text, with curly quotes, dashes, an
// ellipsis, no-break spaces and letters with marks that code page 437
// lacks) against the same questions already cut into Question1 to
// Question5 and hint1, hint2 and written in plain characters ("split
// plain"). Two files between them take one step each: "split typographic"
// only folds, "joined plain" only wraps. All four give the same records;
// the goal is that joined typographic costs at most 15 % more than split
// plain.
//
// import/100000 KIND: the whole program, one transaction with its journal
//   and syncs, into an empty qvx.
// prepare/100000 KIND: reading, checking, folding and wrapping the rows
//   only, from the file, without the table store, where the differences
//   show undiluted.
//
// The table at the end gives each case's questions per second and its cost
// over split plain.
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

#include "bench/support/run_benchmarks.h"
#include "platform/files/dos_file.h"
#include "schema/schemas.h"
#include "schema/schemas_create.h"
#include "tablestore/db.h"
#include "tools/trivia-db/formats/csv.h"
#include "tools/trivia-db/formats/word_wrap.h"
#include "tools/trivia-db/import/import_rows.h"
#include "tools/trivia-db/trivia_db.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t SEED = 20270115;
constexpr int64_t QUESTIONS = 100000;
constexpr double GOAL_PERCENT = 15;

// A word as the plain file has it and as an operator's file has it; the
// second folds to the first.
struct WORD_PAIR {
    const char* plain;
    const char* typographic;
};

const WORD_PAIR WORDS[] = {
    {"which", "which"},       {"river", "river"},
    {"planet", "planet"},     {"king", "king"},
    {"year", "year"},         {"city", "city"},
    {"ocean", "ocean"},       {"first", "first"},
    {"painter", "painter"},   {"country", "country"},
    {"mountain", "mountain"}, {"wrote", "wrote"},
    {"largest", "largest"},   {"the", "the"},
    {"it's", "it\xE2\x80\x99s"},                              // ’
    {"\"famous\"", "\xE2\x80\x9C" "famous\xE2\x80\x9D"},      // “ ”
    {"-", "\xE2\x80\x94"},                                    // —
    {"1939-1945", "1939\xE2\x80\x93" "1945"},                 // –
    {"then...", "then\xE2\x80\xA6"},                          // …
    {"10 km", "10\xC2\xA0km"},                                // no-break space
    {"Osaka", "\xC5\x8Csaka"},                                // Ō
    {"Angel", "\xC3\x81ngel"},                                // Á
    {"Sibenik", "\xC5\xA0ibenik"},                            // Š
    {"Bucuresti", "Bucure\xC8\x99ti"},                        // ș
};

struct TEXT_PAIR {
    std::string plain;
    std::string typographic;
};

TEXT_PAIR words(std::mt19937& random, size_t min_length, size_t max_length) {
    const size_t length = std::uniform_int_distribution<size_t>(min_length, max_length)(random);
    TEXT_PAIR text;
    while (text.plain.size() < length) {
        const WORD_PAIR& word = WORDS[random() % std::size(WORDS)];
        if (!text.plain.empty()) {
            text.plain += ' ';
            text.typographic += ' ';
        }
        text.plain += word.plain;
        text.typographic += word.typographic;
    }
    return text;
}

// The lines of a text as the import wraps it; `count` of them.
std::vector<std::string> lines_of(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    wrap_words(text, 60, lines);
    lines.resize(count);
    return lines;
}

// A line of plain words with each word as an operator's file has it.
std::string typographic_line(const std::string& plain) {
    std::vector<std::string> tokens;
    for (size_t at = 0; at <= plain.size();) {
        const size_t space = std::min(plain.find(' ', at), plain.size());
        tokens.push_back(plain.substr(at, space - at));
        at = space + 1;
    }
    std::string line;
    for (size_t i = 0; i < tokens.size(); i++) {
        if (i > 0) line += ' ';
        // "10 km" is two tokens with a no-break space between them.
        if (tokens[i] == "10" && i + 1 < tokens.size() && tokens[i + 1] == "km") {
            line += "10\xC2\xA0km";
            i++;
            continue;
        }
        const char* typographic = tokens[i].c_str();
        for (const WORD_PAIR& word : WORDS)
            if (tokens[i] == word.plain) typographic = word.typographic;
        line += typographic;
    }
    return line;
}

enum class FILE_KIND { SPLIT_PLAIN, SPLIT_TYPOGRAPHIC, JOINED_PLAIN, JOINED_TYPOGRAPHIC };
constexpr FILE_KIND KINDS[] = {FILE_KIND::SPLIT_PLAIN, FILE_KIND::SPLIT_TYPOGRAPHIC, FILE_KIND::JOINED_PLAIN,
                               FILE_KIND::JOINED_TYPOGRAPHIC};

const char* kind_name(FILE_KIND kind) {
    static const char* const names[] = {"split plain", "split typographic", "joined plain", "joined typographic"};
    return names[static_cast<int>(kind)];
}

// The four files of the same `count` questions: up to five lines of
// question, an answer, up to two lines of hint, three key words, retry
// limit and difficulty.
std::vector<fs::path> write_files(const fs::path& folder, int64_t count) {
    std::mt19937 random(SEED);
    std::vector<fs::path> files;
    std::vector<std::ofstream> out;
    for (FILE_KIND kind : KINDS) {
        std::string name = kind_name(kind);
        name.replace(name.find(' '), 1, "-");
        files.push_back(folder / (name + ".csv"));
        out.emplace_back(files.back(), std::ios::binary);
    }
    std::ofstream& split = out[0];
    std::ofstream& split_typographic = out[1];
    std::ofstream& joined_plain = out[2];
    std::ofstream& joined = out[3];
    const std::vector<std::string> split_header = {"Question1", "Question2", "Question3", "Question4", "Question5",
                                                   "Answer1",   "hint1",     "hint2",     "keyw1",     "keyw2",
                                                   "keyw3",     "retries",   "difflevel"};
    const std::vector<std::string> joined_header = {"Question", "Answer1", "Hint",    "keyw1",
                                                    "keyw2",    "keyw3",   "retries", "difflevel"};
    csv_write_record(split, split_header);
    csv_write_record(split_typographic, split_header);
    csv_write_record(joined_plain, joined_header);
    csv_write_record(joined, joined_header);
    for (int64_t i = 0; i < count; i++) {
        // Lengths that always fit their lines, a word over included.
        const TEXT_PAIR question = words(random, 60, 200);
        const TEXT_PAIR answer = words(random, 4, 40);
        const TEXT_PAIR hint = words(random, 10, 90);
        const std::string keys[] = {words(random, 3, 12).plain.substr(0, 12), words(random, 3, 12).plain.substr(0, 12),
                                    words(random, 0, 12).plain.substr(0, 12)};
        const std::string retries = std::to_string(1 + random() % 20);
        const std::string difficulty = std::to_string(1 + random() % 3);
        std::vector<std::string> row = lines_of(question.plain, 5);
        row.push_back(answer.plain);
        for (std::string& line : lines_of(hint.plain, 2)) row.push_back(std::move(line));
        row.insert(row.end(), {keys[0], keys[1], keys[2], retries, difficulty});
        csv_write_record(split, row);
        for (size_t f = 0; f < 8; f++) row[f] = typographic_line(row[f]);
        csv_write_record(split_typographic, row);
        csv_write_record(joined_plain, {question.plain, answer.plain, hint.plain, keys[0], keys[1], keys[2],
                                        retries, difficulty});
        csv_write_record(joined, {question.typographic, answer.typographic, hint.typographic, keys[0], keys[1],
                                  keys[2], retries, difficulty});
    }
    return files;
}

fs::path fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "bench-folding-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// The files of one run of the benchmarks, written once.
const std::vector<fs::path>& bench_files() {
    static const fs::path folder = fresh_folder();
    static const std::vector<fs::path> files = write_files(folder, QUESTIONS);
    return files;
}

bool run_trivia_db(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), "trivia-db");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::ostringstream captured;
    std::ostringstream err;
    const bool done = trivia_db_main(static_cast<int>(args.size()), argv.data(), captured, err) == 0;
    out = captured.str();
    return done;
}

// An empty qvx in `folder`, as the editor's initialisation leaves it.
bool make_empty_qvx(const fs::path& folder) {
    dos_set_drive_root(folder.c_str());
    dos_set_current_directory("\\");
    DBTABLE* table = nullptr;
    const bool made = create_schema_table(qvx_schema, &table) == SCHEMA_CREATED;
    if (table != nullptr) db_close_table(table);
    db_shutdown();
    return made;
}

const fs::path& file_of(FILE_KIND kind) { return bench_files()[static_cast<size_t>(kind)]; }

// Seconds and questions of every run of a case, for the table at the end.
struct TOTAL {
    double seconds = 0;
    double questions = 0;
};
std::map<std::string, TOTAL> totals;

void add_run(benchmark::State& state, const std::string& case_name, double seconds) {
    state.SetIterationTime(seconds);
    totals[case_name].seconds += seconds;
    totals[case_name].questions += static_cast<double>(QUESTIONS);
}

void report(benchmark::State& state, const std::string& case_name) {
    const TOTAL& total = totals[case_name];
    if (total.seconds > 0) state.counters["questions_per_s"] = total.questions / total.seconds;
}

// Every file must give the same table, or the comparison means nothing.
bool same_records_from_all(const fs::path& folder) {
    std::string exports[std::size(KINDS)];
    for (FILE_KIND kind : KINDS) {
        std::string summary;
        if (!make_empty_qvx(folder) ||
            !run_trivia_db({"--dir", folder.string(), "import", "qvx", file_of(kind).string()}, summary) ||
            !run_trivia_db({"--dir", folder.string(), "export", "qvx"}, exports[static_cast<int>(kind)]))
            return false;
    }
    for (const std::string& exported : exports)
        if (exported != exports[0]) return false;
    return true;
}

void BM_Import(benchmark::State& state, FILE_KIND kind) {
    const fs::path folder = fresh_folder();
    static const bool same = same_records_from_all(folder);
    if (!same) state.SkipWithError("the files do not give the same questions");
    const std::string case_name = std::string("import/") + std::to_string(QUESTIONS) + " " + kind_name(kind);
    for (auto _ : state) {
        if (!make_empty_qvx(folder)) {
            state.SkipWithError("qvx cannot be created");
            break;
        }
        std::string summary;
        const auto start = std::chrono::steady_clock::now();
        const bool done =
            run_trivia_db({"--dir", folder.string(), "import", "qvx", file_of(kind).string()}, summary);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!done || summary.find(std::to_string(QUESTIONS) + " imported") == std::string::npos) {
            state.SkipWithError("the import failed");
            break;
        }
        add_run(state, case_name, seconds);
    }
    fs::remove_all(folder);
    report(state, case_name);
}

void BM_Prepare(benchmark::State& state, FILE_KIND kind) {
    const std::vector<std::string> fields(qvx_fields, qvx_fields + QVX_FIELD_COUNT);
    const std::string case_name = std::string("prepare/") + std::to_string(QUESTIONS) + " " + kind_name(kind);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::istringstream none;
        INPUT_FILE input;
        const FILE_FORMAT csv = FILE_FORMAT::CSV;
        if (!open_input_file(file_of(kind).string(), none, &csv, 0, input).empty()) {
            state.SkipWithError("the file cannot be read");
            break;
        }
        ROW_CHECKS checks = start_row_checks(fields, 0);
        check_header(checks, input.header, input.header_line);
        INPUT_ROW row;
        IMPORT_RECORD record;
        std::string fault;
        int64_t records = 0;
        while (read_input_row(input, row, fault) == 1) {
            if (!check_row(checks, row, record, fault)) break;
            benchmark::DoNotOptimize(record.values.data());
            records++;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (records != QUESTIONS) {
            state.SkipWithError("rows were refused");
            break;
        }
        add_run(state, case_name, seconds);
    }
    report(state, case_name);
}

// Alternating runs would be fairer to a machine that other work slows now
// and then; enough runs of each make that noise small against 15 %.
void import_runs(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

void prepare_runs(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}

BENCHMARK_CAPTURE(BM_Import, split_plain, FILE_KIND::SPLIT_PLAIN)->Apply(import_runs);
BENCHMARK_CAPTURE(BM_Import, split_typographic, FILE_KIND::SPLIT_TYPOGRAPHIC)->Apply(import_runs);
BENCHMARK_CAPTURE(BM_Import, joined_plain, FILE_KIND::JOINED_PLAIN)->Apply(import_runs);
BENCHMARK_CAPTURE(BM_Import, joined_typographic, FILE_KIND::JOINED_TYPOGRAPHIC)->Apply(import_runs);
BENCHMARK_CAPTURE(BM_Prepare, split_plain, FILE_KIND::SPLIT_PLAIN)->Apply(prepare_runs);
BENCHMARK_CAPTURE(BM_Prepare, split_typographic, FILE_KIND::SPLIT_TYPOGRAPHIC)->Apply(prepare_runs);
BENCHMARK_CAPTURE(BM_Prepare, joined_plain, FILE_KIND::JOINED_PLAIN)->Apply(prepare_runs);
BENCHMARK_CAPTURE(BM_Prepare, joined_typographic, FILE_KIND::JOINED_TYPOGRAPHIC)->Apply(prepare_runs);

void print_costs() {
    std::printf("\nFolding and wrapping (questions per second over every run; cost = extra time per question over "
                "split plain)\n");
    for (const char* step : {"import/", "prepare/"}) {
        const std::string prefix = step + std::to_string(QUESTIONS) + " ";
        const TOTAL& plain = totals[prefix + kind_name(FILE_KIND::SPLIT_PLAIN)];
        if (plain.seconds <= 0) continue;
        for (FILE_KIND kind : KINDS) {
            const TOTAL& total = totals[prefix + kind_name(kind)];
            if (total.seconds <= 0) continue;
            const double cost = (total.seconds / total.questions) / (plain.seconds / plain.questions) - 1;
            const bool goal = kind == FILE_KIND::JOINED_TYPOGRAPHIC && std::string(step) == "import/";
            std::printf("  %-36s %10.0f/s   cost %+6.1f %%%s\n", (prefix + kind_name(kind)).c_str(),
                        total.questions / total.seconds, cost * 100,
                        !goal ? "" : cost * 100 <= GOAL_PERCENT ? "   (goal: at most 15 %, met)"
                                                                : "   (goal: at most 15 %, MISSED)");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!run_benchmarks(argc, argv)) return 1;
    print_costs();
    fs::remove_all(bench_files()[0].parent_path());
    return 0;
}
