// Grey-weighted distances: the exact transform by a bucket queue (one
// template over the element type of Start), and the raster-sweep
// approximation.
//
// Exact transform. The least path sums do not depend on the order in which
// pixels are expanded: every value a pixel takes is the start value plus the
// step costs summed along some path, double rounding included, and once no
// pixel can lower a neighbour each pixel holds the least such sum (adding a
// cost is monotone in the running sum). So any label-correcting order gives
// the same doubles, and the cheapest is used:
// - buckets by the integer part of the distance (the key), served in
//   increasing order; every step costs at least 1, so a pixel in the bucket
//   being served cannot be lowered by a pixel of that bucket or a later one,
//   and each pixel is expanded about once (Dial's algorithm);
// - for locality, the buckets are served a window of 64 keys at a time, tile
//   by tile (64 x 64 pixels, in raster order): a tile serves its window
//   entries in key order, and what they push to pixels of the same tile
//   inside the window, while its pixels stay in the cache; pushes to other
//   tiles wait in the ring for the next pass over the window. A tile may so
//   run ahead of a neighbouring tile by up to 64 keys, and a pixel it
//   expanded may be lowered later from that tile and expanded again (some
//   10 % of the pixels on a noisy relief);
// - pushes land at most 256 keys beyond the window (the dearest step costs
//   sqrt(255^2 + 2)), so a ring of 512 buckets holds them; start values more
//   than 511 above the lowest are sorted and brought into the ring as the
//   window reaches them.
#include "grey_weighted.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "../components/labelling.h"
#include "../morphology/extrema.h"
#include "../morphology/watershed.h"
#include "detail/grid.h"
#include "euclidean.h"

namespace tavrel {

namespace {

using detail::PaddedGrid;

constexpr double kFar = std::numeric_limits<double>::max();

// floor(v) for |v| below 2^63.
inline int64_t FloorOf(double v) {
  const int64_t t = static_cast<int64_t>(v);
  return t - (static_cast<double>(t) > v ? 1 : 0);
}

// Tiles of kTile x kTile pixels, and windows of kWindow buckets.
constexpr int kTileShift = 6, kTile = 1 << kTileShift;
constexpr int64_t kWindow = 64, kRing = 512;

template <class Index>
struct Entry {
  Index p;
  uint32_t tile;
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

  const uint32_t tilesX = static_cast<uint32_t>((g.W + kTile - 1) >> kTileShift);
  const uint32_t tiles = tilesX * static_cast<uint32_t>((g.H + kTile - 1) >> kTileShift);
  auto tileOf = [tilesX](int x, int y) {
    return static_cast<uint32_t>(y >> kTileShift) * tilesX + static_cast<uint32_t>(x >> kTileShift);
  };

  // The ring of buckets by key (the integer part of the distance).
  std::vector<Entry<Index>> ring[kRing];
  size_t pending = 0;
  int64_t window = FloorOf(lowest);  // the first key of the current window
  size_t inWindow = 0;               // ring entries with a key in the window
  auto push = [&](int64_t key, Index p, uint32_t tile) {
    ring[static_cast<uint64_t>(key) & (kRing - 1)].push_back({p, tile});
    ++pending;
    inWindow += key < window + kWindow;
  };

