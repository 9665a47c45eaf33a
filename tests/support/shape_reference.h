// Slow references for the shape measures: chamfer distances by Dijkstra's
// algorithm over the pixel graph, the diagonal-link cutting transliterated,
// and the extreme-point sweeps written out step by step over a label image.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

#include <tavrel/containers/containers.h>

#include "support/components_reference.h"

namespace tavrel::reference {

constexpr int kUnreached = 2147483647;

// Chamfer distance (12 per edge step, 17 per corner step) from the non-zero
// pixels of Start through the non-zero pixels of Support: 0 at start pixels
// (inside the support or not), the least path cost at reached support pixels,
// kUnreached at the others, -1 elsewhere; divided by 12 with `normalise`.
inline V2I ChamferDijkstra(const V2UC& Support, const V2UC& Start, bool normalise) {
  const int H = GetH(Support), W = GetW(Support);
  V2I D(H, VI(W));
  using Item = std::tuple<int, int, int>;  // distance, x, y
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      D[y][x] = Support[y][x] ? kUnreached : -1;
      if (Start[y][x]) {
        D[y][x] = 0;
        heap.push({0, x, y});
      }
    }
  while (!heap.empty()) {
    const auto [d, x, y] = heap.top();
    heap.pop();
    if (d > D[y][x]) continue;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= W || ny >= H || !Support[ny][nx]) continue;
        const int c = d + (dx != 0 && dy != 0 ? 17 : 12);
        if (D[ny][nx] == kUnreached || c < D[ny][nx]) {
          D[ny][nx] = c;
          heap.push({c, nx, ny});
        }
      }
  }
  if (normalise)
    for (VI& row : D)
      for (int& v : row) v /= 12;
  return D;
}

// The support with its diagonal-only links cut, scanning in raster order and
// reading the copy as cut so far.
inline V2UC CutDiagonalLinks(V2UC S) {
  const int H = GetH(S), W = GetW(S);
  auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && S[y][x] != 0; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!S[y][x]) continue;
      bool cut = false;
      cut = cut || (at(x + 1, y + 1) && !at(x + 1, y) && !at(x, y + 1));
      cut = cut || (at(x - 1, y + 1) && !at(x - 1, y) && !at(x, y + 1));
      cut = cut || (at(x - 1, y - 1) && !at(x, y - 1) && !at(x - 1, y));
      cut = cut || (at(x + 1, y - 1) && !at(x, y - 1) && !at(x + 1, y));
      if (cut) S[y][x] = 0;
    }
  return S;
}

struct Sweep {
  VI X1, Y1, X2, Y2, far;
  V2I labels;
  V2I D2;  // the second sweep's distances
};

using DistanceFn = std::function<V2I(const V2UC& support, const V2UC& start)>;

// The farthest pixel of every component, scanning every pixel row by row and
// keeping strictly greater values.
inline void ScanFarthest(const V2I& L, const V2I& D, VI& X, VI& Y, VI& best) {
  best.assign(X.size(), 0);
  for (int y = 0; y < GetH(L); ++y)
    for (int x = 0; x < GetW(L); ++x)
      if (int k = L[y][x]; k && D[y][x] > best[k - 1]) {
        best[k - 1] = D[y][x];
        X[k - 1] = x;
        Y[k - 1] = y;
      }
}

// The double sweep from the first pixel of every component.
inline Sweep DoubleSweep(const V2UC& I, bool eight, const DistanceFn& dist) {
  Sweep s;
  int n = 0;
  s.labels = FloodLabel(I, eight, n);
  s.X1.assign(n, -1);
  s.Y1.assign(n, -1);
  const int H = GetH(I), W = GetW(I);
  V2UC seeds(H, VUC(W, 0));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (int k = s.labels[y][x]; k && s.X1[k - 1] < 0) {
        s.X1[k - 1] = x, s.Y1[k - 1] = y;
        seeds[y][x] = 255;
      }
  ScanFarthest(s.labels, dist(I, seeds), s.X1, s.Y1, s.far);
  seeds.assign(H, VUC(W, 0));
  for (int k = 0; k < n; ++k) seeds[s.Y1[k]][s.X1[k]] = 255;
  s.D2 = dist(I, seeds);
  s.X2 = s.X1, s.Y2 = s.Y1;
  ScanFarthest(s.labels, s.D2, s.X2, s.Y2, s.far);
  return s;
}

