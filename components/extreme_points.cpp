// Extreme points, geodesic lengths and morphological centres. Every sweep is
// one geodesic propagation over the whole image, seeded with one pixel per
// component, followed by one raster scan over the runs of the labelling
// that collects each component's farthest pixel: a double sweep costs two
// propagations whatever the number of components.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "../distance/detail/chamfer.h"
#include "../distance/geodesic.h"
#include "../intensity/transforms.h"
#include "detail/lengths.h"
#include "detail/run_labelling.h"
#include "extreme_points.h"

namespace tavrel {
namespace {

using detail::Run;
using detail::RunLabelling;

// The first pixel of each component in raster order.
void FirstPixels(const RunLabelling& L, VI& X, VI& Y) {
  X.assign(static_cast<size_t>(L.count), -1);
  Y.assign(static_cast<size_t>(L.count), -1);
  for (int y = 0; y < L.H; ++y) {
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      if (X[r->label - 1] < 0) {
        X[r->label - 1] = r->start;
        Y[r->label - 1] = y;
      }
    }
  }
}

// The farthest pixel of each component: the pixels are scanned row by row,
// and a pixel whose value(k, x, y) (k = label - 1) is strictly greater than its component's
// running maximum (from 0) becomes (X, Y), so ties keep the first pixel in
// scan order. Components without a value above 0 keep their (X, Y).
template <class T, class Value>
void Farthest(const RunLabelling& L, Value value, VI& X, VI& Y, std::vector<T>& best) {
  best.assign(static_cast<size_t>(L.count), T(0));
  for (int y = 0; y < L.H; ++y) {
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      const size_t k = static_cast<size_t>(r->label - 1);
      T m = best[k];
      int at = -1;
      for (int x = r->start; x < r->end; ++x) {
        const T v = value(k, x, y);
        if (v > m) {
          m = v;
          at = x;
        }
      }
      if (at >= 0) {
        best[k] = m;
        X[k] = at;
        Y[k] = y;
      }
    }
  }
}

// Farthest over the distances of a sweep, in chamfer units, or in pixel
// units (truncated) when `normalised`, which makes ties more frequent. Each
// run is searched for its largest distance first, and for the first pixel
// holding it only when that beats the running maximum. An unreached pixel
// counts as 2147483647 (2147483647 / 12 normalised), whatever the width of
// the field's values.
void FarthestIn(const RunLabelling& L, const detail::ChamferField& D, bool normalised, VI& X, VI& Y,
                VI& best) {
  best.assign(static_cast<size_t>(L.count), 0);
  int unreached = std::numeric_limits<int>::max();
  D.ForEachRow([&](int y, const auto* d) {
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(d)>>;
    unreached = std::numeric_limits<T>::max();
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      T m = d[r->start];
      for (int x = r->start + 1; x < r->end; ++x) m = std::max(m, d[x]);
      const size_t k = static_cast<size_t>(r->label - 1);
      const int v = normalised ? m / 12 : m;
      if (v <= best[k]) continue;
      int x = r->start;
      while ((normalised ? d[x] / 12 : d[x]) != v) ++x;
      best[k] = v;
      X[k] = x;
      Y[k] = y;
    }
  });
  const int wide = std::numeric_limits<int>::max();
  for (int& b : best)
    if (b == (normalised ? unreached / 12 : unreached)) b = normalised ? wide / 12 : wide;
}

void SetPoints(V2UC& image, const VI& X, const VI& Y, uint8_t v) {
  for (size_t k = 0; k < X.size(); ++k) image[Y[k]][X[k]] = v;
}

V2UC Markers(const RunLabelling& L, const VI& X1, const VI& Y1, const VI& X2, const VI& Y2) {
  V2UC out(static_cast<size_t>(L.H), VUC(static_cast<size_t>(L.W), 0));
  SetPoints(out, X1, Y1, 255);
  SetPoints(out, X2, Y2, 255);
  return out;
}

