/*
 * Pins down the results of the intensity transforms on small worked images and signals: extremes,
 * complement, contrast stretch, matching by shift and sliding maximum. Most expectations are
 * literal values, with NaN, empty, ragged and overflowing input next to the ordinary cases. Only
 * StreamMax is also compared with a brute-force computation on random signals.
 */
#include <tavrel/intensity/transforms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

namespace tavrel {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ValMaxMin, FindExtremesOfEveryElementType) {
  const V2UC b = {{3, 7}, {1, 4}};
  EXPECT_EQ(ValMax(b), 7);
  EXPECT_EQ(ValMin(b), 1);
  const V2I i = {{-5, 2}, {INT_MIN, INT_MAX}};
  EXPECT_EQ(ValMax(i), INT_MAX);
  EXPECT_EQ(ValMin(i), INT_MIN);
  const V2D d = {{-0.5, 2.5}, {-3.0, 1.0}};
  EXPECT_EQ(ValMax(d), 2.5);
  EXPECT_EQ(ValMin(d), -3.0);
}

// A search seeded with a NaN first pixel would stay there, as comparisons with NaN are false. With
// nothing but NaN the result is NaN, not the 0 of an image without pixels.
TEST(ValMaxMin, SkipNaNEvenAtTheFirstPixel) {
  const V2D d = {{kNaN, 1.5}, {-2.0, kNaN}};
  EXPECT_EQ(ValMax(d), 1.5);
  EXPECT_EQ(ValMin(d), -2.0);
  EXPECT_TRUE(std::isnan(ValMax(V2D{{kNaN, kNaN}})));
}

TEST(ValMaxMin, ImageWithoutPixelsGivesZero) {
  EXPECT_EQ(ValMax(V2UC{}), 0);
  EXPECT_EQ(ValMin(V2I{}), 0);
  EXPECT_EQ(ValMax(V2D{{}, {}}), 0.0);
}

TEST(ValMaxMin, RaggedImageReadsOnlyTheWidthOfRowZeroAndExistingPixels) {
  const V2I ragged = {{1, 2}, {9}, {}, {4, 5, 99}};
  EXPECT_EQ(ValMax(ragged), 9);  // 99 lies beyond the width of row 0
  EXPECT_EQ(ValMin(ragged), 1);
}

// Bytes give 255 - v, int and double images their largest value minus v: 7 - 2 = 5. The VD
// overload follows another rule, since that one would turn {1, -2} into {0, 3}.
TEST(Inv, ComplementsEachElementType) {
  EXPECT_EQ(Inv(V2UC{{0, 10, 255}}), (V2UC{{255, 245, 0}}));
  EXPECT_EQ(Inv(V3UC{{{1}}, {{254}}}), (V3UC{{{254}}, {{1}}}));
  EXPECT_EQ(Inv(V2I{{2, 5}, {7, 5}}), (V2I{{5, 2}, {0, 2}}));
  EXPECT_EQ(Inv(V2D{{-1.5, 0.5}}), (V2D{{2.0, 0.0}}));
  EXPECT_EQ(Inv(VD{1.0, -2.0}), (VD{-1.0, 2.0}));
  EXPECT_EQ(Inv(VD{3.0}), (VD{3.0}));
  EXPECT_EQ(Inv(VD{}), VD{});
}

// 301 is not a multiple of 16 or 32, so a vector loop leaves a tail. The factor 7 wraps modulo 256
// and brings every byte value into row 1.
TEST(Inv, ComplementsRowsLongerThanTheVectorWidth) {
  V2UC I(2, VUC(301));
  for (int x = 0; x < 301; ++x) I[0][x] = static_cast<uint8_t>(x), I[1][x] = static_cast<uint8_t>(x * 7);
  const V2UC r = Inv(I);
  ASSERT_EQ(GetW(r), 301);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 301; ++x) ASSERT_EQ(r[y][x], 255 - I[y][x]) << y << ", " << x;
}

TEST(Inv, IntRangeWiderThanIntSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(Inv(V2I{{INT_MIN, 0, INT_MAX}}), (V2I{{INT_MAX, INT_MAX, 0}}));
}

// Missing pixels come out as 0, not as the complement of 0.
TEST(Inv, RaggedAndEmptyImagesGiveRectangularResults) {
  EXPECT_EQ(Inv(V2UC{}), V2UC{});
  EXPECT_EQ(Inv(V2UC{{1, 2}, {3}}), (V2UC{{254, 253}, {252, 0}}));
  EXPECT_EQ(Inv(V3UC{{{1, 2}, {3, 4}}, {{5, 6}}}), (V3UC{{{254, 253}, {252, 251}}, {{250, 249}, {0, 0}}}));
}

// Grey 20 maps to (20 - 10) * 255 / 20 = 127.5, truncated to 127.
TEST(DynamiqueCorrection, StretchesInPlaceAndReturnsTheSameImage) {
  V2UC I = {{10, 20}, {30, 20}};
  const V2UC r = DynamiqueCorrection(I);
  EXPECT_EQ(r, (V2UC{{0, 127}, {255, 127}}));
  EXPECT_EQ(I, r);
}

