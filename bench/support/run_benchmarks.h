#pragma once
// The start of every benchmark program's main: Google Benchmark's own
// command line, then every benchmark asked for.
#include <benchmark/benchmark.h>

// False when the command line held something Google Benchmark does not know
// (it has said so); nothing ran then.
inline bool run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}
