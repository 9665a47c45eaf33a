// Geodesic chamfer distances: one template over images and volumes, on a
// flat int raster padded by one element of -1 (outside) on every side.
//
// The raster folds the support test into the distance test: outside pixels
// and the padding hold -1 and start pixels 0, which no candidate (at least
// 12) undercuts, so a neighbour q of p is entered exactly when
// d[q] > d[p] + cost, unreached support pixels holding 2147483647.
//
// Two propagations give the same distances (the least path sums are unique,
// and any sequence of such updates that ends where no pixel can lower a
// neighbour has reached them):
// - with origin maps, the FIFO propagation itself (start pixels queued in
//   raster order, a pixel re-queued each time its distance drops), since the
//   maps record which of equally near start pixels arrives first in that
//   order;
// - for the distance alone, a forward and a backward raster scan, which
//   settle every pixel whose shortest path needs no turn against the scans,
//   then the FIFO propagation from the few pixels that can still lower a
//   neighbour.
#include "geodesic.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "../containers/detail/vector_kernels.h"
#include "detail/chamfer.h"
#include "detail/grid.h"

namespace tavrel {

namespace {

using detail::PaddedGrid;

constexpr int32_t kUnreached = std::numeric_limits<int32_t>::max();
// Saturation value of the path sums: far enough below kUnreached that no
// sum of a saturated or smaller distance and one step reaches it.
constexpr int32_t kSaturated = kUnreached - 64;
constexpr int32_t kOutside = -1;

template <class C>
using IntOf = detail::Rebind<C, int>;

// The neighbours of a pixel in the order of the FIFO propagation, with the
// chamfer cost of each step.
template <int K>
struct Neighbourhood {
  static constexpr int kRows = K == 26 ? 9 : 3;
  ptrdiff_t offset[K];
  int32_t cost[K];
  ptrdiff_t rows[kRows];  // the first neighbour in each neighbouring row

  explicit Neighbourhood(const PaddedGrid& g) {
    static constexpr int32_t kCost2D[] = {0, 12, 17, 0}, kCost3D[] = {0, 29, 41, 50};
    detail::Step steps[26];
    detail::Neighbours(g, detail::kAxisZ, detail::kAxisX, detail::kAxisY, steps);
    for (int k = 0, r = 0; k < K; ++k) {
      offset[k] = steps[k].offset;
      cost[k] = (K == 26 ? kCost3D : kCost2D)[steps[k].kind];
      if (steps[k].dx == -1) rows[r++] = steps[k].offset;
    }
  }
};

// d + c, saturating at kSaturated (never kUnreached, which would read as not
// reached and be entered again).
inline int32_t Extend(int32_t d, int32_t c) {
  const int64_t t = int64_t{d} + c;
  return t < kSaturated ? static_cast<int32_t>(t) : kSaturated;
}

// FIFO propagation: pop the front pixel, offer every neighbour its distance
// plus the step cost, and queue each neighbour that strictly improves,
// handing it the popped pixel's origin.
template <int K, class Index, bool kOrigins>
void FifoPropagation(int32_t* d, Index* origin, const Neighbourhood<K>& nb, detail::Fifo<Index>& queue) {
  while (!queue.Empty()) {
    const Index p = queue.Pop();
    // The fronts of many start pixels advance together, so consecutive pops
    // lie far apart in memory: what a pop a few places later reads is
    // fetched ahead.
    const Index ahead = queue.Peek(detail::kPrefetchAhead, p);
    for (ptrdiff_t r : nb.rows) __builtin_prefetch(d + ahead + r, 1);
    if constexpr (kOrigins) __builtin_prefetch(origin + ahead);
    const int32_t dp = d[p];
    Index op{};
    if constexpr (kOrigins) op = origin[p];
    for (int k = 0; k < K; ++k) {
      const Index q = static_cast<Index>(p + nb.offset[k]);
      const int32_t c = Extend(dp, nb.cost[k]);
      if (d[q] > c) {
        d[q] = c;
        if constexpr (kOrigins) origin[q] = op;
        queue.Push(q);
      }
    }
  }
}

// What a neighbour holding n offers over a step of cost c: n + c saturated,
// or kUnreached when the neighbour is no source (outside, -1, or not
// reached). The update is then a plain min, which leaves outside pixels (-1)
// and start pixels (0) as they are.
TAVREL_INLINE int32_t Offer(int32_t n, int32_t c) {
  return static_cast<uint32_t>(n) <= static_cast<uint32_t>(kSaturated) ? std::min(n + c, kSaturated)
                                                                       : kUnreached;
}

// row[x] = min(row[x], Offer(src[x], c)) over a row; src lies in another row.
TAVREL_VECTOR_KERNEL void LowerRow(int32_t* __restrict row, const int32_t* __restrict src, int32_t c, int n) {
  for (int x = 0; x < n; ++x) row[x] = std::min(row[x], Offer(src[x], c));
}

// open[x] |= (Offer(row[x], c) < to[x]): pixel x can still lower the pixel
// `to` points at over a step of cost c.
TAVREL_VECTOR_KERNEL void MarkOpen(uint8_t* __restrict open, const int32_t* __restrict row,
                                   const int32_t* __restrict to, int32_t c, int n) {
  for (int x = 0; x < n; ++x) open[x] |= static_cast<uint8_t>(Offer(row[x], c) < to[x]);
}

// The initial distances of a row: 0 at start pixels (t non-zero), 2147483647
// on the rest of the support (s non-zero), -1 elsewhere; without t, the
// support alone.
TAVREL_VECTOR_KERNEL void InitialRow(int32_t* __restrict d, const uint8_t* __restrict s,
                                     const uint8_t* __restrict t, int n) {
  for (int x = 0; x < n; ++x) d[x] = t[x] ? 0 : s[x] ? kUnreached : kOutside;
}
TAVREL_VECTOR_KERNEL void SupportRow(int32_t* __restrict d, const uint8_t* __restrict s, int n) {
  for (int x = 0; x < n; ++x) d[x] = s[x] ? kUnreached : kOutside;
}
TAVREL_VECTOR_KERNEL void ComplementRow(int32_t* __restrict d, const uint8_t* __restrict t, int n) {
  for (int x = 0; x < n; ++x) d[x] = t[x] ? 0 : kUnreached;
}

// Queues every pixel x of the row at `base` whose open[x] is set, in order.
template <class Index>
void PushOpen(const uint8_t* open, int n, size_t base, detail::Fifo<Index>& queue) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    uint64_t word;
    std::memcpy(&word, open + x, 8);
    if (!word) continue;
    for (int i = 0; i < 8; ++i)
      if (open[x + i]) queue.Push(static_cast<Index>(base + x + i));
  }
  for (; x < n; ++x)
    if (open[x]) queue.Push(static_cast<Index>(base + x));
}

