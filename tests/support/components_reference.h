// Slow, obviously correct references for the component operations: labelling
// by breadth-first flood fill started at each unlabelled object pixel in
// raster order, and the filters and measures computed pixel by pixel from it.
#pragma once

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>

#include <tavrel/containers/containers.h>

namespace tavrel::reference {

// A mask from text rows: '.' is 0, '#' is 255, a digit d is the value d.
inline V2UC Mask(const std::vector<std::string>& rows) {
  V2UC out;
  for (const std::string& r : rows) {
    VUC row;
    for (char c : r) row.push_back(c == '.' ? 0 : c == '#' ? 255 : static_cast<uint8_t>(c - '0'));
    out.push_back(row);
  }
  return out;
}

// A label image from text rows: '.' is 0, a digit d is label d.
inline V2I Labels(const std::vector<std::string>& rows) {
  V2I out;
  for (const std::string& r : rows) {
    VI row;
    for (char c : r) row.push_back(c == '.' ? 0 : c - '0');
    out.push_back(row);
  }
  return out;
}

// A random W x H image whose pixels are drawn from `values` with the given
// weights; sizes and weights are drawn by the caller from a seeded engine.
inline V2UC RandomImage(std::mt19937& rng, int W, int H, const VUC& values,
                        const std::vector<double>& weights) {
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  V2UC out(H, VUC(W));
  for (VUC& row : out)
    for (uint8_t& v : row) v = values[pick(rng)];
  return out;
}

// A random mask: object values 1, 77 and 255, width 1..maxW, height 1..maxH,
// density 0..1.
inline V2UC RandomMask(std::mt19937& rng, int maxW, int maxH) {
  const int W = std::uniform_int_distribution<int>(1, maxW)(rng);
  const int H = std::uniform_int_distribution<int>(1, maxH)(rng);
  const double density = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
  return RandomImage(rng, W, H, {0, 1, 255, 77}, {1.0 - density, density / 3, density / 3, density / 3});
}

// The random masks of the comparison tests: image i of a sequence is small
// (up to 6 x 6) for i < 150, up to 40 x 40 below 300, and a few rows of up
// to 200 pixels beyond, so that rows cross several 64-pixel blocks.
inline V2UC RandomMask(std::mt19937& rng, int i) {
  return i < 150 ? RandomMask(rng, 6, 6) : i < 300 ? RandomMask(rng, 40, 40) : RandomMask(rng, 200, 6);
}

// Labels 1..N in raster order of first pixels; `eight` selects 8-connectivity.
inline V2I FloodLabel(const V2UC& T, bool eight, int& n) {
  const int H = GetH(T), W = GetW(T);
  V2I L(H, VI(W, 0));
  n = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (T[y][x] == 0 || L[y][x] != 0) continue;
      L[y][x] = ++n;
      std::deque<std::pair<int, int>> queue{{x, y}};
      while (!queue.empty()) {
        const auto [px, py] = queue.front();
        queue.pop_front();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int qx = px + dx, qy = py + dy;
            if (qx < 0 || qy < 0 || qx >= W || qy >= H || T[qy][qx] == 0 || L[qy][qx] != 0) continue;
            L[qy][qx] = n;
            queue.push_back({qx, qy});
          }
        }
      }
    }
  }
  return L;
}

// 1 for the labels (0 excluded) that have a pixel in the first or last row or column.
inline VUC ReachesBorder(const V2I& L, int n) {
  const int H = GetH(L), W = GetW(L);
  VUC reaches(n + 1, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) reaches[L[y][x]] = 1;
  reaches[0] = 0;
  return reaches;
}

// Components of T that reach no border pixel become 255, everything else 0.
inline V2UC BorderKill(const V2UC& T) {
  int n = 0;
  const V2I L = FloodLabel(T, true, n);
  const VUC killed = ReachesBorder(L, n);
  V2UC out(GetH(T), VUC(GetW(T), 0));
  for (int y = 0; y < GetH(T); ++y)
    for (int x = 0; x < GetW(T); ++x) out[y][x] = L[y][x] != 0 && !killed[L[y][x]] ? 255 : 0;
  return out;
}

// 8-connected regions below 255 that reach the border become 0, the rest 255.
inline V2UC BoucheTrou(const V2UC& I) {
  V2UC below = I;
  for (VUC& row : below)
    for (uint8_t& v : row) v = v < 255 ? 1 : 0;
  int n = 0;
  const V2I L = FloodLabel(below, true, n);
  const VUC open = ReachesBorder(L, n);
  V2UC out(GetH(I), VUC(GetW(I), 255));
  for (int y = 0; y < GetH(I); ++y)
    for (int x = 0; x < GetW(I); ++x)
      if (open[L[y][x]]) out[y][x] = 0;
  return out;
}

inline VI Surface(const V2UC& T) {
  int n = 0;
  const V2I L = FloodLabel(T, true, n);
  VI area(n, 0);
  for (const VI& row : L)
    for (int l : row)
      if (l) ++area[l - 1];
  return area;
}

inline V2UC OnlyTheBiggest(const V2UC& I) {
  int n = 0;
  const V2I L = FloodLabel(I, true, n);
  if (n == 0) return I;
  const VI area = Surface(I);
  int best = 1;
  for (int k = 2; k <= n; ++k)
    if (area[k - 1] > area[best - 1]) best = k;
  V2UC out(GetH(I), VUC(GetW(I), 0));
  for (int y = 0; y < GetH(I); ++y)
    for (int x = 0; x < GetW(I); ++x)
      if (L[y][x] == best) out[y][x] = I[y][x];
  return out;
}

// Bounding box per component: {x1, y1, dh, dv} with differences clamped to at least 1.
struct Box {
  int x1, y1, dh, dv;
  bool operator==(const Box&) const = default;
};

inline std::vector<Box> Boxes(const V2UC& T) {
  int n = 0;
  const V2I L = FloodLabel(T, true, n);
  std::vector<Box> boxes;
  for (int k = 1; k <= n; ++k) {
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
    for (int y = 0; y < GetH(T); ++y)
      for (int x = 0; x < GetW(T); ++x)
        if (L[y][x] == k) {
          x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
        }
    boxes.push_back({x1, y1, std::max(x2 - x1, 1), std::max(y2 - y1, 1)});
  }
  return boxes;
}

// {imin, imax} of T over each component of Mask (same sizes).
inline std::vector<std::pair<int, int>> Ranges(const V2UC& T, const V2UC& Mask) {
  int n = 0;
  const V2I L = FloodLabel(Mask, true, n);
  std::vector<std::pair<int, int>> ranges(n, {256, -1});
  for (int y = 0; y < GetH(Mask); ++y)
    for (int x = 0; x < GetW(Mask); ++x)
      if (int k = L[y][x]) {
        ranges[k - 1].first = std::min<int>(ranges[k - 1].first, T[y][x]);
        ranges[k - 1].second = std::max<int>(ranges[k - 1].second, T[y][x]);
      }
  return ranges;
}

}  // namespace tavrel::reference
