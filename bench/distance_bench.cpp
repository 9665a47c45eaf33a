// Distance transforms on the standard images.
//
// ConstrainedDistance: inside the blobs from the blob pixels of a 64-pixel
// seed grid, the distance alone and with the origin maps; 3-D inside the
// standard balls volume of 128^3. Distance and PPVoisin: from the 64-pixel seed
// grid (sparse) and from the blobs (dense), 2048 and 4096 square; 3-D from
// the standard balls volume of 256^3. DistanceTransformGray: over the relief
// from the seed grid, and from the relief's own minima (the one-argument
// form). FastGreyDistanceTransform: the relief, nbit = 2.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <tavrel/distance/euclidean.h>
#include <tavrel/distance/geodesic.h>
#include <tavrel/distance/grey_weighted.h>
#include "standard_images.h"
#include "standard_volumes.h"

namespace {

using namespace tavrel;
using bench::CachedImage;
using bench::WithMin;

// 255 on every 64th pixel of every 64th row, kept where `within` is non-zero
// when it is given.
V2UC SeedGrid(int n, const V2UC* within) {
  V2UC seeds = CreateV2UC(n, n);
  // The grid starts at row and column 0, which gives 32 x 32 = 1024 points for n = 2048 and 64 x
  // 64 = 4096 points for n = 4096. With `within` given, points where it is zero are dropped, so
  // the seeds that remain all lie inside it.
  for (int y = 0; y < n; y += 64)
    for (int x = 0; x < n; x += 64) seeds[y][x] = within && !(*within)[y][x] ? 0 : 255;
  return seeds;
}

void BM_ConstrainedDistance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool maps = state.range(1) != 0;
  const V2UC& support = CachedImage('b', n);
  // The same blobs serve as support and as filter for the seeds, so no seed falls outside the
  // region where distances are computed.
  const V2UC seeds = SeedGrid(n, &support);
  for (auto _ : state) {
    // The maps are declared inside the loop so that each iteration starts with empty ones. Their
    // allocation and release therefore count in the time, as do those of the result.
    V2I X, Y;
    V2I D =
        maps ? ConstrainedDistance(support, seeds, X, Y, false) : ConstrainedDistance(support, seeds, false);
    // Passing the data pointer is enough to keep the result alive for the optimizer, with no copy
    // of the image.
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel(maps ? "blobs, seed grid, origin maps" : "blobs, seed grid");
  // iterations() is a 64-bit value and the product is formed from left to right, so it stays in 64
  // bits. 200 iterations at 4096 square make 3355443200 items, more than an int holds.
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_ConstrainedDistance)
    ->Name("ConstrainedDistance")
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Apply(WithMin);

void BM_ConstrainedDistance3D(benchmark::State& state) {
  const bool maps = state.range(0) != 0;
  // Static because the function is entered again for the other argument, for repetitions and for
  // trial runs; the volume is built only on the first entry, ahead of the timed loop.
  static const V3UC support = bench::BallsVolume(128, 128, 128);
  V3UC seeds(128, V2UC(128, VUC(128, 0)));
  // A step of 32 gives 4 x 4 x 4 = 64 grid points. Copying the support's value leaves a point at
  // zero when it lies outside the balls, so every seed is inside the support.
  for (int z = 0; z < 128; z += 32)
    for (int y = 0; y < 128; y += 32)
      for (int x = 0; x < 128; x += 32) seeds[z][y][x] = support[z][y][x];
  for (auto _ : state) {
    V3I X, Y, Z;
    V3I D = maps ? ConstrainedDistance(support, seeds, X, Y, Z, false)
                 : ConstrainedDistance(support, seeds, false);
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel(maps ? "128^3 balls, seed grid, origin maps" : "128^3 balls, seed grid");
  state.SetItemsProcessed(state.iterations() * 128 * 128 * 128);
}
BENCHMARK(BM_ConstrainedDistance3D)->Name("ConstrainedDistance3D")->Arg(0)->Arg(1)->Apply(WithMin);

void BM_Distance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool dense = state.range(1) != 0, maps = state.range(2) != 0;
  // The two branches yield a value, so the dense case copies the cached image. This happens before
  // the loop and is not timed.
  const V2UC start = dense ? CachedImage('b', n) : SeedGrid(n, nullptr);
  for (auto _ : state) {
    V2I Px, Py;
    // Both forms return the distance; the three-argument one also fills the coordinate maps, so
    // the cases with and without maps differ by the cost of producing them.
    V2D D = maps ? Distance(start, Px, Py) : Distance(start);
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel(std::string(dense ? "blobs" : "seed grid") + (maps ? ", coordinate maps" : ""));
  state.SetItemsProcessed(state.iterations() * n * n);
}
// The product of the three lists gives 2 x 2 x 2 = 8 cases, in the order size, dense, maps that
// the function reads from range(0) to range(2).
BENCHMARK(BM_Distance)->Name("Distance")->ArgsProduct({{2048, 4096}, {0, 1}, {0, 1}})->Apply(WithMin);

void BM_Distance3D(benchmark::State& state) {
  static const V3UC start = bench::BallsVolume(256, 256, 256);
  for (auto _ : state) {
    V3D D = Distance(start);
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel("256^3 balls");
  state.SetItemsProcessed(state.iterations() * 256 * 256 * 256);
}
// A fixed count replaces the library's search for a suitable one, so each repetition times exactly
// two transforms of 16777216 voxels.
BENCHMARK(BM_Distance3D)->Name("Distance3D")->Iterations(2)->Apply(WithMin);

void BM_PPVoisin(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const V2UC start = SeedGrid(n, nullptr);
  for (auto _ : state) {
    // Unlike Distance above, there is no form without maps here, so their cost is part of every
    // figure.
    V2I Px, Py;
    V2I D = PPVoisin(start, Px, Py);
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel("seed grid");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_PPVoisin)->Name("PPVoisin")->Arg(2048)->Arg(4096)->Apply(WithMin);

void BM_DistanceTransformGray(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const V2UC& relief = CachedImage('r', n);
  // The seeds are not filtered by the relief, so all grid points are starts: 1024 of them at 2048
  // square.
  const V2UC seeds = SeedGrid(n, nullptr);
  for (auto _ : state) {
    V2D D = DistanceTransformGray(relief, seeds, true);
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel("relief, seed grid");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_DistanceTransformGray)->Name("DistanceTransformGray")->Arg(2048)->Arg(4096)->Apply(WithMin);

void BM_DistanceTransformGrayComposite(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const V2UC& relief = CachedImage('r', n);
  for (auto _ : state) {
    // No seeds are passed, so finding the starting points happens inside the call and is timed,
    // unlike in the seed grid benchmark above.
    V2D D = DistanceTransformGray(relief);
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel("relief, starts from its minima");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_DistanceTransformGrayComposite)
    ->Name("DistanceTransformGray/composite")
    ->Arg(2048)
    ->Apply(WithMin);

void BM_FastGrey(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const V2UC& relief = CachedImage('r', n);
  const V2UC seeds = SeedGrid(n, nullptr);
  for (auto _ : state) {
    // Takes the same relief and seed grid as BM_DistanceTransformGray, so the two figures can be
    // compared size by size. The label repeats the last argument and must change with it.
    V2D D = FastGreyDistanceTransform(relief, seeds, 1.0, 2);
    benchmark::DoNotOptimize(D.data());
  }
  state.SetLabel("relief, seed grid, nbit 2");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_FastGrey)->Name("FastGreyDistanceTransform")->Arg(2048)->Arg(4096)->Apply(WithMin);

}  // namespace

TAVREL_BENCHMARK_MAIN()
