#include <tavrel/components/openings.h>

#include <gtest/gtest.h>

#include <random>

#include "support/components_reference.h"
#include "support/shape_reference.h"

namespace tavrel {
namespace {

using reference::Mask;

// I with the components whose keep entry is 0 set to 0 (labels by flood fill).
V2UC KeepComponents(const V2UC& I, const VI& keep) {
  int n = 0;
  const V2I L = reference::FloodLabel(I, true, n);
  V2UC out(GetH(I), VUC(GetW(I), 0));
  for (int y = 0; y < GetH(I); ++y)
    for (int x = 0; x < GetW(I); ++x)
      if (L[y][x] && keep[L[y][x] - 1]) out[y][x] = I[y][x];
  return out;
}

// Components of area 4, 5, 10 (of value 1) and 11, labelled in that order.
const V2UC kAreas = Mask({"##..........",  //
                          "##..........",  //
                          "............",  //
                          "#####.......",  //
                          "............",  //
                          "11111.......",  //
                          "11111.......",  //
                          "............",  //
                          "###########."});

struct KeepCase {
  const char* name;
  V2UC image;
  char attribute;  // 'S' area, 'F' extents
  int lower, upper;
  VI keep;
  friend void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }
};

class KeepCases : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepCases, TableAndImageFollowKeepRule) {
  const KeepCase& c = GetParam();
  const bool area = c.attribute == 'S';
  EXPECT_EQ(
      area ? OuvCritSurfTab(c.image, c.lower, c.upper) : OuvCritDiamFerretTab(c.image, c.lower, c.upper),
      c.keep);
  EXPECT_EQ(area ? OuvCritSurf(c.image, c.lower, c.upper) : OuvCritDiamFerret(c.image, c.lower, c.upper),
            KeepComponents(c.image, c.keep));
}

