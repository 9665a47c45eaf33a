/*
 * Checks volume measures and dilations on small voxel volumes in which a nonzero byte belongs to
 * the phase. Two plain reference functions, one counting point placements and one taking
 * neighbourhood maxima, supply the expected results for seeded random volumes. Hand-worked volumes
 * then pin exact values, and the last test covers ragged and empty input. Curves are compared by
 * exact equality of doubles, so the library has to reach the same rounded quotient as the
 * reference.
 */
#include <tavrel/morphology/volume_statistics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace tavrel {
namespace {

// A random volume whose phase takes values 1, 77 and 255, with the given density.
V3UC RandomVolume(std::mt19937& rng, int W, int H, int Z, double density) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const uint8_t values[3] = {1, 77, 255};
  V3UC v = CreateV3UC(W, H, Z);
  // The remainder by 3 keeps the index in range if a draw rounds up to 1.0.
  for (auto& plane : v)
    for (auto& row : plane)
      for (auto& x : row) x = u(rng) < density ? values[static_cast<int>(u(rng) * 3) % 3] : 0;
  return v;
}

// Brute force: for each d < n, the fraction of the placements of the points
// (x, y, z) + d * step[k] inside the volume that are all in the phase.
VD BruteFractions(const V3UC& v, const std::vector<std::array<int, 3>>& steps, int n) {
  const int Z = GetZ(v), H = GetH(v), W = GetW(v);
  VD out;
  // n must not exceed an extent that a step moves along, or some distance would have no placement
  // and the quotient would be 0/0. Callers pass half the extent, so an extent of 1 gives an empty
  // curve.
  for (int d = 0; d < n; ++d) {
    long long hits = 0, placements = 0;
    for (int z = 0; z < Z; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          bool inside = true, all = v[z][y][x] != 0;
          for (const auto& s : steps) {
            const int xx = x + d * s[0], yy = y + d * s[1], zz = z + d * s[2];
            // Only upper bounds are tested, so steps must be non-negative; the test has to precede
            // the read of v.
            if (xx >= W || yy >= H || zz >= Z) {
              inside = false;
              break;
            }
            all = all && v[zz][yy][xx] != 0;
          }
          // Placements partly outside count in neither total: a row of 4 has 3 placements at
          // distance 1.
          if (!inside) continue;
          ++placements;
          hits += all;
        }
    out.push_back(static_cast<double>(hits) / static_cast<double>(placements));
  }
  return out;
}

// Takes the maximum over the 3 x 3 x 3 cube, or over the voxel and its six face neighbours. Reads
// come from v and writes go to out, so a value spreads by one voxel only.
V3UC BruteDilate(const V3UC& v, bool cube) {
  const int Z = GetZ(v), H = GetH(v), W = GetW(v);
  V3UC out = v;
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int k = -1; k <= 1; ++k)
          for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
              if (!cube && std::abs(i) + std::abs(j) + std::abs(k) > 1) continue;
              const int xx = x + i, yy = y + j, zz = z + k;
              if (xx < 0 || yy < 0 || zz < 0 || xx >= W || yy >= H || zz >= Z) continue;
              out[z][y][x] = std::max(out[z][y][x], v[zz][yy][xx]);
            }
  return out;
}

