#pragma once
// Speed ratios of ours against SQLite over every run: each benchmark adds the
// operations and seconds of all its iterations (and of every repetition of
// it) to the totals of its case and side, and a ratio is taken between those
// totals, never between single runs.
//
// A case is what both sides do ("find/100000"); a side is who does it ("ours
// 256 buffers", "sqlite", "sqlite same memory"). The SQLite benchmarks are
// registered first, so that ours can give its ratios as counters.
#include <benchmark/benchmark.h>

#include <string>

// The SQLite sides every benchmark runs: its default page cache, and one as
// large as the memory of ours.
constexpr const char* SQLITE_DEFAULT = "sqlite";
constexpr const char* SQLITE_SAME_MEMORY = "sqlite same memory";

void ratio_add(const std::string& case_name, const std::string& side, double operations, double seconds);

// Operations per second of the side's runs of the case so far; 0 when none.
double ratio_rate(const std::string& case_name, const std::string& side);

// Sets counter `name` to ours' rate over theirs for the case, when both ran.
void ratio_counter(benchmark::State& state, const char* name, const std::string& case_name,
                   const std::string& ours, const std::string& theirs);
// Counters x_sqlite and x_sqlite_mem: ours over both SQLite sides.
void sqlite_ratio_counters(benchmark::State& state, const std::string& case_name, const std::string& ours);

// Prints, for every case, each side's rate and its ratio to every SQLite side
// ("sqlite..."), as a table after the benchmarks' own output.
void ratio_print(const char* title);
