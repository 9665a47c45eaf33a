/*
 * Checks ConstrainedDistance and ConstrainedDistance_Obj4C, which spread chamfer distances from
 * start pixels through the nonzero pixels of a support, in 2-D and 3-D. Parameterised examples fix
 * small results by hand, and further tests cover byte wrapping, volumes and malformed input.
 * Random images are compared with a FIFO propagation for values and origins, and with Dijkstra for
 * values alone. The _Obj4C variant is checked by cleaning the support separately in CleanedSupport
 * and running the plain reference on the result.
 */
#include <tavrel/distance/geodesic.h>

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/distance_reference.h"

namespace tavrel {
namespace {

constexpr uint8_t F = 255;
// The largest int, the raw value of a support pixel that no start reaches. A pixel outside the
// support that is no start reads -1 instead.
constexpr int U = 2147483647;

// One worked example. The expected values are raw, 12 per edge step and 17 per corner step; the
// test derives the normalised and byte results from them. PrintTo lets GoogleTest show the name
// instead of a dump of the images.
struct Case {
  std::string name;
  V2UC support, start;
  V2I expected;  // chamfer units
  V2I X, Y;      // expected origin maps
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class GeodesicExamples : public testing::TestWithParam<Case> {};

// Runs one example through each 2-D overload: raw or normalised ints and bytes, with and without
// origin maps. The origins must be the same whichever result type is asked for.
TEST_P(GeodesicExamples, GiveTheWorkedDistancesAndOrigins) {
  const Case& c = GetParam();
  V2I X, Y;
  EXPECT_EQ(ConstrainedDistance(c.support, c.start, X, Y, false), c.expected);
  EXPECT_EQ(X, c.X);
  EXPECT_EQ(Y, c.Y);
  EXPECT_EQ(ConstrainedDistance(c.support, c.start, false), c.expected);
  V2I normalised = c.expected;
  // Copied only for its shape; the loop overwrites each pixel.
  V2UC bytes = c.support;
  for (size_t y = 0; y < normalised.size(); ++y)
    for (size_t x = 0; x < normalised[y].size(); ++x) {
      // Integer division truncates towards zero, so 17 becomes 1 and the outside value -1 becomes
      // 0. In normalised and byte results an outside pixel therefore looks like a start; the raw
      // values and the maps still separate them.
      normalised[y][x] /= 12;
      // The modulus is 255, not 256: a normalised 255 is stored as 0, and the unreached 178956970
      // as 10.
      bytes[y][x] = static_cast<uint8_t>(normalised[y][x] % 255);
    }
  EXPECT_EQ(ConstrainedDistance(c.support, c.start, true), normalised);
  EXPECT_EQ(ConstrainedDistance(c.support, c.start), bytes);
  V2I X2, Y2;
  EXPECT_EQ(ConstrainedDistance(c.support, c.start, X2, Y2), bytes);
  EXPECT_EQ(X2, c.X);
  EXPECT_EQ(Y2, c.Y);
}

const V2UC kFull3{{F, F, F}, {F, F, F}, {F, F, F}};
const V2UC kCentre{{0, 0, 0}, {0, F, 0}, {0, 0, 0}};
// Serves as X map and as Y map alike, because the centre start is at (1, 1).
const V2I kOnes3{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};

// In the bent corridor, (3, 1) is reached from (2, 0) by a corner step, 24 + 17 = 41, which beats
// 36 + 12 = 48 through the corner pixel. The way back then adds 12 to give 53 at (3, 2), while (2,
// 2) takes the diagonal, 41 + 17 = 58, followed by 70 and 82.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeodesicExamples,
    testing::Values(
        Case{"one start in a full 3 x 3 support: 12 at edges, 17 at corners", kFull3, kCentre,
             V2I{{17, 12, 17}, {12, 0, 12}, {17, 12, 17}}, kOnes3, kOnes3},
        Case{"a straight corridor: 12 per step", V2UC{{F, F, F, F, F}}, V2UC{{F, 0, 0, 0, 0}},
             V2I{{0, 12, 24, 36, 48}}, V2I{{0, 0, 0, 0, 0}}, V2I{{0, 0, 0, 0, 0}}},
        Case{"a bent corridor is followed around its wall", V2UC{{F, F, F, F}, {0, 0, 0, F}, {F, F, F, F}},
             V2UC{{F, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
             V2I{{0, 12, 24, 36}, {-1, -1, -1, 41}, {82, 70, 58, 53}},
             V2I{{0, 0, 0, 0}, {-1, -1, -1, 0}, {0, 0, 0, 0}},
             V2I{{0, 0, 0, 0}, {-1, -1, -1, 0}, {0, 0, 0, 0}}},
        Case{"a support pixel cut off from every start keeps the unreached value", V2UC{{F, 0, F}},
             V2UC{{F, 0, 0}}, V2I{{0, -1, U}}, V2I{{0, -1, -1}}, V2I{{0, -1, -1}}},
        Case{"a start pixel outside the support is 0 and feeds its support neighbours",
             V2UC{{0, F, F}, {0, 0, 0}}, V2UC{{F, 0, 0}, {0, 0, 0}}, V2I{{0, 12, 24}, {-1, -1, -1}},
             V2I{{0, 0, 0}, {-1, -1, -1}}, V2I{{0, 0, 0}, {-1, -1, -1}}},
        Case{"of two equally near starts the one queued first is the origin", V2UC{{F, F, F}, {F, F, F}},
             V2UC{{F, 0, F}, {0, 0, 0}}, V2I{{0, 12, 0}, {12, 17, 12}}, V2I{{0, 0, 2}, {0, 0, 2}},
             V2I{{0, 0, 0}, {0, 0, 0}}},
        Case{"no start pixel: nothing propagates", V2UC{{F, 0}}, V2UC{{0, 0}}, V2I{{U, -1}}, V2I{{-1, -1}},
             V2I{{-1, -1}}}));

TEST(Geodesic, ByteResultsWrapModulo255) {
  // A corridor of 300 pixels at 12 per step: the normalised distance equals x, which runs past 255
  // and shows the wrap.
  const V2UC support(1, VUC(300, F));
  V2UC start(1, VUC(300, 0));
  start[0][0] = F;
  const V2UC bytes = ConstrainedDistance(support, start);
  EXPECT_EQ(bytes[0][254], 254);
  EXPECT_EQ(bytes[0][255], 0);
  EXPECT_EQ(bytes[0][256], 1);
  // An unreached pixel reads (2147483647 / 12) mod 255 = 10 in 2-D.
  EXPECT_EQ(ConstrainedDistance(V2UC{{F}}, V2UC{{0}}), (V2UC{{10}}));
  EXPECT_EQ(ConstrainedDistance(V2UC{{F}}, V2UC{{0}}, true), (V2I{{178956970}}));
}

// Holds two expected results for the same input: cleaned from ConstrainedDistance_Obj4C and plain
// from ConstrainedDistance, both in raw chamfer units.
struct Obj4CCase {
  std::string name;
  V2UC support, start;
  V2I cleaned, plain;
  friend void PrintTo(const Obj4CCase& c, std::ostream* os) { *os << c.name; }
};

class DiagonalLinks : public testing::TestWithParam<Obj4CCase> {};

TEST_P(DiagonalLinks, AreCutBeforeThePropagation) {
  const Obj4CCase& c = GetParam();
  // Kept to show that the cleaning works on a copy and leaves the caller's support unchanged.
  const V2UC before = c.support;
  EXPECT_EQ(ConstrainedDistance_Obj4C(c.support, c.start, false), c.cleaned);
  EXPECT_EQ(c.support, before);
  EXPECT_EQ(ConstrainedDistance(c.support, c.start, false), c.plain);
}

// In the last example (1, 0) touches (2, 1) only by a corner, with (2, 0) and (1, 1) both zero, so
// it is cleared in spite of its edge neighbour (0, 0). That cuts (2, 1) off and it stays at the
// largest int; without the cleaning it is reached at 12 + 17 = 29.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagonalLinks,
    testing::Values(Obj4CCase{"the diagonal of a 2 x 2 image loses its first pixel", V2UC{{F, 0}, {0, F}},
                              V2UC{{0, 0}, {0, F}}, V2I{{-1, -1}, {-1, 0}}, V2I{{17, -1}, {-1, 0}}},
                    Obj4CCase{"of two pixels linked by a corner the first in raster order goes",
                              V2UC{{0, F}, {F, 0}}, V2UC{{0, 0}, {F, 0}}, V2I{{-1, -1}, {0, -1}},
                              V2I{{-1, 17}, {0, -1}}},
                    Obj4CCase{"a cleared start pixel still feeds its support neighbours",
                              V2UC{{0, F}, {F, 0}}, V2UC{{0, F}, {0, 0}}, V2I{{-1, 0}, {17, -1}},
                              V2I{{-1, 0}, {17, -1}}},
                    Obj4CCase{"an edge-linked pixel with a corner link is cleared too",
                              V2UC{{F, F, 0}, {0, 0, F}}, V2UC{{F, 0, 0}, {0, 0, 0}},
                              V2I{{0, -1, -1}, {-1, -1, U}}, V2I{{0, 12, -1}, {-1, -1, 29}}}));

// A step costs 29 through a face, 41 through an edge and 50 through a corner of a voxel.
// Normalising divides by 29 and truncates, so each of the 26 neighbours of the centre becomes 1.
TEST(Geodesic, VolumesStepByFaceEdgeAndCorner) {
  const V3UC full(3, V2UC(3, VUC(3, F)));
  V3UC start(3, V2UC(3, VUC(3, 0)));
  start[1][1][1] = F;
  V3I PX, PY, PZ;
  const V3I D = ConstrainedDistance(full, start, PX, PY, PZ, false);
  EXPECT_EQ(D[1][1][1], 0);
  EXPECT_EQ(D[1][1][0], 29);
  EXPECT_EQ(D[0][1][1], 29);
  EXPECT_EQ(D[1][0][0], 41);
  EXPECT_EQ(D[0][0][1], 41);
  EXPECT_EQ(D[0][0][0], 50);
  EXPECT_EQ(D[2][2][2], 50);
  // The only start is (1, 1, 1), so the three origin maps hold 1 everywhere.
  EXPECT_EQ(PX, V3I(3, V2I(3, VI(3, 1))));
  EXPECT_EQ(PY, PX);
  EXPECT_EQ(PZ, PX);
  V3I ones(3, V2I(3, VI(3, 1)));
  ones[1][1][1] = 0;
  EXPECT_EQ(ConstrainedDistance(full, start, true), ones);
  // Without a support the zero voxels of Start are crossed: the same values.
  EXPECT_EQ(ConstrainedDistance(start, false), D);
  EXPECT_EQ(ConstrainedDistance(start, true), ones);
  // Unreached voxels: 2147483647, normalised 74051160, as bytes 180.
  const V3UC lone{{{F}}}, none{{{0}}};
  EXPECT_EQ(ConstrainedDistance(lone, none, false), (V3I{{{U}}}));
  EXPECT_EQ(ConstrainedDistance(lone, none), (V3UC{{{180}}}));
  // With Start as the only image its zero voxels are open, so this lone voxel counts as unreached.
  // Below, the same image as its own support closes the voxel, which gives -1 raw and -1 / 29 = 0
  // as a byte.
  EXPECT_EQ(ConstrainedDistance(none, true), (V3I{{{74051160}}}));
  EXPECT_EQ(ConstrainedDistance(none), (V3UC{{{180}}}));
  EXPECT_EQ(ConstrainedDistance(none, none), (V3UC{{{0}}}));
  EXPECT_EQ(ConstrainedDistance(none, none, false), (V3I{{{-1}}}));
}

TEST(Geodesic, MismatchedOrRaggedInputsGiveEmptyResultsAndKeepTheMaps) {
  const V2I sentinel{{7}};
  // The value 7 in a 1 x 1 map is no possible result here, so finding it afterwards shows that the
  // failed calls left the maps alone.
  V2I X = sentinel, Y = sentinel;
  const V2UC s{{F, F}, {F, F}};
  // Against the 2 x 2 image these are too few rows, too few columns, too many columns, a ragged
  // image and an empty one. Swapping the arguments puts the bad image in the support's place as
  // well.
  for (const V2UC& t :
       {V2UC{{F, 0}}, V2UC{{F}, {0}}, V2UC{{F, 0, 0}, {0, 0, 0}}, V2UC{{F, 0}, {0}}, V2UC{}}) {
    EXPECT_TRUE(ConstrainedDistance(s, t, X, Y, false).empty());
    EXPECT_TRUE(ConstrainedDistance(s, t, false).empty());
    EXPECT_TRUE(ConstrainedDistance(s, t).empty());
    EXPECT_TRUE(ConstrainedDistance(s, t, X, Y).empty());
    EXPECT_TRUE(ConstrainedDistance_Obj4C(s, t, false).empty());
    EXPECT_TRUE(ConstrainedDistance(t, s, false).empty());
  }
  EXPECT_EQ(X, sentinel);
  EXPECT_EQ(Y, sentinel);
  // Two empty images do match in shape, so this call counts as valid and replaces the maps with
  // empty ones.
  EXPECT_TRUE(ConstrainedDistance(V2UC{}, V2UC{}, X, Y, false).empty());
  EXPECT_TRUE(X.empty());

  const V3I vsentinel{{{7}}};
  V3I PX = vsentinel, PY = vsentinel, PZ = vsentinel;
  const V3UC v(2, V2UC(2, VUC(2, F)));
  V3UC ragged = v;
  ragged[1][1].pop_back();
  V3UC shallow = v;
  shallow.pop_back();
  // A volume with one short row, one with a missing slice and an empty one, each against a full 2
  // x 2 x 2 volume.
  for (const V3UC& t : {ragged, shallow, V3UC{}}) {
    EXPECT_TRUE(ConstrainedDistance(v, t, PX, PY, PZ, false).empty());
    EXPECT_TRUE(ConstrainedDistance(v, t, true).empty());
    EXPECT_TRUE(ConstrainedDistance(v, t).empty());
  }
  EXPECT_EQ(PX, vsentinel);
  EXPECT_EQ(PZ, vsentinel);
  EXPECT_TRUE(ConstrainedDistance(ragged, false).empty());
  EXPECT_TRUE(ConstrainedDistance(ragged).empty());
  EXPECT_TRUE(ConstrainedDistance(V3UC{}, false).empty());
  // Rows without pixels: as many empty rows.
  EXPECT_EQ(ConstrainedDistance(V2UC(2), V2UC(2), false), V2I(2));
}

// The cleaning of ConstrainedDistance_Obj4C as it reads, test by test.
V2UC CleanedSupport(V2UC S) {
  // Clears pixels in raster order and in place, so later tests see earlier removals. Only the
  // diagonal neighbour needs the bounds check: when it is inside the image, so are the two pixels
  // shared with it.
  const int W = GetW(S), H = GetH(S);
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (S[y][x] == 0) continue;
      // On {F, 0}, {0, F} this clears (0, 0). When the scan gets to (1, 1) its upper left
      // neighbour is already 0, so that pixel stays; a simultaneous test on the original support
      // would remove both.
      if (in(x + 1, y + 1) && S[y + 1][x + 1] && S[y][x + 1] == 0 && S[y + 1][x] == 0) S[y][x] = 0;
      if (in(x - 1, y + 1) && S[y + 1][x - 1] && S[y][x - 1] == 0 && S[y + 1][x] == 0) S[y][x] = 0;
      // Needed when a shared pixel vanishes during the scan. In {0, F, 0}, {0, F, F}, {F, 0, 0}
      // the pixel (1, 0) stays, (1, 1) is cleared for its link to (0, 2), and only then are (1, 0)
      // and (2, 1) joined by a bare corner, so (2, 1) goes too.
      if (in(x - 1, y - 1) && S[y - 1][x - 1] && S[y - 1][x] == 0 && S[y][x - 1] == 0) S[y][x] = 0;
      if (in(x + 1, y - 1) && S[y - 1][x + 1] && S[y - 1][x] == 0 && S[y][x + 1] == 0) S[y][x] = 0;
    }
  return S;
}

TEST(Geodesic, MatchesTheFifoPropagationAndDijkstraOnRandomImages) {
  std::mt19937 rng(20240517);
  std::uniform_int_distribution<int> size(1, 16);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (int trial = 0; trial < 400; ++trial) {
    const int W = size(rng), H = size(rng);
    // Mostly open supports (long ties between equally near starts), with
    // start pixels from none to dense, inside and outside the support.
    const V2UC S = reference::RandomBytes(rng, W, H, 0.5 * share(rng) * share(rng), trial % 2 == 0);
    const V2UC T = reference::RandomBytes(rng, W, H, 1.0 - 0.3 * share(rng) * share(rng), trial % 3 == 0);
    for (bool norm : {false, true}) {
      V2I RX, RY, X, Y;
      // The reference fills RX and RY as well, so ties between starts must be settled the same
      // way, not just the distances.
      const V2I expected = reference::FifoChamfer(&S, T, RX, RY, norm);
      ASSERT_EQ(reference::Mismatch(ConstrainedDistance(S, T, X, Y, norm), expected), "") << trial;
      ASSERT_EQ(reference::Mismatch(X, RX), "") << trial;
      ASSERT_EQ(reference::Mismatch(Y, RY), "") << trial;
      ASSERT_EQ(reference::Mismatch(ConstrainedDistance(S, T, norm), expected), "") << trial;
    }
    const V2UC C = CleanedSupport(S);
    V2I RX, RY;
    ASSERT_EQ(reference::Mismatch(ConstrainedDistance_Obj4C(S, T, false),
                                  reference::FifoChamfer(&C, T, RX, RY, false)),
              "")
        << trial;

    // An independent check of the values: it looks for shortest paths by cost and gives no
    // origins. The last function maps the number of coordinates a step changes to its cost, 12 for
    // one and 17 for two.
    const std::vector<long long> best = reference::Dijkstra(
        W, H, 1, [&](int x, int y, int) { return T[y][x] != 0; },
        [&](int x, int y, int) { return S[y][x] != 0; }, [](int k) { return k == 1 ? 12 : 17; });
    const V2I D = ConstrainedDistance(S, T, false);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const long long b = best[static_cast<size_t>(y) * W + x];
        // The order of the cases matters: a start outside the support has b = 0 and must be
        // accepted before the support is looked at. Only a pixel with negative b is split into
        // unreached support and outside.
        ASSERT_EQ(D[y][x], b >= 0 ? b : S[y][x] ? U : -1) << trial << " at " << x << "," << y;
      }
  }
}

TEST(Geodesic, VolumesMatchTheFifoPropagationAndDijkstra) {
  std::mt19937 rng(7719);
  std::uniform_int_distribution<int> size(1, 7);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (int trial = 0; trial < 150; ++trial) {
    const int W = size(rng), H = size(rng), Z = size(rng);
    const V3UC S = reference::RandomBytes(rng, W, H, Z, 0.6 * share(rng) * share(rng));
    const V3UC T = reference::RandomBytes(rng, W, H, Z, 1.0 - 0.2 * share(rng) * share(rng));
    for (bool norm : {false, true}) {
      V3I RX, RY, RZ, PX, PY, PZ;
      const V3I expected = reference::FifoChamfer(&S, T, RX, RY, RZ, norm);
      ASSERT_EQ(reference::Mismatch(ConstrainedDistance(S, T, PX, PY, PZ, norm), expected), "") << trial;
      ASSERT_EQ(reference::Mismatch(PX, RX), "") << trial;
      ASSERT_EQ(reference::Mismatch(PY, RY), "") << trial;
      ASSERT_EQ(reference::Mismatch(PZ, RZ), "") << trial;
      ASSERT_EQ(reference::Mismatch(ConstrainedDistance(S, T, norm), expected), "") << trial;
      // The overload without a support corresponds to the reference with a null one: the volume's
      // own nonzero voxels are the starts and its zeros are crossed.
      ASSERT_EQ(reference::Mismatch(ConstrainedDistance(T, norm),
                                    reference::FifoChamfer(nullptr, T, RX, RY, RZ, norm)),
                "")
          << trial;
    }
    const std::vector<long long> best = reference::Dijkstra(
        W, H, Z, [&](int x, int y, int z) { return T[z][y][x] != 0; },
        [&](int x, int y, int z) { return S[z][y][x] != 0; },
        [](int k) { return k == 1   ? 29
                           : k == 2 ? 41
                                    : 50; });
    const V3I D = ConstrainedDistance(S, T, false);
    for (int z = 0; z < Z; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // Dijkstra's result is flat, with x running fastest, then y, then z.
          const long long b = best[(static_cast<size_t>(z) * H + y) * W + x];
          ASSERT_EQ(D[z][y][x], b >= 0 ? b : S[z][y][x] ? U : -1) << trial;
        }
  }
}

// Where equally near starts meet, the neighbour order and the queue order
// decide the origins; fronts meet often enough to tell orders apart only on
// images of some size, with sparse starts and holes in the support.
TEST(Geodesic, OriginsWhereFrontsMeetMatchTheFifoPropagation) {
  std::mt19937 rng(31337);
  std::uniform_int_distribution<int> size(30, 90);
  // Between 10 and 30 % of the support is missing, and 0.5 to 3 % of the pixels are starts.
  std::uniform_real_distribution<double> holes(0.1, 0.3), starts(0.005, 0.03);
  for (int trial = 0; trial < 60; ++trial) {
    const int W = size(rng), H = size(rng);
    const V2UC S = reference::RandomBytes(rng, W, H, holes(rng));
    const V2UC T = reference::RandomBytes(rng, W, H, 1.0 - starts(rng));
    V2I RX, RY, X, Y;
    const V2I expected = reference::FifoChamfer(&S, T, RX, RY, false);
    ASSERT_EQ(reference::Mismatch(ConstrainedDistance(S, T, X, Y, false), expected), "") << trial;
    ASSERT_EQ(reference::Mismatch(X, RX), "") << trial;
    ASSERT_EQ(reference::Mismatch(Y, RY), "") << trial;
  }
}

// Large open images keep thousands of pixels pending and distances far above
// the bucket ring; a few sparse and dense start sets.
TEST(Geodesic, LongPropagationsMatchTheFifoPropagation) {
  std::mt19937 rng(99);
  // These are shares of zeros: on 49400 pixels they leave about 25, 500 and 19800 starts.
  for (double starts : {0.9995, 0.99, 0.6}) {
    const V2UC S = reference::RandomBytes(rng, 260, 190, 0.15);
    const V2UC T = reference::RandomBytes(rng, 260, 190, starts);
    V2I RX, RY, X, Y;
    const V2I expected = reference::FifoChamfer(&S, T, RX, RY, false);
    ASSERT_EQ(reference::Mismatch(ConstrainedDistance(S, T, X, Y, false), expected), "");
    ASSERT_EQ(reference::Mismatch(X, RX), "");
    ASSERT_EQ(reference::Mismatch(Y, RY), "");
    ASSERT_EQ(reference::Mismatch(ConstrainedDistance(S, T, false), expected), "");
  }
}

}  // namespace
}  // namespace tavrel
