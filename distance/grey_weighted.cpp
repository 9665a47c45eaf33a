// Grey-weighted distances: the exact transform by a bucket queue (one
// template over the element type of Start), and the raster-sweep
// approximation.
//
// Exact transform. The least path sums do not depend on the order in which
// pixels are expanded: every value a pixel takes is the start value plus the
// step costs summed along some path, double rounding included, and once no
// pixel can lower a neighbour each pixel holds the least such sum (adding a
// cost is monotone in the running sum). So any label-correcting order gives
// the same doubles, and the cheapest is used: buckets by the integer part of
// the distance, served in increasing order. Every step costs at least 1, so
// a pixel in the bucket being served cannot be lowered by a pixel of that
// bucket or a later one: it is final, and it is expanded once. Pushes land
// at most 256 buckets ahead (the dearest step costs sqrt(255^2 + 2)), so a
// ring of 512 buckets holds them; start values more than 511 above the
// lowest are sorted and brought into the ring as it reaches them.
#include "grey_weighted.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "detail/grid.h"

namespace tavrel {

namespace {

using detail::PaddedGrid;

constexpr double kFar = std::numeric_limits<double>::max();

// floor(v) for |v| below 2^63.
inline int64_t FloorOf(double v) {
  const int64_t t = static_cast<int64_t>(v);
  return t - (static_cast<double>(t) > v ? 1 : 0);
}

template <class Index>
class BucketRing {
 public:
  static constexpr int64_t kSize = 512;

  void Push(int64_t key, Index p) {
    ring_[static_cast<uint64_t>(key) & (kSize - 1)].push_back(p);
    ++pending_;
  }
  std::vector<Index>& At(int64_t key) { return ring_[static_cast<uint64_t>(key) & (kSize - 1)]; }
  size_t pending_ = 0;

 private:
  std::vector<Index> ring_[kSize];
};

template <class S, class Index>
V2D Exact(const PaddedGrid& g, const V2UC& support, const std::vector<std::vector<S>>& start, bool binaire) {
  // Padded rasters: the grey heights (0 outside and on the padding) and the
  // distances (-1 outside, the far value inside, the start values).
  std::vector<uint8_t> grey(g.size, 0);
  std::vector<double> d(g.size, -1.0);
  double lowest = kFar;
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    const uint8_t* s = detail::RowPtr(support, y, z);
    const S* t = detail::RowPtr(start, y, z);
    std::copy(s, s + g.W, grey.begin() + static_cast<ptrdiff_t>(base));
    for (int x = 0; x < g.W; ++x) {
      double v = s[x] ? kFar : -1.0;
      if (t[x]) {
        v = binaire ? 0.0 : static_cast<double>(t[x]) - 1.0;
        lowest = std::min(lowest, v);
      }
      d[base + x] = v;
    }
  });
  auto result = [&] {
    V2D D = detail::CreateBox<V2D>(g);
    detail::ForEachRow(g, [&](int z, int y, size_t base) {
      const auto from = d.begin() + static_cast<ptrdiff_t>(base);
      std::copy(from, from + g.W, detail::RowPtr(D, y, z));
    });
    return D;
  };
  if (lowest == kFar) return result();  // no start pixel

