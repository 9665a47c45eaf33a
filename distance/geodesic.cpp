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

// The values of the raster. The results are 32-bit; the sweeps of the
// component measures propagate in 16 bits first, which halves the memory the
// scans stream through and doubles the pixels per vector instruction, and
// again in 32 bits where some distance is too long for 16 (see kLong).
template <class T>
constexpr T kUnreached = std::numeric_limits<T>::max();
constexpr int32_t kOutside = -1;
// Saturation value of the 32-bit path sums: far enough below kUnreached that
// no sum of a saturated or smaller distance and one step reaches it.
constexpr int32_t kSaturated = kUnreached<int32_t> - 64;
// 16-bit sums saturate at kUnreached itself (a path that long offers
// nothing), which makes every value from kLong on suspect: a pixel whose
// true distance is kUnreached or more lies on a shortest path whose pixels
// take every distance in steps of at most 50, so one of them holds a value
// in [kLong, kLong + 50), exactly. A 16-bit propagation that leaves no
// support pixel in [kLong, kUnreached) therefore has every distance exact.
constexpr int16_t kLong = 0x7F00;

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
  int32_t CostOf(ptrdiff_t off) const {
    for (int k = 0; k < K; ++k)
      if (offset[k] == off) return cost[k];
    return 0;
  }
};

// What a neighbour holding n offers over a step of cost c: n + c, or
// kUnreached when the neighbour is no source (outside, -1, or not reached).
// The update is then a plain min, which leaves outside pixels (-1) and start
// pixels (0) as they are. 32-bit sums saturate at kSaturated, 16-bit ones at
// kUnreached.
TAVREL_INLINE int32_t Offer(int32_t n, int32_t c) {
  return static_cast<uint32_t>(n) <= static_cast<uint32_t>(kSaturated) ? std::min(n + c, kSaturated)
                                                                       : kUnreached<int32_t>;
}
TAVREL_INLINE int16_t Offer(int16_t n, int16_t c) {
  // Unsigned, -1 is the largest value: a saturating add, then everything
  // from kUnreached up (outside, unreached, too long) reads as kUnreached.
  const uint16_t u = static_cast<uint16_t>(n);
  uint16_t t = static_cast<uint16_t>(u + static_cast<uint16_t>(c));
  t = t < u ? uint16_t{0xFFFF} : t;
  return static_cast<int16_t>(std::min<uint16_t>(t, kUnreached<int16_t>));
}

// FIFO propagation: pop the front pixel, offer every neighbour its distance
// plus the step cost, and queue each neighbour that strictly improves,
// handing it the popped pixel's origin. Returns whether a 16-bit distance
// reached kLong.
template <int K, class Index, bool kOrigins, class T>
bool FifoPropagation(T* d, Index* origin, const Neighbourhood<K>& nb, detail::Fifo<Index>& queue) {
  bool tooLong = false;
  while (!queue.Empty()) {
    const Index p = queue.Pop();
    // The fronts of many start pixels advance together, so consecutive pops
    // lie far apart in memory: what a pop a few places later reads is
    // fetched ahead.
    const Index ahead = queue.Peek(detail::kPrefetchAhead, p);
    for (ptrdiff_t r : nb.rows) __builtin_prefetch(d + ahead + r, 1);
    if constexpr (kOrigins) __builtin_prefetch(origin + ahead);
    const T dp = d[p];
    Index op{};
    if constexpr (kOrigins) op = origin[p];
    for (int k = 0; k < K; ++k) {
      const Index q = static_cast<Index>(p + nb.offset[k]);
      const T c = Offer(dp, static_cast<T>(nb.cost[k]));
      if (d[q] > c) {
        d[q] = c;
        if constexpr (sizeof(T) == 2) tooLong |= c >= kLong;
        if constexpr (kOrigins) origin[q] = op;
        queue.Push(q);
      }
    }
  }
  return tooLong;
}

// Row kernels of the raster scans, whole rows at a time.