// The centre of each component: the truncated mean of the sums, or the
// midpoint of (X1, Y1) and (X2, Y2) where nothing was counted.
void MeanOrMidpoint(const std::vector<int64_t>& sx, const std::vector<int64_t>& sy,
                    const std::vector<int64_t>& count, const VI& X1, const VI& Y1, const VI& X2, const VI& Y2,
                    VI& XM, VI& YM) {
  XM.resize(count.size());
  YM.resize(count.size());
  for (size_t k = 0; k < count.size(); ++k) {
    if (count[k]) {
      XM[k] = static_cast<int>(sx[k] / count[k]);
      YM[k] = static_cast<int>(sy[k] / count[k]);
    } else {
      XM[k] = static_cast<int>((int64_t{X1[k]} + X2[k]) / 2);
      YM[k] = static_cast<int>((int64_t{Y1[k]} + Y2[k]) / 2);
    }
  }
}

// Morphological centres: the truncated mean position of the pixels of
// greatest depth, the depth being the chamfer distance to the pixels below
// 255 through the object.
void MorphoCentres(const V2UC& R, const RunLabelling& L, VI& XM, VI& YM) {
  const size_t n = static_cast<size_t>(L.count);
  std::vector<int64_t> sx(n, 0), sy(n, 0), count(n, 0);
  VI best(n, 0);
  if (n > 0) {
    const V2I D = ConstrainedDistance(R, Inv(R), false);
    for (int y = 0; y < L.H; ++y) {
      const int* d = D[y].data();
      for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
        const size_t k = static_cast<size_t>(r->label - 1);
        for (int x = r->start; x < r->end; ++x) {
          if (d[x] == best[k]) {
            sx[k] += x;
            sy[k] += y;
            ++count[k];
          }
          if (d[x] > best[k]) {
            sx[k] = x;
            sy[k] = y;
            count[k] = 1;
            best[k] = d[x];
          }
        }
      }
    }
  }
  // Every component has a pixel, so every count is at least 1.
  MeanOrMidpoint(sx, sy, count, VI(n, 0), VI(n, 0), VI(n, 0), VI(n, 0), XM, YM);
}

// The label of pixel (x, y): a binary search among the runs of row y.
int LabelAt(const RunLabelling& L, int x, int y) {
  const Run* b = L.RowBegin(y);
  const Run* e = L.RowEnd(y);
  while (b < e) {
    const Run* m = b + (e - b) / 2;
    if (m->end <= x) {
      b = m + 1;
    } else if (m->start > x) {
      e = m;
    } else {
      return m->label;
    }
  }
  return 0;
}

// How the seed of a component takes part in its sweep. The components are
// apart in the support: no support pixel of one touches a support pixel of
// another (8-connected components of a mask; 4-connected ones of a support
// whose diagonal-only links are cut). A seed outside the support feeds its
// support neighbours, which may belong to other components.
enum class Seed {
  Shared,  // in the component, or outside the support next to it and to no other: a seed of the shared
           // propagation
  None,    // in another component, or next to none of its own pixels: the component stays unreached
  Apart,   // outside the support, next to the component and to another: propagated alone
};

Seed SeedOf(const V2UC& S, const RunLabelling& L, int k, int sx, int sy) {
  if (S[sy][sx]) return LabelAt(L, sx, sy) == k ? Seed::Shared : Seed::None;
  bool mine = false, other = false;
  for (int y = std::max(sy - 1, 0); y <= std::min(sy + 1, L.H - 1); ++y) {
    for (int x = std::max(sx - 1, 0); x <= std::min(sx + 1, L.W - 1); ++x) {
      if (!S[y][x]) continue;
      const int l = LabelAt(L, x, y);
      mine = mine || l == k;
      other = other || l != k;
    }
  }
  return !mine ? Seed::None : other ? Seed::Apart : Seed::Shared;
}