INSTANTIATE_TEST_SUITE_P(
    Openings, KeepCases,
    ::testing::Values(KeepCase{"AreaBoundsInclusive", kAreas, 'S', 5, 10, {0, 1, 1, 0}},
                      KeepCase{"AreaUpperBelowLowerMeansNoUpperLimit", kAreas, 'S', 5, 0, {0, 1, 1, 1}},
                      KeepCase{"AreaSingleValue", kAreas, 'S', 10, 10, {0, 0, 1, 0}},
                      // A bar of 6 (dh 5) and a single pixel (dh = dv = 1) go, a 4 x 4 square (dh = dv = 3)
                      // stays, a vertical bar of 3 (dh 1, dv 2) goes on its width alone.
                      KeepCase{"FeretBothExtentsWithinBounds",
                               Mask({"######...#", "..........", "####......", "####.....#", "####.....#",
                                     "####.#...#"}),
                               'F',
                               2,
                               4,
                               {0, 0, 1, 0, 0}},
                      KeepCase{"NoObjectGivesEmptyTable", Mask({"...", "..."}), 'S', 1, 5, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OuvCritSurf, KeptComponentKeepsItsValue) {
  V2UC T = Mask({"##...#", "##...."});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) T[y][x] = 100;
  EXPECT_EQ(OuvCritSurf(T, 2, 10), (V2UC{{100, 100, 0, 0, 0, 0}, {100, 100, 0, 0, 0, 0}}));
  // Without components the result is the input.
  EXPECT_EQ(OuvCritSurf(Mask({"...", "..."}), 1, 2), Mask({"...", "..."}));
}

TEST(OuvCritDynamique, KeepsMaskComponentsByGreyRange) {
  const V2UC T{{10, 90, 0, 50, 0}, {0, 0, 0, 55, 52}};
  const V2UC M = Mask({"11.7.", "...7#"});
  // Dynamics: 80 for the first component, 5 for the second; Mask's values are carried over.
  EXPECT_EQ(OuvCritDynamique(T, M, 10, 100), Mask({"11...", "....."}));
  EXPECT_EQ(OuvCritDynamique(T, M, 5, 0), M);
  EXPECT_EQ(OuvCritDynamique(T, M, 0, 5), Mask({"...7.", "...7#"}));
}

// Rings side by side, each around a square hole of the given side, on a
// background that reaches the border.
V2UC Rings(std::initializer_list<int> holes) {
  int W = 1;
  for (int h : holes) W += h + 3;
  int H = 0;
  for (int h : holes) H = std::max(H, h + 4);
  V2UC out(H, VUC(W, 0));
  int x0 = 1;
  for (int h : holes) {
    for (int y = 1; y <= h + 2; ++y)
      for (int x = x0; x <= x0 + h + 1; ++x)
        out[y][x] = (y == 1 || y == h + 2 || x == x0 || x == x0 + h + 1) ? 255 : 0;
    x0 += h + 3;
  }
  return out;
}

// The rings with the holes of the given sides filled.
V2UC Filled(std::initializer_list<int> holes, std::initializer_list<int> filled) {
  V2UC out = Rings(holes);
  int x0 = 1;
  for (int h : holes) {
    if (std::find(filled.begin(), filled.end(), h) != filled.end())
      for (int y = 2; y <= h + 1; ++y)
        for (int x = x0 + 1; x <= x0 + h; ++x) out[y][x] = 255;
    x0 += h + 3;
  }
  return out;
}

TEST(FillHole, FillsHolesOutsideBounds) {
  const V2UC ring = Rings({3});
  // A hole of 9 pixels: below tmin = 10 it is filled, within [5, W * H] it stays open.
  EXPECT_EQ(FillHole(ring, 10, -1, "Surface"), Filled({3}, {3}));
  EXPECT_EQ(FillHole(ring, 5, -1, "Surface"), ring);
  // Holes of 9, 16 and 25 pixels; the bounds 20 and 10 are swapped to [10, 20].
  EXPECT_EQ(FillHole(Rings({3, 4, 5}), 20, 10, "Surface"), Filled({3, 4, 5}, {3, 5}));
  // tmin <= 0 becomes 1, so only holes of more than tmax = 10 are filled.
  EXPECT_EQ(FillHole(Rings({3, 4, 5}), -3, 10, "Surface"), Filled({3, 4, 5}, {4, 5}));
  // Bounds beyond the int range saturate instead of overflowing.
  EXPECT_EQ(FillHole(Rings({3, 4}), 12, 1e300, "Surface"), Filled({3, 4}, {3}));
}

TEST(FillHole, ByLengthAndTortuosity) {
  // A straight slit of 5 pixels (length 4.0, tortuosity 1.0) and a 3 x 3 hole (length 34 / 12, tortuosity
  // just above 1).
  const V2UC I = Mask({"...........",  //
                       ".#######...",  //
                       ".#.....#...",  //
                       ".#######...",  //
                       "...........",  //
                       ".#####.....",  //
                       ".#...#.....",  //
                       ".#...#.....",  //
                       ".#...#.....",  //
                       ".#####.....",  //
                       "..........."});
  V2UC slitFilled = I, squareFilled = I;
  for (int x = 2; x <= 6; ++x) slitFilled[2][x] = 255;
  for (int y = 6; y <= 8; ++y)
    for (int x = 2; x <= 4; ++x) squareFilled[y][x] = 255;
  EXPECT_EQ(FillHole(I, 3, -1, "Longueur"), squareFilled);
  EXPECT_EQ(FillHole(I, 2, -1, "Longueur"), I);
  EXPECT_EQ(FillHole(I, 1.001, -1, "Tortuosite"), slitFilled);
  EXPECT_EQ(FillHole(I, 1, -1, "Tortuosite"), I);
}

TEST(OuvCritLgeo, KeepsComponentsByGeodesicLength) {
  // Lengths 4.0 (bar), 89 / 12 (ell) and 0.0 (pixel); tortuosities 1.0, 89 / 12 / sqrt(32) and 1.0.
  const V2UC T = Mask({"#####.....",  //
                       "..........",  //
                       "#####....#",  //
                       "....#.....",  //
                       "....#.....",  //
                       "....#.....",  //
                       "....#....."});
  EXPECT_EQ(OuvCritLgeoTab(T, 4, 8), (VI{1, 1, 0}));
  EXPECT_EQ(OuvCritLgeoTab(T, 5, 8), (VI{0, 1, 0}));
  EXPECT_EQ(OuvCritLgeoTab(T, 4, 7), (VI{1, 0, 0}));
  EXPECT_EQ(OuvCritLgeoTab(T, 0, 4), (VI{1, 0, 1}));
  EXPECT_EQ(OuvCritLgeo(T, 5, 0), KeepComponents(T, {0, 1, 0}));
  EXPECT_EQ(OuvCritTorTab(T, 1.0, 1.0), (VI{1, 0, 1}));
  EXPECT_EQ(OuvCritTorTab(T, 1.1, 1.4), (VI{0, 1, 0}));
  EXPECT_EQ(OuvCritTor(T, 1.4, 0), V2UC(7, VUC(10, 0)));
}

TEST(FillHole, OtherTypeNamesApplyNoOpening) {
  const V2UC rings = Rings({3, 4});
  for (const char* type : {"surface", "SURFACE", "Surface ", "", "Perimetre", "longueur", "Tortuosité"})
    EXPECT_EQ(FillHole(rings, 10, -1, type), rings) << type;
  EXPECT_TRUE(FillHole(V2UC{}, 10, -1, "Surface").empty());
}

// The geodesic lengths and tortuosities of the components of T.
void LengthsOf(const V2UC& T, VD& Lgeo, VD& Tor) {
  VD Leuc;
  reference::Lengths(reference::DoubleSweep(T, true, reference::Chamfer(false)), Lgeo, Leuc, Tor);
}

// FillHole written from its definition over the slow references.
V2UC FillHoleReference(const V2UC& I, double tmin, double tmax, const std::string& type) {
  const int H = GetH(I), W = GetW(I);
  V2UC C(H, VUC(W));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) C[y][x] = 255 - I[y][x];
  const V2UC bk = reference::BorderKill(C);
  if (tmax == -1.0) tmax = W * H;
  if (tmin <= 0) tmin = 1;
  if (tmax <= 0) tmax = 1;
  if (tmin > tmax) std::swap(tmin, tmax);
  const int lo = static_cast<int>(tmin), hi = static_cast<int>(tmax);
  VI keep;
  VD Lgeo, Tor;
  LengthsOf(C, Lgeo, Tor);
  if (type == "Surface")
    for (int a : reference::Surface(C)) keep.push_back(lo <= a && a <= hi);
  if (type == "Longueur")
    for (double l : Lgeo) keep.push_back(lo <= l && l <= hi);
  if (type == "Tortuosite")
    for (double t : Tor) keep.push_back(tmin <= t && t <= tmax);
  const V2UC R =
      type == "Surface" || type == "Longueur" || type == "Tortuosite" ? KeepComponents(C, keep) : C;
  V2UC out(H, VUC(W));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) out[y][x] = bk[y][x] != C[y][x] ? 0 : 255 - R[y][x];
  return out;
}

