/*
 * Checks the marking of maxima and minima in byte, int and double images and in one-dimensional
 * signals. The image forms are compared with slow references written from the definitions:
 * NaiveHMaxima for byte tops, NaiveRegionalMaxima for plateaus, iterated reconstruction for
 * doubles. The worked byte examples go through HMaxima and NaiveHMaxima alike, which ties that
 * reference to answers checked by hand. The signal forms are held to hand-worked values alone.
 */
#include <tavrel/morphology/extrema.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <tavrel/intensity/transforms.h>
#include "support/components_reference.h"
#include "support/morphology_reference.h"

namespace tavrel {
namespace {

constexpr uint8_t F = 255;

// The 255 pixels of a marker image, as (x, y).
std::vector<std::pair<int, int>> Marked(const V2UC& m) {
  // Collects in raster order, so expected lists must be written row by row to compare equal.
  std::vector<std::pair<int, int>> p;
  for (int y = 0; y < GetH(m); ++y)
    for (int x = 0; x < GetW(m); ++x)
      if (m[y][x] == F) p.push_back({x, y});
  return p;
}

// ---------------------------------------------------------------- naive references

// HMaxima from its definition: reconstruction by iterated dilation, domes
// labelled by flood fill, one marker at the truncated mean of each dome's
// pixels at depth h.
V2UC NaiveHMaxima(const V2UC& I, int h) {
  const int H = GetH(I), W = GetW(I);
  V2UC lowered = I;
  // Clamped at 0 so that the cast cannot wrap: 10 lowered by 11 becomes 0, not 255.
  for (VUC& row : lowered)
    for (uint8_t& v : row) v = static_cast<uint8_t>(std::max(0, v - h));
  const V2UC R = reference::IteratedReconstruction(I, lowered);
  V2UC dome = CreateV2UC(W, H);
  // A dome takes in each pixel above the reconstruction, by however little. Depth h is asked for
  // only when the centre is computed, so shallower pixels can hold a dome together without moving
  // its marker.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) dome[y][x] = I[y][x] > R[y][x] ? F : 0;
  int n = 0;
  const V2I L = reference::FloodLabel(dome, true, n);
  V2UC out = CreateV2UC(W, H);
  for (int k = 1; k <= n; ++k) {
    long long sx = 0, sy = 0, c = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (L[y][x] == k && I[y][x] - R[y][x] >= h) sx += x, sy += y, ++c;
    // A dome with no pixel of depth h gets no marker, and the check also prevents a division by
    // zero. The division truncates: columns 4 and 5 give 9 / 2 = 4.
    if (c) out[sy / c][sx / c] = F;
  }
  return out;
}

// Regional maxima straight from the definition: every maximal 8-connected
// plateau of one value, found by flood fill, is marked when it has no
// neighbour above it and its value is above 0.
template <class T>
V2UC NaiveRegionalMaxima(const std::vector<std::vector<T>>& I) {
  const int H = GetH(I), W = GetW(I);
  V2UC out = CreateV2UC(W, H);
  std::vector<std::vector<bool>> seen(H, std::vector<bool>(W, false));
  for (int y0 = 0; y0 < H; ++y0)
    for (int x0 = 0; x0 < W; ++x0) {
      if (seen[y0][x0]) continue;
      const T v = I[y0][x0];
      std::vector<std::pair<int, int>> plateau{{x0, y0}};
      seen[y0][x0] = true;
      bool top = v > T(0);
      // The list is queue and result at once. It grows while it is walked, so the loop goes by
      // index and reads size() again each time.
      for (size_t i = 0; i < plateau.size(); ++i) {
        // A copy, not a reference: push_back below may move the storage.
        const auto [x, y] = plateau[i];
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
            // The fill goes on after a higher neighbour is met. Stopping would leave pixels of the
            // plateau unseen, and a later start from one of them could mark the remainder as a
            // maximum.
            if (I[yy][xx] > v) top = false;
            if (I[yy][xx] == v && !seen[yy][xx]) {
              seen[yy][xx] = true;
              plateau.push_back({xx, yy});
            }
          }
      }
      if (top)
        for (const auto& [x, y] : plateau) out[y][x] = F;
    }
  return out;
}

// Random relief with plateaus and ties: values from a few levels.
V2UC RandomRelief(std::mt19937& rng, int W, int H, int levels, int step) {
  // Values are multiples of step, capped at the byte range: 8 levels of step 40 reach 280, stored
  // as 255.
  std::uniform_int_distribution<int> pick(0, levels - 1);
  V2UC im = CreateV2UC(W, H);
  for (VUC& row : im)
    for (uint8_t& v : row) v = static_cast<uint8_t>(std::min(255, pick(rng) * step));
  return im;
}

// ---------------------------------------------------------------- worked examples

struct ByteCase {
  std::string name;
  V2UC image;
  int h;
  std::vector<std::pair<int, int>> markers;  // (x, y) of the expected 255 pixels, raster order
  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
  // contents.
  friend void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }
};

