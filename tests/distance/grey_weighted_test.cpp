/*
 * Checks two grey-weighted distance transforms against hand-worked values and plainer references.
 * DistanceTransformGray gets a support with start values, or a relief alone from which it picks
 * its own starts; its random cases are compared with reference::FifoGrey.
 * FastGreyDistanceTransform is compared with Sweeps below. In both, kFar marks a pixel that no
 * start has reached, and DistanceTransformGray gives -1 outside the support where there is no
 * start.
 */
#include <tavrel/distance/grey_weighted.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <ostream>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/distance_reference.h"

namespace tavrel {
namespace {

// Adding a step cost to DBL_MAX rounds back to DBL_MAX, so in Sweeps an unreached pixel cannot
// lower a neighbour and needs no separate flag.
constexpr double kFar = DBL_MAX;

// The four sweeps as they read, nbit times.
V2D Sweeps(const V2UC& I, const V2UC& Start, double s, int nbit) {
  const int W = GetW(I), H = GetH(I);
  V2D D = CreateV2D(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) D[y][x] = Start[y][x] ? 0.0 : kFar;
  // Greys 5 and 1 with s = 0.5 cost sqrt(4 * 0.5 * 4 + 1) = 3. A negative s can push the sum below
  // 0, and the cost is then NaN.
  auto cost = [&](int xa, int ya, int xb, int yb) {
    const double d = static_cast<double>(static_cast<int>(I[ya][xa]) - static_cast<int>(I[yb][xb]));
    return std::sqrt((d * s) * d + 1.0);
  };
  // Works in place, so a value lowered earlier in a sweep is carried on by the same sweep. The
  // comparison is false for a NaN cost, which leaves the pixel as it was.
  auto offer = [&](int x, int y, int qx, int qy) {
    const double c = D[qy][qx] + cost(x, y, qx, qy);
    if (D[y][x] > c) D[y][x] = c;
  };
  // The order is rightwards, down, leftwards, up. Each loop moves away from the neighbour it
  // reads, so one sweep can carry a value across a whole row or column.
  for (int it = 0; it < nbit; ++it) {
    for (int y = 0; y < H; ++y)
      for (int x = 1; x < W; ++x) offer(x, y, x - 1, y);
    for (int y = 1; y < H; ++y)
      for (int x = 0; x < W; ++x) offer(x, y, x, y - 1);
    for (int y = 0; y < H; ++y)
      for (int x = W - 2; x >= 0; --x) offer(x, y, x + 1, y);
    for (int y = H - 2; y >= 0; --y)
      for (int x = 0; x < W; ++x) offer(x, y, x, y + 1);
  }
  return D;
}

// With binaire set, each non-zero start begins at 0; without it, a start of value v begins at v -
// 1. A value of 0 is no start in either mode.
struct Case {
  std::string name;
  V2UC support, start;
  bool binaire;
  V2D expected;
  // GoogleTest finds this friend by argument-dependent lookup and prints the name instead of the
  // bytes of the struct.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class GreyExamples : public testing::TestWithParam<Case> {};

TEST_P(GreyExamples, GiveTheWorkedDistances) {
  const Case& c = GetParam();
  EXPECT_EQ(DistanceTransformGray(c.support, c.start, c.binaire), c.expected);
  V2I intStart(c.start.size());
  for (size_t y = 0; y < c.start.size(); ++y) intStart[y].assign(c.start[y].begin(), c.start[y].end());
  EXPECT_EQ(DistanceTransformGray(c.support, intStart, c.binaire), c.expected);
}

const double r2 = std::sqrt(2.0);

// With grey difference d, a step costs sqrt(d * d + 1) to an edge neighbour and sqrt(d * d + 2) to
// a corner. The start of value 200 would begin at 199 but is reached from its neighbour at 0 + 1.
// The start of 50 outside the support begins at 49 and hands 49 + sqrt(9 * 9 + 1) to the pixel of
// grey 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, GreyExamples,
    testing::Values(Case{"a flat support: 1 to edge neighbours, sqrt(2) to corners",
                         V2UC{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}, V2UC{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, true,
                         V2D{{r2, 1, r2}, {1, 0, 1}, {r2, 1, r2}}},
                    Case{"grey values 10 and 13: the step costs sqrt(10)", V2UC{{10, 13}}, V2UC{{1, 0}}, true,
                         V2D{{0.0, std::sqrt(10.0)}}},
                    Case{"a start of value 200 is lowered from a start of value 1", V2UC{{7, 7}},
                         V2UC{{200, 1}}, false, V2D{{1.0, 0.0}}},
                    Case{"a start outside the support keeps its value and feeds its neighbours",
                         V2UC{{0, 9, 0}}, V2UC{{50, 0, 0}}, false, V2D{{49.0, 49.0 + std::sqrt(82.0), -1.0}}},
                    Case{"no start: the largest double inside, -1 outside", V2UC{{0, 9}}, V2UC{{0, 0}}, true,
                         V2D{{-1.0, kFar}}},
                    Case{"pixels cut off from every start keep the largest double", V2UC{{5, 0, 5}},
                         V2UC{{1, 0, 0}}, true, V2D{{0.0, -1.0, kFar}}}));

// INT_MIN - 1 does not fit in an int, so the subtraction must happen in double. Negative values
// are starts too: -5 begins at -6 and lowers its neighbour to -5.
TEST(GreyWeighted, IntStartValuesAreFormedInDouble) {
  const V2D D = DistanceTransformGray(V2UC{{5, 5}}, V2I{{INT_MIN, 0}}, false);
  EXPECT_EQ(D[0][0], -2147483649.0);
  EXPECT_EQ(D[0][1], -2147483648.0);
  EXPECT_EQ(DistanceTransformGray(V2UC{{5, 5}}, V2I{{INT_MAX, -5}}, false), (V2D{{-5.0, -6.0}}));
  EXPECT_EQ(DistanceTransformGray(V2UC{{5, 5}}, V2I{{INT_MAX, -5}}, true), (V2D{{0.0, 0.0}}));
}

TEST(GreyWeighted, MismatchedOrRaggedInputsGiveEmptyResults) {
  const V2UC s{{1, 2}, {3, 4}};
  for (const V2UC& t : {V2UC{{1, 0}}, V2UC{{1}, {0}}, V2UC{{1, 0}, {0}}, V2UC{}}) {
    EXPECT_TRUE(DistanceTransformGray(s, t, true).empty());
    EXPECT_TRUE(DistanceTransformGray(t, s, true).empty());
    EXPECT_TRUE(FastGreyDistanceTransform(s, t, 1.0, 1).empty());
    EXPECT_TRUE(FastGreyDistanceTransform(t, s, 1.0, 1).empty());
  }
  EXPECT_TRUE(DistanceTransformGray(s, V2I{{1, 0}}, true).empty());
  EXPECT_TRUE(DistanceTransformGray(V2UC{}, V2UC{}, true).empty());
  EXPECT_TRUE(FastGreyDistanceTransform(V2UC{}, V2UC{}, 1.0, 2).empty());
  // Two rows of width 0 agree in shape, so the result keeps two empty rows instead of being empty
  // itself.
  EXPECT_EQ(DistanceTransformGray(V2UC(2), V2UC(2), true), V2D(2));
}

TEST(GreyWeighted, MatchesTheFifoPropagationOnRandomReliefs) {
  std::mt19937 rng(271828);
  std::uniform_int_distribution<int> size(1, 16), spread(0, 3);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (int trial = 0; trial < 300; ++trial) {
    const int W = size(rng), H = size(rng);
    // Reliefs from flat (many equal sums) to rough, with holes.
    V2UC S = reference::RandomBytes(rng, W, H, 0.3 * share(rng), false);
    // Gives 1, 41, 81 or 121 levels. Non-zero values are mapped into 1..levels, so the support
    // keeps its shape.
    const int levels = 1 + spread(rng) * 40;
    for (VUC& row : S)
      for (uint8_t& v : row)
        if (v) v = static_cast<uint8_t>(1 + v % levels);
    const V2UC T = reference::RandomBytes(rng, W, H, 1.0 - 0.3 * share(rng) * share(rng), trial % 2 == 0);
    for (bool binaire : {true, false})
      ASSERT_EQ(reference::Mismatch(DistanceTransformGray(S, T, binaire), reference::FifoGrey(S, T, binaire)),
                "")
          << trial;
    // Int start values, some far apart (the ring takes them in as it reaches them).
    std::uniform_int_distribution<int> value(trial % 3 == 0 ? -2000000 : -300,
                                             trial % 3 == 0 ? 2000000 : 3000);
    V2I TI(H, VI(W, 0));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (T[y][x]) TI[y][x] = value(rng);
    ASSERT_EQ(reference::Mismatch(DistanceTransformGray(S, TI, false), reference::FifoGrey(S, TI, false)), "")
        << trial;
  }
}

// The slope plus noise reaches 266 and wraps at 250, which puts a cliff near the far corner. The
// added 1 keeps support pixels non-zero.
TEST(GreyWeighted, LargeReliefsMatchTheFifoPropagation) {
  std::mt19937 rng(1618);
  for (double starts : {0.9995, 0.98}) {
    V2UC S = reference::RandomBytes(rng, 150, 110, 0.05, false);
    // A smooth slope plus noise: long paths, distances far beyond the ring.
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 150; ++x)
        if (S[y][x]) S[y][x] = static_cast<uint8_t>(1 + (x + y + S[y][x] % 9) % 250);
    const V2UC T = reference::RandomBytes(rng, 150, 110, starts, false);
    ASSERT_EQ(reference::Mismatch(DistanceTransformGray(S, T, false), reference::FifoGrey(S, T, false)), "");
    ASSERT_EQ(reference::Mismatch(DistanceTransformGray(S, T, true), reference::FifoGrey(S, T, true)), "");
    // Start values spread far beyond the ring of buckets, on several tiles.
    std::uniform_int_distribution<int> value(-3000, 3000);
    V2I TI(110, VI(150, 0));
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 150; ++x)
        if (T[y][x]) TI[y][x] = value(rng) * 700;
    ASSERT_EQ(reference::Mismatch(DistanceTransformGray(S, TI, false), reference::FifoGrey(S, TI, false)),
              "");
  }
}

// Minima at x = 2 (grey 1) and x = 6 (grey 2); the watershed of their
// distance map puts the line at x = 4 (grey 7), whose reach keeps both; the
// result is the distance from them, starting at 0 and 1.
TEST(GreyComposite, StartsFromTheMinimaThatLieBelowTheLinesReach) {
  const V2UC S{{5, 3, 1, 3, 7, 3, 2, 3, 5}};
  // The sums are grouped in the order the path is walked, because double addition is not
  // associative and the comparison is exact. At x = 4 the path from x = 2 costs about 6.36 and
  // beats the 6.54 from x = 6.
  const double r5 = std::sqrt(5.0), r2 = std::sqrt(2.0), r17 = std::sqrt(17.0);
  const V2D expected{
      {(0.0 + r5) + r5, 0.0 + r5, 0.0, 0.0 + r5, (0.0 + r5) + r17, 1.0 + r2, 1.0, 1.0 + r2, (1.0 + r2) + r5}};
  EXPECT_EQ(DistanceTransformGray(S), expected);
  // A single minimum draws no line and starts at its grey value minus 1.
  EXPECT_EQ(DistanceTransformGray(V2UC{{7}}), (V2D{{6.0}}));
}

// The minimum marker at (5, 1), grey 7, lies within reach of the line pixel
// (3, 0), grey 3: 2 + sqrt(4 + 2) + sqrt(4 + 1) < 7, so it is dropped and only
// the marker at (1, 2) starts.
TEST(GreyComposite, DropsMinimaWithinTheLinesReach) {
  const V2UC S{{7, 9, 5, 3, 9, 8, 8}, {2, 2, 3, 6, 5, 7, 4}, {5, 1, 8, 9, 9, 4, 6}};
  // The markers hold their grey values, 1 and 7, and so begin at 0 and 6. The final EXPECT_NE
  // shows that the second marker would have changed the map, so the equality really tests its
  // removal.
  V2UC kept = CreateV2UC(7, 3), both = CreateV2UC(7, 3);
  kept[2][1] = both[2][1] = 1;
  both[1][5] = 7;
  const V2D D = DistanceTransformGray(S);
  EXPECT_EQ(D, DistanceTransformGray(S, kept, false));
  EXPECT_NE(D, DistanceTransformGray(S, both, false));
}

TEST(GreyComposite, SupportsWithoutMinimaGiveTheNoStartResult) {
  // One grey level: no minimum marker and no watershed image.
  EXPECT_EQ(DistanceTransformGray(V2UC(3, VUC(4, 255))), V2D(3, VD(4, kFar)));
  // The only minimum lies outside the support: it starts nothing.
  EXPECT_EQ(DistanceTransformGray(V2UC{{0, 9, 9}, {9, 9, 9}}), (V2D{{-1.0, kFar, kFar}, {kFar, kFar, kFar}}));
  EXPECT_TRUE(DistanceTransformGray(V2UC{}).empty());
  EXPECT_TRUE(DistanceTransformGray(V2UC{{1, 2}, {3}}).empty());
  EXPECT_EQ(DistanceTransformGray(V2UC(2)), V2D(2));
}

TEST(FastGrey, NoIterationLeavesTheInitialValues) {
  const V2UC I{{3, 9}, {27, 81}}, T{{0, 1}, {0, 0}};
  EXPECT_EQ(FastGreyDistanceTransform(I, T, 1.0, 0), (V2D{{kFar, 0.0}, {kFar, kFar}}));
  EXPECT_EQ(FastGreyDistanceTransform(I, T, 1.0, -3), (V2D{{kFar, 0.0}, {kFar, kFar}}));
  // Without start pixel nothing changes either.
  EXPECT_EQ(FastGreyDistanceTransform(I, V2UC{{0, 0}, {0, 0}}, 1.0, 3), V2D(2, VD(2, kFar)));
}

// Each step costs 1 here, since either d or s is 0. One iteration is enough for a single start:
// the first three sweeps fill its row and the rows below, and the upward sweep fills the rest.
TEST(FastGrey, FlatImagesAndZeroWeightGiveTheCityBlockDistance) {
  V2UC T(5, VUC(6, 0));
  T[2][3] = 1;
  V2D cityBlock(5, VD(6));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) cityBlock[y][x] = std::abs(x - 3) + std::abs(y - 2);
  EXPECT_EQ(FastGreyDistanceTransform(V2UC(5, VUC(6, 40)), T, 3.0, 1), cityBlock);
  std::mt19937 rng(5);
  const V2UC rough = reference::RandomBytes(rng, 6, 5, 0.2, false);
  EXPECT_EQ(FastGreyDistanceTransform(rough, T, 0.0, 1), cityBlock);
}

