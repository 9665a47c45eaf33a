#include <tavrel/components/extreme_points.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "support/components_reference.h"
#include "support/shape_reference.h"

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

// ---------------------------------------------------------------- extreme points

// The label image of the 8-connected components of I.
V2I LabelsOf(const V2UC& I, bool eight = true) {
  int n = 0;
  return reference::FloodLabel(I, eight, n);
}

struct ExtremeCase {
  const char* name;
  V2UC image;  // one component
  int x1, y1, x2, y2;
  double lgeo, leuc, tor;
  int dist;
  friend void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.name; }
};

class ExtremeCases : public ::testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeCases, MatchHandWorkedPointsAndLengths) {
  const ExtremeCase& c = GetParam();
  const V2UC markers = Marked(c.image, {{c.x1, c.y1}, {c.x2, c.y2}});
  VD lgeo{9}, leuc, tor{1, 2};
  EXPECT_EQ(PointsExtremesCC(c.image, lgeo, leuc, tor), markers);
  EXPECT_EQ(lgeo, VD{c.lgeo});
  EXPECT_EQ(leuc, VD{c.leuc});
  EXPECT_EQ(tor, VD{c.tor});
  EXPECT_EQ(LgeoCC(c.image), VD{c.lgeo});
  EXPECT_EQ(LeucCC(c.image), VD{c.leuc});
  EXPECT_EQ(TorCC(c.image), VD{c.tor});
  EXPECT_EQ(PointsExtremesCC(c.image), markers);
  VI X1, Y1{3}, X2, Y2, Dist{5, 5};
  EXPECT_EQ(PointsExtremesCC(c.image, X1, Y1, X2, Y2, Dist), LabelsOf(c.image));
  EXPECT_EQ(X1, VI{c.x1});
  EXPECT_EQ(Y1, VI{c.y1});
  EXPECT_EQ(X2, VI{c.x2});
  EXPECT_EQ(Y2, VI{c.y2});
  EXPECT_EQ(Dist, VI{c.dist});
  VI a, b, e, f;
  EXPECT_EQ(PointsExtremesCC_Obj4C(c.image, a, b, e, f), LabelsOf(c.image, false));
  EXPECT_EQ(a, VI{c.x1});
  EXPECT_EQ(f, VI{c.y2});
}