TEST(VolumeStatistics, MatchBruteForceCountingOnRandomVolumes) {
  std::mt19937 rng(16061);
  // Odd sizes, some rows of several 64-voxel words, distances beyond 128.
  const int widths[] = {1, 3, 5, 7, 9, 13, 63, 65, 131, 263, 389};
  for (int i = 0; i < 40; ++i) {
    const int W = widths[std::uniform_int_distribution<int>(0, 10)(rng)];
    const int H = 1 + 2 * std::uniform_int_distribution<int>(0, 5)(rng);
    const int Z = 1 + 2 * std::uniform_int_distribution<int>(0, 4)(rng);
    const V3UC v = RandomVolume(rng, W, H, Z, std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    const std::array<int, 3> X{1, 0, 0}, Y{0, 1, 0}, Zs{0, 0, 1};
    ASSERT_EQ(CovW(v), BruteFractions(v, {X}, W / 2)) << "volume " << i;
    ASSERT_EQ(CovH(v), BruteFractions(v, {Y}, H / 2)) << "volume " << i;
    ASSERT_EQ(CovZ(v), BruteFractions(v, {Zs}, Z / 2)) << "volume " << i;
    ASSERT_EQ(Prob3xOy(v), BruteFractions(v, {X, Y}, std::min(W / 2, H / 2))) << "volume " << i;
    ASSERT_EQ(Prob3xOz(v), BruteFractions(v, {X, Zs}, std::min(W / 2, Z / 2))) << "volume " << i;
    ASSERT_EQ(Prob3yOz(v), BruteFractions(v, {Y, Zs}, std::min(H / 2, Z / 2))) << "volume " << i;
    // Without steps only the voxel itself is tested, which leaves the phase fraction.
    const VD all = BruteFractions(v, {}, 1);
    ASSERT_EQ(Vv(v), all[0]) << "volume " << i;
    // Adding 0.5 before truncation recovers the whole count despite rounding in the fraction.
    ASSERT_EQ(Volume(v), static_cast<int>(all[0] * W * H * Z + 0.5)) << "volume " << i;
    ASSERT_EQ(DilateV6(v), BruteDilate(v, false)) << "volume " << i;
    ASSERT_EQ(DilateV27(v), BruteDilate(v, true)) << "volume " << i;
  }
}

TEST(VolumeStatistics, WorkedExamples) {
  const V3UC line{{{255, 0, 255, 0}}};
  // Distance 0 hits 2 of 4 voxels; distance 1 has 3 pairs, each with a zero. The height of 1
  // leaves no distances below.
  EXPECT_EQ(CovW(line), (VD{0.5, 0.0}));
  EXPECT_EQ(Volume(line), 2);
  EXPECT_EQ(Vv(line), 0.5);
  EXPECT_EQ(CovH(line), VD{});
  EXPECT_EQ(Prob3xOy(line), VD{});

  const V3UC full(5, V2UC(4, VUC(6, 9)));
  for (const VD& s : {CovW(full), CovH(full), CovZ(full), Prob3xOy(full), Prob3xOz(full), Prob3yOz(full)}) {
    // An empty curve would let the loop below pass without checking anything.
    ASSERT_FALSE(s.empty());
    for (double p : s) EXPECT_EQ(p, 1.0);
  }
  EXPECT_EQ(Vv(full), 1.0);
  const V3UC none = CreateV3UC(6, 4, 5);
  for (const VD& s : {CovW(none), CovH(none), CovZ(none), Prob3xOy(none), Prob3xOz(none), Prob3yOz(none)})
    for (double p : s) EXPECT_EQ(p, 0.0);
  EXPECT_EQ(Vv(none), 0.0);
  EXPECT_EQ(Volume(none), 0);

  V3UC dot = CreateV3UC(3, 3, 3);
  dot[1][1][1] = 200;
  EXPECT_EQ(Volume(DilateV6(dot)), 7);
  EXPECT_EQ(DilateV27(dot), V3UC(3, V2UC(3, VUC(3, 200))));

  EXPECT_EQ(Complementaire(V3UC{{{0, 1, 255}}, {{7, 0, 0}}}), (V3UC{{{255, 0, 0}}, {{0, 255, 255}}}));
}

TEST(VolumeStatistics, RaggedAndEmptyVolumesReadMissingVoxelsAsZero) {
  // Plane 1 lacks its second row, whose voxels count as outside the phase.
  const V3UC ragged{{{1, 1}, {1, 1}}, {{1, 1}}};
  EXPECT_EQ(Volume(ragged), 6);
  EXPECT_EQ(Vv(ragged), 0.75);
  EXPECT_EQ(CovZ(ragged), (VD{0.75}));
  EXPECT_EQ(DilateV6(ragged), (V3UC{{{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}}));
  // The 5 reaches x = 1 in both planes, but x = 2 is two voxels away.
  EXPECT_EQ(DilateV27(V3UC{{{0, 0, 0}}, {{5}}}), (V3UC{{{5, 5, 0}}, {{5, 5, 0}}}));
  EXPECT_EQ(Vv(V3UC{}), 0.0);
  EXPECT_EQ(Volume(V3UC{}), 0);
  EXPECT_EQ(CovW(V3UC{}), VD{});
  EXPECT_EQ(DilateV6(V3UC{}), V3UC{});
  EXPECT_EQ(Complementaire(V3UC{}), V3UC{});
}

}  // namespace
}  // namespace tavrel
