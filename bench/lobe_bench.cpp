// The in-memory lobe stage on a realistic polar image (LobeImage) and on the
// dense binary blobs (the worst case for the labelling and the reconstruction),
// at 1440 x 720 and 4096 x 2048. Items are the pixels of the doubled image.
#include <benchmark/benchmark.h>

#include "app/lobe.h"
#include "standard_images.h"

namespace {

template <tavrel::V2UC (*Make)(int, int, uint64_t)>
void BM_AnalyseLobe(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const tavrel::V2UC I = Make(W, H, 0);
  for (auto _ : state) {
    tavrel::LobeResult r = tavrel::AnalyseLobe(I, 0.5);
    benchmark::DoNotOptimize(r.measures);
  }
  state.SetItemsProcessed(state.iterations() * 2 * int64_t{W} * H);
}

BENCHMARK(BM_AnalyseLobe<tavrel::bench::LobeImage>)
    ->Name("AnalyseLobe/LobeImage")
    ->Args({1440, 720})
    ->Args({4096, 2048})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseLobe<tavrel::bench::Blobs>)
    ->Name("AnalyseLobe/Blobs")
    ->Args({1440, 720})
    ->Args({4096, 2048})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