// The distance of component k from (sx, sy) through its own support pixels
// alone, in a cut-out of its bounding box grown by one pixel (which holds
// the seed), written into D at every pixel of the component.
void DistanceApart(const V2UC& S, const RunLabelling& L, const detail::RunsByComponent& runs,
                   const detail::Extent& box, int k, int sx, int sy, detail::ChamferField& D) {
  const int x0 = std::max(box.x1 - 1, 0), y0 = std::max(box.y1 - 1, 0);
  const int x1 = std::min(box.x2 + 1, L.W - 1), y1 = std::min(box.y2 + 1, L.H - 1);
  V2UC support(static_cast<size_t>(y1 - y0 + 1), VUC(static_cast<size_t>(x1 - x0 + 1), 0));
  V2UC seed = support;
  for (int i = runs.first[k - 1]; i < runs.first[k]; ++i) {
    const Run& r = L.runs[runs.index[i]];
    const uint8_t* in = S[runs.row[i]].data();
    uint8_t* out = support[runs.row[i] - y0].data() - x0;
    for (int x = r.start; x < r.end; ++x) out[x] = in[x];
  }
  seed[sy - y0][sx - x0] = 255;
  const V2I Dk = ConstrainedDistance(support, seed, false);
  for (int i = runs.first[k - 1]; i < runs.first[k]; ++i) {
    const Run& r = L.runs[runs.index[i]];
    D.Paste(r.start, runs.row[i], Dk[runs.row[i] - y0].data() + (r.start - x0), r.end - r.start);
  }
}

// The geodesic distance inside the support S (the support of D) from the
// seed (X[k], Y[k]) of every component k + 1 of L, each seed feeding its own
// component only: one propagation for all the seeds that can feed no other
// component, and one per component whose seed also touches another (rare),
// in a cut-out.
void SweepDistance(const V2UC& S, const RunLabelling& L, const VI& X, const VI& Y, detail::ChamferField& D) {
  std::vector<std::pair<int, int>> seeds;
  std::vector<int> apart;
  seeds.reserve(static_cast<size_t>(L.count));
  for (int k = 1; k <= L.count; ++k) {
    const Seed s = SeedOf(S, L, k, X[k - 1], Y[k - 1]);
    if (s == Seed::Shared) seeds.emplace_back(X[k - 1], Y[k - 1]);
    if (s == Seed::Apart) apart.push_back(k);
  }
  D.Propagate(seeds);
  if (!apart.empty()) {
    const detail::RunsByComponent runs(L);
    const std::vector<detail::Extent> box = detail::Extents(L);
    for (int k : apart) DistanceApart(S, L, runs, box[k - 1], k, X[k - 1], Y[k - 1], D);
  }
}

// The double sweep over the support S: (X1, Y1) from the start points given
// in it (the first pixel of each component unless the caller set others) to
// the farthest pixel, then from (X1, Y1) to the farthest pixel (X2, Y2) at
// distance far, in pixel units when `normalised`. Both sweeps propagate in
// D (on S), which holds the second sweep's distances in chamfer units
// afterwards.
void DoubleSweep(const V2UC& S, const RunLabelling& L, bool normalised, VI& X1, VI& Y1, VI& X2, VI& Y2,
                 VI& far, detail::ChamferField& D) {
  far.assign(X1.size(), 0);
  X2 = X1;
  Y2 = Y1;
  if (L.count == 0) return;
  SweepDistance(S, L, X1, Y1, D);
  FarthestIn(L, D, normalised, X1, Y1, far);
  X2 = X1;
  Y2 = Y1;
  SweepDistance(S, L, X1, Y1, D);
  FarthestIn(L, D, normalised, X2, Y2, far);
}

// The double sweep from the first pixel of every component.
void FirstPixelSweep(const V2UC& S, const RunLabelling& L, bool normalised, VI& X1, VI& Y1, VI& X2, VI& Y2,
                     VI& far, detail::ChamferField& D) {
  FirstPixels(L, X1, Y1);
  DoubleSweep(S, L, normalised, X1, Y1, X2, Y2, far, D);
}

}  // namespace

