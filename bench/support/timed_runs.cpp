/*
 * Turns the summed runs of one benchmark into counters and adds them to the ratio totals.
 */
#include "bench/support/timed_runs.h"

#include "bench/support/ratios.h"

void report_runs(benchmark::State& state, const TIMED_RUNS& runs, const std::string& case_name,
                 const std::string& side, const char* rate_name) {
    if (runs.seconds <= 0 || runs.operations <= 0) return;
    state.counters[rate_name] = runs.operations / runs.seconds;
    // For example, 0.5 s for 1000000 operations gives 500 ns/op.
    state.counters["ns/op"] = runs.seconds * 1e9 / runs.operations;
    put_call_counters(state, runs.calls, runs.operations);
    ratio_add(case_name, side, runs.operations, runs.seconds);
}