inline DistanceFn Chamfer(bool normalise) {
  return [normalise](const V2UC& S, const V2UC& T) { return ChamferDijkstra(S, T, normalise); };
}

// Morphological centres: the mean position of the deepest pixels, the depth
// measured from the pixels below 255.
inline void MorphoCentres(const V2UC& I, VI& XM, VI& YM) {
  int n = 0;
  const V2I L = FloodLabel(I, true, n);
  V2UC start = I;
  for (VUC& row : start)
    for (uint8_t& v : row) v = 255 - v;
  const V2I D = ChamferDijkstra(I, start, false);
  std::vector<int64_t> sx(n, 0), sy(n, 0), count(n, 0), best(n, 0);
  for (int y = 0; y < GetH(I); ++y)
    for (int x = 0; x < GetW(I); ++x) {
      const int k = L[y][x] - 1;
      if (k < 0) continue;
      if (D[y][x] == best[k]) sx[k] += x, sy[k] += y, ++count[k];
      if (D[y][x] > best[k]) sx[k] = x, sy[k] = y, count[k] = 1, best[k] = D[y][x];
    }
  XM.assign(n, 0);
  YM.assign(n, 0);
  for (int k = 0; k < n; ++k)
    if (count[k]) XM[k] = static_cast<int>(sx[k] / count[k]), YM[k] = static_cast<int>(sy[k] / count[k]);
}

// Lgeo, Leuc and Tor of the double sweep.
inline void Lengths(const Sweep& s, VD& Lgeo, VD& Leuc, VD& Tor) {
  Lgeo.clear(), Leuc.clear(), Tor.clear();
  for (size_t k = 0; k < s.far.size(); ++k) {
    const double g = s.far[k] / 12.0;
    const double e = std::sqrt(std::pow(s.X1[k] - s.X2[k], 2) + std::pow(s.Y1[k] - s.Y2[k], 2));
    Lgeo.push_back(g);
    Leuc.push_back(e);
    Tor.push_back(e > 0 && e < g ? g / e : 1.0);
  }
}

// Euclidean distance by handing start coordinates from neighbour to
// neighbour: a FIFO queue fed in raster order, neighbours in raster order,
// a neighbour adopting the start pixel of p when its distance strictly
// drops; W * H where no start pixel exists.
inline V2D HandedEuclidean(const V2UC& Start) {
  const int H = GetH(Start), W = GetW(Start);
  V2D D(H, VD(W, static_cast<double>(W) * H));
  V2I Px(H, VI(W, -1)), Py(H, VI(W, -1));
  std::deque<std::pair<int, int>> queue;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Start[y][x]) D[y][x] = 0, Px[y][x] = x, Py[y][x] = y, queue.push_back({x, y});
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    for (int ny = y - 1; ny <= y + 1; ++ny)
      for (int nx = x - 1; nx <= x + 1; ++nx) {
        if (nx < 0 || ny < 0 || nx >= W || ny >= H || Start[ny][nx]) continue;
        const int ex = nx - Px[y][x], ey = ny - Py[y][x];
        const double d = std::sqrt(static_cast<double>(ex * ex + ey * ey));
        if (D[ny][nx] > d) {
          queue.push_back({nx, ny});
          Px[ny][nx] = Px[y][x], Py[ny][nx] = Py[y][x], D[ny][nx] = d;
        }
      }
  }
  return D;
}

}  // namespace tavrel::reference
