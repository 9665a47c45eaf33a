// TIFF and raw-volume files on realistic sizes: an 8-bit grey page read as
// four planes, a 16-bit page read as integers, a byte stack written and read
// as a multi-page TIFF, and a byte volume written and read as a raw file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <tavrel/io/raw.h>
#include <tavrel/io/tiff.h>
#include "bench_main.h"
#include "scratch.h"
#include "standard_images.h"

namespace {

using namespace tavrel;

// Seeds each plane with its index z, so the planes differ from one another yet are the same on
// every run; plane 0 equals Relief(W, H) with the default seed.
V3UC Stack(int W, int H, int Z) {
  V3UC vol;
  for (int z = 0; z < Z; ++z) vol.push_back(bench::Relief(W, H, static_cast<uint64_t>(z)));
  return vol;
}

void BM_ReadGrey8PageAsPlanes(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const std::string path = bench::ScratchPath("grey8.tif");
  // Written once before the timing loop, so only the read is measured. Both sizes use the same
  // path, and each run writes its own page before reading.
  V3UCToTiffMP(V3UC{bench::Relief(W, H)}, path);
  V2UC IM, IR, IG, IB;
  for (auto _ : state) {
    int number = 0;
    benchmark::DoNotOptimize(TiffMPToV2UC(path, number, IM, IR, IG, IB));
  }
  state.SetItemsProcessed(state.iterations() * W * H);
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadGrey8PageAsPlanes)->Args({1024, 512})->Args({4096, 4096})->Unit(benchmark::kMillisecond);

void BM_ReadGrey16Page(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const std::string path = bench::ScratchPath("grey16.tif");
  const V2UC relief = bench::Relief(W, H);
  V2I deep(H, VI(W));
  // Multiplying by 257 spreads 0..255 over the full 16-bit range and fills both bytes of a sample:
  // 255 becomes 65535 and 128 becomes 32896 (0x8080).
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) deep[y][x] = relief[y][x] * 257;
  V2IToTiff16bits(deep, path);
  for (auto _ : state) benchmark::DoNotOptimize(TiffToV2I(path));
  state.SetItemsProcessed(state.iterations() * W * H);
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadGrey16Page)->Args({4096, 4096})->Unit(benchmark::kMillisecond);

void BM_StackThroughMultiPageTiff(benchmark::State& state) {
  const int S = static_cast<int>(state.range(0));
  const std::string path = bench::ScratchPath("stack.tif");
  const V3UC vol = Stack(S, S, S);
  // Write and read are timed together, and each pass rewrites the file before reading it back.
  // Generating the stack stays outside the loop.
  for (auto _ : state) {
    V3UCToTiffMP(vol, path);
    benchmark::DoNotOptimize(TiffMPToV3UC(path));
  }
  // A voxel counts once per iteration although it is both written and read: S = 256 gives 16777216
  // items. Starting with the 64-bit iteration count keeps the whole product in 64 bits.
  state.SetItemsProcessed(state.iterations() * S * S * S);
  std::remove(path.c_str());
}
BENCHMARK(BM_StackThroughMultiPageTiff)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_VolumeThroughRaw(benchmark::State& state) {
  const int S = static_cast<int>(state.range(0));
  const std::string path = bench::ScratchPath("vol.raw");
  const V3UC vol = Stack(S, S, S);
  for (auto _ : state) {
    V3UCToRaw(vol, path, false);
    // The dimensions come from the arguments here, so they must match those of vol.
    benchmark::DoNotOptimize(RawToV3UC(path, S, S, S));
  }
  state.SetItemsProcessed(state.iterations() * S * S * S);
  std::remove(path.c_str());
}
BENCHMARK(BM_VolumeThroughRaw)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

TAVREL_BENCHMARK_MAIN()