// row[x] = min(row[x], offers of src[x - 1], src[x], src[x + 1]): the three
// neighbours of a pixel in another row, src[x] over a step of cost `mid`, the
// other two over `side`.
template <class T>
TAVREL_VECTOR_KERNEL void LowerFromRow(T* __restrict row, const T* __restrict src, T mid, T side, int n) {
  for (int x = 0; x < n; ++x) {
    const T o = std::min(Offer(src[x], mid), std::min(Offer(src[x - 1], side), Offer(src[x + 1], side)));
    row[x] = std::min(row[x], o);
  }
}

// open[x] |= (Offer(row[x], c) < to[x]): pixel x can lower the pixel `to`
// points at over a step of cost c.
template <class T>
TAVREL_VECTOR_KERNEL void MarkOffers(uint8_t* __restrict open, const T* __restrict row,
                                     const T* __restrict to, T c, int n) {
  for (int x = 0; x < n; ++x) open[x] |= static_cast<uint8_t>(Offer(row[x], c) < to[x]);
}

// Whether a row holds a value in [kLong, kUnreached).
TAVREL_VECTOR_KERNEL bool HoldsLong(const int16_t* row, int n) {
  bool any = false;
  for (int x = 0; x < n; ++x)
    any |= static_cast<uint16_t>(row[x] - kLong) < static_cast<uint16_t>(kUnreached<int16_t> - kLong);
  return any;
}

// The initial distances of a row: 0 at start pixels (t non-zero), kUnreached
// on the rest of the support (s non-zero), -1 elsewhere; without t, the
// support alone; without s, everything but the start pixels is support.
TAVREL_VECTOR_KERNEL void InitialRow(int32_t* __restrict d, const uint8_t* __restrict s,
                                     const uint8_t* __restrict t, int n) {
  for (int x = 0; x < n; ++x) d[x] = t[x] ? 0 : s[x] ? kUnreached<int32_t> : kOutside;
}
TAVREL_VECTOR_KERNEL void ComplementRow(int32_t* __restrict d, const uint8_t* __restrict t, int n) {
  for (int x = 0; x < n; ++x) d[x] = t[x] ? 0 : kUnreached<int32_t>;
}
template <class T>
TAVREL_VECTOR_KERNEL void SupportRow(T* __restrict d, const uint8_t* __restrict s, int n) {
  for (int x = 0; x < n; ++x) d[x] = s[x] ? kUnreached<T> : static_cast<T>(kOutside);
}

// Whether any of the n flags is set.
inline bool AnySet(const uint8_t* flags, int n) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    uint64_t word;
    std::memcpy(&word, flags + x, 8);
    if (word) return true;
  }
  for (; x < n; ++x)
    if (flags[x]) return true;
  return false;
}

// The horizontal steps of the scans: row[x] = min(row[x], Offer(row[x - 1],
// c)) for x rising (dir = +1), row[x] = min(row[x], Offer(row[x + 1], c)) for
// x falling (dir = -1), each pixel taking its neighbour's new value. The rows
// above (below) have mostly settled the row already: which pixels would take
// their neighbour's offer as it stands is found for the whole row at once,
// and a block where none would, and whose neighbouring block left its last
// pixel as it was, is skipped (a refused offer changes nothing further on).
// Only the other blocks are stepped pixel by pixel. `takes` has room for n.
template <class T>
void StepAlong(T* row, uint8_t* takes, T c, int n, int dir) {
  constexpr int kBlock = 16;
  std::fill(takes, takes + n, uint8_t{0});
  MarkOffers(takes, row - dir, row, c, n);
  bool carry = false;  // the neighbouring block lowered its last pixel
  for (int b = 0; b < n; b += kBlock) {
    const int len = std::min(kBlock, n - b);
    const int lo = dir > 0 ? b : n - b - len;
    if (!carry && !AnySet(takes + lo, len)) continue;
    const int first = dir > 0 ? lo : lo + len - 1, last = dir > 0 ? lo + len - 1 : lo;
    const T before = row[last];
    for (int x = first, i = 0; i < len; ++i, x += dir) row[x] = std::min(row[x], Offer(row[x - dir], c));
    carry = row[last] != before;
  }
}

