// The main function of every benchmark executable: Google Benchmark as
// usual. The allocator runs as in a user's program, with the settings that
// the library applies at start-up (TAVREL_DEFAULT_MALLOC=1 for glibc's own).
#pragma once

#include <benchmark/benchmark.h>

namespace tavrel::bench {

inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavrel::bench

#define TAVREL_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return tavrel::bench::RunBenchmarks(argc, argv); }
