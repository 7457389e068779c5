#pragma once
// The timed runs of one benchmark: their seconds, operations and file calls,
// reported as counters and added to the ratios (ratios.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/support/call_counts.h"

struct TIMED_RUNS {
    double seconds = 0;
    double operations = 0;
    CALL_COUNTS calls{};
};

// Times one run of `work` (false when it failed) as the iteration's manual
// time, and adds it to `runs`; `calls_now` counts the side's file calls.
template <typename WORK>
void time_run(benchmark::State& state, TIMED_RUNS* runs, CALL_COUNTS (*calls_now)(), double operations, WORK work) {
    const CALL_COUNTS before = calls_now();
    const auto start = std::chrono::steady_clock::now();
    if (!work()) state.SkipWithError("the operations failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    runs->seconds += seconds;
    runs->operations += operations;
    runs->calls += calls_now() - before;
}

// Counters `rate_name` (operations per second), ns/op and the file calls per
// operation; the runs join the side's totals for the case.
void report_runs(benchmark::State& state, const TIMED_RUNS& runs, const std::string& case_name,
                 const std::string& side, const char* rate_name = "ops/s");
