// Labelling, component filters and per-component measures on the standard
// images (bench/standard_images.h) at 2048 x 2048 and 4096 x 4096:
// binary blobs, and uniform noise thresholded at 128 (half the pixels set,
// very many small components: the worst case for the run scan).
// Single-threaded; inputs are built once per size, outside the timed loop.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <map>
#include <utility>

#include <tavrel/components/filters.h>
#include <tavrel/components/labelling.h>
#include <tavrel/components/measures.h>
#include "standard_images.h"

namespace {

using tavrel::V2I;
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
void Run(benchmark::State& state, Kind kind, Op* op) {
  const int side = static_cast<int>(state.range(0));
  const V2UC& in = Input(kind, side);
  for (auto _ : state) benchmark::DoNotOptimize(op(in));
  state.SetItemsProcessed(state.iterations() * int64_t{side} * side);
}

V2I Label8(const V2UC& in) { return tavrel::LabelCC(in); }
V2I Label4(const V2UC& in) { return tavrel::LabelCC4C(in); }
tavrel::VI Ferret(const V2UC& in) {
  tavrel::VI dh, dv, x1, y1;
  return tavrel::DiamFerretCC(in, dh, dv, x1, y1);
}

#define TAVREL_CASE(name, kind, op) \
  BENCHMARK_CAPTURE(Run, name, kind, op)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)
TAVREL_CASE(LabelCC_Blobs, kBlobs, Label8);
TAVREL_CASE(LabelCC_Noise, kNoise, Label8);
TAVREL_CASE(LabelCC4C_Blobs, kBlobs, Label4);
TAVREL_CASE(LabelCC4C_Noise, kNoise, Label4);
TAVREL_CASE(BorderKill_Blobs, kBlobs, tavrel::BorderKill);
TAVREL_CASE(BoucheTrou_Blobs, kBlobs, tavrel::BoucheTrou);
TAVREL_CASE(SurfaceCC_Blobs, kBlobs, tavrel::SurfaceCC);
TAVREL_CASE(DiamFerretCC_Blobs, kBlobs, Ferret);

}  // namespace

TAVREL_BENCHMARK_MAIN()
