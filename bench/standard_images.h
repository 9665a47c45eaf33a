// Standard benchmark images: deterministic generators shared by the Google
// Benchmark cases, the image tool that writes them for the peer comparison,
// and anything else that needs the same pixels on every machine.
//
// Every generator draws from splitmix64 (written out below, so the bytes do
// not depend on the standard library), seeded from the kind of image, its
// size and an optional seed. The same arguments give the same image on every
// platform and compiler.
//
//   Blobs(W, H)      binary 0/255, about 30 % foreground: overlapping discs of
//                    radius 2..40 (many small, few large), centres spread so
//                    that some discs cross the border, a quarter of the
//                    discs of radius >= 6 pierced by a hole.
//   Relief(W, H)     smooth grey relief 0..255: three octaves of value noise
//                    (cells of 512, 128 and 32 pixels, smoothstep
//                    interpolation) plus uniform noise of +-12.
//   Noise(W, H)      uniform noise 0..255, independent bytes.
//   LobeImage(W, H)  a polar image as the lobe program reads it: a smooth
//                    background rising slowly with the row, one bright lobe
//                    (peak about 225) centred near column 0 so that it
//                    crosses the left/right edges, a weaker side lobe, and
//                    noise of +-6.
//
// Cost: one pass over the pixels, well under a second at 4096 x 4096.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <tavrel/containers/containers.h>

namespace tavrel::bench {

// splitmix64 (Steele, Lea, Flood 2014): state += golden gamma, then a
// two-round xor-shift-multiply finaliser.
class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1) with 53 random bits.
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform integer in [lo, hi] (hi >= lo, span below 2^32), by the high bits of a 32 x 32 multiply.
  int Range(int lo, int hi) {
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
    return lo + static_cast<int>(((Next() >> 32) * span) >> 32);
  }

 private:
  uint64_t state_;
};

namespace detail {

inline uint64_t Mix(uint64_t a, uint64_t b) { return SplitMix64(a * 0x2545F4914F6CDD1Dull ^ b).Next(); }

inline uint64_t SeedFor(uint64_t kind, int W, int H, uint64_t seed) {
  return Mix(Mix(kind, static_cast<uint64_t>(static_cast<uint32_t>(W))),
             Mix(static_cast<uint64_t>(static_cast<uint32_t>(H)), seed));
}

// Sets the pixels of the disc (cx, cy, r) to v, clipped to the image; returns
// how many pixels changed value.
inline int64_t PaintDisc(V2UC& im, int cx, int cy, int r, uint8_t v) {
  const int H = GetH(im), W = GetW(im);
  int64_t changed = 0;
  const int y0 = std::max(0, cy - r), y1 = std::min(H - 1, cy + r);
  for (int y = y0; y <= y1; ++y) {
    const int dy = y - cy;
    const int half = static_cast<int>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dy) * dy));
    const int x0 = std::max(0, cx - half), x1 = std::min(W - 1, cx + half);
    uint8_t* row = im[y].data();
    for (int x = x0; x <= x1; ++x) {
      changed += row[x] != v;
      row[x] = v;
    }
  }
  return changed;
}

inline float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Adds amp * (value noise of the given cell size, in [0, 1)) to acc (W x H, row-major).
inline void AddValueNoise(std::vector<float>& acc, int W, int H, int cell, float amp, uint64_t seed) {
  const int nx = W / cell + 2, ny = H / cell + 2;
  std::vector<float> lattice(static_cast<size_t>(nx) * ny);
  SplitMix64 rng(seed);
  for (float& v : lattice) v = static_cast<float>(rng.Uniform());
  std::vector<int> ix(W);
  std::vector<float> wx(W);
  for (int x = 0; x < W; ++x) {
    ix[x] = x / cell;
    wx[x] = Smooth(static_cast<float>(x % cell) / static_cast<float>(cell));
  }
  for (int y = 0; y < H; ++y) {
    const int iy = y / cell;
    const float wy = Smooth(static_cast<float>(y % cell) / static_cast<float>(cell));
    const float* top = &lattice[static_cast<size_t>(iy) * nx];
    const float* bottom = top + nx;
    float* out = &acc[static_cast<size_t>(y) * W];
    for (int x = 0; x < W; ++x) {
      const int i = ix[x];
      const float a = top[i] + (top[i + 1] - top[i]) * wx[x];
      const float b = bottom[i] + (bottom[i + 1] - bottom[i]) * wx[x];
      out[x] += amp * (a + (b - a) * wy);
    }
  }
}

inline uint8_t ClampByte(float v) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
}

}  // namespace detail

