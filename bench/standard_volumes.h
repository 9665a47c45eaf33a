// Standard benchmark volumes, made like the standard images
// (standard_images.h): deterministic, from splitmix64 seeded by the kind and
// the size, the same voxels on every machine.
//
//   BallsVolume(W, H, Z)   two-phase 0/255, about 30 % phase: overlapping
//                          balls of radius 2..20 (many small, few large),
//                          some crossing the border.
//   ReliefVolume(W, H, Z)  smooth grey relief 0..255: two octaves of 3-D value
//                          noise (cells of 64 and 16 voxels, smoothstep
//                          interpolation) plus uniform noise of +-8.
//
// Volumes travel to other programs as one image of the planes stacked
// top to bottom (W x (H Z)): StackPlanes and UnstackPlanes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <tavrel/containers/containers.h>

#include "standard_images.h"

namespace tavrel::bench {

inline V3UC BallsVolume(int W, int H, int Z, uint64_t seed = 0) {
  if (W < 1 || H < 1 || Z < 1) return {};
  V3UC v = CreateV3UC(W, H, Z);
  SplitMix64 rng(detail::SeedFor(11, W, H, seed * 65537 + static_cast<uint64_t>(Z)));
  const double total = static_cast<double>(W) * H * Z;
  double phase = 0;
  while (phase < 0.3 * total) {
    const double u = rng.Uniform();
    const int r = 2 + static_cast<int>(18.0 * u * u * u);
    const int cx = rng.Range(-r / 2, W - 1 + r / 2), cy = rng.Range(-r / 2, H - 1 + r / 2);
    const int cz = rng.Range(-r / 2, Z - 1 + r / 2);
    for (int z = std::max(0, cz - r); z <= std::min(Z - 1, cz + r); ++z)
      for (int y = std::max(0, cy - r); y <= std::min(H - 1, cy + r); ++y) {
        const int dz = z - cz, dy = y - cy;
        const int left = r * r - dz * dz - dy * dy;
        if (left < 0) continue;
        const int half = static_cast<int>(std::sqrt(static_cast<double>(left)));
        uint8_t* row = v[z][y].data();
        for (int x = std::max(0, cx - half); x <= std::min(W - 1, cx + half); ++x) {
          phase += row[x] == 0;
          row[x] = 255;
        }
      }
  }
  return v;
}

namespace detail {

// Adds amp * (3-D value noise of the given cell size, in [0, 1)) to acc.
inline void AddValueNoise3(std::vector<float>& acc, int W, int H, int Z, int cell, float amp, uint64_t seed) {
  const int nx = W / cell + 2, ny = H / cell + 2, nz = Z / cell + 2;
  std::vector<float> lattice(static_cast<size_t>(nx) * ny * nz);
  SplitMix64 rng(seed);
  for (float& v : lattice) v = static_cast<float>(rng.Uniform());
  auto at = [&](int i, int j, int k) { return lattice[(static_cast<size_t>(k) * ny + j) * nx + i]; };
  for (int z = 0; z < Z; ++z) {
    const int k = z / cell;
    const float wz = Smooth(static_cast<float>(z % cell) / static_cast<float>(cell));
    for (int y = 0; y < H; ++y) {
      const int j = y / cell;
      const float wy = Smooth(static_cast<float>(y % cell) / static_cast<float>(cell));
      float* out = &acc[(static_cast<size_t>(z) * H + y) * W];
      for (int x = 0; x < W; ++x) {
        const int i = x / cell;
        const float wx = Smooth(static_cast<float>(x % cell) / static_cast<float>(cell));
        auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        const float c00 = lerp(at(i, j, k), at(i + 1, j, k), wx),
                    c10 = lerp(at(i, j + 1, k), at(i + 1, j + 1, k), wx);
        const float c01 = lerp(at(i, j, k + 1), at(i + 1, j, k + 1), wx);
        const float c11 = lerp(at(i, j + 1, k + 1), at(i + 1, j + 1, k + 1), wx);
        out[x] += amp * lerp(lerp(c00, c10, wy), lerp(c01, c11, wy), wz);
      }
    }
  }
}

}  // namespace detail

inline V3UC ReliefVolume(int W, int H, int Z, uint64_t seed = 0) {
  if (W < 1 || H < 1 || Z < 1) return {};
  const uint64_t s = detail::SeedFor(12, W, H, seed * 65537 + static_cast<uint64_t>(Z));
  std::vector<float> acc(static_cast<size_t>(W) * H * Z, 0.0f);
  detail::AddValueNoise3(acc, W, H, Z, 64, 1.0f, s + 1);
  detail::AddValueNoise3(acc, W, H, Z, 16, 0.5f, s + 2);
  V3UC v = CreateV3UC(W, H, Z);
  SplitMix64 rng(s + 3);
  const float scale = 255.0f / 1.5f;
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y) {
      const float* a = &acc[(static_cast<size_t>(z) * H + y) * W];
      for (int x = 0; x < W; ++x)
        v[z][y][x] =
            detail::ClampByte(a[x] * scale + static_cast<float>(static_cast<int>(rng.Next() % 17) - 8));
    }
  return v;
}

// The planes of a volume stacked top to bottom as one image, and back (an
// image of H Z rows split into Z planes of H rows; empty when H does not
// divide its rows).
inline V2UC StackPlanes(const V3UC& v) {
  V2UC im;
  for (const V2UC& plane : v) im.insert(im.end(), plane.begin(), plane.end());
  return im;
}

inline V3UC UnstackPlanes(const V2UC& im, int H) {
  if (H < 1 || GetH(im) % H != 0) return {};
  V3UC v;
  for (int y = 0; y < GetH(im); y += H) v.emplace_back(im.begin() + y, im.begin() + y + H);
  return v;
}

}  // namespace tavrel::bench
