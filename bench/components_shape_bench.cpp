// Shape measures on the standard blobs image (bench/standard_images.h) at
// 2048 x 2048 and 4096 x 4096: attribute openings, centres of inertia,
// perimeters, extreme points and geodesic lengths. Single-threaded; the
// input is built once per size, outside the timed loop.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <map>

#include <tavrel/components/extreme_points.h>
#include <tavrel/components/openings.h>
#include <tavrel/components/perimeters.h>
#include "standard_images.h"

namespace {

using tavrel::V2UC;
using tavrel::VD;

// try_emplace adds an empty image only when the side is new, and `made` then triggers the filling.
// Later insertions do not move the entries of a std::map, so a returned reference stays valid when
// another size is added.
const V2UC& Blobs(int side) {
  static std::map<int, V2UC> cache;
  auto [it, made] = cache.try_emplace(side);
  if (made) it->second = tavrel::bench::Blobs(side, side);
  return it->second;
}

// Op is a plain function taking just the image. The wrappers below bring library calls with extra
// arguments or output vectors to that one shape, so this loop serves every case.
template <class Op>
void Run(benchmark::State& state, Op op) {
  const int side = static_cast<int>(state.range(0));
  const V2UC& in = Blobs(side);
  for (auto _ : state) benchmark::DoNotOptimize(op(in));
  state.SetItemsProcessed(state.iterations() * int64_t{side} * side);
}

V2UC AreaOpening(const V2UC& in) { return tavrel::OuvCritSurf(in, 64, 0); }
// The output vectors start empty on each call, so the time to fill them belongs to the
// measurement. The other wrappers with output vectors work the same way.
V2UC Centres(const V2UC& in) {
  VD x, y;
  return tavrel::CentreInertieCC(in, x, y);
}
VD Local(const V2UC& in) { return tavrel::PerimetreCC(in, false); }
VD Walked(const V2UC& in) { return tavrel::PerimetreFreemanCC(in, false); }
VD Lengths(const V2UC& in) { return tavrel::LgeoCC(in); }
tavrel::V2I Extremes(const V2UC& in) {
  tavrel::VI X1, Y1, X2, Y2, Dist;
  return tavrel::PointsExtremesCC(in, X1, Y1, X2, Y2, Dist);
}
V2UC MorphoCentres(const V2UC& in) {
  tavrel::VI XM, YM;
  return tavrel::CentreMorphoCC(in, XM, YM);
}
V2UC FromCentres(const V2UC& in) {
  tavrel::VI X1, Y1, X2, Y2;
  return tavrel::NEWPointsExtremesCC(in, X1, Y1, X2, Y2);
}

// The captured function is passed to Run after the state, and the case name becomes part of the
// reported name, as in Run/OuvCritSurf_Blobs/2048.
#define TAVREL_CASE(name, op) \
  BENCHMARK_CAPTURE(Run, name, op)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)
TAVREL_CASE(OuvCritSurf_Blobs, AreaOpening);
TAVREL_CASE(CentreInertieCC_Blobs, Centres);
TAVREL_CASE(PerimetreCC_Blobs, Local);
TAVREL_CASE(PerimetreFreemanCC_Blobs, Walked);
TAVREL_CASE(LgeoCC_Blobs, Lengths);
TAVREL_CASE(PointsExtremesCC_Blobs, Extremes);
TAVREL_CASE(CentreMorphoCC_Blobs, MorphoCentres);
TAVREL_CASE(NEWPointsExtremesCC_Blobs, FromCentres);

}  // namespace

TAVREL_BENCHMARK_MAIN()