// Queues every pixel x of the row at `base` whose open[x] is set, in order.
template <class Index>
void PushOpen(const uint8_t* open, int n, size_t base, detail::Fifo<Index>& queue) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    if (!AnySet(open + x, 8)) continue;
    for (int i = 0; i < 8; ++i)
      if (open[x + i]) queue.Push(static_cast<Index>(base + x + i));
  }
  for (; x < n; ++x)
    if (open[x]) queue.Push(static_cast<Index>(base + x));
}

// The rows next to a row (above or below it, in its plane or the
// neighbouring ones) with the costs of the steps into them: straight across
// (mid) and diagonally (side).
struct RowStep {
  ptrdiff_t offset;
  int32_t mid, side;
};

// Raster scans, then a FIFO for what they leave. The forward scan writes the
// initial values of each row (init(z, y, row)) and lowers every pixel to the
// best offer of its neighbours visited before it (rows and planes above: one
// neighbouring row at a time; then the left neighbour), the backward scan
// does the same from the other side. After the forward scan every pixel has
// offered its value to all its neighbours (the later ones during that scan,
// the earlier ones during the backward scan), so only a pixel that the
// backward scan lowered can still lower a neighbour, and only one that scan
// visited before it (right, rows and planes below): such pixels are queued,
// and the FIFO propagation settles the rest. Only pixels near the turns of
// the shortest paths pass through the queue. Returns whether a 16-bit
// distance may have reached kLong (after the backward scan, or in the FIFO).
template <int K, class Index, class T, class Init>
bool ScanPropagation(T* d, const Neighbourhood<K>& nb, const PaddedGrid& g, Init init) {
  std::vector<RowStep> above, below;
  for (ptrdiff_t r : nb.rows) {
    const ptrdiff_t mid = r + 1;  // the neighbour straight across
    if (mid == 0) continue;       // the pixel's own row
    (mid < 0 ? above : below).push_back({mid, nb.CostOf(mid), nb.CostOf(r)});
  }
  const T side = static_cast<T>(nb.CostOf(1));
  const int W = g.W;
  std::vector<uint8_t> flags(static_cast<size_t>(W));
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    T* row = d + base;
    init(z, y, row);
    for (const RowStep& s : above)
      LowerFromRow(row, row + s.offset, static_cast<T>(s.mid), static_cast<T>(s.side), W);
    StepAlong(row, flags.data(), side, W, +1);
  });
  detail::Fifo<Index> queue;
  bool tooLong = false;
  for (int z = g.Z - 1; z >= 0; --z)
    for (int y = g.H - 1; y >= 0; --y) {
      const size_t base = g.Row(y, z);
      T* row = d + base;
      for (const RowStep& s : below)
        LowerFromRow(row, row + s.offset, static_cast<T>(s.mid), static_cast<T>(s.side), W);
      StepAlong(row, flags.data(), side, W, -1);
      if constexpr (sizeof(T) == 2) tooLong |= HoldsLong(row, W);
      std::fill(flags.begin(), flags.end(), uint8_t{0});
      MarkOffers(flags.data(), row, row + 1, side, W);
      for (const RowStep& s : below) {
        MarkOffers(flags.data(), row, row + s.offset - 1, static_cast<T>(s.side), W);
        MarkOffers(flags.data(), row, row + s.offset, static_cast<T>(s.mid), W);
        MarkOffers(flags.data(), row, row + s.offset + 1, static_cast<T>(s.side), W);
      }
      PushOpen(flags.data(), W, base, queue);
    }
  return FifoPropagation<K, Index, false>(d, static_cast<Index*>(nullptr), nb, queue) || tooLong;
}

