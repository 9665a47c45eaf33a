// Labelling, component filters and per-component measures on the standard
// images (bench/standard_images.h) at 2048 x 2048 and 4096 x 4096:
// binary blobs, and uniform noise thresholded at 128 (half the pixels set,
// very many small components: the worst case for the run scan).
// Single-threaded; inputs are built once per size, outside the timed loop.
#include <benchmark/benchmark.h>

#include <map>
#include <utility>

#include "components/filters.h"
#include "components/labelling.h"
#include "components/measures.h"
#include "standard_images.h"

namespace {

using tavrel::V2UC;

enum Kind { kBlobs, kNoise };

// The input of one kind and size, made on first use and kept for the run.
const V2UC& Input(Kind kind, int side) {
  static std::map<std::pair<int, int>, V2UC> cache;
  auto [it, made] = cache.try_emplace({kind, side});
  if (made) {
    if (kind == kBlobs) {
      it->second = tavrel::bench::Blobs(side, side);
    } else {
      it->second = tavrel::bench::Noise(side, side);
      for (auto& row : it->second)
        for (auto& v : row) v = v >= 128 ? 255 : 0;
    }
  }
  return it->second;
}

template <class Op>
void Run(benchmark::State& state, Kind kind, Op op) {
  const int side = static_cast<int>(state.range(0));
  const V2UC& in = Input(kind, side);
  for (auto _ : state) benchmark::DoNotOptimize(op(in));
  state.SetItemsProcessed(state.iterations() * int64_t{side} * side);
}

void BM_LabelCC_Blobs(benchmark::State& s) {
  Run(s, kBlobs, [](const V2UC& in) { return tavrel::LabelCC(in); });
}
void BM_LabelCC_Noise(benchmark::State& s) {
  Run(s, kNoise, [](const V2UC& in) { return tavrel::LabelCC(in); });
}
void BM_LabelCC4C_Blobs(benchmark::State& s) {
  Run(s, kBlobs, [](const V2UC& in) { return tavrel::LabelCC4C(in); });
}
void BM_LabelCC4C_Noise(benchmark::State& s) {
  Run(s, kNoise, [](const V2UC& in) { return tavrel::LabelCC4C(in); });
}
void BM_BorderKill_Blobs(benchmark::State& s) {
  Run(s, kBlobs, [](const V2UC& in) { return tavrel::BorderKill(in); });
}
void BM_BoucheTrou_Blobs(benchmark::State& s) {
  Run(s, kBlobs, [](const V2UC& in) { return tavrel::BoucheTrou(in); });
}
void BM_SurfaceCC_Blobs(benchmark::State& s) {
  Run(s, kBlobs, [](const V2UC& in) { return tavrel::SurfaceCC(in); });
}
void BM_DiamFerretCC_Blobs(benchmark::State& s) {
  Run(s, kBlobs, [](const V2UC& in) {
    tavrel::VI dh, dv, x1, y1;
    return tavrel::DiamFerretCC(in, dh, dv, x1, y1);
  });
}

#define TAVREL_SIZES ->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LabelCC_Blobs) TAVREL_SIZES;
BENCHMARK(BM_LabelCC_Noise) TAVREL_SIZES;
BENCHMARK(BM_LabelCC4C_Blobs) TAVREL_SIZES;
BENCHMARK(BM_LabelCC4C_Noise) TAVREL_SIZES;
BENCHMARK(BM_BorderKill_Blobs) TAVREL_SIZES;
BENCHMARK(BM_BoucheTrou_Blobs) TAVREL_SIZES;
BENCHMARK(BM_SurfaceCC_Blobs) TAVREL_SIZES;
BENCHMARK(BM_DiamFerretCC_Blobs) TAVREL_SIZES;

}  // namespace

BENCHMARK_MAIN();
