// Display aids: a glow table applied to the relief image (items: pixels), one
// six-line label in glow text on a view-sized surface, and the whole
// annotated view of the lobe analysis (items: pixels of the view).
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <tavrel/app/lobe.h>
#include <tavrel/app/view.h>
#include <tavrel/io/glow.h>
#include "standard_images.h"

namespace {

void BM_ApplyLUT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const tavrel::V2UC I = tavrel::bench::Relief(n, n);
  tavrel::VUC R, G, B;
  tavrel::CreateLUTGlow(R, G, B);
  for (auto _ : state) {
    tavrel::V2UC TR, TG, TB;
    tavrel::ApplyLUT(I, R, G, B, TR, TG, TB);
    benchmark::DoNotOptimize(TR.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}
BENCHMARK(BM_ApplyLUT)->Name("ApplyLUT/Relief")->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_GlowLabel(benchmark::State& state) {
  tavrel::Surface g(2880, 720, tavrel::Colour{225, 40, 10});
  const std::string text =
      "Pole 1\nDistance 70.00\nRadialDeviation 41\nTangentialDeviation 33\nXPosition 348\nYPosition 54";
  for (auto _ : state) benchmark::DoNotOptimize(tavrel::AffichageLueurExterne(g, text, 400, 100));
}
BENCHMARK(BM_GlowLabel)->Name("AffichageLueurExterne/SixLines")->Unit(benchmark::kMicrosecond);

void BM_LobeView(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const tavrel::V2UC I = tavrel::bench::LobeImage(W, H);
  const tavrel::LobeResult r = tavrel::AnalyseLobe(I, 0.5);
  for (auto _ : state) {
    tavrel::Surface view = tavrel::LobeView(I, r);
    benchmark::DoNotOptimize(view.row(0));
  }
  state.SetItemsProcessed(state.iterations() * 2 * int64_t{W} * H);
}
BENCHMARK(BM_LobeView)
    ->Name("LobeView/LobeImage")
    ->Args({1440, 720})
    ->Args({4096, 2048})
    ->Unit(benchmark::kMillisecond);

}  // namespace

TAVREL_BENCHMARK_MAIN()