  // Start pixels into the ring, or into the sorted list of later ones.
  std::vector<std::pair<double, Entry<Index>>> later;
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    const S* t = detail::RowPtr(start, y, z);
    for (int x = 0; x < g.W; ++x) {
      if (!t[x]) continue;
      const Entry<Index> e{static_cast<Index>(base + x), tileOf(x, y)};
      const int64_t key = FloorOf(d[base + x]);
      if (key < window + kRing)
        push(key, e.p, e.tile);
      else
        later.push_back({d[base + x], e});
    }
  });
  std::sort(later.begin(), later.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (a.first == b.first && a.second.p < b.second.p);
  });

  // Step costs by the grey difference g_p - g_n (edge[255 + d], corner[255 +
  // d]): a table over both signs, so that no branch picks the absolute value.
  double edge[511], corner[511];
  for (int k = -255; k <= 255; ++k) {
    edge[255 + k] = std::sqrt(static_cast<double>(k * k) + 1.0);
    corner[255 + k] = std::sqrt(static_cast<double>(k * k) + 2.0);
  }
  detail::Step steps[8];
  detail::Neighbours(g, detail::kAxisZ, detail::kAxisX, detail::kAxisY, steps);
  ptrdiff_t offset[8];
  int dx[8], dy[8];
  const double* cost[8];
  for (int k = 0; k < 8; ++k) {
    offset[k] = steps[k].offset;
    dx[k] = steps[k].dx;
    dy[k] = steps[k].dy;
    cost[k] = (steps[k].kind == 1 ? edge : corner) + 255;
  }
  const detail::Divider byRow(g.Wp);

  struct Gathered {
    Index p;
    uint32_t tile;
    uint32_t slot;  // key - window
  };
  std::vector<Gathered> gathered, sorted;
  std::vector<uint32_t> first(static_cast<size_t>(tiles) + 1);
  std::vector<Index> local[kWindow];
  size_t next = 0;
  for (;;) {
    while (next < later.size() && FloorOf(later[next].first) < window + kRing) {
      const auto& [v, e] = later[next++];
      if (d[e.p] == v) push(FloorOf(v), e.p, e.tile);
    }
    if (pending == 0) {
      if (next == later.size()) break;
      window = FloorOf(later[next].first);
      continue;
    }
    if (inWindow == 0) {
      window += kWindow;
      for (int64_t k = window; k < window + kWindow; ++k)
        inWindow += ring[static_cast<uint64_t>(k) & (kRing - 1)].size();
      continue;
    }

    // One pass over the window: its entries, grouped by tile.
    gathered.clear();
    for (int64_t k = 0; k < kWindow; ++k) {
      std::vector<Entry<Index>>& bucket = ring[static_cast<uint64_t>(window + k) & (kRing - 1)];
      for (const Entry<Index>& e : bucket) gathered.push_back({e.p, e.tile, static_cast<uint32_t>(k)});
      pending -= bucket.size();
      bucket.clear();
    }
    inWindow = 0;
    std::fill(first.begin(), first.end(), 0);
    for (const Gathered& e : gathered) ++first[e.tile + 1];
    for (uint32_t t = 0; t < tiles; ++t) first[t + 1] += first[t];
    sorted.resize(gathered.size());
    for (const Gathered& e : gathered) sorted[first[e.tile]++] = e;
    // first[t] now ends tile t's entries.

    for (size_t i = 0; i < sorted.size();) {
      const uint32_t tile = sorted[i].tile;
      for (; i < sorted.size() && sorted[i].tile == tile; ++i) local[sorted[i].slot].push_back(sorted[i].p);
      // The tile's buckets in increasing order; what its pixels push to
      // pixels of the same tile inside the window is served in this pass,
      // everything else goes to the ring.
      for (int64_t k = 0; k < kWindow; ++k) {
        std::vector<Index>& bucket = local[k];
        const int64_t key = window + k;
        for (size_t j = 0; j < bucket.size(); ++j) {
          const Index p = bucket[j];
          const double dp = d[p];
          // An entry whose pixel has been lowered into an earlier bucket since.
          if (FloorOf(dp) != key) continue;
          const int gp = grey[p];
          const int64_t py = static_cast<int64_t>(byRow(p));
          const int y = static_cast<int>(py) - 1,
                    x = static_cast<int>(static_cast<int64_t>(p) - py * static_cast<int64_t>(g.Wp)) - 1;
          // The neighbours that improve, found without a branch per
          // neighbour (which of them improve is close to random), then
          // their pushes.
          double offer[8];
          unsigned better = 0;
          for (int n = 0; n < 8; ++n) {
            const Index q = static_cast<Index>(p + offset[n]);
            const int gq = grey[q];
            offer[n] = dp + cost[n][gp - gq];
            better |= static_cast<unsigned>(gq != 0 && d[q] > offer[n]) << n;
          }
          while (better) {
            const int n = __builtin_ctz(better);
            better &= better - 1;
            const Index q = static_cast<Index>(p + offset[n]);
            const double c = offer[n];
            d[q] = c;
            const int64_t qkey = FloorOf(c);
            const uint32_t qtile = tileOf(x + dx[n], y + dy[n]);
            if (qtile == tile && qkey < window + kWindow)
              local[qkey - window].push_back(q);
            else
              push(qkey, q, qtile);
          }
        }
        bucket.clear();
      }
    }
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

// The composite transform: the significant minima of the relief as starts,
// those that lie deeper below the watershed lines between them than the
// lines' grey-weighted reach kept.
V2D DistanceTransformGray(const V2UC& Support) {
  const int W = GetW(Support), H = GetH(Support);
  if (!detail::IsBox(Support, W, H)) return {};
  if (W == 0 || H == 0) return V2D(static_cast<size_t>(H));
  // One marker per significant minimum.
  V2UC M = HMinima(Support, 1);
  // The watershed, between the markers' basins, of their Euclidean distance
  // map, truncated to ints (the far value of a marker-free image, W * H, is
  // held at the int range).
  const V2D E = Distance(M);
  V2I G(static_cast<size_t>(H), VI(static_cast<size_t>(W)));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      G[y][x] = E[y][x] < 2147483647.0 ? static_cast<int>(E[y][x]) : std::numeric_limits<int>::max();
  V2I L = LabelCC(M);
  V2UC B = LPE(std::move(G), L);
  // Line pixels start at their grey value; without any marker, or with no
  // line at all, the watershed gives no image and there is no line pixel.
  if (B.empty()) B = CreateV2UC(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (B[y][x]) B[y][x] = Support[y][x];
  const V2D T = DistanceTransformGray(Support, B, false);
  // A minimum whose grey value exceeds the lines' distance there is dropped;
  // the others start at their grey value.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (M[y][x]) M[y][x] = static_cast<double>(Support[y][x]) > T[y][x] ? 0 : Support[y][x];
  return DistanceTransformGray(Support, M, false);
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
  // An iteration that lowers nothing leaves D as the next one finds it, so
  // the iterations stop there: the result is the same, and a huge nbit costs
  // no more than the sweeps that still change something.
  bool changed = true;
  auto lower = [&changed](double& p, double c) {
    if (p > c) {
      p = c;
      changed = true;
    }
  };
  for (int it = 0; it < nbit && changed; ++it) {
    changed = false;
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
