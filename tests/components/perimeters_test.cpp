#include <tavrel/components/perimeters.h>

#include <gtest/gtest.h>

#include <tavrel/morphology/erosion.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "support/components_reference.h"
#include "support/shape_reference.h"

namespace tavrel {
namespace {

using reference::Mask;

const double kSqrt2 = std::sqrt(2.0);

// ---------------------------------------------------------------- plain transliterations

const int kDx[8] = {1, 1, 1, 0, -1, -1, -1, 0};
const int kDy[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

// The solid object and its outline image, by the slow references and the
// library's erosion by the cross.
V2UC OutlineOf(const V2UC& I) {
  const V2UC solid = reference::BoucheTrou(reference::OnlyTheBiggest(I));
  const V2UC eroded = Erode(solid, SEDisk(1), -1, -1);
  V2UC out = solid;
  for (int y = 0; y < GetH(out); ++y)
    for (int x = 0; x < GetW(out); ++x)
      if (eroded[y][x]) out[y][x] = 0;
  return out;
}

bool IsOutline(const V2UC& o, int x, int y) {
  return x >= 0 && y >= 0 && x < GetW(o) && y < GetH(o) && o[y][x] != 0;
}

bool FindStart(const V2UC& o, int& sx, int& sy) {
  for (sy = 0; sy < GetH(o); ++sy)
    for (sx = 0; sx < GetW(o); ++sx)
      if (o[sy][sx]) return true;
  return false;
}

double FreemanReference(const V2UC& I, double a, double b) {
  const V2UC o = OutlineOf(I);
  int x = 0, y = 0;
  if (!FindStart(o, x, y)) return 0.0;
  V2UC visited(GetH(o), VUC(GetW(o), 0));
  double sum = 0;
  while (true) {
    int found = -1;
    for (int d = 0; d < 8 && found < 0; ++d) {
      const int nx = x + kDx[d], ny = y + kDy[d];
      if (IsOutline(o, nx, ny) && !visited[ny][nx]) found = d;
    }
    sum += found >= 0 && kDx[found] != 0 && kDy[found] != 0 ? b : a;
    if (found < 0) return sum;
    x += kDx[found], y += kDy[found];
    visited[y][x] = 255;
  }
}

double LocalReference(const V2UC& I, double a, double b, double c) {
  const double q = b / 2, r = q + c, s = a + c, t = a + q;
  std::map<int, double> table;
  for (int k : {2, 8, 16, 64}) table[k] = c;
  for (int k : {1, 4, 32, 128}) table[k] = q;
  for (int k : {24, 66, 10, 18, 72, 80}) table[k] = a;
  for (int k : {129, 36, 5, 33, 132, 160}) table[k] = b;
  for (int k : {3, 6, 9, 20, 40, 96, 144, 192, 12, 17, 34, 48, 65, 68, 130, 136}) table[k] = r;
  for (int k : {26, 74, 82, 88}) table[k] = s;
  for (int k : {50, 76, 81, 138}) table[k] = t;
  const V2UC o = OutlineOf(I);
  const int bx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, by[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  double sum = 0;
  for (int y = 0; y < GetH(o); ++y)
    for (int x = 0; x < GetW(o); ++x) {
      if (!o[y][x]) continue;
      int code = 0;
      for (int i = 0; i < 8; ++i)
        if (IsOutline(o, x + bx[i], y + by[i])) code |= 1 << i;
      sum += table.count(code) ? table[code] : 0.0;
    }
  return sum;
}

V2I PointsReference(const V2UC& I) {
  const V2UC o = OutlineOf(I);
  int x = 0, y = 0;
  if (!FindStart(o, x, y)) return {{-1, -1}};
  V2UC visited(GetH(o), VUC(GetW(o), 0));
  V2I list{{x, y}};
  int s = 0;
  while (true) {
    int found = -1;
    for (int i = 0; i < 8 && found < 0; ++i) {
      const int d = (s + i) % 8, nx = x + kDx[d], ny = y + kDy[d];
      if (IsOutline(o, nx, ny) && !visited[ny][nx]) found = d;
    }
    if (found < 0) {
      list.push_back({x, y});
      return list;
    }
    x += kDx[found], y += kDy[found];
    visited[y][x] = 255;
    list.push_back({x, y});
    s = (found + 5) % 8;
  }
}

// The per-component forms: each component alone in a framed cut-out of its box.
template <class Measure>
VD PerComponentReference(const V2UC& I, Measure measure) {
  int n = 0;
  const V2I L = reference::FloodLabel(I, true, n);
  const std::vector<reference::Box> boxes = reference::Boxes(I);
  VD out;
  for (int k = 1; k <= n; ++k) {
    const reference::Box& b = boxes[k - 1];
    if (b.dh <= 2 || b.dv <= 2) {
      out.push_back(0.0);
      continue;
    }
    V2UC cut(b.dv + 3, VUC(b.dh + 3, 0));
    for (int r = 0; r <= b.dv; ++r)
      for (int c = 0; c <= b.dh; ++c)
        if (L[b.y1 + r][b.x1 + c] == k) cut[r + 1][c + 1] = I[b.y1 + r][b.x1 + c];
    out.push_back(measure(reference::BoucheTrou(reference::OnlyTheBiggest(cut))));
  }
  return out;
}

// ---------------------------------------------------------------- hand-worked values

struct LengthCase {
  const char* name;
  V2UC image;
  double freeman, local;                    // without correction
  double freemanCorrected, localCorrected;  // with it
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class LengthCases : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LengthCases, MatchHandWorkedLengths) {
  const LengthCase& c = GetParam();
  EXPECT_DOUBLE_EQ(PerimetreFreeman(c.image, false), c.freeman);
  EXPECT_DOUBLE_EQ(Perimetre(c.image, false), c.local);
  EXPECT_DOUBLE_EQ(PerimetreFreeman(c.image, true), c.freemanCorrected);
  EXPECT_DOUBLE_EQ(Perimetre(c.image, true), c.localCorrected);
}

INSTANTIATE_TEST_SUITE_P(
    Perimeters, LengthCases,
    ::testing::Values(
        // Eight straight steps around the ring and the final search; only the corners count locally.
        LengthCase{"Square3", Mask({".....", ".###.", ".###.", ".###.", "....."}), 9.0, 4.0, 9 * 0.948,
                   4 * 0.948},
        LengthCase{"Square5",
                   Mask({".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}), 17.0,
                   8.0, 17 * 0.948, 8 * 0.948},
        LengthCase{"HorizontalLine5", Mask({".......", ".#####.", "......."}), 5.0, 4.0, 5 * 0.948,
                   3 * 0.948 + 2 * 0.474},
        LengthCase{"DiagonalLine4", Mask({"......", ".#....", "..#...", "...#..", "....#.", "......"}),
                   3 * kSqrt2 + 1, 3 * kSqrt2, 3 * 1.34 + 0.948, 3 * 1.34},
        // Right, back left, final search.
        LengthCase{"TwoPixels", Mask({"....", ".##.", "...."}), 3.0, 1.0, 3 * 0.948, 2 * 0.474},
        LengthCase{"OnePixel", Mask({"...", ".#.", "..."}), 1.0, 0.0, 0.948, 0.0},
        // Pixels below 255 are background for the hole filling: nothing is left to measure.
        LengthCase{"ValueOneLeavesNoSolidObject", Mask({".....", ".111.", ".111.", "....."}), 0.0, 0.0, 0.0,
                   0.0},
        LengthCase{"NoObject", Mask({"...", "..."}), 0.0, 0.0, 0.0, 0.0},
        LengthCase{"NoRows", V2UC{}, 0.0, 0.0, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PerimetreFreemanListePoints, WalksOutlineClockwise) {
  EXPECT_EQ(PerimetreFreemanListePoints(Mask({".....", ".###.", ".###.", ".###.", "....."}), false),
            (V2I{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}, {1, 1}}));
  EXPECT_EQ(PerimetreFreemanListePoints(Mask({".......", ".#####.", "......."}), true),
            (V2I{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 1}}));
  EXPECT_EQ(PerimetreFreemanListePoints(Mask({"...", "..#"}), false), (V2I{{2, 1}, {2, 1}}));
  EXPECT_EQ(PerimetreFreemanListePoints(Mask({"...", "..."}), false), (V2I{{-1, -1}}));
  EXPECT_EQ(PerimetreFreemanListePoints(V2UC{}, false), (V2I{{-1, -1}}));
}

TEST(PerimetreFreemanFilaireListePoints, GoesOutAlongThinObjectsAndBack) {
  V2UC line(6, VUC(7, 0));
  for (int x = 2; x <= 4; ++x) line[2][x] = 255;
  EXPECT_EQ(PerimetreFreemanFilaireListePoints(line, false), (V2I{{2, 2}, {3, 2}, {4, 2}, {3, 2}, {2, 2}}));
  V2UC ell = line;
  ell[3][4] = ell[4][4] = 255;
  EXPECT_EQ(PerimetreFreemanFilaireListePoints(ell, false),
            (V2I{{2, 2}, {3, 2}, {4, 2}, {4, 3}, {4, 4}, {4, 3}, {3, 2}, {2, 2}}));
  EXPECT_TRUE(PerimetreFreemanFilaireListePoints(Mask({"...", "..."}), false).empty());
  EXPECT_TRUE(PerimetreFreemanFilaireListePoints(V2UC{}, false).empty());
}

TEST(PerimetreCC, MeasuresEachComponentInLabelOrder) {
  const V2UC I = Mask({"..........",  //
                       ".####...#.",  //
                       ".####..##.",  //
                       ".####.....",  //
                       ".####.###.",  //
                       "..........",  //
                       "######....",  //
                       "#....#....",  //
                       "#....#....",  //
                       "######...."});
  // The 4 x 4 square; a piece of 3 pixels in a 2 x 2 box (dh 1) and a bar of 3 (dv 1) get 0.0; the
  // 6 x 4 ring is measured as its filled box. Locally a pixel next to a corner of a rectangle counts 0.
  EXPECT_EQ(PerimetreFreemanCC(I, false), (VD{13.0, 0.0, 0.0, 17.0}));
  EXPECT_EQ(PerimetreCC(I, false), (VD{4.0, 0.0, 0.0, 8.0}));
  // A box of 3 columns (dh 2) is too narrow as well.
  EXPECT_EQ(PerimetreFreemanCC(Mask({".....", ".###.", ".###.", ".###.", ".###.", "....."}), false),
            (VD{0.0}));
  EXPECT_TRUE(PerimetreCC(Mask({"..."}), true).empty());
}

TEST(PerimetreCC, MeasuresTheComponentNotALargerOneInItsBox) {
  // A thin ring around a larger filled square: the box of the ring holds the square, which used to be
  // measured in its place. The ring's solid object is its filled 9 x 9 box.
  V2UC I(11, VUC(11, 0));
  for (int i = 1; i <= 9; ++i) I[1][i] = I[9][i] = I[i][1] = I[i][9] = 255;
  for (int y = 3; y <= 7; ++y)
    for (int x = 3; x <= 7; ++x) I[y][x] = 255;
  EXPECT_EQ(PerimetreFreemanCC(I, false), (VD{33.0, 17.0}));
  EXPECT_EQ(PerimetreCC(I, false), (VD{24.0, 8.0}));
}

TEST(Perimeters, MatchTransliterationsOnRandomImages) {
  std::mt19937 rng(8086);
  for (int i = 0; i < 300; ++i) {
    // Denser masks than the labelling's, so that outlines are long and components large.
    const int W = std::uniform_int_distribution<int>(1, i < 150 ? 8 : 40)(rng);
    const int H = std::uniform_int_distribution<int>(1, i < 150 ? 8 : 40)(rng);
    const double density = std::uniform_real_distribution<double>(0.3, 0.9)(rng);
    const V2UC I = reference::RandomImage(
        rng, W, H, {0, 255, 77}, {1 - density, density * (i % 2 ? 1.0 : 0.8), density * (i % 2 ? 0 : 0.2)});
    for (bool corr : {false, true}) {
      const double a = corr ? 0.948 : 1.0, b = corr ? 1.34 : kSqrt2, c = corr ? 0.474 : 0.5;
      ASSERT_EQ(PerimetreFreeman(I, corr), FreemanReference(I, a, b)) << "image " << i;
      ASSERT_DOUBLE_EQ(Perimetre(I, corr), LocalReference(I, a, b, c)) << "image " << i;
      ASSERT_EQ(PerimetreFreemanCC(I, corr),
                PerComponentReference(I, [&](const V2UC& s) { return FreemanReference(s, a, b); }))
          << "image " << i;
      const VD local = PerimetreCC(I, corr);
      const VD expected = PerComponentReference(I, [&](const V2UC& s) { return LocalReference(s, a, b, c); });
      ASSERT_EQ(local.size(), expected.size());
      for (size_t k = 0; k < local.size(); ++k) ASSERT_DOUBLE_EQ(local[k], expected[k]) << "image " << i;
    }
    ASSERT_EQ(PerimetreFreemanListePoints(I, false), PointsReference(I)) << "image " << i;
  }
}

// ---------------------------------------------------------------- distances inside components

// DistanceCC written out: each component with a box wider and taller than 3
// pixels gets the handed Euclidean distance from its own seeds, computed in
// its box.
V2D DistanceCCReference(const V2UC& I, const V2UC& Start) {
  const int H = GetH(I), W = GetW(I);
  V2D out(H, VD(W, 0.0));
  int n = 0;
  const V2I L = reference::FloodLabel(I, true, n);
  const std::vector<reference::Box> boxes = reference::Boxes(I);
  for (int k = 1; k <= n; ++k) {
    const reference::Box& b = boxes[k - 1];
    if (b.dh <= 2 || b.dv <= 2) continue;
    V2UC seeds(b.dv + 1, VUC(b.dh + 1, 0));
    for (int r = 0; r <= b.dv; ++r)
      for (int c = 0; c <= b.dh; ++c)
        if (L[b.y1 + r][b.x1 + c] == k) seeds[r][c] = Start[b.y1 + r][b.x1 + c];
    const V2D D = reference::HandedEuclidean(seeds);
    for (int r = 0; r <= b.dv; ++r)
      for (int c = 0; c <= b.dh; ++c)
        if (L[b.y1 + r][b.x1 + c] == k) out[b.y1 + r][b.x1 + c] = D[r][c];
  }
  return out;
}

TEST(DistanceCC, DistanceToOwnSeedsInsideEachComponent) {
  const V2UC I = Mask({"#####.....",  //
                       "#####..###",  //
                       "#####..###",  //
                       "#####..###",  //
                       "..........",  //
                       "####......",  //
                       "####......",  //
                       "####......",  //
                       "####......"});
  V2UC S(9, VUC(10, 0));
  S[0][0] = 255;  // on the 5 x 4 rectangle
  S[8][0] = 1;    // on the 4 x 4 square
  const V2D D = DistanceCC(I, S);
  EXPECT_DOUBLE_EQ(D[0][0], 0.0);
  EXPECT_DOUBLE_EQ(D[3][4], 5.0);
  EXPECT_DOUBLE_EQ(D[1][2], std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(D[5][3], std::sqrt(18.0));
  // The 3 x 3 square (dh 2) stays at 0; so does the background.
  EXPECT_DOUBLE_EQ(D[2][8], 0.0);
  EXPECT_DOUBLE_EQ(D[4][4], 0.0);
  // Without a seed, a component holds the far value (dh + 1) * (dv + 1) of its box.
  S[8][0] = 0;
  EXPECT_DOUBLE_EQ(DistanceCC(I, S)[6][2], 16.0);
  // A Start one column narrower than I, or one row shorter: all 0.
  for (const V2UC& bad : {V2UC(9, VUC(9, 255)), V2UC(8, VUC(10, 255)), V2UC{}})
    EXPECT_EQ(DistanceCC(I, bad), V2D(9, VD(10, 0.0)));
  EXPECT_TRUE(DistanceCC(V2UC{}, V2UC{}).empty());
}

TEST(DistanceCC, ComponentIsMeasuredNotALargerOneInItsBox) {
  // A thin ring around a larger filled square: the ring's box holds the square, whose seeds used to be
  // the ring's and whose distances overwrote it.
  V2UC I(11, VUC(11, 0));
  for (int i = 1; i <= 9; ++i) I[1][i] = I[9][i] = I[i][1] = I[i][9] = 255;
  for (int y = 3; y <= 7; ++y)
    for (int x = 3; x <= 7; ++x) I[y][x] = 255;
  V2UC S(11, VUC(11, 0));
  S[1][1] = 255;  // on the ring
  S[5][5] = 255;  // on the square
  const V2D D = DistanceCC(I, S);
  EXPECT_DOUBLE_EQ(D[1][9], 8.0);
  EXPECT_DOUBLE_EQ(D[9][9], std::sqrt(128.0));
  EXPECT_DOUBLE_EQ(D[3][3], std::sqrt(8.0));
  EXPECT_EQ(D, DistanceCCReference(I, S));
}

TEST(DistanceCC, MatchesTransliterationOnRandomImages) {
  std::mt19937 rng(31337);
  for (int i = 0; i < 200; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 30)(rng);
    const int H = std::uniform_int_distribution<int>(1, 30)(rng);
    const double density = std::uniform_real_distribution<double>(0.3, 0.8)(rng);
    const V2UC I = reference::RandomImage(rng, W, H, {0, 255}, {1 - density, density});
    const V2UC S = reference::RandomImage(rng, W, H, {0, 255}, {0.95, 0.05});
    ASSERT_EQ(DistanceCC(I, S), DistanceCCReference(I, S)) << "image " << i;
  }
}

// Digitised discs against 2 pi r and squares against 4 l: the relative errors are printed, not bounded.
TEST(Perimeters, DigitisedDiscsAndSquares) {
  double worst[2][2] = {{0, 0}, {0, 0}};  // [freeman / local][correction]
  double sum[2][2] = {{0, 0}, {0, 0}};
  int discs = 0;
  for (int r = 5; r <= 200; r += 5, ++discs) {
    const int side = 2 * r + 5, c = side / 2;
    V2UC disc(side, VUC(side, 0));
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r) disc[y][x] = 255;
    const double truth = 2 * M_PI * r;
    for (int corr = 0; corr < 2; ++corr) {
      const double e[2] = {PerimetreFreeman(disc, corr) / truth - 1, Perimetre(disc, corr) / truth - 1};
      for (int m = 0; m < 2; ++m) {
        sum[m][corr] += e[m];
        if (std::abs(e[m]) > std::abs(worst[m][corr])) worst[m][corr] = e[m];
      }
    }
  }
  std::printf(
      "discs r = 5..200: mean (worst) relative error: Freeman %+.4f (%+.4f), corrected %+.4f (%+.4f); "
      "local %+.4f (%+.4f), corrected %+.4f (%+.4f)\n",
      sum[0][0] / discs, worst[0][0], sum[0][1] / discs, worst[0][1], sum[1][0] / discs, worst[1][0],
      sum[1][1] / discs, worst[1][1]);
  for (int l : {5, 20, 100}) {
    V2UC sq(l + 2, VUC(l + 2, 0));
    for (int y = 1; y <= l; ++y)
      for (int x = 1; x <= l; ++x) sq[y][x] = 255;
    // The walk closes its chain of 4 (l - 1) steps and adds one; locally the corners and the pixels
    // between those next to the corners count a, the pixels next to the corners 0.
    EXPECT_DOUBLE_EQ(PerimetreFreeman(sq, false), 4.0 * (l - 1) + 1);
    EXPECT_DOUBLE_EQ(Perimetre(sq, false), 4.0 * l - 12);
    std::printf(
        "square l = %d: relative error against 4 l: Freeman %+.4f, corrected %+.4f; local %+.4f, "
        "corrected %+.4f\n",
        l, PerimetreFreeman(sq, false) / (4.0 * l) - 1, PerimetreFreeman(sq, true) / (4.0 * l) - 1,
        Perimetre(sq, false) / (4.0 * l) - 1, Perimetre(sq, true) / (4.0 * l) - 1);
  }
}

}  // namespace
}  // namespace tavrel
