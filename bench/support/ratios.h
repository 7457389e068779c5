#pragma once
// Speed ratios of ours against SQLite over every run: each benchmark adds the
// operations and seconds of all its iterations (and of every repetition of
// it) to the totals of its case and side, and a ratio is taken between those
// totals, never between single runs.
//
// A case is what both sides do ("find/100000"); a side is who does it ("ours
// 256 buffers", "sqlite same memory", "sqlite 2 MB cache"). The SQLite
// benchmarks are registered first, so that ours can give its ratios as
// counters.
//
// The headline ratio is the one against SQLite given the same memory as ours
// (a page cache as large as our page cache and block buffers together): a
// comparison with SQLite's small default cache would credit ours with memory
// rather than with its design.
#include <benchmark/benchmark.h>

#include <string>

// The SQLite sides every benchmark runs: one as large as the memory of ours,
// and SQLite's default page cache (cache_size=-2000, about 2 MB).
constexpr const char* SQLITE_SAME_MEMORY = "sqlite same memory";
constexpr const char* SQLITE_DEFAULT = "sqlite 2 MB cache";

void ratio_add(const std::string& case_name, const std::string& side, double operations, double seconds);

// Operations per second of the side's runs of the case so far; 0 when none.
double ratio_rate(const std::string& case_name, const std::string& side);

// Sets counter `name` to ours' rate over theirs for the case, when both ran.
void ratio_counter(benchmark::State& state, const char* name, const std::string& case_name,
                   const std::string& ours, const std::string& theirs);
// Counters x_sqlite (the headline: against SQLite with the same memory) and
// x_sqlite_2mb (against SQLite's default cache).
void sqlite_ratio_counters(benchmark::State& state, const std::string& case_name, const std::string& ours);

// Prints, for every case, each side's rate and, for ours, its ratio to
// SQLite with the same memory, then to SQLite's default cache, as a table
// after the benchmarks' own output.
void ratio_print(const char* title);