TEST(FastGrey, StepsWithoutARealCostNeverLower) {
  // (d s) d + 1 = -99 between 0 and 10 with s = -1: not a number.
  EXPECT_EQ(FastGreyDistanceTransform(V2UC{{0, 10, 10}}, V2UC{{1, 0, 0}}, -1.0, 2), (V2D{{0.0, kFar, kFar}}));
  // The flat step gives 1, then the drop from 10 to 0 has no real cost and blocks the way.
  EXPECT_EQ(FastGreyDistanceTransform(V2UC{{10, 10, 0}}, V2UC{{1, 0, 0}}, -1.0, 2), (V2D{{0.0, 1.0, kFar}}));
}

TEST(FastGrey, OneRowAndOneColumnImages) {
  // One row: only the horizontal sweeps act; one column: only the vertical ones.
  const double c = std::sqrt(4.0 * 0.5 * 4.0 + 1.0);
  EXPECT_EQ(FastGreyDistanceTransform(V2UC{{5, 1, 1}}, V2UC{{0, 1, 0}}, 0.5, 1), (V2D{{c, 0.0, 1.0}}));
  EXPECT_EQ(FastGreyDistanceTransform(V2UC{{5}, {1}, {1}}, V2UC{{0}, {1}, {0}}, 0.5, 1),
            (V2D{{c}, {0.0}, {1.0}}));
}

