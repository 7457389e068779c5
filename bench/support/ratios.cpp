/*
 * Keeps one program-long map of operations and seconds per case and side, and derives rates and
 * ratios from its sums. ratio_add fills the map; the counters and the printed table read it, so a
 * counter reflects only what was added before it was set.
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

// Uses find instead of the [] operator, so that asking for an unknown case or side does not create
// an empty entry that ratio_print would list.
const TOTAL* total_of(const std::string& case_name, const std::string& side) {
    const auto found_case = totals.find(case_name);
    if (found_case == totals.end()) return nullptr;
    const auto found = found_case->second.find(side);
    return found == found_case->second.end() ? nullptr : &found->second;
}

// A rate of 0 means that nothing was timed; callers test for it before dividing.
double rate_of(const TOTAL& total) { return total.seconds > 0 ? total.operations / total.seconds : 0; }

// Searching backwards from position 0 can match only at the start, so "sqlite same memory" matches
// and "ours 256 buffers" does not.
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
    // For example, 3000 operations in 2 s against 1000 in 1 s give 1500 / 1000 = 1.5; above 1,
    // ours is faster.
    if (mine > 0 && other > 0) state.counters[name] = mine / other;
}

void sqlite_ratio_counters(benchmark::State& state, const std::string& case_name, const std::string& ours) {
    ratio_counter(state, "x_sqlite", case_name, ours, SQLITE_DEFAULT);
    ratio_counter(state, "x_sqlite_mem", case_name, ours, SQLITE_SAME_MEMORY);
}

void ratio_print(const char* title) {
    std::printf("\n%s (operations per second over every run; ratio = ours / SQLite)\n", title);
    for (const auto& [case_name, sides] : totals) {
        std::printf("  %s\n", case_name.c_str());
        for (const auto& [side, total] : sides) {
            std::printf("    %-34s %12.0f/s", side.c_str(), rate_of(total));
            if (!is_sqlite(side))
                for (const auto& [other, other_total] : sides)
                    if (is_sqlite(other) && rate_of(other_total) > 0)
                        std::printf("   x %s %.2f", other.c_str(), rate_of(total) / rate_of(other_total));
            std::printf("\n");
        }
    }
}
