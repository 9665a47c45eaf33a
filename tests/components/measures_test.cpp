/*
 * Checks per-component measurements of a mask: area, bounding box, diameter and grey-level range.
 * Results come back as parallel vectors, where entry k of each one describes the same component
 * and entries follow the raster order of first pixels. Small hand-worked tables pin the
 * conventions down, then random masks are compared with the reference implementations.
 */
#include <tavrel/components/measures.h>

#include <gtest/gtest.h>

#include <random>

#include "support/components_reference.h"

namespace tavrel {
namespace {

using reference::Mask;

struct MeasureCase {
  const char* name;
  V2UC mask;
  // Positional initialisers follow this order, which differs from the dh, dv, x1, y1 order of the
  // DiamFerretCC arguments. Extents are last minus first coordinate but at least 1: columns 2 to 6
  // give dh 4, a single column gives 1. The diameter is the larger of dh and dv.
  VI area, x1, y1, dh, dv, diam;
  friend void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.name; }
};

class MeasureCases : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureCases, MatchesHandWorkedAreaAndBox) {
  const MeasureCase& c = GetParam();
  // Stale values of differing lengths show that the call replaces the vectors' contents rather
  // than appending to them.
  VI dh{9, 9, 9}, dv{9}, x1{9}, y1{9, 9};
  EXPECT_EQ(SurfaceCC(c.mask), c.area);
  EXPECT_EQ(DiamFerretCC(c.mask, dh, dv, x1, y1), c.diam);
  EXPECT_EQ(x1, c.x1);
  EXPECT_EQ(y1, c.y1);
  EXPECT_EQ(dh, c.dh);
  EXPECT_EQ(dv, c.dv);
  VI dh2{1}, dv2;
  EXPECT_EQ(DiamFerretCC(c.mask, dh2, dv2), c.diam);
  EXPECT_EQ(dh2, c.dh);
  EXPECT_EQ(dv2, c.dv);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Measures, MeasureCases,
    ::testing::Values(
        MeasureCase{"IsolatedPixel", Mask({"....", "..#.", "...."}), {1}, {2}, {1}, {1}, {1}, {1}},
        MeasureCase{"HorizontalSegment",
                    Mask({".........", ".........", ".........", ".........", "..#####.."}),
                    {5},
                    {2},
                    {4},
                    {4},
                    {1},
                    {4}},
        MeasureCase{"TwoByTwoSquareLikeOnePixel", Mask({"...", ".##", ".##"}), {4}, {1}, {1}, {1}, {1}, {1}},
        MeasureCase{"DiagonalIsOneComponent", Mask({"#..", ".#.", "..#"}), {3}, {0}, {0}, {2}, {2}, {2}},
        // Entry 0 is the component whose first pixel (5, 0) comes first, though the other starts further
        // left.
        MeasureCase{"EntriesFollowFirstPixels",
                    Mask({".....#", "###..#", "###..."}),
                    {2, 6},
                    {5, 0},
                    {0, 1},
                    {1, 2},
                    {1, 1},
                    {1, 2}},
        MeasureCase{"NoObjectEmptiesEveryVector", Mask({"...", "..."}), {}, {}, {}, {}, {}, {}},
        MeasureCase{"NoRows", V2UC{}, {}, {}, {}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DynamiqueCC, GivesGreyRangeOverEachComponent) {
  const V2UC grey{{40, 200, 7, 9}, {120, 0, 0, 80}};
  const V2UC mask = Mask({"##.#", "#..."});
  VI imin{1, 2, 3}, imax;
  // The first component covers 40, 200 and 120, hence 200 - 40 = 160; the second is the lone pixel
  // 9, hence 0.
  EXPECT_EQ(DynamiqueCC(grey, mask, imin, imax), (VI{160, 0}));
  EXPECT_EQ(imin, (VI{40, 9}));
  EXPECT_EQ(imax, (VI{200, 9}));
  EXPECT_EQ(DynamiqueCC(grey, mask), (VI{160, 0}));
  // Both vectors still hold two entries from the call above, so finding them empty proves they
  // were cleared.
  EXPECT_TRUE(DynamiqueCC(grey, Mask({"....", "...."}), imin, imax).empty());
  EXPECT_TRUE(imin.empty());
  EXPECT_TRUE(imax.empty());
}

TEST(DynamiqueCC, GreyImageSmallerThanMaskReadsMissingPixelsAsZero) {
  // Column 2 and row 1 of the mask have no grey pixel under them.
  const V2UC grey{{50, 60}};
  VI imin, imax;
  // The second component lies wholly outside the grey row, so its minimum, maximum and range are
  // all 0.
  EXPECT_EQ(DynamiqueCC(grey, Mask({"##.#", "...#"}), imin, imax), (VI{10, 0}));
  EXPECT_EQ(imin, (VI{50, 0}));
  EXPECT_EQ(imax, (VI{60, 0}));
}

TEST(Measures, MatchFloodFillReferenceOnRandomImages) {
  std::mt19937 rng(1312);
  for (int i = 0; i < 400; ++i) {
    const V2UC mask = reference::RandomMask(rng, i);
    const V2UC grey = reference::RandomImage(rng, GetW(mask), GetH(mask), {0, 13, 128, 255}, {1, 1, 1, 1});
    ASSERT_EQ(SurfaceCC(mask), reference::Surface(mask)) << "image " << i;
    VI dh, dv, x1, y1;
    const VI diam = DiamFerretCC(mask, dh, dv, x1, y1);
    const std::vector<reference::Box> boxes = reference::Boxes(mask);
    // A fatal assertion, because the loop below indexes diam by the reference count.
    ASSERT_EQ(diam.size(), boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      // The extra parentheses keep the macro from splitting the braced list at its commas.
      ASSERT_EQ((reference::Box{x1[k], y1[k], dh[k], dv[k]}), boxes[k]) << "image " << i << " entry " << k;
      ASSERT_EQ(diam[k], std::max(boxes[k].dh, boxes[k].dv));
    }
    VI imin, imax;
    const VI dyn = DynamiqueCC(grey, mask, imin, imax);
    const auto ranges = reference::Ranges(grey, mask);
    ASSERT_EQ(dyn.size(), ranges.size());
    for (size_t k = 0; k < ranges.size(); ++k) {
      ASSERT_EQ(imin[k], ranges[k].first) << "image " << i << " entry " << k;
      ASSERT_EQ(imax[k], ranges[k].second);
      ASSERT_EQ(dyn[k], ranges[k].second - ranges[k].first);
    }
  }
}

}  // namespace
}  // namespace tavrel
