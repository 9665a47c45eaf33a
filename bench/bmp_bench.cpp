// Picture reading and writing on program-sized pictures: the 8-bit palette
// BMP read as one plane (what the program does with its input), a 24-bit BMP
// read as four planes, and three planes written as a 24-bit BMP.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <tavrel/io/bmp.h>
#include "bench_main.h"
#include "scratch.h"
#include "standard_images.h"

namespace {

using namespace tavrel;

// An 8-bit palette BMP of W x H with an identity grey palette, rows bottom-up.
void WriteGrey8(const std::string& path, const V2UC& im) {
  const int W = GetW(im), H = GetH(im);
  // BMP rows are padded to a multiple of four bytes, and this rounds W up to one: 1021 gives 1024,
  // while 1024 stays as it is.
  const int stride = (W + 3) & ~3;
  // Pixels begin after the 14-byte file header, the 40-byte info header and 256 palette entries of
  // 4 bytes, so at byte 1078. A 1024 x 512 picture then takes 1078 + 524288 = 525366 bytes.
  const uint32_t offset = 14 + 40 + 1024, size = offset + static_cast<uint32_t>(stride) * H;
  std::vector<uint8_t> h(offset, 0);
  // Stores the low byte first whatever the byte order of the machine, as the format requires: 1078
  // (0x436) becomes 36 04 00 00.
  auto put32 = [&](int at, uint32_t v) {
    for (int k = 0; k < 4; ++k) h[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  h[0] = 'B';
  h[1] = 'M';
  put32(2, size);
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(W));
  // A positive height declares the rows bottom-up, so the row loop below has to run from H - 1
  // down to 0.
  put32(22, static_cast<uint32_t>(H));
  h[26] = 1;
  h[28] = 8;
  // Entry i has blue, green and red equal to i, so a pixel's index is also its grey level. The
  // fourth byte of each entry stays 0.
  for (int i = 0; i < 256; ++i) h[54 + 4 * i] = h[55 + 4 * i] = h[56 + 4 * i] = static_cast<uint8_t>(i);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(h.data(), 1, h.size(), f);
  // The copy below fills only the first W bytes, so the padding at the end of this reused row
  // stays zero.
  std::vector<uint8_t> row(stride, 0);
  for (int y = H - 1; y >= 0; --y) {
    std::copy(im[y].begin(), im[y].end(), row.begin());
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
}

void BM_ReadGrey8Plane(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const std::string path = bench::ScratchPath("grey8.bmp");
  // Google Benchmark can call this function several times while it settles the iteration count, so
  // each call writes its own file before the loop and removes it after.
  WriteGrey8(path, bench::Noise(W, H, 1));
  for (auto _ : state) benchmark::DoNotOptimize(BmpToV2UC(path, 3));
  state.SetItemsProcessed(state.iterations() * W * H);
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadGrey8Plane)->Args({1024, 512})->Args({4096, 2048})->Unit(benchmark::kMillisecond);

void BM_ReadColour24FourPlanes(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const std::string path = bench::ScratchPath("rgb24.bmp");
  // Three different seeds give three different planes.
  V2UCToBmp(bench::Noise(W, H, 1), bench::Noise(W, H, 2), bench::Noise(W, H, 3), path);
  V2UC IM, IR, IG, IB;
  for (auto _ : state) benchmark::DoNotOptimize(BmpToV2UC(path, IM, IR, IG, IB));
  state.SetItemsProcessed(state.iterations() * W * H);
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadColour24FourPlanes)->Args({1024, 512})->Args({4096, 2048})->Unit(benchmark::kMillisecond);

void BM_WriteColour24(benchmark::State& state) {
  const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
  const std::string path = bench::ScratchPath("out.bmp");
  const V2UC r = bench::Noise(W, H, 1), g = bench::Noise(W, H, 2), b = bench::Noise(W, H, 3);
  // Every iteration writes to the same path, so a single file is left to remove after the loop.
  for (auto _ : state) benchmark::DoNotOptimize(V2UCToBmp(r, g, b, path));
  state.SetItemsProcessed(state.iterations() * W * H);
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteColour24)->Args({1024, 512})->Args({4096, 2048})->Unit(benchmark::kMillisecond);

}  // namespace

TAVREL_BENCHMARK_MAIN()