// Raster scans, then a FIFO for what they leave. The forward scan lowers
// every pixel to the best offer of its neighbours visited before it (rows
// and planes above: whole rows at a time; then the left neighbour, serially),
// the backward scan does the same from the other side. After the forward
// scan every pixel has offered its value to all its neighbours (the later
// ones during that scan, the earlier ones during the backward scan), so only
// a pixel that the backward scan lowered can still lower a neighbour, and
// only one that scan visited before it (right, rows and planes below): such
// pixels are queued, and the FIFO propagation settles the rest. Only pixels
// near the turns of the shortest paths pass through the queue.
template <int K, class Index>
void ScanPropagation(int32_t* d, const Neighbourhood<K>& nb, const PaddedGrid& g) {
  std::vector<std::pair<ptrdiff_t, int32_t>> above, below;
  int32_t side = 0;
  for (int k = 0; k < K; ++k) {
    if (nb.offset[k] == 1) side = nb.cost[k];
    if (nb.offset[k] < -1) above.push_back({nb.offset[k], nb.cost[k]});
    if (nb.offset[k] > 1) below.push_back({nb.offset[k], nb.cost[k]});
  }
  const int W = g.W;
  detail::ForEachRow(g, [&](int, int, size_t base) {
    int32_t* row = d + base;
    for (const auto& [off, c] : above) LowerRow(row, row + off, c, W);
    for (int x = 0; x < W; ++x) row[x] = std::min(row[x], Offer(row[x - 1], side));
  });
  detail::Fifo<Index> queue;
  std::vector<uint8_t> open(static_cast<size_t>(W));
  for (int z = g.Z - 1; z >= 0; --z)
    for (int y = g.H - 1; y >= 0; --y) {
      const size_t base = g.Row(y, z);
      int32_t* row = d + base;
      for (const auto& [off, c] : below) LowerRow(row, row + off, c, W);
      for (int x = W - 1; x >= 0; --x) row[x] = std::min(row[x], Offer(row[x + 1], side));
      std::fill(open.begin(), open.end(), uint8_t{0});
      MarkOpen(open.data(), row, row + 1, side, W);
      for (const auto& [off, c] : below) MarkOpen(open.data(), row, row + off, c, W);
      PushOpen(open.data(), W, base, queue);
    }
  FifoPropagation<K, Index, false>(d, static_cast<Index*>(nullptr), nb, queue);
}

// The padded raster of a grid, left uninitialised but for its padding (-1):
// the callers write every element of the image or volume.
std::unique_ptr<int32_t[]> PaddedRaster(const PaddedGrid& g) {
  std::unique_ptr<int32_t[]> d(new int32_t[g.size]);
  size_t done = 0;  // everything before is written
  detail::ForEachRow(g, [&](int, int, size_t base) {
    std::fill(d.get() + done, d.get() + base, kOutside);
    done = base + static_cast<size_t>(g.W);
  });
  std::fill(d.get() + done, d.get() + g.size, kOutside);
  return d;
}

