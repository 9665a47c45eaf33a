// Slow, obviously correct references for erosion, dilation and geodesic
// reconstruction, straight from their definitions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <tavrel/containers/containers.h>

namespace tavrel::reference {

// Min (erode) or max (dilate) of the pixel's own value and of every SE member
// (dx, dy) = (i - xc, j - yc) whose position lies inside the image; -1 means
// the centre along that axis.
inline V2UC BruteMorph(const V2UC& I, const V2UC& SE, int xc, int yc, bool dilate) {
  const int H = GetH(I), W = GetW(I);
  const long long cx = xc == -1 ? GetW(SE) / 2 : xc, cy = yc == -1 ? GetH(SE) / 2 : yc;
  V2UC R = I;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t v = I[y][x];
      for (int j = 0; j < GetH(SE); ++j)
        for (int i = 0; i < GetW(SE) && i < static_cast<int>(SE[j].size()); ++i) {
          if (!SE[j][i]) continue;
          const long long xx = x + i - cx, yy = y + j - cy;
          if (xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
          v = dilate ? std::max(v, I[yy][xx]) : std::min(v, I[yy][xx]);
        }
      R[y][x] = v;
    }
  return R;
}

// Reconstruction by iterated geodesic dilation: R = min(max(marker, 0), mask),
// then R = min(max(0, 3 x 3 dilation of R), mask) until nothing changes.
template <class T>
std::vector<std::vector<T>> IteratedReconstruction(const std::vector<std::vector<T>>& mask,
                                                   const std::vector<std::vector<T>>& marker) {
  const int H = GetH(mask), W = GetW(mask);
  std::vector<std::vector<T>> R = marker;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) R[y][x] = std::min(std::max(R[y][x], T(0)), mask[y][x]);
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<std::vector<T>> next = R;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        T v = T(0);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && yy >= 0 && xx < W && yy < H) v = std::max(v, R[yy][xx]);
          }
        v = std::min(v, mask[y][x]);
        if (v != R[y][x]) changed = true;
        next[y][x] = v;
      }
    R.swap(next);
  }
  return R;
}

// Random byte image: each pixel is 0, 255 or uniform, with the given weights,
// so that tests see flat zones, binary shapes and grey values together.
inline V2UC RandomImage(std::mt19937& rng, int W, int H, double zeros, double full) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> byte(0, 255);
  V2UC im = CreateV2UC(W, H);
  for (auto& row : im)
    for (auto& v : row) {
      const double p = u(rng);
      v = static_cast<uint8_t>(p < zeros ? 0 : p < zeros + full ? 255 : byte(rng));
    }
  return im;
}

}  // namespace tavrel::reference