// Binary blobs, 0/255, about 30 % foreground. Empty image for W or H < 1.
inline V2UC Blobs(int W, int H, uint64_t seed = 0) {
  if (W < 1 || H < 1) return {};
  V2UC im = CreateV2UC(W, H);
  SplitMix64 rng(detail::SeedFor(1, W, H, seed));
  const int64_t target = static_cast<int64_t>(0.31 * static_cast<double>(W) * H);
  struct Disc {
    int x, y, r;
  };
  std::vector<Disc> pierced;
  int64_t foreground = 0;
  // Radii 2..40 with density falling like u^3: many small components, a few large ones.
  while (foreground < target) {
    const double u = rng.Uniform();
    const int r = 2 + static_cast<int>(38.0 * u * u * u);
    const int cx = rng.Range(-r / 2, W - 1 + r / 2);
    const int cy = rng.Range(-r / 2, H - 1 + r / 2);
    foreground += detail::PaintDisc(im, cx, cy, r, 255);
    if (r >= 6 && (rng.Next() & 3) == 0) pierced.push_back({cx, cy, r});
  }
  // Holes come last so that later discs do not cover them.
  for (const Disc& d : pierced) detail::PaintDisc(im, d.x, d.y, std::max(1, d.r / 3), 0);
  return im;
}

// Smooth grey relief with noise, 0..255. Empty image for W or H < 1.
inline V2UC Relief(int W, int H, uint64_t seed = 0) {
  if (W < 1 || H < 1) return {};
  const uint64_t s = detail::SeedFor(2, W, H, seed);
  std::vector<float> acc(static_cast<size_t>(W) * H, 0.0f);
  detail::AddValueNoise(acc, W, H, 512, 1.0f, s + 1);
  detail::AddValueNoise(acc, W, H, 128, 0.5f, s + 2);
  detail::AddValueNoise(acc, W, H, 32, 0.25f, s + 3);
  V2UC im = CreateV2UC(W, H);
  SplitMix64 rng(s + 4);
  const float scale = 255.0f / 1.75f;
  for (int y = 0; y < H; ++y) {
    const float* a = &acc[static_cast<size_t>(y) * W];
    uint8_t* row = im[y].data();
    for (int x = 0; x < W; x += 8) {
      uint64_t bits = rng.Next();
      for (int k = 0; k < 8 && x + k < W; ++k, bits >>= 8) {
        const float noise = static_cast<float>(static_cast<int>(bits & 0xFF) % 25 - 12);
        row[x + k] = detail::ClampByte(a[x + k] * scale + noise);
      }
    }
  }
  return im;
}

// Uniform noise, 0..255. Empty image for W or H < 1.
inline V2UC Noise(int W, int H, uint64_t seed = 0) {
  if (W < 1 || H < 1) return {};
  V2UC im = CreateV2UC(W, H);
  SplitMix64 rng(detail::SeedFor(3, W, H, seed));
  for (int y = 0; y < H; ++y) {
    uint8_t* row = im[y].data();
    for (int x = 0; x < W; x += 8) {
      uint64_t bits = rng.Next();
      for (int k = 0; k < 8 && x + k < W; ++k, bits >>= 8) row[x + k] = static_cast<uint8_t>(bits);
    }
  }
  return im;
}

// Polar lobe image (columns: a full turn, rows: distance from the pole).
// Empty image for W or H < 1.
inline V2UC LobeImage(int W, int H, uint64_t seed = 0) {
  if (W < 1 || H < 1) return {};
  V2UC im = CreateV2UC(W, H);
  SplitMix64 rng(detail::SeedFor(4, W, H, seed));
  // Main lobe centred 2 % of a turn right of column 0, so it wraps across the
  // left/right edges; a weaker lobe at 55 % of the turn.
  const double cx1 = 0.02 * W, cy1 = 0.45 * H, sx1 = 0.06 * W, sy1 = 0.12 * H;
  const double cx2 = 0.55 * W, cy2 = 0.60 * H, sx2 = 0.04 * W, sy2 = 0.08 * H;
  // Separable Gaussians: per-column factors (periodic distance) and per-row factors.
  std::vector<float> gx1(W), gx2(W), gy1(H), gy2(H);
  auto periodic = [W](double d) {
    d = std::fmod(std::fabs(d), static_cast<double>(W));
    return std::min(d, W - d);
  };
  for (int x = 0; x < W; ++x) {
    const double d1 = periodic(x - cx1) / sx1, d2 = periodic(x - cx2) / sx2;
    gx1[x] = static_cast<float>(std::exp(-0.5 * d1 * d1));
    gx2[x] = static_cast<float>(std::exp(-0.5 * d2 * d2));
  }
  for (int y = 0; y < H; ++y) {
    const double d1 = (y - cy1) / sy1, d2 = (y - cy2) / sy2;
    gy1[y] = static_cast<float>(std::exp(-0.5 * d1 * d1));
    gy2[y] = static_cast<float>(std::exp(-0.5 * d2 * d2));
  }
  for (int y = 0; y < H; ++y) {
    const float background = 30.0f + 25.0f * static_cast<float>(y) / static_cast<float>(H);
    uint8_t* row = im[y].data();
    for (int x = 0; x < W; x += 8) {
      uint64_t bits = rng.Next();
      for (int k = 0; k < 8 && x + k < W; ++k, bits >>= 8) {
        const int i = x + k;
        const float noise = static_cast<float>(static_cast<int>(bits & 0xFF) % 13 - 6);
        row[i] = detail::ClampByte(background + 190.0f * gx1[i] * gy1[y] + 90.0f * gx2[i] * gy2[y] + noise);
      }
    }
  }
  return im;
}

}  // namespace tavrel::bench