TEST(Openings, MatchLabellingAndTablesOnRandomImages) {
  std::mt19937 rng(5150);
  std::uniform_int_distribution<int> bound(-2, 14);
  for (int i = 0; i < 400; ++i) {
    const V2UC T = reference::RandomMask(rng, i);
    const int lo = bound(rng), hi = bound(rng);
    auto keeps = [&](int v) { return hi >= lo ? lo <= v && v <= hi : v >= lo; };
    VI areaKeep, feretKeep;
    for (int a : reference::Surface(T)) areaKeep.push_back(keeps(a));
    for (const reference::Box& b : reference::Boxes(T)) feretKeep.push_back(keeps(b.dh) && keeps(b.dv));
    ASSERT_EQ(OuvCritSurfTab(T, lo, hi), areaKeep) << "image " << i;
    ASSERT_EQ(OuvCritSurf(T, lo, hi), KeepComponents(T, areaKeep)) << "image " << i;
    ASSERT_EQ(OuvCritDiamFerretTab(T, lo, hi), feretKeep) << "image " << i;
    ASSERT_EQ(OuvCritDiamFerret(T, lo, hi), KeepComponents(T, feretKeep)) << "image " << i;
    // Binary images for the hole filling.
    V2UC B = T;
    for (VUC& row : B)
      for (uint8_t& v : row) v = v ? 255 : 0;
    const double tmin = bound(rng), tmax = i % 3 == 0 ? -1.0 : bound(rng);
    ASSERT_EQ(FillHole(B, tmin, tmax, "Surface"), FillHoleReference(B, tmin, tmax, "Surface"))
        << "image " << i << " bounds " << tmin << " " << tmax;
    ASSERT_EQ(FillHole(B, tmin / 3, tmax, "Longueur"), FillHoleReference(B, tmin / 3, tmax, "Longueur"))
        << "image " << i << " bounds " << tmin / 3 << " " << tmax;
    const double tor = 1 + tmin / 40;
    ASSERT_EQ(FillHole(B, tor, tor + 0.1, "Tortuosite"), FillHoleReference(B, tor, tor + 0.1, "Tortuosite"))
        << "image " << i << " bounds " << tor;

    // Openings by length (int bounds against double lengths) and tortuosity.
    VD Lgeo, Tor;
    LengthsOf(T, Lgeo, Tor);
    const int llo = lo / 3, lhi = hi / 3;
    const double tlo = 1 + lo / 30.0, thi = 1 + hi / 30.0;
    VI lengthKeep, torKeep;
    for (double l : Lgeo) lengthKeep.push_back(lhi >= llo ? llo <= l && l <= lhi : l >= llo);
    for (double t : Tor) torKeep.push_back(thi >= tlo ? tlo <= t && t <= thi : t >= tlo);
    ASSERT_EQ(OuvCritLgeoTab(T, llo, lhi), lengthKeep) << "image " << i;
    ASSERT_EQ(OuvCritLgeo(T, llo, lhi), KeepComponents(T, lengthKeep)) << "image " << i;
    ASSERT_EQ(OuvCritTorTab(T, tlo, thi), torKeep) << "image " << i;
    ASSERT_EQ(OuvCritTor(T, tlo, thi), KeepComponents(T, torKeep)) << "image " << i;
  }
}

}  // namespace
}  // namespace tavrel
