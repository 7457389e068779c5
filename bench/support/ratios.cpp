#include "bench/support/ratios.h"

#include <cstdio>
#include <map>
#include <vector>
#include <utility>

namespace {

struct TOTAL {
    double operations = 0;
    double seconds = 0;
};

// Cases in name order, sides in the order they first ran.
std::map<std::string, std::vector<std::pair<std::string, TOTAL>>> totals;

TOTAL* total_of(const std::string& case_name, const std::string& side) {
    for (auto& [name, total] : totals[case_name])
        if (name == side) return &total;
    return nullptr;
}

double rate_of(const TOTAL& total) { return total.seconds > 0 ? total.operations / total.seconds : 0; }

bool is_sqlite(const std::string& side) { return side.rfind("sqlite", 0) == 0; }

}  // namespace

void ratio_add(const std::string& case_name, const std::string& side, double operations, double seconds) {
    TOTAL* total = total_of(case_name, side);
    if (total == nullptr) {
        totals[case_name].emplace_back(side, TOTAL{});
        total = &totals[case_name].back().second;
    }
    total->operations += operations;
    total->seconds += seconds;
}

double ratio_rate(const std::string& case_name, const std::string& side) {
    const TOTAL* total = total_of(case_name, side);
    return total != nullptr ? rate_of(*total) : 0;
}

void ratio_counter(benchmark::State& state, const char* name, const std::string& case_name, const std::string& ours,
                   const std::string& theirs) {
    const double mine = ratio_rate(case_name, ours);
    const double other = ratio_rate(case_name, theirs);
    if (mine > 0 && other > 0) state.counters[name] = mine / other;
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
