/*
 * Sums operations and seconds by case and side in one map, from which the rates, the counters and
 * the printed table are all derived. A ratio therefore reflects only the runs added before it is
 * asked for.
 */
#include "bench/support/ratios.h"

#include <cstdio>
#include <map>

namespace {

struct TOTAL {
    double operations = 0;
    double seconds = 0;
};

// Cases and their sides in name order.
std::map<std::string, std::map<std::string, TOTAL>> totals;

// Uses find rather than operator[], so that asking for a side that has not run adds no empty row
// to the printed table.
const TOTAL* total_of(const std::string& case_name, const std::string& side) {
    const auto found_case = totals.find(case_name);
    if (found_case == totals.end()) return nullptr;
    const auto found = found_case->second.find(side);
    return found == found_case->second.end() ? nullptr : &found->second;
}

// Divides the sums, so long runs weigh more: 1000 operations in 1 s and 1000 in 3 s give 500/s,
// not the mean of the two rates. Without any time the rate is 0, which callers treat as no result.
double rate_of(const TOTAL& total) { return total.seconds > 0 ? total.operations / total.seconds : 0; }

bool is_sqlite(const std::string& side) { return side.rfind("sqlite", 0) == 0; }

}  // namespace

void ratio_add(const std::string& case_name, const std::string& side, double operations, double seconds) {
    TOTAL& total = totals[case_name][side];
    total.operations += operations;
    total.seconds += seconds;
}

double ratio_rate(const std::string& case_name, const std::string& side) {
    const TOTAL* total = total_of(case_name, side);
    return total != nullptr ? rate_of(*total) : 0;
}

void ratio_counter(benchmark::State& state, const char* name, const std::string& case_name, const std::string& ours,
                   const std::string& theirs) {
    const double mine = ratio_rate(case_name, ours);
    const double other = ratio_rate(case_name, theirs);
    // With either rate at 0 the counter is left out rather than shown as 0 or infinity.
    if (mine > 0 && other > 0) state.counters[name] = mine / other;
}

void sqlite_ratio_counters(benchmark::State& state, const std::string& case_name, const std::string& ours) {
    ratio_counter(state, "x_sqlite", case_name, ours, SQLITE_SAME_MEMORY);
    ratio_counter(state, "x_sqlite_2mb", case_name, ours, SQLITE_DEFAULT);
}

void ratio_print(const char* title) {
    std::printf("\n%s (operations per second over every run; ratio = ours / SQLite, the first one with the same "
                "memory on both sides)\n",
                title);
    for (const auto& [case_name, sides] : totals) {
        std::printf("  %s\n", case_name.c_str());
        for (const auto& [side, total] : sides) {
            std::printf("    %-34s %12.0f/s", side.c_str(), rate_of(total));
            for (const char* other : {SQLITE_SAME_MEMORY, SQLITE_DEFAULT}) {
                const TOTAL* theirs = total_of(case_name, other);
                // SQLite's own rows get no ratio, and a SQLite side that has not run is passed
                // over.
                if (!is_sqlite(side) && theirs != nullptr && rate_of(*theirs) > 0)
                    std::printf("   x %.2f %s", rate_of(total) / rate_of(*theirs), other);
            }
            std::printf("\n");
        }
    }
}