  // Start pixels into the ring, or into the sorted list of later ones.
  BucketRing<Index> ring;
  int64_t current = FloorOf(lowest);
  std::vector<std::pair<double, Index>> later;
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    const S* t = detail::RowPtr(start, y, z);
    for (int x = 0; x < g.W; ++x) {
      if (!t[x]) continue;
      const int64_t key = FloorOf(d[base + x]);
      if (key < current + BucketRing<Index>::kSize)
        ring.Push(key, static_cast<Index>(base + x));
      else
        later.push_back({d[base + x], static_cast<Index>(base + x)});
    }
  });
  std::sort(later.begin(), later.end());

  // Step costs by the grey difference, edge and corner steps.
  double edge[256], corner[256];
  for (int k = 0; k < 256; ++k) {
    edge[k] = std::sqrt(static_cast<double>(k * k) + 1.0);
    corner[k] = std::sqrt(static_cast<double>(k * k) + 2.0);
  }
  detail::Step steps[8];
  detail::Neighbours(g, detail::kAxisZ, detail::kAxisX, detail::kAxisY, steps);
  ptrdiff_t offset[8], rows[3];
  const double* cost[8];
  for (int k = 0, r = 0; k < 8; ++k) {
    offset[k] = steps[k].offset;
    cost[k] = steps[k].kind == 1 ? edge : corner;
    if (steps[k].dx == -1) rows[r++] = steps[k].offset;
  }

  size_t next = 0;
  for (;;) {
    while (next < later.size() && FloorOf(later[next].first) < current + BucketRing<Index>::kSize) {
      const auto [v, p] = later[next++];
      if (d[p] == v) ring.Push(FloorOf(v), p);
    }
    if (ring.pending_ == 0) {
      if (next == later.size()) break;
      current = FloorOf(later[next].first);
      continue;
    }
    std::vector<Index>& bucket = ring.At(current);
    for (size_t i = 0; i < bucket.size(); ++i) {
      --ring.pending_;
      // Entries of a bucket lie anywhere in the image: the neighbourhood of
      // an entry a few places ahead is prefetched.
      if (i + detail::kPrefetchAhead < bucket.size()) {
        const Index ahead = bucket[i + detail::kPrefetchAhead];
        for (ptrdiff_t r : rows) {
          __builtin_prefetch(d.data() + ahead + r, 1);
          __builtin_prefetch(grey.data() + ahead + r);
        }
      }
      const Index p = bucket[i];
      const double dp = d[p];
      // An entry whose pixel has been lowered into an earlier bucket since.
      if (FloorOf(dp) != current) continue;
      const int gp = grey[p];
      for (int k = 0; k < 8; ++k) {
        const Index q = static_cast<Index>(p + offset[k]);
        const int gq = grey[q];
        if (gq == 0) continue;
        const double c = dp + cost[k][gp > gq ? gp - gq : gq - gp];
        if (d[q] > c) {
          d[q] = c;
          ring.Push(FloorOf(c), q);
        }
      }
    }
    bucket.clear();
    ++current;
  }

  return result();
}

template <class S>
V2D GreyDistance(const V2UC& Support, const std::vector<std::vector<S>>& Start, bool binaire) {
  const PaddedGrid g = detail::GridOf(Support);
  if (!detail::IsBox(Support, g.W, g.H) || !detail::IsBox(Start, g.W, g.H)) return {};
  if (g.Empty()) return detail::CreateBox<V2D>(g);
  if (g.size < std::numeric_limits<uint32_t>::max()) return Exact<S, uint32_t>(g, Support, Start, binaire);
  return Exact<S, uint64_t>(g, Support, Start, binaire);
}

}  // namespace

V2D DistanceTransformGray(const V2UC& Support, const V2UC& Start, bool binaire) {
  return GreyDistance(Support, Start, binaire);
}

V2D DistanceTransformGray(const V2UC& Support, const V2I& Start, bool binaire) {
  return GreyDistance(Support, Start, binaire);
}

// Sweeps in place on the result rows. The horizontal sweeps carry a value
// along a row (one dependent add and compare per pixel); the vertical ones
// take a whole row from the row before it.
V2D FastGreyDistanceTransform(const V2UC& I, const V2UC& Start, double s, int nbit) {
  const int W = GetW(I), H = GetH(I);
  if (!detail::IsBox(I, W, H) || !detail::IsBox(Start, W, H)) return {};
  V2D D = CreateV2D(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) D[y][x] = Start[y][x] ? 0.0 : kFar;
  // cost[255 + d]: the step cost for the grey difference d.
  double table[511];
  for (int k = -255; k <= 255; ++k) {
    const double v = static_cast<double>(k);
    table[255 + k] = std::sqrt((v * s) * v + 1.0);
  }
  const double* cost = table + 255;
  auto lower = [](double& p, double c) {
    if (p > c) p = c;
  };
  for (int it = 0; it < nbit; ++it) {
    for (int y = 0; y < H; ++y) {
      double* r = D[y].data();
      const uint8_t* g = I[y].data();
      for (int x = 1; x < W; ++x) lower(r[x], r[x - 1] + cost[g[x] - g[x - 1]]);
    }
    for (int y = 1; y < H; ++y) {
      double* r = D[y].data();
      const double* up = D[y - 1].data();
      const uint8_t* g = I[y].data();
      const uint8_t* gu = I[y - 1].data();
      for (int x = 0; x < W; ++x) lower(r[x], up[x] + cost[g[x] - gu[x]]);
    }
    for (int y = 0; y < H; ++y) {
      double* r = D[y].data();
      const uint8_t* g = I[y].data();
      for (int x = W - 2; x >= 0; --x) lower(r[x], r[x + 1] + cost[g[x] - g[x + 1]]);
    }
    for (int y = H - 2; y >= 0; --y) {
      double* r = D[y].data();
      const double* down = D[y + 1].data();
      const uint8_t* g = I[y].data();
      const uint8_t* gd = I[y + 1].data();
      for (int x = 0; x < W; ++x) lower(r[x], down[x] + cost[g[x] - gd[x]]);
    }
  }
  return D;
}

}  // namespace tavrel