// The padded raster of a grid, left uninitialised but for its padding (-1):
// the callers write every element of the image or volume.
template <class T>
std::unique_ptr<T[]> PaddedRaster(const PaddedGrid& g) {
  std::unique_ptr<T[]> d(new T[g.size]);
  size_t done = 0;  // everything before is written
  detail::ForEachRow(g, [&](int, int, size_t base) {
    std::fill(d.get() + done, d.get() + base, static_cast<T>(kOutside));
    done = base + static_cast<size_t>(g.W);
  });
  std::fill(d.get() + done, d.get() + g.size, static_cast<T>(kOutside));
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
  const std::unique_ptr<int32_t[]> raster = PaddedRaster<int32_t>(g);
  int32_t* const d = raster.get();
  std::vector<Index> origin(maps ? g.size : 0, kNoOrigin);
  auto init = [&](int z, int y, int32_t* row) {
    const uint8_t* t = detail::RowPtr(start, y, z);
    if (support)
      InitialRow(row, detail::RowPtr(*support, y, z), t, g.W);
    else
      ComplementRow(row, t, g.W);
  };

  if (maps) {
    detail::ForEachRow(g, [&](int z, int y, size_t base) {
      init(z, y, d + base);
      const uint8_t* t = detail::RowPtr(start, y, z);
      for (int x = 0; x < g.W; ++x)
        if (t[x]) origin[base + x] = static_cast<Index>(base + x);
    });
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
    ScanPropagation<K, Index>(d, nb, g, init);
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
  if (!g.Empty()) narrow_ = PaddedRaster<int16_t>(g);
}

ChamferField::~ChamferField() = default;

void ChamferField::Propagate(const std::vector<std::pair<int, int>>& starts) {
  const PaddedGrid g = GridOf(support_);
  if (g.Empty()) return;
  // The start pixels by row: each row's are written after its support.
  std::vector<int> first(static_cast<size_t>(g.H) + 1, 0), xs(starts.size());
  for (const auto& p : starts) ++first[static_cast<size_t>(p.second) + 1];
  for (int y = 0; y < g.H; ++y) first[y + 1] += first[y];
  std::vector<int> next(first.begin(), first.end() - 1);
  for (const auto& [x, y] : starts) xs[static_cast<size_t>(next[y]++)] = x;
  auto init = [&](int, int y, auto* row) {
    SupportRow(row, support_[y].data(), g.W);
    for (int i = first[y]; i < first[y + 1]; ++i) row[xs[i]] = 0;
  };
  const Neighbourhood<8> nb(g);
  auto propagate = [&](auto* d) {
    if (g.size < std::numeric_limits<uint32_t>::max()) return ScanPropagation<8, uint32_t>(d, nb, g, init);
    return ScanPropagation<8, uint64_t>(d, nb, g, init);
  };
  // In 16 bits while the distances fit; once they did not, in 32 bits from
  // then on (a later sweep from a farther start reaches at least as far).
  if (narrow_ && !propagate(narrow_.get())) return;
  narrow_.reset();
  if (!wide_) wide_ = PaddedRaster<int32_t>(g);
  propagate(wide_.get());
}

void ChamferField::Paste(int x, int y, const int* values, int n) {
  if (narrow_) {
    const bool fits =
        std::all_of(values, values + n, [](int v) { return v < kLong || v == kUnreached<int32_t>; });
    if (fits) {
      int16_t* row = narrow_.get() + RowIndex(y) + x;
      for (int i = 0; i < n; ++i)
        row[i] = values[i] == kUnreached<int32_t> ? kUnreached<int16_t> : static_cast<int16_t>(values[i]);
      return;
    }
    Widen();
  }
  if (wide_) std::copy(values, values + n, wide_.get() + RowIndex(y) + x);
}

void ChamferField::Widen() {
  const PaddedGrid g = GridOf(support_);
  wide_ = PaddedRaster<int32_t>(g);
  detail::ForEachRow(g, [&](int, int, size_t base) {
    const int16_t* from = narrow_.get() + base;
    int32_t* to = wide_.get() + base;
    for (int x = 0; x < g.W; ++x) to[x] = from[x] == kUnreached<int16_t> ? kUnreached<int32_t> : from[x];
  });
  narrow_.reset();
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