V2UC TwoPlateausJoinedByAPass() {
  // Plateau of 100 (columns 1-2) and of 105 (columns 6-8), pass of 90 between them.
  V2UC im = CreateV2UC(11, 3);
  for (int y = 0; y < 3; ++y) {
    im[y][1] = im[y][2] = 100;
    for (int x = 3; x <= 5; ++x) im[y][x] = 90;
    im[y][6] = im[y][7] = im[y][8] = 105;
  }
  return im;
}

V2UC RowTop(std::initializer_list<int> xs) {
  V2UC im = CreateV2UC(11, 1);
  for (int x : xs) im[0][x] = 40;
  return im;
}

class HMaximaBytes : public testing::TestWithParam<ByteCase> {};

TEST_P(HMaximaBytes, MarksOneCentrePerSignificantTop) {
  const ByteCase& c = GetParam();
  const V2UC out = HMaxima(c.image, c.h);
  EXPECT_EQ(Marked(out), c.markers);
  EXPECT_EQ(out, NaiveHMaxima(c.image, c.h));
}

V2UC OnePeak() {
  V2UC im = CreateV2UC(5, 4);
  im[2][3] = 10;
  return im;
}

// With h = 12 the plateau of 105 is lowered to 93, which spreads as 90 over the pass and on to the
// plateau of 100. That leaves depths of 12 and 10, so the higher alone is marked; with h = 5 both
// have depth 5. The ring's 12 pixels have a column sum of 24 and a row sum of 12, so its marker
// lands in the hole at (2, 1).
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, HMaximaBytes,
    testing::Values(ByteCase{"single peak of 10, h 5, is marked", OnePeak(), 5, {{3, 2}}},
                    ByteCase{"single peak of 10, h 11, is too low", OnePeak(), 11, {}},
                    ByteCase{"plateaus 100 and 105 over a pass of 90, h 5, both",
                             TwoPlateausJoinedByAPass(),
                             5,
                             {{1, 1}, {7, 1}}},
                    ByteCase{"plateaus 100 and 105 over a pass of 90, h 12, only the higher",
                             TwoPlateausJoinedByAPass(),
                             12,
                             {{7, 1}}},
                    ByteCase{"three-pixel top gives its middle", RowTop({4, 5, 6}), 10, {{5, 0}}},
                    ByteCase{"two-pixel top gives its left pixel (truncation)", RowTop({4, 5}), 10, {{4, 0}}},
                    ByteCase{"ring-shaped top: the marker falls off the top",
                             reference::Mask({"#####", "#...#", "#####"}),
                             100,
                             {{2, 1}}}),
    [](const testing::TestParamInfo<ByteCase>& info) {
      // GoogleTest wants letters, digits and underscores here, and names that still differ after
      // the replacement. The cast is needed because isalnum is undefined for negative char values.
      std::string s;
      for (char ch : info.param.name) s += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return s;
    });

