// Histograms and thresholds on uniform noise (bench/standard_images.h, fixed
// seed), 2048 and 4096 square, single-threaded. The images are made once,
// outside the timed loops. Compare Thr with one threshold against
// cv2.threshold on the same size (bench/peers.py).
#include <benchmark/benchmark.h>

#include <map>

#include <tavrel/intensity/histograms.h>
#include <tavrel/intensity/transforms.h>
#include "bench_main.h"
#include "standard_images.h"

namespace {

const tavrel::V2UC& NoiseImage(int n) {
  static std::map<int, tavrel::V2UC> cache;
  auto it = cache.find(n);
  // Noise is called only after a failed lookup. A bare emplace would build the whole image as its
  // argument even when the size is already cached.
  if (it == cache.end()) it = cache.emplace(n, tavrel::bench::Noise(n, n)).first;
  return it->second;
}

void SetPixels(benchmark::State& state, int n) {
  // Must be called after the timed loop, when iterations() holds the final count. Items are
  // pixels, 4194304 per iteration at 2048 square.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
}

void BM_ThrOneThreshold(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto& I = NoiseImage(n);
  // The returned image is a temporary destroyed within the iteration, so allocating and freeing it
  // is part of the time.
  for (auto _ : state) benchmark::DoNotOptimize(tavrel::Thr(I, 128, 0));
  SetPixels(state, n);
}

void BM_ThrThreeThresholds(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto& I = NoiseImage(n);
  // The threshold vector is rebuilt in each iteration, a cost that is tiny beside a pass over
  // millions of pixels.
  for (auto _ : state) benchmark::DoNotOptimize(tavrel::Thr(I, tavrel::VUC{60, 120, 200}, 0));
  SetPixels(state, n);
}

void BM_ThrClassMean(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto& I = NoiseImage(n);
  // Same image and thresholds as BM_ThrThreeThresholds; only the last argument differs, so the gap
  // between the two figures is the cost of that mode.
  for (auto _ : state) benchmark::DoNotOptimize(tavrel::Thr(I, tavrel::VUC{60, 120, 200}, 1));
  SetPixels(state, n);
}

void BM_Histo(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto& I = NoiseImage(n);
  for (auto _ : state) benchmark::DoNotOptimize(tavrel::Histo(I));
  SetPixels(state, n);
}

void BM_Inv(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto& I = NoiseImage(n);
  for (auto _ : state) benchmark::DoNotOptimize(tavrel::Inv(I));
  SetPixels(state, n);
}

}  // namespace

// The five benchmarks share one cached image per size, so only the first to ask for a size pays
// for making it, before its timed loop begins.
BENCHMARK(BM_ThrOneThreshold)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThrThreeThresholds)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThrClassMean)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Histo)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inv)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

TAVREL_BENCHMARK_MAIN()