namespace detail {

void GeodesicLengths(const V2UC& R, const RunLabelling& L, VD& Lgeo, VD& Leuc, VD& Tor, V2UC* markers) {
  VI X1, Y1, X2, Y2, far;
  detail::ChamferField D(R);
  FirstPixelSweep(R, L, false, X1, Y1, X2, Y2, far, D);
  const size_t n = X1.size();
  Lgeo.resize(n);
  Leuc.resize(n);
  Tor.resize(n);
  for (size_t k = 0; k < n; ++k) {
    Lgeo[k] = far[k] / 12.0;
    const double dx = static_cast<double>(X1[k]) - X2[k], dy = static_cast<double>(Y1[k]) - Y2[k];
    Leuc[k] = std::sqrt(dx * dx + dy * dy);
    Tor[k] = Leuc[k] > 0 && Leuc[k] < Lgeo[k] ? Lgeo[k] / Leuc[k] : 1.0;
  }
  if (markers) *markers = Markers(L, X1, Y1, X2, Y2);
}

}  // namespace detail

V2UC PointsExtremesCC(const V2UC& I, VD& Lgeo, VD& Leuc, VD& Tor) {
  const detail::RectangularLabelling M(I, detail::Connectivity::Eight);
  V2UC markers;
  detail::GeodesicLengths(M.R, M.L, Lgeo, Leuc, Tor, &markers);
  return markers;
}

V2UC PointsExtremesCC(const V2UC& I) {
  VD Lgeo, Leuc, Tor;
  return PointsExtremesCC(I, Lgeo, Leuc, Tor);
}

VD LgeoCC(const V2UC& I) {
  VD Lgeo, Leuc, Tor;
  PointsExtremesCC(I, Lgeo, Leuc, Tor);
  return Lgeo;
}

VD LeucCC(const V2UC& I) {
  VD Lgeo, Leuc, Tor;
  PointsExtremesCC(I, Lgeo, Leuc, Tor);
  return Leuc;
}

VD TorCC(const V2UC& I) {
  VD Lgeo, Leuc, Tor;
  PointsExtremesCC(I, Lgeo, Leuc, Tor);
  return Tor;
}

V2I PointsExtremesCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2, VI& Dist) {
  const detail::RectangularLabelling M(I, detail::Connectivity::Eight);
  const V2UC& R = M.R;
  const RunLabelling& L = M.L;
  VI far;
  detail::ChamferField D(R);
  FirstPixelSweep(R, L, false, X1, Y1, X2, Y2, far, D);
  Dist.resize(far.size());
  for (size_t k = 0; k < far.size(); ++k) Dist[k] = far[k] / 12;
  return detail::LabelImageOf(L);
}

V2I PointsExtremesCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2) {
  VI Dist;
  return PointsExtremesCC(I, X1, Y1, X2, Y2, Dist);
}

V2I PointsExtremesCC_Obj4C(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2) {
  const detail::RectangularLabelling M(I, detail::Connectivity::Four);
  const V2UC& R = M.R;
  const RunLabelling& L = M.L;
  // The support with its diagonal-only links cut, as ConstrainedDistance_Obj4C
  // cuts it: without start pixels it reads -1 exactly off that support.
  V2UC S(static_cast<size_t>(L.H), VUC(static_cast<size_t>(L.W), 0));
  if (L.count > 0) {
    const V2I cut = ConstrainedDistance_Obj4C(R, S, false);
    for (int y = 0; y < L.H; ++y)
      for (int x = 0; x < L.W; ++x) S[y][x] = cut[y][x] != -1 ? 255 : 0;
  }
  // A start pixel that the cutting removes still feeds its support
  // neighbours, which may lie in another 4-connected component: each sweep
  // keeps every seed to its own component.
  VI far;
  detail::ChamferField D(S);
  FirstPixelSweep(S, L, false, X1, Y1, X2, Y2, far, D);
  return detail::LabelImageOf(L);
}

V2I PointsExtremesEtCentreMorphoCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2, VI& XM, VI& YM) {
  const detail::RectangularLabelling M(I, detail::Connectivity::Eight);
  const V2UC& R = M.R;
  const RunLabelling& L = M.L;
  VI far;
  detail::ChamferField D(R);
  FirstPixelSweep(R, L, true, X1, Y1, X2, Y2, far, D);
  // The pixels at exactly half the length (in pixel units) from (X1, Y1).
  const size_t n = far.size();
  std::vector<int64_t> sx(n, 0), sy(n, 0), count(n, 0);
  D.ForEachRow([&](int y, const auto* d) {
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      const size_t k = static_cast<size_t>(r->label - 1);
      const int half = far[k] / 2;
      for (int x = r->start; x < r->end; ++x) {
        if (d[x] / 12 == half) {
          sx[k] += x;
          sy[k] += y;
          ++count[k];
        }
      }
    }
  });
  MeanOrMidpoint(sx, sy, count, X1, Y1, X2, Y2, XM, YM);
  return detail::LabelImageOf(L);
}

V2UC CentreMorphoCC(const V2UC& I, VI& XM, VI& YM) {
  const detail::RectangularLabelling M(I, detail::Connectivity::Eight);
  const V2UC& R = M.R;
  const RunLabelling& L = M.L;
  MorphoCentres(R, L, XM, YM);
  V2UC out(static_cast<size_t>(L.H), VUC(static_cast<size_t>(L.W), 0));
  SetPoints(out, XM, YM, 255);
  return out;
}

namespace {

// The double sweep from the morphological centres: sweeps(R, L, XM, YM, X1,
// Y1, X2, Y2) runs both sweeps with (X1, Y1) first set to the centres.
// Returns the marker image of both extreme points.
template <class Sweeps>
V2UC FromCentres(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2, Sweeps sweeps) {
  const detail::RectangularLabelling M(I, detail::Connectivity::Eight);
  VI XM, YM;
  MorphoCentres(M.R, M.L, XM, YM);
  X1 = XM;
  Y1 = YM;
  X2 = X1;
  Y2 = Y1;
  if (M.L.count > 0) sweeps(M.R, M.L, XM, YM, X1, Y1, X2, Y2);
  return Markers(M.L, X1, Y1, X2, Y2);
}

}  // namespace

V2UC NEWPointsExtremesCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2) {
  // The sweeps from the centres, each fed only into its own component: a
  // centre inside another component, or next to none of its own pixels,
  // leaves its component unreached.
  return FromCentres(
      I, X1, Y1, X2, Y2,
      [](const V2UC& R, const RunLabelling& L, const VI&, const VI&, VI& X1, VI& Y1, VI& X2, VI& Y2) {
        VI far;
        detail::ChamferField D(R);
        DoubleSweep(R, L, true, X1, Y1, X2, Y2, far, D);
      });
}

V2UC NEWPointsExtremesCCConvexe(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2) {
  return FromCentres(
      I, X1, Y1, X2, Y2,
      [](const V2UC&, const RunLabelling& L, const VI& XM, const VI& YM, VI& X1, VI& Y1, VI& X2, VI& Y2) {
        // Squared straight-line distance from the point (X0, Y0) of
        // each component, formed in 64-bit integers and compared as a
        // double.
        auto from = [](const VI& X0, const VI& Y0) {
          return [&X0, &Y0](size_t k, int x, int y) {
            const int64_t dx = x - int64_t{X0[k]}, dy = y - int64_t{Y0[k]};
            return static_cast<double>(dx * dx + dy * dy);
          };
        };
        std::vector<double> best;
        Farthest<double>(L, from(XM, YM), X1, Y1, best);
        X2 = X1;
        Y2 = Y1;
        Farthest<double>(L, from(X1, Y1), X2, Y2, best);
      });
}

}  // namespace tavrel