TEST(HMaxima, OutOfRangeHOrUnusableImagesGiveTheInput) {
  const V2UC im{{1, 9, 3}, {4, 200, 6}};
  for (int h : {0, -3, 255, 1000}) {
    EXPECT_EQ(HMaxima(im, h), im) << h;
    EXPECT_EQ(HMaximaAll(im, h), im) << h;
  }
  // HMinima works on the inverted image, so that is the copy it returns when h is out of range.
  EXPECT_EQ(HMinima(im, 0), Inv(im));
  const V2UC ragged{{1, 2, 3}, {4}};
  EXPECT_EQ(HMaxima(ragged, 5), ragged);
  EXPECT_EQ(HMaxima(V2UC{}, 5), V2UC{});
  // The result is a byte image, which cannot hold int values in general, so for int input an h of
  // 0 or below gives an empty image, not a copy.
  EXPECT_EQ(HMaximaAll(V2I{{1, 2}}, 0), V2UC{});
  EXPECT_EQ(HMaximaAll(V2I{{1, 2}}, -5), V2UC{});
}

TEST(HMaximaAll, MarksPlateausAboveZeroWhateverH) {
  // A flat image is one plateau without neighbours, so its value alone decides: 5 is marked
  // everywhere, 0 nowhere.
  EXPECT_EQ(HMaximaAll(V2UC(3, VUC(4, 5)), 1), V2UC(3, VUC(4, F)));
  EXPECT_EQ(HMaximaAll(V2UC(3, VUC(4, 0)), 1), V2UC(3, VUC(4, 0)));
  const V2UC im = TwoPlateausJoinedByAPass();
  EXPECT_EQ(HMaximaAll(im, 1), HMaximaAll(im, 200));
  // Both plateaus are regional maxima; the pass and the zeros are not.
  EXPECT_EQ(Marked(HMaximaAll(im, 1)).size(), 15u);
  // Int images: a plateau at 0 or below is never marked.
  EXPECT_EQ(HMaximaAll(V2I{{-5, -1, -5}, {0, 0, -7}}, 3), (V2UC{{0, 0, 0}, {0, 0, 0}}));
  // The 7s touch the largest int diagonally and the 3 touches a 7, so one pixel is left. The
  // smallest int is written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(HMaximaAll(V2I{{-5, 7, 7}, {2147483647, -2147483647 - 1, 3}}, 3), (V2UC{{0, 0, 0}, {F, 0, 0}}));
}

TEST(HMaximaDouble, MarksTopsAtDepthH) {
  // Unlike the byte form, this marks each pixel that is deep enough, not one centre per top. The 3
  // stands only 3 above the zeros, too little for h = 4; for h = 2 it is lowered to 1 and its
  // depth of 2 suffices.
  const V2D im{{0.0, 5.0, 5.0, 0.0, 3.0, 0.0}};
  EXPECT_EQ(HMaxima(im, 4.0), (V2UC{{0, F, F, 0, 0, 0}}));
  EXPECT_EQ(HMaxima(im, 2.0), (V2UC{{0, F, F, 0, F, 0}}));
  // A NaN difference gives 0; h <= 0 marks every pixel that is a number.
  const V2D withNaN{{1.0, std::nan(""), 3.0}};
  EXPECT_EQ(HMaxima(withNaN, 0.0)[0][1], 0);
  EXPECT_EQ(HMaxima(V2D{{1.0, 2.0}}, -1.0), (V2UC{{F, F}}));
}

TEST(SignalHMaxima, ReportsClosedRunsOfDeepSamples) {
  // A run is reported by its middle, which may fall between samples: 1 and 2 give 1.5.
  EXPECT_EQ(HMaxima(VD{0, 5, 5, 0, 3, 0}, 4), (VD{1.5}));
  EXPECT_EQ(HMaxima(VD{0, 5, 5, 0, 3, 0}, 2), (VD{1.5, 4.0}));
  EXPECT_EQ(HMaxima(VD{0, 5, 5}, 4), VD{});  // still open at the end
  EXPECT_EQ(HMaxima(VD{}, 4), VD{});
  // The shift to 1 makes the result independent of the offset of the signal.
  EXPECT_EQ(HMaxima(VD{-100, -95, -95, -100, -97, -100}, 2), (VD{1.5, 4.0}));
  // Minima: the maxima of the negated signal.
  EXPECT_EQ(HMinima(VD{5, 0, 0, 5, 2, 5}, 2), (VD{1.5, 4.0}));
}

