/*
 * Keeps the file-call arithmetic for benchmarks: the host layer's counters become a CALL_COUNTS,
 * two snapshots subtract to the calls made between them, and sums are reported per operation.
 */
#include "bench/support/call_counts.h"

#include "platform/files/host_io.h"

// The counts are unsigned, so `after` must be the later snapshot; swapped arguments would wrap
// round to huge numbers.
CALL_COUNTS operator-(const CALL_COUNTS& after, const CALL_COUNTS& before) {
    return {after.reads - before.reads, after.writes - before.writes, after.syncs - before.syncs,
            after.others - before.others};
}

CALL_COUNTS& operator+=(CALL_COUNTS& total, const CALL_COUNTS& more) {
    total.reads += more.reads;
    total.writes += more.writes;
    total.syncs += more.syncs;
    total.others += more.others;
    return total;
}

CALL_COUNTS our_call_counts() {
    const HOST_CALL_COUNTS host = host_call_counts();
    return {host.reads, host.writes, host.syncs, host.truncates + host.stats + host.listings + host.others};
}

void put_call_counters(benchmark::State& state, const CALL_COUNTS& calls, double operations) {
    // Zero operations would divide by zero, so no counters are set then.
    if (operations <= 0) return;
    const auto per_operation = [operations](uint64_t count) { return static_cast<double>(count) / operations; };
    state.counters["calls/op"] = per_operation(calls.reads + calls.writes + calls.syncs + calls.others);
    state.counters["reads/op"] = per_operation(calls.reads);
    state.counters["writes/op"] = per_operation(calls.writes);
    state.counters["syncs/op"] = per_operation(calls.syncs);
}
