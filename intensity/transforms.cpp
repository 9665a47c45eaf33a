#include "transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <type_traits>

#include "../containers/detail/raster.h"

namespace tavrel {
namespace {

using detail::Leaf;
using detail::MapRaster;
using detail::VisitRaster;

// Largest (Top) or smallest pixel; NaN never takes part.
template <bool Top, class Image>
Leaf<Image> Extreme(const Image& I) {
  using T = Leaf<Image>;
  const auto r = detail::FindRange(I, [](T v) {
    if constexpr (std::is_floating_point_v<T>) return !std::isnan(v);
    return true;
  });
  if constexpr (std::is_floating_point_v<T>) {
    if (!r.any && r.seen) return std::numeric_limits<T>::quiet_NaN();
  }
  return Top ? r.hi : r.lo;
}

template <class Image>
Image ComplementBytes(const Image& I) {
  return MapRaster<uint8_t>(I, [](uint8_t v) { return static_cast<uint8_t>(255 - v); });
}

// ValMax(I) - v: never negative; computed in a wider type so that an int
// range beyond 2^31 - 1 saturates instead of overflowing.
template <class Image>
Image ComplementFromMax(const Image& I) {
  using T = Leaf<Image>;
  const T top = Extreme<true>(I);
  return MapRaster<T>(I, [top](T v) -> T {
    if constexpr (std::is_integral_v<T>) {
      const int64_t d = static_cast<int64_t>(top) - v;
      return static_cast<T>(std::min<int64_t>(d, std::numeric_limits<T>::max()));
    } else {
      return top - v;
    }
  });
}

// Sliding-window extreme under `better` with a monotone queue of indices
// (kept in a flat buffer: every index is pushed and popped at most once).
// The queue holds candidate indices whose values are strictly ordered by
// `better` from front to back; the front is the extreme of the window.
template <class Better>
VD SlidingExtreme(const VD& a, int w, Better better) {
  VD r = a;
  const int n = static_cast<int>(a.size());
  if (n <= 1 || w < 1 || w > n) return r;
  std::vector<int> q(static_cast<std::size_t>(n));
  int head = 0, tail = 0;  // queue is q[head, tail)
  for (int i = 0; i < n; ++i) {
    while (tail > head && !better(a[q[tail - 1]], a[i])) --tail;
    q[tail++] = i;
    if (q[head] <= i - w) ++head;
    if (i >= w - 1) r[i - w + 1] = a[q[head]];
  }
  return r;
}

}  // namespace

int ValMax(const V2UC& I) { return Extreme<true>(I); }
int ValMax(const V2I& I) { return Extreme<true>(I); }
double ValMax(const V2D& I) { return Extreme<true>(I); }
int ValMin(const V2UC& I) { return Extreme<false>(I); }
int ValMin(const V2I& I) { return Extreme<false>(I); }
double ValMin(const V2D& I) { return Extreme<false>(I); }

V2UC Inv(const V2UC& I) { return ComplementBytes(I); }
V3UC Inv(const V3UC& I) { return ComplementBytes(I); }
V2I Inv(const V2I& I) { return ComplementFromMax(I); }
V2D Inv(const V2D& I) { return ComplementFromMax(I); }

VD Inv(const VD& I) {
  if (I.size() < 2) return I;
  return MapRaster<double>(I, [](double v) { return -v; });
}

V2UC DynamiqueCorrection(V2UC& I) {
  const int largest = ValMax(I), smallest = ValMin(I);
  if (largest - smallest == 0) return I;
  // The stretch of each of the 256 byte values, computed once.
  std::array<uint8_t, 256> lut{};
  for (int v = smallest; v <= largest; ++v)
    lut[v] = static_cast<uint8_t>((v - smallest) * 255.0 / (largest - smallest));
  VisitRaster(I, [&lut](uint8_t& v) { v = lut[v]; });
  return I;
}

VUC MiseEnCorrespondanceL1(const VUC& ref, const VUC& A, double& score) {
  if (ref.size() != A.size()) return A;
  const int n = static_cast<int>(A.size());
  score = 0.0;
  double bestMean = n * 10000.0;
  int best = 0;
  for (int s = -(n / 2); s <= n / 2 - 1; ++s) {
    // Positions i with 0 < i + s < n.
    const int i0 = std::max(0, 1 - s), i1 = std::min(n - 1, n - 1 - s);
    if (i1 < i0) continue;  // no overlap: nothing to compare, no evidence for this shift
    int64_t sum = 0;
    for (int i = i0; i <= i1; ++i) sum += std::abs(ref[i] - A[i + s]);
    const double mean = static_cast<double>(sum) / (i1 - i0 + 1);
    if (mean < bestMean) {
      bestMean = mean;
      best = s;
      score = mean;
    }
  }
  VUC r(A.size(), 0);
  for (int i = std::max(0, 1 - best); i < std::min(n, n - best); ++i) r[i] = A[i + best];
  return r;
}

VUC MiseEnCorrespondanceL1(const VUC& ref, const VUC& A) {
  double score = 0.0;
  return MiseEnCorrespondanceL1(ref, A, score);
}

VD StreamMax(const VD& a, int w) { return SlidingExtreme(a, w, std::greater<double>()); }

}  // namespace tavrel