TEST(FastGrey, MatchesThePlainSweepsOnRandomImages) {
  std::mt19937 rng(31415);
  std::uniform_int_distribution<int> size(1, 14), iterations(0, 3);
  // Weights just below 0 close some steps: at s = -0.02 a grey difference of 7 leaves 0.02 under
  // the root, while 8 leaves -0.28.
  std::uniform_real_distribution<double> weight(-0.02, 0.5);
  for (int trial = 0; trial < 200; ++trial) {
    const int W = size(rng), H = size(rng);
    const V2UC I = reference::RandomBytes(rng, W, H, 0.1, false);
    const V2UC T = reference::RandomBytes(rng, W, H, 0.9, false);
    const double s = trial % 5 == 0 ? 0.0 : weight(rng);
    const int nbit = iterations(rng);
    ASSERT_EQ(reference::Mismatch(FastGreyDistanceTransform(I, T, s, nbit), Sweeps(I, T, s, nbit)), "")
        << trial;
    // Iterations past the one that changes nothing change nothing either, so
    // a huge count ends with the settled sweeps.
    if (trial % 10 == 0) {
      // 400 iterations are enough to settle: with at most 14 * 14 = 196 pixels a cheapest path has
      // at most 195 steps, and each iteration carries values at least one step further in all four
      // directions.
      ASSERT_EQ(reference::Mismatch(FastGreyDistanceTransform(I, T, s, INT_MAX), Sweeps(I, T, s, 400)), "")
          << trial;
    }
  }
}

}  // namespace
}  // namespace tavrel
