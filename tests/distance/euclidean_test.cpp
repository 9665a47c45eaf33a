/*
 * Checks Distance, in 2-D and 3-D, and PPVoisin, in 2-D: both spread from the nonzero pixels of a
 * byte image and report a value per pixel, with the coordinates of the adopted start pixel in the
 * output maps. Small images pin down values worked out by hand, ties, missing starts and malformed
 * input. Random and large images then go through the library and through a plain FIFO propagation,
 * and values and maps must agree exactly. Brute-force searches over the start pixels add a lower
 * bound, since a propagated distance can exceed the nearest one. Each test builds its own images,
 * the random ones from a fixed seed, so the tests run in any order.
 */
#include <tavrel/distance/euclidean.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "standard_images.h"
#include "support/distance_reference.h"

namespace tavrel {
namespace {

// Stands for a start pixel in the images below; the searches in this file count any nonzero byte
// as a start.
constexpr uint8_t F = 255;

// Images are indexed [y][x], so expected[1][2] = sqrt(5) belongs to x = 2, y = 1. Comparing
// doubles with == works because both sides are the square root of the same small integer. The only
// start is (0, 0), so both maps are 0 everywhere.
TEST(Euclidean, OneStartInACornerOfA3x3Image) {
  const V2UC start{{F, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  V2I Px, Py;
  const V2D D = Distance(start, Px, Py);
  const V2D expected{
      {0.0, 1.0, 2.0}, {1.0, std::sqrt(2.0), std::sqrt(5.0)}, {2.0, std::sqrt(5.0), std::sqrt(8.0)}};
  EXPECT_EQ(D, expected);
  EXPECT_EQ(Px, CreateV2I(3, 3));
  EXPECT_EQ(Py, CreateV2I(3, 3));
  EXPECT_EQ(Distance(start), expected);

  // Qx comes in as a 1 x 1 map holding 9 and Qy empty: whatever the maps held before, they leave
  // with the shape of the image.
  V2I Qx = {{9}}, Qy;
  // PPVoisin gives chamfer distances of 12 per edge step and 17 per corner step, divided by 12 and
  // truncated: 17 / 12 = 1 at (1, 1), (12 + 17) / 12 = 2 at (2, 1) and 34 / 12 = 2 at (2, 2).
  EXPECT_EQ(PPVoisin(start, Qx, Qy), (V2I{{0, 1, 2}, {1, 1, 2}, {2, 2, 2}}));
  EXPECT_EQ(Qx, CreateV2I(3, 3));
  EXPECT_EQ(Qy, CreateV2I(3, 3));
}

TEST(Euclidean, SinglePixelsAndImagesWithoutStart) {
  V2I Px, Py;
  EXPECT_EQ(Distance(V2UC{{F}}, Px, Py), (V2D{{0.0}}));
  EXPECT_EQ(Px, (V2I{{0}}));
  EXPECT_EQ(Py, (V2I{{0}}));
  // Without any start the distance is the far value, here 1 * 1 = 1, which equals a real distance
  // of one pixel; only the -1 in the maps tells the two apart.
  EXPECT_EQ(Distance(V2UC{{0}}, Px, Py), (V2D{{1.0}}));
  EXPECT_EQ(Px, (V2I{{-1}}));
  // The far value is W * H.
  EXPECT_EQ(Distance(V2UC(2, VUC(3, 0)), Px, Py), V2D(2, VD(3, 6.0)));
  EXPECT_EQ(Py, V2I(2, VI(3, -1)));
  // PPVoisin has another far value: 2147483647 / 12 = 178956970, the largest int after the same
  // division by 12 as the reached pixels.
  EXPECT_EQ(PPVoisin(V2UC(2, VUC(3, 0)), Px, Py), V2I(2, VI(3, 178956970)));
  EXPECT_EQ(Px, V2I(2, VI(3, -1)));
  V3I Qx, Qy, Qz;
  // In a volume the far value is W * H * Z, here 3 * 2 * 4 = 24.
  EXPECT_EQ(Distance(V3UC(4, V2UC(2, VUC(3, 0))), Qx, Qy, Qz), V3D(4, V2D(2, VD(3, 24.0))));
  EXPECT_EQ(Qz, V3I(4, V2I(2, VI(3, -1))));
  EXPECT_EQ(Distance(V3UC{{{F}}}, Qx, Qy, Qz), (V3D{{{0.0}}}));
  EXPECT_EQ(Qx, (V3I{{{0}}}));
}

TEST(Euclidean, EqualDistancesKeepTheStartThatArrivedFirst) {
  V2I Px, Py;
  // The middle pixel is 1.0 from both ends; its map entry of 0 shows that the start at x = 0,
  // first in raster order, wins the tie.
  EXPECT_EQ(Distance(V2UC{{F, 0, F}}, Px, Py), (V2D{{0.0, 1.0, 0.0}}));
  EXPECT_EQ(Px, (V2I{{0, 0, 2}}));
  // (1, 1) is sqrt(2) from both (0, 0) and (2, 2); (0, 0) is queued first.
  EXPECT_EQ(Distance(V2UC{{F, 0, 0}, {0, 0, 0}, {0, 0, F}}, Px, Py)[1][1], std::sqrt(2.0));
  EXPECT_EQ(Px[1][1], 0);
  EXPECT_EQ(Py[1][1], 0);
  EXPECT_EQ(PPVoisin(V2UC{{F, 0, 0}, {0, 0, 0}, {0, 0, F}}, Px, Py)[1][1], 1);
  EXPECT_EQ(Px[1][1], 0);
}

// Volumes are indexed [z][y][x]. With the start at the origin, D[2][1][0] is sqrt(4 + 1) and the
// far corner sqrt(4 + 4 + 4). Face, edge and corner neighbours all take part, so D[1][1][1] is
// reached as sqrt(3).
TEST(Euclidean, VolumesUseTheTwentySixNeighbours) {
  V3UC start(3, V2UC(3, VUC(3, 0)));
  start[0][0][0] = F;
  V3I Px, Py, Pz;
  const V3D D = Distance(start, Px, Py, Pz);
  EXPECT_EQ(D[0][0][1], 1.0);
  EXPECT_EQ(D[1][1][1], std::sqrt(3.0));
  EXPECT_EQ(D[2][2][2], std::sqrt(12.0));
  EXPECT_EQ(D[2][1][0], std::sqrt(5.0));
  EXPECT_EQ(Pz, CreateV3I(3, 3, 3));
  EXPECT_EQ(Distance(start), D);
}

TEST(Euclidean, UnusableStartsGiveEmptyResultsAndMaps) {
  // The maps are filled before the calls so that the checks can tell a map that was emptied from
  // one that was left alone. The constrained distances behave differently: they keep the maps when
  // the shapes don't match.
  V2I Px{{1}}, Py{{1}};
  EXPECT_TRUE(Distance(V2UC{}, Px, Py).empty());
  EXPECT_TRUE(Px.empty());
  Px = Py = {{1}};
  EXPECT_TRUE(Distance(V2UC{{F, 0}, {0}}, Px, Py).empty());
  EXPECT_TRUE(Px.empty() && Py.empty());
  Px = Py = {{1}};
  EXPECT_TRUE(PPVoisin(V2UC{{F, 0}, {0}}, Px, Py).empty());
  EXPECT_TRUE(Px.empty() && Py.empty());
  EXPECT_TRUE(PPVoisin(V2UC{}, Px, Py).empty());
  EXPECT_TRUE(Distance(V2UC{{F}, {0, 0}}).empty());
  V3I Qx{{{1}}}, Qy, Qz;
  V3UC ragged(2, V2UC(2, VUC(2, 0)));
  // Removes a whole row from the second slice, so the slices have 2 and 1 rows while each
  // remaining row is still 2 wide.
  ragged[1].pop_back();
  EXPECT_TRUE(Distance(ragged, Qx, Qy, Qz).empty());
  EXPECT_TRUE(Qx.empty());
  EXPECT_TRUE(Distance(V3UC{}).empty());
}

// A row wider than 46341 pixels: the squared coordinate difference passes
// the int range, and a 32-bit sum would stop the propagation there.
TEST(Euclidean, LongRowsKeepPropagatingPastTheIntRangeOfSquares) {
  // At the far end the square is 49999 * 49999 = 2499900001, above the int maximum of 2147483647.
  V2UC row(1, VUC(50000, 0));
  row[0][0] = F;
  V2I Px, Py;
  const V2D D = Distance(row, Px, Py);
  EXPECT_EQ(D[0][49999], 49999.0);
  EXPECT_EQ(Px[0][49999], 0);
  const V3D V = Distance(V3UC{row});
  EXPECT_EQ(V[0][0][49999], 49999.0);
}

// Displacements start in one byte per coordinate and are widened (to 16,
// then 32 bits) in the middle of the propagation when one outgrows its type.
TEST(Euclidean, WideningInTheMiddleOfThePropagationChangesNothing) {
  std::mt19937 rng(606);
  // An ASSERT inside the lambda leaves only the lambda, so after a failure the remaining images
  // are still checked. Mismatch returns an empty string when both arguments agree.
  auto check = [](const V2UC& T) {
    V2I RX, RY, Px, Py;
    ASSERT_EQ(reference::Mismatch(Distance(T, Px, Py), reference::FifoEuclidean(T, RX, RY)), "");
    ASSERT_EQ(reference::Mismatch(Px, RX), "");
    ASSERT_EQ(reference::Mismatch(Py, RY), "");
  };
  // 420 x 70 pixels with a zero share of 0.9999 hold about three starts, so displacements of some
  // hundred columns, too large for one byte, are to be expected.
  for (int trial = 0; trial < 4; ++trial) check(reference::RandomBytes(rng, 420, 70, 0.9999));
  V2UC wide(2, VUC(40000, 0));
  // Pixels halfway between x = 17 and x = 39000 lie about 19491 columns from either start, far
  // beyond one byte, and the fronts come from both sides and from both rows.
  wide[0][3] = wide[1][39000] = wide[1][17] = F;
  check(wide);
  V3UC T = reference::RandomBytes(rng, 180, 9, 7, 0.9995);
  // Sets one start by hand, so the volume has a start whatever the generator draws.
  T[3][4][0] = F;
  V3I RX, RY, RZ, Px, Py, Pz;
  ASSERT_EQ(reference::Mismatch(Distance(T, Px, Py, Pz), reference::FifoEuclidean(T, RX, RY, RZ)), "");
  ASSERT_EQ(reference::Mismatch(Px, RX), "");
  ASSERT_EQ(reference::Mismatch(Pz, RZ), "");
}

// The propagation against its plain form, and against the exact distance to
// the nearest start pixel, which it meets at most pixels; how often and by
// how much it differs is printed.
TEST(Euclidean, MatchesTheFifoPropagationOnRandomImages) {
  std::mt19937 rng(1234567);
  std::uniform_int_distribution<int> size(1, 24);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  long long pixels = 0, differ = 0;
  double worst = 0.0, worstRelative = 0.0;
  for (int trial = 0; trial < 300; ++trial) {
    const int W = size(rng), H = size(rng);
    // The zero share lies between 0.75 and 1. The product of two uniform draws favours small
    // values, so most images have few starts and some may have none.
    const V2UC T = reference::RandomBytes(rng, W, H, 1.0 - 0.25 * share(rng) * share(rng), trial % 2 == 0);
    V2I RX, RY, Px, Py;
    const V2D expected = reference::FifoEuclidean(T, RX, RY);
    ASSERT_EQ(reference::Mismatch(Distance(T, Px, Py), expected), "") << trial;
    ASSERT_EQ(reference::Mismatch(Px, RX), "") << trial;
    ASSERT_EQ(reference::Mismatch(Py, RY), "") << trial;
    ASSERT_EQ(reference::Mismatch(Distance(T), expected), "") << trial;
    V2I CX, CY;
    // The null support means that no pixel is barred, and the last argument asks for values
    // divided by 12, which makes this the plain form of PPVoisin.
    const V2I chamfer = reference::FifoChamfer(nullptr, T, CX, CY, true);
    ASSERT_EQ(reference::Mismatch(PPVoisin(T, Px, Py), chamfer), "") << trial;
    ASSERT_EQ(reference::Mismatch(Px, CX), "") << trial;
    ASSERT_EQ(reference::Mismatch(Py, CY), "") << trial;

    std::vector<std::pair<int, int>> starts;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (T[y][x]) starts.push_back({x, y});
    // Without a start there is no exact distance to compare; the far values were already checked
    // against the reference above.
    if (starts.empty()) continue;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // -1 marks that no start has been measured yet, since 0 is a valid squared distance.
        long long best = -1;
        for (const auto& [sx, sy] : starts) {
          const long long d2 = 1LL * (x - sx) * (x - sx) + 1LL * (y - sy) * (y - sy);
          if (best < 0 || d2 < best) best = d2;
        }
        const double exact = std::sqrt(static_cast<double>(best));
        // Holds without a tolerance: a propagated value is the distance to some start, so its
        // integer square is at least the smallest one, and the square root keeps that order.
        ASSERT_GE(expected[y][x], exact) << trial;
        ++pixels;
        if (expected[y][x] > exact) {
          ++differ;
          worst = std::max(worst, expected[y][x] - exact);
          // The division is by a nonzero value: exact is 0 only on a start pixel, and there the
          // propagated distance is 0 as well.
          worstRelative = std::max(worstRelative, (expected[y][x] - exact) / exact);
        }
      }
  }
  std::printf(
      "Distance, 2-D: %lld of %lld pixels (%.4f %%) above the exact nearest distance, by at most %.4f "
      "pixels (%.2f %%)\n",
      differ, pixels, 100.0 * static_cast<double>(differ) / static_cast<double>(pixels), worst,
      100.0 * worstRelative);
}

TEST(Euclidean, VolumesMatchTheFifoPropagation) {
  std::mt19937 rng(8128);
  std::uniform_int_distribution<int> size(1, 9);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  long long pixels = 0, differ = 0;
  double worst = 0.0;
  for (int trial = 0; trial < 120; ++trial) {
    const int W = size(rng), H = size(rng), Z = size(rng);
    // Zero shares from 0.85 to 1, again leaning towards sparse starts.
    const V3UC T = reference::RandomBytes(rng, W, H, Z, 1.0 - 0.15 * share(rng) * share(rng));
    V3I RX, RY, RZ, Px, Py, Pz;
    const V3D expected = reference::FifoEuclidean(T, RX, RY, RZ);
    ASSERT_EQ(reference::Mismatch(Distance(T, Px, Py, Pz), expected), "") << trial;
    ASSERT_EQ(reference::Mismatch(Px, RX), "") << trial;
    ASSERT_EQ(reference::Mismatch(Py, RY), "") << trial;
    ASSERT_EQ(reference::Mismatch(Pz, RZ), "") << trial;
    ASSERT_EQ(reference::Mismatch(Distance(T), expected), "") << trial;

    std::vector<std::array<int, 3>> starts;
    for (int z = 0; z < Z; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (T[z][y][x]) starts.push_back({x, y, z});
    if (starts.empty()) continue;
    for (int z = 0; z < Z; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          long long best = -1;
          for (const auto& s : starts) {
            const long long d2 =
                1LL * (x - s[0]) * (x - s[0]) + 1LL * (y - s[1]) * (y - s[1]) + 1LL * (z - s[2]) * (z - s[2]);
            if (best < 0 || d2 < best) best = d2;
          }
          const double exact = std::sqrt(static_cast<double>(best));
          ASSERT_GE(expected[z][y][x], exact) << trial;
          ++pixels;
          if (expected[z][y][x] > exact) {
            ++differ;
            worst = std::max(worst, expected[z][y][x] - exact);
          }
        }
  }
  std::printf(
      "Distance, 3-D: %lld of %lld voxels (%.4f %%) above the exact nearest distance, by at most %.4f\n",
      differ, pixels, 100.0 * static_cast<double>(differ) / static_cast<double>(pixels), worst);
}

// Larger images, where fronts from many starts meet and the queue holds
// thousands of pixels.
TEST(Euclidean, LongPropagationsMatchTheFifoPropagation) {
  std::mt19937 rng(4711);
  // On 39100 pixels these shares leave about 8, 200 and 11700 starts: from few long fronts to many
  // short ones.
  for (double zeros : {0.9998, 0.995, 0.7}) {
    const V2UC T = reference::RandomBytes(rng, 230, 170, zeros);
    V2I RX, RY, Px, Py;
    const V2D expected = reference::FifoEuclidean(T, RX, RY);
    ASSERT_EQ(reference::Mismatch(Distance(T, Px, Py), expected), "");
    ASSERT_EQ(reference::Mismatch(Px, RX), "");
    ASSERT_EQ(reference::Mismatch(Py, RY), "");
    V2I CX, CY;
    ASSERT_EQ(reference::Mismatch(PPVoisin(T, Px, Py), reference::FifoChamfer(nullptr, T, CX, CY, true)), "");
    ASSERT_EQ(reference::Mismatch(Px, CX), "");
    ASSERT_EQ(reference::Mismatch(Py, CY), "");
  }
  for (double zeros : {0.999, 0.99, 0.8}) {
    const V3UC T = reference::RandomBytes(rng, 41, 33, 27, zeros);
    V3I RX, RY, RZ, Px, Py, Pz;
    ASSERT_EQ(reference::Mismatch(Distance(T, Px, Py, Pz), reference::FifoEuclidean(T, RX, RY, RZ)), "");
    ASSERT_EQ(reference::Mismatch(Px, RX), "");
    ASSERT_EQ(reference::Mismatch(Py, RY), "");
    ASSERT_EQ(reference::Mismatch(Pz, RZ), "");
  }
}

// The start pixel a pixel adopts is not always the nearest: on the binary
// blobs and their complement (512 x 512) the propagation matches its plain
// form exactly, every distance is that to the recorded start pixel and at
// least the exact nearest distance (found among the start pixels within
// that radius), and how often and by how much it exceeds it is printed.
TEST(Euclidean, BlobImagesMatchTheFifoPropagationAndReportMissedNearestStarts) {
  for (bool complement : {false, true}) {
    V2UC T = bench::Blobs(512, 512);
    // Swaps starts and background, so the second pass measures distances inside the blobs instead
    // of around them.
    if (complement)
      for (VUC& row : T)
        for (uint8_t& v : row) v = v ? 0 : F;
    V2I RX, RY, Px, Py;
    const V2D D = Distance(T, Px, Py);
    ASSERT_EQ(reference::Mismatch(D, reference::FifoEuclidean(T, RX, RY)), "");
    ASSERT_EQ(reference::Mismatch(Px, RX), "");
    ASSERT_EQ(reference::Mismatch(Py, RY), "");
    const int n = 512;
    long long differ = 0;
    double worst = 0.0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const long long ex = x - Px[y][x], ey = y - Py[y][x];
        // Ties the distance to the maps: it must be the length of the displacement to the recorded
        // start, bit for bit.
        ASSERT_EQ(D[y][x], std::sqrt(static_cast<double>(ex * ex + ey * ey)));
        // A start nearer than the recorded one differs by at most D in each coordinate, so a
        // square of half side ceil(D) contains it. For D = sqrt(5) that is r = 3, a 7 x 7 window
        // clipped to the image.
        const int r = static_cast<int>(std::ceil(D[y][x]));
        // Starting from the recorded start's squared distance, the window scan can only lower the
        // value, so exact cannot exceed D.
        long long best = ex * ex + ey * ey;
        for (int yy = std::max(0, y - r); yy <= std::min(n - 1, y + r); ++yy)
          for (int xx = std::max(0, x - r); xx <= std::min(n - 1, x + r); ++xx)
            if (T[yy][xx]) best = std::min(best, 1LL * (xx - x) * (xx - x) + 1LL * (yy - y) * (yy - y));
        const double exact = std::sqrt(static_cast<double>(best));
        if (D[y][x] > exact) {
          ++differ;
          worst = std::max(worst, D[y][x] - exact);
        }
      }
    std::printf(
        "Distance, %s 512 x 512: %lld pixels (%.4f %%) above the exact nearest distance, by at most %.4f\n",
        complement ? "blob complement" : "blobs", differ, 100.0 * static_cast<double>(differ) / (n * n),
        worst);
  }
}

}  // namespace
}  // namespace tavrel