TEST(SignalMaxima, ReportsPlateausAndFlatStretchesEnteredByAFall) {
  EXPECT_EQ(Maxima(VD{1, 3, 3, 3, 1}), (VI{1, 2, 3}));
  EXPECT_EQ(Maxima(VD{5, 3, 3, 3, 1}), (VI{1, 2, 3}));
  // Still rising at the end, so no fall closes a maximum.
  EXPECT_EQ(Maxima(VD{1, 2, 3}), VI{});
  EXPECT_EQ(Maxima(VD{1, 2}), VI{});
  EXPECT_EQ(Maxima(VD{0, 2, 1, 4, 0}), (VI{1, 3}));
  // A flat step on the way up is reported as well, up to the sample after it.
  EXPECT_EQ(Maxima(VD{0, 2, 2, 3, 1}), (VI{1, 2, 3}));
  EXPECT_EQ(Minima(VD{3, 1, 3}), (VI{1}));
  EXPECT_EQ(Minima(VD{3}), VI{});
}

// ---------------------------------------------------------------- random comparisons

TEST(HMaxima, MatchesNaiveReferenceOnRandomReliefs) {
  std::mt19937 rng(16031);
  for (int i = 0; i < 300; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 14)(rng);
    const int H = std::uniform_int_distribution<int>(1, 14)(rng);
    const int levels = std::uniform_int_distribution<int>(2, 8)(rng);
    const int step = std::uniform_int_distribution<int>(1, 40)(rng);
    const V2UC im = RandomRelief(rng, W, H, levels, step);
    // At most 3 * 40 = 120, so h stays clear of the range where HMaxima just returns its input.
    const int h = std::uniform_int_distribution<int>(1, 3 * step)(rng);
    ASSERT_EQ(HMaxima(im, h), NaiveHMaxima(im, h)) << "image " << i << " h " << h;
    ASSERT_EQ(HMinima(im, h), NaiveHMaxima(Inv(im), h)) << "image " << i << " h " << h;
  }
}

TEST(HMaximaAll, MatchesPlateauDefinitionOnRandomImages) {
  std::mt19937 rng(16032);
  for (int i = 0; i < 300; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 16)(rng);
    const int H = std::uniform_int_distribution<int>(1, 16)(rng);
    const V2UC im = RandomRelief(rng, W, H, std::uniform_int_distribution<int>(1, 5)(rng), 60);
    ASSERT_EQ(HMaximaAll(im, 7), NaiveRegionalMaxima(im)) << "image " << i;
    V2I signedIm(H, VI(W));
    // Dividing by 60 gives back the level, 0 to 4; less 2, it yields plateaus below, at and above
    // 0, of which only those above may be marked.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) signedIm[y][x] = im[y][x] / 60 - 2;
    ASSERT_EQ(HMaximaAll(signedIm, 1), NaiveRegionalMaxima(signedIm)) << "image " << i;
  }
}

TEST(HMaximaDouble, MatchesIteratedReconstructionOnRandomImages) {
  std::mt19937 rng(16033);
  for (int i = 0; i < 200; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 12)(rng);
    const int H = std::uniform_int_distribution<int>(1, 12)(rng);
    const V2UC bytes = RandomRelief(rng, W, H, 6, 1);
    V2D im(H, VD(W)), lowered(H, VD(W));
    const double h = std::uniform_real_distribution<double>(0.5, 4.0)(rng);
    // 0.75 is exact in binary, so equal levels stay equal as doubles. The lowered image is not
    // clamped at 0 here, unlike in the byte reference.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) im[y][x] = bytes[y][x] * 0.75, lowered[y][x] = im[y][x] - h;
    const V2D R = reference::IteratedReconstruction(im, lowered);
    V2UC expected = CreateV2UC(W, H);
    // The factor allows for rounding: im - (im - h) can come out slightly below h, and a plain
    // comparison would then drop the pixel.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) expected[y][x] = im[y][x] - R[y][x] >= h * 0.99999 ? F : 0;
    ASSERT_EQ(HMaxima(im, h), expected) << "image " << i;
  }
}

}  // namespace
}  // namespace tavrel