template <class C, class Index>
IntOf<C> Run(const PaddedGrid& g, const C* support, const C& start, IntOf<C>* const* maps,
             bool normalisation) {
  constexpr bool kVolume = detail::Depth<C>() == 3;
  constexpr int K = kVolume ? 26 : 8;
  constexpr Index kNoOrigin = std::numeric_limits<Index>::max();
  const Neighbourhood<K> nb(g);

  // Initial raster: -1 on the padding and outside the support, 2147483647
  // on the support, 0 at start pixels, each start pixel its own origin.
  const std::unique_ptr<int32_t[]> raster = PaddedRaster(g);
  int32_t* const d = raster.get();
  std::vector<Index> origin(maps ? g.size : 0, kNoOrigin);
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    const uint8_t* t = detail::RowPtr(start, y, z);
    if (support)
      InitialRow(d + base, detail::RowPtr(*support, y, z), t, g.W);
    else
      ComplementRow(d + base, t, g.W);
    if (maps)
      for (int x = 0; x < g.W; ++x)
        if (t[x]) origin[base + x] = static_cast<Index>(base + x);
  });

  if (maps) {
    // Start pixels in raster order. One without an unreached neighbour can
    // never change anything (start pixels and outside pixels keep their
    // values), so leaving it out of the queue changes no later step.
    detail::Fifo<Index> queue;
    detail::ForEachRow(g, [&](int z, int y, size_t base) {
      const uint8_t* t = detail::RowPtr(start, y, z);
      for (int x = 0; x < g.W; ++x) {
        if (!t[x]) continue;
        const int32_t* p = d + base + x;
        bool open = false;
        for (int k = 0; k < K; ++k) open |= p[nb.offset[k]] > 0;
        if (open) queue.Push(static_cast<Index>(base + x));
      }
    });
    FifoPropagation<K, Index, true>(d, origin.data(), nb, queue);
  } else {
    ScanPropagation<K, Index>(d, nb, g);
  }

  IntOf<C> D = detail::CreateBox<IntOf<C>>(g);
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    int* out = detail::RowPtr(D, y, z);
    const int32_t* dr = d + base;
    if (!normalisation)
      for (int x = 0; x < g.W; ++x) out[x] = dr[x];
    else if constexpr (kVolume)
      for (int x = 0; x < g.W; ++x) out[x] = dr[x] / 29;
    else
      for (int x = 0; x < g.W; ++x) out[x] = dr[x] / 12;
  });
  if (!maps) return D;

  // Origins back to coordinates.
  constexpr int kMaps = kVolume ? 3 : 2;
  for (int i = 0; i < kMaps; ++i) *maps[i] = detail::CreateBox<IntOf<C>>(g);
  const detail::Divider byRow(g.Wp), byPlane(g.plane);
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    int* mx = detail::RowPtr(*maps[0], y, z);
    int* my = detail::RowPtr(*maps[1], y, z);
    int* mz = kVolume ? detail::RowPtr(*maps[kMaps - 1], y, z) : nullptr;
    const Index* o = origin.data() + base;
    for (int x = 0; x < g.W; ++x) {
      if (o[x] == kNoOrigin) {
        mx[x] = my[x] = -1;
        if constexpr (kVolume) mz[x] = -1;
        continue;
      }
      const uint64_t pz = kVolume ? byPlane(o[x]) : 0, r = o[x] - pz * g.plane, py = byRow(r);
      mx[x] = static_cast<int>(r - py * g.Wp) - 1;
      my[x] = static_cast<int>(py) - 1;
      if constexpr (kVolume) mz[x] = static_cast<int>(pz) - 1;
    }
  });
  return D;
}

template <class C>
IntOf<C> Chamfer(const C* support, const C& start, IntOf<C>* const* maps, bool normalisation) {
  const PaddedGrid g = detail::GridOf(support ? *support : start);
  if ((support && !detail::IsBox(*support, g.W, g.H, g.Z)) || !detail::IsBox(start, g.W, g.H, g.Z)) return {};
  if (g.Empty()) {
    if (maps)
      for (int i = 0; i < detail::Depth<C>(); ++i) *maps[i] = detail::CreateBox<IntOf<C>>(g);
    return detail::CreateBox<IntOf<C>>(g);
  }
  if (g.size < std::numeric_limits<uint32_t>::max())
    return Run<C, uint32_t>(g, support, start, maps, normalisation);
  return Run<C, uint64_t>(g, support, start, maps, normalisation);
}

// Normalised distances modulo 255.
template <class C>
detail::Rebind<C, uint8_t> ToBytes(const C& D) {
  return detail::MapRaster<uint8_t>(D, [](int v) { return static_cast<uint8_t>(v % 255); });
}

