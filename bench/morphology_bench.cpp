// Erosion, dilation, geodesic reconstruction, h-maxima, gradient and
// watershed on the standard images, volume statistics and the 3-D watershed
// on the standard volumes (256^3).
//
// Erode/Dilate: relief images, SEDisk(1), SECarre(1), SECarre(7), SEDisk(5),
// SEDisk(10), 2048 and 4096 square. RecMorpho: blobs with one marker pixel
// (in the middle of a component) or a grid of marker pixels every 64 pixels,
// binary path; relief with marker = image - 20 (saturating at 0), grey path.
//
// Allocator: every result is a vector of rows, one heap block per row; the
// library keeps freed rows warm (containers/detail/allocator.h), so each
// iteration reuses the memory of the last one instead of faulting it in again.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <tavrel/morphology/erosion.h>
#include <tavrel/morphology/extrema.h>
#include <tavrel/morphology/gradient.h>
#include <tavrel/morphology/reconstruction.h>
#include <tavrel/morphology/volume_statistics.h>
#include <tavrel/morphology/watershed.h>
#include "standard_images.h"
#include "standard_volumes.h"

namespace {

using namespace tavrel;
using bench::CachedImage;
using bench::WithMin;

V2UC ShapeSE(int shape) {
  switch (shape) {
    case 0:
      return SEDisk(1);
    case 1:
      return SECarre(1);
    case 2:
      return SECarre(7);
    case 3:
      return SEDisk(5);
    default:
      return SEDisk(10);
  }
}

const char* ShapeName(int shape) {
  static const char* names[] = {"SEDisk(1)", "SECarre(1)", "SECarre(7)", "SEDisk(5)", "SEDisk(10)"};
  return names[shape];
}

template <bool kDilate>
void BM_Morph(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), shape = static_cast<int>(state.range(1));
  const V2UC& im = CachedImage('r', n);
  const V2UC SE = ShapeSE(shape);
  for (auto _ : state) {
    V2UC out = kDilate ? Dilate(im, SE, -1, -1) : Erode(im, SE, -1, -1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(ShapeName(shape));
  state.SetItemsProcessed(state.iterations() * n * n);
}

void MorphArgs(benchmark::internal::Benchmark* b) {
  for (int n : {2048, 4096})
    for (int shape = 0; shape < 5; ++shape) b->Args({n, shape});
  WithMin(b);
}

BENCHMARK(BM_Morph<false>)->Name("Erode")->Apply(MorphArgs);
BENCHMARK(BM_Morph<true>)->Name("Dilate")->Apply(MorphArgs);

// Marker pixels on the blobs: one in the component nearest the centre, or one
// on every foreground pixel of a 64-pixel grid.
V2UC BlobMarker(const V2UC& mask, bool grid) {
  const int n = GetW(mask);
  V2UC marker = CreateV2UC(n, n);
  if (grid) {
    for (int y = 0; y < n; y += 64)
      for (int x = 0; x < n; x += 64) marker[y][x] = mask[y][x];
    return marker;
  }
  for (int y = n / 2; y < n; ++y)
    for (int x = n / 2; x < n; ++x)
      if (mask[y][x]) {
        marker[y][x] = 255;
        return marker;
      }
  return marker;
}

void BM_RecMorphBinary(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool grid = state.range(1) != 0;
  const V2UC& mask = CachedImage('b', n);
  const V2UC marker = BlobMarker(mask, grid);
  for (auto _ : state) {
    V2UC out = RecMorpho(mask, marker);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(grid ? "blobs, grid of seeds" : "blobs, one seed");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_RecMorphBinary)
    ->Name("RecMorpho/binary")
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Apply(WithMin);

void BM_RecMorphGrey(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const V2UC& mask = CachedImage('r', n);
  V2UC marker = mask;
  for (VUC& row : marker)
    for (uint8_t& v : row) v = v > 20 ? static_cast<uint8_t>(v - 20) : 0;
  for (auto _ : state) {
    V2UC out = RecMorpho(mask, marker);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("relief, marker = image - 20");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_RecMorphGrey)->Name("RecMorpho/grey")->Arg(2048)->Apply(WithMin);

void BM_HMaxima(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const V2UC& im = CachedImage('r', n);
  for (auto _ : state) {
    V2UC out = state.range(1) ? HMaximaAll(im, 1) : HMaxima(im, 10);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(state.range(1) ? "HMaximaAll, relief" : "HMaxima h = 10, relief");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_HMaxima)->Name("HMaxima")->Args({2048, 0})->Args({2048, 1})->Args({4096, 1})->Apply(WithMin);

void BM_GradMorpho(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), r = static_cast<int>(state.range(1));
  const V2UC& im = CachedImage('r', n);
  for (auto _ : state) {
    V2UC out = GradMorpho(im, r);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(r == 1 ? "SEDisk(1)" : "SEDisk(5)");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_GradMorpho)->Name("GradMorpho")->ArgsProduct({{2048, 4096}, {1, 5}})->Apply(WithMin);

// Watershed of the gradient of the relief from 400 labelled 3 x 3 markers on
// a grid; the markers are copied at every call, as LPE rewrites them.
void BM_LPE(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const V2UC relief = GradMorpho(CachedImage('r', n), 1);
  V2I markers = CreateV2I(n, n);
  const int step = n / 20;
  int label = 0;
  for (int y = step / 2; y < n - 1; y += step)
    for (int x = step / 2; x < n - 1; x += step) {
      ++label;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) markers[y + dy][x + dx] = label;
    }
  for (auto _ : state) {
    V2I codes = markers;
    V2UC lines = LPE(relief, codes);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetLabel("gradient of the relief, 400 markers");
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_LPE)->Name("LPE/2d")->Arg(2048)->Arg(4096)->Apply(WithMin);

void BM_LPE3D(benchmark::State& state) {
  const int n = 256;
  const V3UC relief = bench::ReliefVolume(n, n, n);
  V3UC markers = CreateV3UC(n, n, n);
  int label = 0;
  for (int z = n / 12; z < n; z += n / 6)
    for (int y = n / 12; y < n; y += n / 6)
      for (int x = n / 12; x < n; x += n / 6) markers[z][y][x] = static_cast<uint8_t>(++label);
  for (auto _ : state) {
    V3UC codes = markers;
    V3UC lines = LPE(relief, codes);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetLabel("relief volume 256^3, 216 markers");
  state.SetItemsProcessed(state.iterations() * n * n * n);
}
BENCHMARK(BM_LPE3D)->Name("LPE/3d")->Apply(WithMin);

void BM_VolumeStatistic(benchmark::State& state) {
  static const V3UC balls = bench::BallsVolume(256, 256, 256);
  VD (*const stats[])(const V3UC&) = {&CovW, &CovH, &CovZ, &Prob3xOy, &Prob3xOz, &Prob3yOz};
  const char* names[] = {"CovW", "CovH", "CovZ", "Prob3xOy", "Prob3xOz", "Prob3yOz"};
  const int k = static_cast<int>(state.range(0));
  for (auto _ : state) {
    VD out = stats[k](balls);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(names[k]) + ", balls 256^3");
  state.SetItemsProcessed(state.iterations() * 256 * 256 * 256);
}
BENCHMARK(BM_VolumeStatistic)->Name("VolumeStatistics")->DenseRange(0, 5)->Apply(WithMin);

}  // namespace

TAVREL_BENCHMARK_MAIN()
