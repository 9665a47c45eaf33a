// The main function of every benchmark executable: Google Benchmark as
// usual. The allocator runs as in a user's program, with the settings that
// the library applies at start-up (TAVREL_DEFAULT_MALLOC=1 for glibc's own).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "standard_images.h"

namespace tavrel::bench {

// Milliseconds, and with --benchmark_repetitions the fastest repetition as
// well: on a shared machine it is the figure least disturbed by other load.
inline void WithMin(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond);
  b->ComputeStatistics("min",
                       [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// The standard n x n image of a kind ('b' blobs, 'r' relief, 'n' noise),
// made once per process.
inline const V2UC& CachedImage(char kind, int n) {
  static std::map<std::pair<char, int>, V2UC> cache;
  auto it = cache.find({kind, n});
  if (it == cache.end()) {
    V2UC im = kind == 'b' ? Blobs(n, n) : kind == 'r' ? Relief(n, n) : Noise(n, n);
    it = cache.emplace(std::make_pair(kind, n), std::move(im)).first;
  }
  return it->second;
}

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