// Cuts the diagonal-only links of S in place, in raster order (see
// ConstrainedDistance_Obj4C): the tests read the rows above and the left
// part of the current row as already cut. Rows outside the image read as 0,
// which fails every test that needs them.
void CutDiagonalLinks(V2UC& S) {
  const int H = GetH(S), W = GetW(S);
  const VUC none(static_cast<size_t>(W), 0);
  for (int y = 0; y < H; ++y) {
    const uint8_t* up = y > 0 ? S[y - 1].data() : none.data();
    const uint8_t* down = y + 1 < H ? S[y + 1].data() : none.data();
    uint8_t* row = S[y].data();
    for (int x = 0; x < W; ++x) {
      if (!row[x]) continue;
      const bool left = x > 0, right = x + 1 < W;
      const bool a = right && down[x + 1] && !row[x + 1] && !down[x];
      const bool b = left && down[x - 1] && !row[x - 1] && !down[x];
      const bool c = left && up[x - 1] && !up[x] && !row[x - 1];
      const bool d = right && up[x + 1] && !up[x] && !row[x + 1];
      if (a || b || c || d) row[x] = 0;
    }
  }
}

}  // namespace

namespace detail {

V2I ChamferDistance(const V2UC* Support, const V2UC& Start, V2I* X, V2I* Y, bool normalisation) {
  V2I* maps[] = {X, Y};
  return Chamfer(Support, Start, X ? maps : nullptr, normalisation);
}

V3I ChamferDistance(const V3UC* Support, const V3UC& Start, V3I* X, V3I* Y, V3I* Z, bool normalisation) {
  V3I* maps[] = {X, Y, Z};
  return Chamfer(Support, Start, X ? maps : nullptr, normalisation);
}

ChamferField::ChamferField(const V2UC& Support) : support_(Support), W_(GetW(Support)), H_(GetH(Support)) {
  const PaddedGrid g = GridOf(Support);
  if (!g.Empty()) d_ = PaddedRaster(g);
}

void ChamferField::Propagate(const std::vector<std::pair<int, int>>& starts) {
  const PaddedGrid g = GridOf(support_);
  if (g.Empty()) return;
  ForEachRow(g, [&](int, int y, size_t base) { SupportRow(d_.get() + base, support_[y].data(), g.W); });
  for (const auto& [x, y] : starts) Row(y)[x] = 0;
  const Neighbourhood<8> nb(g);
  if (g.size < std::numeric_limits<uint32_t>::max())
    ScanPropagation<8, uint32_t>(d_.get(), nb, g);
  else
    ScanPropagation<8, uint64_t>(d_.get(), nb, g);
}

}  // namespace detail

V2I ConstrainedDistance(const V2UC& Support, const V2UC& Start, bool normalisation) {
  return detail::ChamferDistance(&Support, Start, nullptr, nullptr, normalisation);
}

V2I ConstrainedDistance(const V2UC& Support, const V2UC& Start, V2I& X, V2I& Y, bool normalisation) {
  return detail::ChamferDistance(&Support, Start, &X, &Y, normalisation);
}

V2UC ConstrainedDistance(const V2UC& Support, const V2UC& Start) {
  return ToBytes(ConstrainedDistance(Support, Start, true));
}

V2UC ConstrainedDistance(const V2UC& Support, const V2UC& Start, V2I& X, V2I& Y) {
  return ToBytes(ConstrainedDistance(Support, Start, X, Y, true));
}

V2I ConstrainedDistance_Obj4C(V2UC Support, const V2UC& Start, bool normalisation) {
  const int W = GetW(Support), H = GetH(Support);
  if (!detail::IsBox(Support, W, H) || !detail::IsBox(Start, W, H)) return {};
  CutDiagonalLinks(Support);
  return ConstrainedDistance(Support, Start, normalisation);
}

V3I ConstrainedDistance(const V3UC& Support, const V3UC& Start, bool normalisation) {
  return detail::ChamferDistance(&Support, Start, nullptr, nullptr, nullptr, normalisation);
}

V3I ConstrainedDistance(const V3UC& Support, const V3UC& Start, V3I& PX, V3I& PY, V3I& PZ,
                        bool normalisation) {
  return detail::ChamferDistance(&Support, Start, &PX, &PY, &PZ, normalisation);
}

V3I ConstrainedDistance(const V3UC& Start, bool normalisation) {
  return detail::ChamferDistance(nullptr, Start, nullptr, nullptr, nullptr, normalisation);
}

V3UC ConstrainedDistance(const V3UC& Support, const V3UC& Start) {
  return ToBytes(ConstrainedDistance(Support, Start, true));
}

V3UC ConstrainedDistance(const V3UC& Start) { return ToBytes(ConstrainedDistance(Start, true)); }

}  // namespace tavrel
