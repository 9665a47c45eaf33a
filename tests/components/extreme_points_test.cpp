#include <tavrel/components/extreme_points.h>

#include <gtest/gtest.h>

#include <random>

#include "support/components_reference.h"

namespace tavrel {
namespace {

using reference::Mask;

// ---------------------------------------------------------------- centres of inertia

// A marker image of the size of `like` with 255 at the given (x, y) points.
V2UC Marked(const V2UC& like, std::initializer_list<std::pair<int, int>> points) {
  V2UC m(GetH(like), VUC(GetW(like), 0));
  for (auto [x, y] : points) m[y][x] = 255;
  return m;
}

struct CentreCase {
  const char* name;
  V2UC image;
  double x, y;                 // CentreInertie
  std::pair<int, int> marker;  // its marker
  VD ccx, ccy;                 // CentreInertieCC
  std::vector<std::pair<int, int>> ccMarkers;
  friend void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.name; }
};

class CentreCases : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentreCases, MatchHandWorkedCentres) {
  const CentreCase& c = GetParam();
  double x = -1, y = -1;
  EXPECT_EQ(CentreInertie(c.image, x, y), Marked(c.image, {c.marker}));
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  VD ccx{7, 7, 7}, ccy;
  V2UC expected = Marked(c.image, {});
  for (auto [mx, my] : c.ccMarkers) expected[my][mx] = 255;
  EXPECT_EQ(CentreInertieCC(c.image, ccx, ccy), expected);
  EXPECT_EQ(ccx, c.ccx);
  EXPECT_EQ(ccy, c.ccy);
}

INSTANTIATE_TEST_SUITE_P(
    Centres, CentreCases,
    ::testing::Values(CentreCase{"OnePixel",
                                 Mask({"....", "....", "....", "....", "....", "...#"}),
                                 3,
                                 5,
                                 {3, 5},
                                 {3},
                                 {5},
                                 {{3, 5}}},
                      // The mean (0.5, 0) truncates to (0, 0).
                      CentreCase{
                          "TwoPixelsTruncate", Mask({"##.", "..."}), 0.5, 0, {0, 0}, {0.5}, {0}, {{0, 0}}},
                      // The centre of a ring lies in its hole and is marked there.
                      CentreCase{"RingCentreInHole",
                                 Mask({"......", ".###..", ".#.#..", ".###..", "......"}),
                                 2,
                                 2,
                                 {2, 2},
                                 {2},
                                 {2},
                                 {{2, 2}}},
                      // Entry 0 is the component met first in the row scan, though it lies to the right.
                      CentreCase{"TwoComponentsInScanOrder",
                                 Mask({"...1", "#...", "#.77"}),
                                 8.0 / 5,
                                 7.0 / 5,
                                 {1, 1},
                                 {3, 0, 2.5},
                                 {0, 1.5, 2},
                                 {{3, 0}, {0, 1}, {2, 2}}},
                      CentreCase{"EmptyImageMarksOrigin", Mask({"...", "..."}), 0, 0, {0, 0}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CentreInertie, ImagesWithoutPixelsMarkNothing) {
  for (const V2UC& I : {V2UC{}, V2UC(3, VUC{})}) {
    double x = 9, y = 9;
    EXPECT_EQ(CentreInertie(I, x, y), I);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    VD cx{1}, cy{1};
    EXPECT_EQ(CentreInertieCC(I, cx, cy), I);
    EXPECT_TRUE(cx.empty() && cy.empty());
  }
  for (const V3UC& V : {V3UC{}, V3UC(2), V3UC(2, V2UC(3, VUC{}))}) {
    double x = 9, y = 9, z = 9;
    EXPECT_EQ(CentreInertie(V, x, y, z), V);
    EXPECT_EQ(x + y + z, 0.0);
  }
}

TEST(CentreInertie, VolumeMeansAndMarker) {
  V3UC V(3, V2UC(2, VUC(4, 0)));
  V[0][0][0] = 255;
  V[2][1][3] = 1;
  V[2][0][3] = 9;
  double x = 0, y = 0, z = 0;
  const V3UC marker = CentreInertie(V, x, y, z);
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(y, 1.0 / 3);
  EXPECT_EQ(z, 4.0 / 3);
  V3UC expected(3, V2UC(2, VUC(4, 0)));
  expected[1][0][2] = 255;
  EXPECT_EQ(marker, expected);
  // No object voxel: the origin is marked.
  expected = V3UC(3, V2UC(2, VUC(4, 0)));
  EXPECT_EQ(CentreInertie(expected, x, y, z)[0][0][0], 255);
  EXPECT_EQ(x + y + z, 0.0);
}

TEST(CentreInertie, RaggedRowsReadMissingPixelsAsBackground) {
  // Row 1 is short, row 2 long: its pixels beyond the width are ignored.
  const V2UC I{{0, 0, 255}, {0, 255}, {0, 0, 0, 255, 255}};
  double x = 0, y = 0;
  const V2UC m = CentreInertie(I, x, y);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, 0.5);
  EXPECT_EQ(m, (V2UC{{0, 255, 0}, {0, 0, 0}, {0, 0, 0}}));
  VD cx, cy;
  CentreInertieCC(I, cx, cy);
  EXPECT_EQ(cx, (VD{1.5}));
  EXPECT_EQ(cy, (VD{0.5}));
}

TEST(CentreInertie, MatchMeanOfCoordinatesOnRandomImages) {
  std::mt19937 rng(2411);
  for (int i = 0; i < 400; ++i) {
    const V2UC I = reference::RandomMask(rng, i);
    int n = 0;
    const V2I L = reference::FloodLabel(I, true, n);
    VD sx(n + 1, 0), sy(n + 1, 0), count(n + 1, 0);
    V2UC marker(GetH(I), VUC(GetW(I), 0));
    for (int y = 0; y < GetH(I); ++y)
      for (int x = 0; x < GetW(I); ++x)
        if (L[y][x]) {
          for (int k : {0, L[y][x]}) sx[k] += x, sy[k] += y, count[k] += 1;
        }
    VD cx, cy;
    const V2UC ccMarker = CentreInertieCC(I, cx, cy);
    ASSERT_EQ(static_cast<int>(cx.size()), n) << "image " << i;
    for (int k = 1; k <= n; ++k) {
      ASSERT_EQ(cx[k - 1], sx[k] / count[k]) << "image " << i << " entry " << k;
      ASSERT_EQ(cy[k - 1], sy[k] / count[k]);
      marker[static_cast<int>(cy[k - 1])][static_cast<int>(cx[k - 1])] = 255;
    }
    ASSERT_EQ(ccMarker, marker);
    double x = 0, y = 0;
    const V2UC one = CentreInertie(I, x, y);
    const double ex = count[0] ? sx[0] / count[0] : 0, ey = count[0] ? sy[0] / count[0] : 0;
    ASSERT_EQ(x, ex);
    ASSERT_EQ(y, ey);
    ASSERT_EQ(one, Marked(I, {{static_cast<int>(ex), static_cast<int>(ey)}}));
  }
}

}  // namespace
}  // namespace tavrel