INSTANTIATE_TEST_SUITE_P(
    ExtremePoints, ExtremeCases,
    ::testing::Values(ExtremeCase{"Bar", Mask({"#####"}), 4, 0, 0, 0, 4.0, 4.0, 1.0, 4},
                      // Three edge steps, one corner step, three edge steps: 89 chamfer units.
                      ExtremeCase{"Ell", Mask({"#####", "....#", "....#", "....#", "....#"}), 4, 4, 0, 0,
                                  89 / 12.0, std::sqrt(32.0), 89 / 12.0 / std::sqrt(32.0), 7},
                      ExtremeCase{"Square3", Mask({"###", "###", "###"}), 2, 2, 0, 0, 34 / 12.0,
                                  std::sqrt(8.0), 34 / 12.0 / std::sqrt(8.0), 2},
                      ExtremeCase{"OnePixel", Mask({"...", ".#."}), 1, 1, 1, 1, 0.0, 0.0, 1.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtremePoints, EveryFormOfOnePixelGivesThatPixelTwice) {
  const V2UC I = Mask({"...", "..#"});
  VI X1, Y1, X2, Y2, XM, YM;
  EXPECT_EQ(NEWPointsExtremesCC(I, X1, Y1, X2, Y2), Marked(I, {{2, 1}}));
  EXPECT_EQ((std::vector<VI>{X1, Y1, X2, Y2}), (std::vector<VI>{{2}, {1}, {2}, {1}}));
  EXPECT_EQ(NEWPointsExtremesCCConvexe(I, X1, Y1, X2, Y2), Marked(I, {{2, 1}}));
  EXPECT_EQ((std::vector<VI>{X1, Y1, X2, Y2}), (std::vector<VI>{{2}, {1}, {2}, {1}}));
  EXPECT_EQ(PointsExtremesEtCentreMorphoCC(I, X1, Y1, X2, Y2, XM, YM), LabelsOf(I));
  EXPECT_EQ((std::vector<VI>{X1, Y1, X2, Y2, XM, YM}), (std::vector<VI>{{2}, {1}, {2}, {1}, {2}, {1}}));
}

TEST(ExtremePoints, WithoutObjectEverythingIsEmpty) {
  for (const V2UC& I : {Mask({"...", "..."}), V2UC{}}) {
    VD a{1}, b{1}, c{1};
    EXPECT_EQ(PointsExtremesCC(I, a, b, c), Marked(I, {}));
    EXPECT_TRUE(a.empty() && b.empty() && c.empty());
    VI X1{1}, Y1{1}, X2{1}, Y2{1}, D{1}, XM{1}, YM{1};
    EXPECT_EQ(PointsExtremesCC(I, X1, Y1, X2, Y2, D), LabelsOf(I));
    EXPECT_TRUE(X1.empty() && Y1.empty() && X2.empty() && Y2.empty() && D.empty());
    EXPECT_EQ(PointsExtremesEtCentreMorphoCC(I, X1, Y1, X2, Y2, XM, YM), LabelsOf(I));
    EXPECT_TRUE(XM.empty() && YM.empty());
    EXPECT_EQ(CentreMorphoCC(I, XM, YM), Marked(I, {}));
    EXPECT_EQ(NEWPointsExtremesCC(I, X1, Y1, X2, Y2), Marked(I, {}));
    EXPECT_EQ(NEWPointsExtremesCCConvexe(I, X1, Y1, X2, Y2), Marked(I, {}));
    EXPECT_TRUE(X1.empty() && Y2.empty());
  }
}

TEST(PointsExtremesEtCentreMorphoCC, CentreHalfWayAlongBar) {
  VI X1, Y1, X2, Y2, XM, YM;
  PointsExtremesEtCentreMorphoCC(Mask({"#####"}), X1, Y1, X2, Y2, XM, YM);
  EXPECT_EQ((std::vector<VI>{X1, Y1, X2, Y2, XM, YM}), (std::vector<VI>{{4}, {0}, {0}, {0}, {2}, {0}}));
}

struct MorphoCase {
  const char* name;
  V2UC image;
  VI xm, ym;
  friend void PrintTo(const MorphoCase& c, std::ostream* os) { *os << c.name; }
};

class MorphoCases : public ::testing::TestWithParam<MorphoCase> {};

TEST_P(MorphoCases, MatchHandWorkedCentres) {
  const MorphoCase& c = GetParam();
  VI xm, ym{4, 4};
  V2UC expected = Marked(c.image, {});
  for (size_t k = 0; k < c.xm.size(); ++k) expected[c.ym[k]][c.xm[k]] = 255;
  EXPECT_EQ(CentreMorphoCC(c.image, xm, ym), expected);
  EXPECT_EQ(xm, c.xm);
  EXPECT_EQ(ym, c.ym);
}

INSTANTIATE_TEST_SUITE_P(
    CentreMorphoCC, MorphoCases,
    ::testing::Values(
        // The middle pixel alone has depth 24.
        MorphoCase{"Square3", Mask({".....", ".###.", ".###.", ".###.", "....."}), {2}, {2}},
        // Every pixel has depth 12: the truncated mean (2.5, 1.5).
        MorphoCase{"Rectangle4x2", Mask({"......", ".####.", ".####.", "......"}), {2}, {1}},
        // Pixels below 255 are all start pixels of depth 0: the mean of the whole component.
        MorphoCase{"ValueOne", Mask({"111.", "1...", "1..#"}), {0, 3}, {0, 2}},
        // No pixel below 255 within reach: all pixels tie at the unreached depth.
        MorphoCase{"FillsImage", Mask({"###", "###"}), {1}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NEWPointsExtremesCC, CentreInsideAnotherComponentFeedsNothing) {
  // The centre of the ring, (8, 8), is the right end of the bar inside it. The bar's own first sweep starts
  // from its centre (5, 8) and reaches (8, 8) farthest; the ring stays unreached and starts at its first
  // pixel.
  V2UC I(17, VUC(17, 0));
  for (int i = 1; i <= 15; ++i) I[1][i] = I[15][i] = I[i][1] = I[i][15] = 255;
  for (int x = 3; x <= 8; ++x) I[8][x] = 255;
  VI X1, Y1, X2, Y2;
  NEWPointsExtremesCC(I, X1, Y1, X2, Y2);
  EXPECT_EQ(X1, (VI{1, 8}));
  EXPECT_EQ(Y1, (VI{1, 8}));
  EXPECT_EQ(X2, (VI{15, 3}));
  EXPECT_EQ(Y2, (VI{15, 8}));
}

TEST(NEWPointsExtremesCC, CentreNextToTwoComponentsFeedsOnlyItsOwn) {
  // The centre (2, 6) of the V below is a background pixel next to the V and to the lower end of the T
  // above: it must not shorten the T's first sweep from the T's own centre (2, 2).
  const V2UC I = Mask({".....",  //
                       ".###.",  //
                       "..#..",  //
                       "..#..",  //
                       "..#..",  //
                       "..#..",  //
                       "#...#",  //
                       ".#.#.",  //
                       "..#.."});
  VI X1, Y1, X2, Y2;
  const V2UC markers = NEWPointsExtremesCC(I, X1, Y1, X2, Y2);
  EXPECT_EQ(X1, (VI{2, 0}));
  EXPECT_EQ(Y1, (VI{5, 6}));
  EXPECT_EQ(X2, (VI{1, 4}));
  EXPECT_EQ(Y2, (VI{1, 6}));
  EXPECT_EQ(markers, Marked(I, {{2, 5}, {1, 1}, {0, 6}, {4, 6}}));
}

TEST(PointsExtremesCC_Obj4C, CutSeedFeedsOnlyItsOwnComponent) {
  // The first pixel (6, 0) of the single-pixel component touches the bar only at a corner: the cutting
  // removes it, and as a start pixel outside the support it would feed the bar's end (5, 1), pulling the
  // bar's first extreme point back to its middle.
  const V2UC I = Mask({"......#", "######."});
  VI X1, Y1, X2, Y2;
  EXPECT_EQ(PointsExtremesCC_Obj4C(I, X1, Y1, X2, Y2), reference::Labels({"......1", "222222."}));
  EXPECT_EQ(X1, (VI{6, 5}));
  EXPECT_EQ(Y1, (VI{0, 1}));
  EXPECT_EQ(X2, (VI{6, 0}));
  EXPECT_EQ(Y2, (VI{0, 1}));
}

// The double sweep from the centres for one component alone in the image,
// with the geodesic or the squared straight-line distance.
void SweepFromCentreAlone(const V2UC& I, bool geodesic, int& x1, int& y1, int& x2, int& y2) {
  VI XM, YM;
  reference::MorphoCentres(I, XM, YM);
  const int H = GetH(I), W = GetW(I);
  const V2I L = LabelsOf(I);
  auto sweep = [&](int x0, int y0, int& bx, int& by) {
    V2I D(H, VI(W, 0));
    if (geodesic) {
      V2UC seed(H, VUC(W, 0));
      seed[y0][x0] = 255;
      D = reference::ChamferDijkstra(I, seed, true);
    }
    double best = 0;
    bx = x0, by = y0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (!L[y][x]) continue;
        const double d = geodesic ? D[y][x] : double(x - x0) * (x - x0) + double(y - y0) * (y - y0);
        if (d > best) best = d, bx = x, by = y;
      }
  };
  sweep(XM[0], YM[0], x1, y1);
  sweep(x1, y1, x2, y2);
}

// Every extreme-point form on I against the transliterations and the
// per-component references; `at` names the image in the failures.
void ExpectEveryFormMatches(const V2UC& I, const std::string& at) {
  {
    const reference::Sweep s = reference::DoubleSweep(I, true, reference::Chamfer(false));
    VD lgeo, leuc, tor, rl, re, rt;
    reference::Lengths(s, rl, re, rt);
    V2UC markers = Marked(I, {});
    for (size_t k = 0; k < s.X1.size(); ++k) markers[s.Y1[k]][s.X1[k]] = markers[s.Y2[k]][s.X2[k]] = 255;
    ASSERT_EQ(PointsExtremesCC(I, lgeo, leuc, tor), markers) << at;
    ASSERT_EQ(lgeo, rl) << at;
    ASSERT_EQ(leuc, re) << at;
    ASSERT_EQ(tor, rt) << at;
    VI X1, Y1, X2, Y2, Dist, XM, YM;
    ASSERT_EQ(PointsExtremesCC(I, X1, Y1, X2, Y2, Dist), s.labels) << at;
    ASSERT_EQ((std::vector<VI>{X1, Y1, X2, Y2}), (std::vector<VI>{s.X1, s.Y1, s.X2, s.Y2})) << at;
    for (size_t k = 0; k < Dist.size(); ++k) ASSERT_EQ(Dist[k], s.far[k] / 12) << at;

    // 4-connected components, each swept through its own pixels of the support cut of its diagonal-only
    // links.
    const V2I L4 = LabelsOf(I, false);
    ASSERT_EQ(PointsExtremesCC_Obj4C(I, X1, Y1, X2, Y2), L4) << at;
    const V2UC cut = reference::CutDiagonalLinks(I);
    for (size_t k = 0; k < X1.size(); ++k) {
      V2UC own = cut;
      for (int y = 0; y < GetH(I); ++y)
        for (int x = 0; x < GetW(I); ++x)
          if (L4[y][x] != static_cast<int>(k + 1)) own[y][x] = 0;
      const reference::Sweep s4 = reference::DoubleSweep(I, false, [&](const V2UC&, const V2UC& T) {
        V2UC seed(GetH(I), VUC(GetW(I), 0));  // this component's seed alone
        for (int y = 0; y < GetH(I); ++y)
          for (int x = 0; x < GetW(I); ++x)
            if (T[y][x] && L4[y][x] == static_cast<int>(k + 1)) seed[y][x] = 255;
        return reference::ChamferDijkstra(own, seed, false);
      });
      ASSERT_EQ((VI{X1[k], Y1[k], X2[k], Y2[k]}), (VI{s4.X1[k], s4.Y1[k], s4.X2[k], s4.Y2[k]}))
          << at << " component " << k + 1;
    }

    // Half-way centres over the sweep in pixel units.
    const reference::Sweep sn = reference::DoubleSweep(I, true, reference::Chamfer(true));
    ASSERT_EQ(PointsExtremesEtCentreMorphoCC(I, X1, Y1, X2, Y2, XM, YM), sn.labels) << at;
    ASSERT_EQ((std::vector<VI>{X1, Y1, X2, Y2}), (std::vector<VI>{sn.X1, sn.Y1, sn.X2, sn.Y2})) << at;
    const size_t n = sn.X1.size();
    std::vector<int64_t> sx(n, 0), sy(n, 0), count(n, 0);
    for (int y = 0; y < GetH(I); ++y)
      for (int x = 0; x < GetW(I); ++x)
        if (int k = sn.labels[y][x]; k && sn.D2[y][x] == sn.far[k - 1] / 2)
          sx[k - 1] += x, sy[k - 1] += y, ++count[k - 1];
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(XM[k], count[k] ? sx[k] / count[k] : (sn.X1[k] + sn.X2[k]) / 2) << at;
      ASSERT_EQ(YM[k], count[k] ? sy[k] / count[k] : (sn.Y1[k] + sn.Y2[k]) / 2) << at;
    }

    VI rxm, rym;
    reference::MorphoCentres(I, rxm, rym);
    CentreMorphoCC(I, XM, YM);
    ASSERT_EQ(XM, rxm) << at;
    ASSERT_EQ(YM, rym) << at;

    // From the centres: every component measured as if it were alone in the image.
    VI N1, M1, N2, M2, C1, D1, C2, D2;
    NEWPointsExtremesCC(I, N1, M1, N2, M2);
    NEWPointsExtremesCCConvexe(I, C1, D1, C2, D2);
    for (size_t k = 0; k < n; ++k) {
      V2UC alone = I;
      for (int y = 0; y < GetH(I); ++y)
        for (int x = 0; x < GetW(I); ++x)
          if (s.labels[y][x] != static_cast<int>(k + 1)) alone[y][x] = 0;
      int x1, y1, x2, y2;
      SweepFromCentreAlone(alone, true, x1, y1, x2, y2);
      ASSERT_EQ((VI{N1[k], M1[k], N2[k], M2[k]}), (VI{x1, y1, x2, y2})) << at << " component " << k + 1;
      SweepFromCentreAlone(alone, false, x1, y1, x2, y2);
      ASSERT_EQ((VI{C1[k], D1[k], C2[k], D2[k]}), (VI{x1, y1, x2, y2})) << at << " component " << k + 1;
    }
  }
}

TEST(ExtremePoints, MatchTransliterationsOnRandomImages) {
  std::mt19937 rng(7777);
  for (int i = 0; i < 300; ++i) {
    ExpectEveryFormMatches(reference::RandomMask(rng, i < 200 ? i : i + 100), "image " + std::to_string(i));
    if (HasFatalFailure()) return;
  }
}

// A serpentine of one-pixel lines on the rows y0, y0 + 2, ..., y1 between
// the columns x0 and x1, joined at alternate ends, the first line running
// from (first, y0) to x1.
void Serpentine(V2UC& I, int x0, int x1, int y0, int y1, int first) {
  for (int y = y0, turn = 0; y <= y1; y += 2, ++turn) {
    for (int x = y == y0 ? first : x0; x <= x1; ++x) I[y][x] = 255;
    if (y + 2 <= y1) I[y + 1][turn % 2 == 0 ? x1 : x0] = 255;
  }
}

TEST(ExtremePoints, LongComponentsMatchTransliterations) {
  // Geodesic lengths of several thousand pixels, far beyond the few hundred of the random images.
  {
    // Two arms of about 2000 pixels hang from the first pixel (100, 0): the first sweep reaches about
    // 2000 pixels, the second, from the end of one arm to the end of the other, about 4000.
    V2UC I(41, VUC(201, 0));
    I[0][100] = 255;
    Serpentine(I, 0, 99, 1, 39, 0);
    Serpentine(I, 101, 200, 1, 39, 101);
    // Mirrored, the left arm starts at (99, 1), beside (100, 0), and winds leftwards as the right arm
    // winds rightwards from (101, 1).
    for (int y = 1; y <= 39; ++y) std::reverse(I[y].begin(), I[y].begin() + 100);
    ExpectEveryFormMatches(I, "two arms");
  }
  {
    // A serpentine of about 6000 pixels whose first pixel (5, 0) touches the single pixel (4, 1) at a
    // corner only: in 4-connectivity the cutting removes (5, 0), which stays the start pixel of its
    // component while touching another.
    V2UC I(41, VUC(300, 0));
    Serpentine(I, 6, 299, 0, 40, 5);
    I[1][4] = 255;
    ExpectEveryFormMatches(I, "cut start");
  }
}

}  // namespace
}  // namespace tavrel
