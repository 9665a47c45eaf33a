// The main function of every benchmark executable: the warm allocator of
// allocator.h (unless TAVREL_BENCH_DEFAULT_MALLOC is set), then Google
// Benchmark as usual.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "allocator.h"

namespace tavrel::bench {

inline int RunBenchmarks(int argc, char** argv) {
  if (std::getenv("TAVREL_BENCH_DEFAULT_MALLOC") == nullptr) UseWarmAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavrel::bench

#define TAVREL_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return tavrel::bench::RunBenchmarks(argc, argv); }
