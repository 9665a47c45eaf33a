// Number reading and writing throughput, against the C library's strtod and
// snprintf on the same texts and values (C locale, single thread).
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <tavrel/io/numbers.h>

namespace {

// Texts as instrument exports and curve files hold them, made once with a fixed seed.
const std::vector<std::string>& Texts() {
  // Built on the first call and shared by every benchmark, so the parsers all read the same 4096
  // strings and their rates can be compared.
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> value(-1e4, 1e4);
    std::vector<std::string> out;
    for (int i = 0; i < 4096; ++i) {
      char buf[64];
      // Every fourth text is in scientific form, 1024 of the 4096, and the rest have six decimals:
      // 1234.5 becomes 1.234500e+03 or 1234.500000. The longest fixed text, -10000.000000, takes
      // 13 characters, well inside the buffer.
      std::snprintf(buf, sizeof buf, i % 4 == 0 ? "%.6e" : "%.6f", value(rng));
      out.emplace_back(buf);
    }
    return out;
  }();
  return texts;
}

void BM_ParseDoublePlain(benchmark::State& state) {
  const tavrel::NumberConventions en = tavrel::NumberConventions::English();
  for (auto _ : state) {
    for (const std::string& t : Texts())
      benchmark::DoNotOptimize(tavrel::ParseDouble(t, en, tavrel::NumberStyle::kPlain));
  }
  // One item is one number: each pass over the loop handles all 4096 texts, so 10 iterations count
  // as 40960 items and the reported rate is numbers per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
}
BENCHMARK(BM_ParseDoublePlain);

// Worst tolerant case for point texts: the first attempt (French) fails.
void BM_GetDoubleFromStrThirdAttempt(benchmark::State& state) {
  const tavrel::NumberConventions fr = tavrel::NumberConventions::French();
  for (auto _ : state) {
    for (const std::string& t : Texts()) benchmark::DoNotOptimize(tavrel::GetDoubleFromStr(t, fr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
}
BENCHMARK(BM_GetDoubleFromStrThirdAttempt);

void BM_Strtod(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : Texts()) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Texts().size()));
}
BENCHMARK(BM_Strtod);

// The numbers to format are read back from Texts(), so they carry the rounding of the printed
// forms: a scientific text leaves seven significant digits, a fixed one at most ten.
const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::vector<double> out;
    for (const std::string& t : Texts()) out.push_back(std::strtod(t.c_str(), nullptr));
    return out;
  }();
  return values;
}

void BM_FormatGeneral(benchmark::State& state) {
  const tavrel::NumberConventions en = tavrel::NumberConventions::English();
  for (auto _ : state) {
    for (double v : Values()) benchmark::DoNotOptimize(tavrel::FormatGeneral(v, en));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Values().size()));
}
BENCHMARK(BM_FormatGeneral);

void BM_FormatFixed2(benchmark::State& state) {
  const tavrel::NumberConventions en = tavrel::NumberConventions::English();
  for (auto _ : state) {
    for (double v : Values()) benchmark::DoNotOptimize(tavrel::FormatFixed2(v, en));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Values().size()));
}
BENCHMARK(BM_FormatFixed2);

void BM_SnprintfG15(benchmark::State& state) {
  for (auto _ : state) {
    for (double v : Values()) {
      // The longest %.15G text of a finite double is 22 characters: sign, digit, point, 14
      // decimals, E, exponent sign and three exponent digits.
      char buf[40];
      benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.15G", v));
      // Building a string puts its construction into the measured time and makes the characters in
      // buf count as used, not just the length that snprintf returns.
      benchmark::DoNotOptimize(std::string(buf));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Values().size()));
}
BENCHMARK(BM_SnprintfG15);

}  // namespace

TAVREL_BENCHMARK_MAIN()