TEST(DynamiqueCorrection, LeavesConstantAndEmptyImagesUnchanged) {
  V2UC c = {{42, 42}, {42, 42}};
  EXPECT_EQ(DynamiqueCorrection(c), (V2UC{{42, 42}, {42, 42}}));
  EXPECT_EQ(c, (V2UC{{42, 42}, {42, 42}}));
  V2UC e;
  EXPECT_EQ(DynamiqueCorrection(e), V2UC{});
}

// At shift -1 the second signal moves one place right, so its 20 and 30 land on those of the
// first. Its 10 at position 0 is left out, hence the 0 at index 1.
TEST(MiseEnCorrespondanceL1, ShiftsOntoTheBestMatchAndNeverUsesPositionZero) {
  double score = -1.0;
  EXPECT_EQ(MiseEnCorrespondanceL1({0, 10, 20, 30}, {10, 20, 30, 0}, score), (VUC{0, 0, 20, 30}));
  EXPECT_EQ(MiseEnCorrespondanceL1({0, 10, 20, 30}, {10, 20, 30, 0}), (VUC{0, 0, 20, 30}));
}

// The score is the mean of the winning shift (-1 here: (|20-20| + |31-30|) / 2),
// not that of the last shift tried (+1, mean 20).
TEST(MiseEnCorrespondanceL1, ScoreIsTheMeanOfTheBestShift) {
  double score = -1.0;
  EXPECT_EQ(MiseEnCorrespondanceL1({0, 10, 20, 31}, {10, 20, 30, 0}, score), (VUC{0, 0, 20, 30}));
  EXPECT_DOUBLE_EQ(score, 0.5);
}

// The signal that comes back is the second argument, unshifted.
TEST(MiseEnCorrespondanceL1, LengthMismatchReturnsAAndLeavesScore) {
  double score = -1.0;
  EXPECT_EQ(MiseEnCorrespondanceL1({1, 2, 3}, {4, 5}, score), (VUC{4, 5}));
  EXPECT_EQ(score, -1.0);
}

// For two samples, shift -1 has no position to compare; scoring it 0 would
// make it win over every real match and blank the result.
TEST(MiseEnCorrespondanceL1, ShiftWithoutOverlapDoesNotWin) {
  double score = -1.0;
  EXPECT_EQ(MiseEnCorrespondanceL1({7, 9}, {1, 9}, score), (VUC{0, 9}));
  EXPECT_EQ(score, 0.0);
  EXPECT_EQ(MiseEnCorrespondanceL1({7}, {1}, score), (VUC{0}));
  EXPECT_EQ(MiseEnCorrespondanceL1({}, {}, score), VUC{});
}

struct StreamCase {
  VD a;
  int w;
  VD expected;
};

// Entry k is the maximum of the w samples from k on. For w = 2 the windows of {3, 1, 4, 1, 5} give
// 3, 4, 4, 5; the last w - 1 entries have no full window and keep their input value.
TEST(StreamMax, ReturnsWindowMaximaAndKeepsTheTail) {
  const std::vector<StreamCase> cases = {
      {{3, 1, 4, 1, 5}, 2, {3, 4, 4, 5, 5}},
      {{3, 1, 4, 1, 5}, 5, {5, 1, 4, 1, 5}},
      {{3, 1, 4, 1, 5}, 1, {3, 1, 4, 1, 5}},
      {{5, 4, 3, 2, 1}, 3, {5, 4, 3, 2, 1}},
      {{1, 2, 2, 2, 1}, 2, {2, 2, 2, 2, 1}},
      // Window lengths outside 1..n and signals of at most one sample: a copy.
      {{3, 1, 4}, 0, {3, 1, 4}},
      {{3, 1, 4}, -2, {3, 1, 4}},
      {{3, 1, 4}, 4, {3, 1, 4}},
      {{7}, 1, {7}},
      {{}, 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(StreamMax(c.a, c.w), c.expected) << "w = " << c.w;
}

TEST(StreamMax, MatchesBruteForceOnRandomSignals) {
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> value(-20, 20), length(2, 60);
  for (int trial = 0; trial < 300; ++trial) {
    VD a(length(rng));
    for (double& v : a) v = value(rng);  // few distinct values: many ties
    const int n = static_cast<int>(a.size());
    const int w = std::uniform_int_distribution<int>(1, n)(rng);
    // Starting from a copy leaves the tail of w - 1 samples as StreamMax must return it.
    VD expected = a;
    for (int k = 0; k + w <= n; ++k) expected[k] = *std::max_element(a.begin() + k, a.begin() + k + w);
    ASSERT_EQ(StreamMax(a, w), expected) << "trial " << trial;
  }
}

}  // namespace
}  // namespace tavrel
