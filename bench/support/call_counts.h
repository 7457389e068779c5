#pragma once
// File calls per operation on both sides of a comparison: ours from the host
// layer's counters, SQLite's from its counting VFS (sqlite_side.h).
#include <benchmark/benchmark.h>

#include <cstdint>

struct CALL_COUNTS {
    uint64_t reads;
    uint64_t writes;
    uint64_t syncs;
    uint64_t others;  // truncations, size queries, opens, closes, deletes, locks
};

CALL_COUNTS operator-(const CALL_COUNTS& after, const CALL_COUNTS& before);
CALL_COUNTS& operator+=(CALL_COUNTS& total, const CALL_COUNTS& more);

// Every host call of the table files and their journals made so far.
CALL_COUNTS our_call_counts();

// Counters calls/op, reads/op, writes/op and syncs/op over `operations`.
void put_call_counters(benchmark::State& state, const CALL_COUNTS& calls, double operations);
