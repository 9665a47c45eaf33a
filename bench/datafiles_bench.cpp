// Data files at the sizes of real exports: a 50 MB two-column export written
// by SauvegardeARW and read by the column and ARW readers, and a curve file of
// 100 curves of 100000 points written in the dot form and read by LectureCUR.
// Throughput in bytes per second of file; the comparison with numpy.loadtxt
// on the same numbers is in bench/peers_datafiles.py.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <tavrel/datafiles/curves.h>
#include <tavrel/datafiles/exports.h>
#include "bench_main.h"
#include "scratch.h"

namespace {

using namespace tavrel;

// A measured trace: time in minutes at 200 samples a minute and a smooth
// signal rounded to four decimals, as an instrument writes them.
void Trace(size_t n, size_t offset, VD& x, VD& y) {
  x.resize(n);
  y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const double k = static_cast<double>(i + offset);
    x[i] = static_cast<double>(i) / 200.0;
    y[i] = std::round((1000.0 + 100.0 * std::sin(k * 0.001) + 7.0 * std::sin(k * 0.37)) * 1e4) / 1e4;
  }
}

constexpr size_t kExportPoints = 2500000;  // about 50 MB of "x;y" lines
constexpr size_t kCurves = 100, kCurvePoints = 100000;

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

const std::string& ExportFile() {
  static const std::string path = [] {
    const std::string p = bench::ScratchPath("export.arw");
    VD x, y;
    Trace(kExportPoints, 0, x, y);
    SauvegardeARW(p, x, y);
    return p;
  }();
  return path;
}

// The x and y vectors of every curve, made once.
const std::vector<std::pair<VD, VD>>& Curves() {
  static const std::vector<std::pair<VD, VD>> curves = [] {
    std::vector<std::pair<VD, VD>> out(kCurves);
    for (size_t c = 0; c < kCurves; ++c) Trace(kCurvePoints, c * kCurvePoints, out[c].first, out[c].second);
    return out;
  }();
  return curves;
}

void WriteCurves(const std::string& path) {
  TextWriter sw(path, WriteMode::kReplace);
  for (size_t c = 0; c < kCurves; ++c)
    SauvegardeForceDotCUR(sw, Curves()[c].first, Curves()[c].second, 2, static_cast<uint8_t>(c), 0, 0, 255);
  sw.Close();
}

const std::string& CurveFile() {
  static const std::string path = [] {
    const std::string p = bench::ScratchPath("curves.cur");
    WriteCurves(p);
    return p;
  }();
  return path;
}

void BM_SauvegardeARW(benchmark::State& state) {
  VD x, y;
  Trace(kExportPoints, 0, x, y);
  const std::string path = bench::ScratchPath("written.arw");
  for (auto _ : state) SauvegardeARW(path, x, y);
  state.SetBytesProcessed(state.iterations() * FileSize(path));
  std::remove(path.c_str());
}
BENCHMARK(BM_SauvegardeARW)->Unit(benchmark::kMillisecond);

void BM_LectureColonneFromFile(benchmark::State& state) {
  const std::string& path = ExportFile();  // written before the timing
  VD x, y;
  for (auto _ : state) benchmark::DoNotOptimize(LectureColonneFromFile(path, 0, x, 1, y, "", ';'));
  state.SetBytesProcessed(state.iterations() * FileSize(ExportFile()));
}
BENCHMARK(BM_LectureColonneFromFile)->Unit(benchmark::kMillisecond);

void BM_LectureARW(benchmark::State& state) {
  const std::string& path = ExportFile();
  VD x, y;
  for (auto _ : state) benchmark::DoNotOptimize(LectureARW(path, x, y));
  state.SetBytesProcessed(state.iterations() * FileSize(ExportFile()));
}
BENCHMARK(BM_LectureARW)->Unit(benchmark::kMillisecond);

void BM_SauvegardeForceDotCUR(benchmark::State& state) {
  const std::string path = bench::ScratchPath("written.cur");
  Curves();  // made before the timing
  for (auto _ : state) WriteCurves(path);
  state.SetBytesProcessed(state.iterations() * FileSize(path));
  std::remove(path.c_str());
}
BENCHMARK(BM_SauvegardeForceDotCUR)->Unit(benchmark::kMillisecond);

void BM_LectureCUR(benchmark::State& state) {
  const std::string& path = CurveFile();
  std::vector<VD> x, y;
  for (auto _ : state) benchmark::DoNotOptimize(LectureCUR(path, x, y));
  state.SetBytesProcessed(state.iterations() * FileSize(CurveFile()));
}
BENCHMARK(BM_LectureCUR)->Unit(benchmark::kMillisecond);

// Removes the scratch files once every benchmark has run.
struct Cleanup {
  ~Cleanup() {
    std::remove(bench::ScratchPath("export.arw").c_str());
    std::remove(bench::ScratchPath("curves.cur").c_str());
  }
} cleanup;

}  // namespace

TAVREL_BENCHMARK_MAIN()
