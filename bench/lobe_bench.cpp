// The in-memory lobe stage on a realistic polar image (LobeImage) and on the
// dense binary blobs (the worst case for the labelling), at 1440 x 720 and
// 4096 x 2048. Items are the pixels of the doubled image.
//
// Two allocator settings. "warm": freed memory stays in the process (trim
// threshold 1 GiB, mmap threshold 32 MiB), what the library sets at start-up,
// so the figures compare with the scipy pipeline of bench/lobe_pipeline.py.
// "cold": glibc's fixed defaults (128 KiB), where every call faults its
// scratch images in afresh, as with TAVREL_DEFAULT_MALLOC=1.
#include <benchmark/benchmark.h>

#include "allocator.h"
#include "bench_main.h"

#include <tavrel/app/lobe.h>
#include "standard_images.h"

namespace {

template <tavrel::V2UC (*Make)(int, int, uint64_t), bool warm>
void BM_AnalyseLobe(benchmark::State& state) {
  if (warm) {
    tavrel::bench::UseWarmAllocator();
  } else {
    tavrel::bench::UseColdAllocator();
  }
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const tavrel::V2UC I = Make(W, H, 0);
  for (auto _ : state) {
    tavrel::LobeResult r = tavrel::AnalyseLobe(I, 0.5);
    benchmark::DoNotOptimize(r.measures);
  }
  state.SetItemsProcessed(state.iterations() * 2 * int64_t{W} * H);
}

#define LOBE_BENCHMARK(make, warm, name) \
  BENCHMARK(BM_AnalyseLobe<make, warm>)  \
      ->Name(name)                       \
      ->Args({1440, 720})                \
      ->Args({4096, 2048})               \
      ->Unit(benchmark::kMillisecond)

LOBE_BENCHMARK(tavrel::bench::LobeImage, true, "AnalyseLobe/warm/LobeImage");
LOBE_BENCHMARK(tavrel::bench::Blobs, true, "AnalyseLobe/warm/Blobs");
LOBE_BENCHMARK(tavrel::bench::LobeImage, false, "AnalyseLobe/cold/LobeImage");
LOBE_BENCHMARK(tavrel::bench::Blobs, false, "AnalyseLobe/cold/Blobs");

}  // namespace

TAVREL_BENCHMARK_MAIN()
