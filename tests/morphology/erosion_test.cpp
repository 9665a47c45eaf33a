/*
 * Checks flat erosion and dilation of byte images, the makers of the structuring elements (SEs)
 * and the helpers underneath. Small cases worked by hand fix the conventions: how the origin is
 * read, what happens outside the image, which inputs come back as a copy. The random tests then
 * hold the evaluation paths to reference::BruteMorph, pixel for pixel. The strided-buffer test
 * takes Erode and Dilate themselves as its expectation, so it means something only while the
 * brute-force tests pass.
 */
#include <tavrel/morphology/erosion.h>

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include <tavrel/morphology/detail/se_runs.h>
#include "support/morphology_reference.h"
#include "support/strided_buffer.h"

namespace tavrel {
namespace {

constexpr uint8_t F = 255;

// Counts every non-zero entry, not just those equal to F.
int Members(const V2UC& SE) {
  int n = 0;
  for (const VUC& row : SE)
    for (uint8_t v : row) n += v != 0;
  return n;
}

TEST(StructuringElement, MakersGiveNoRowsForRadiusZeroOrBelow) {
  // INT_MIN has no positive counterpart in int, so it covers a radius whose negation would
  // overflow.
  for (int r : {0, -1, -7, INT_MIN}) {
    EXPECT_TRUE(SEDisk(r).empty()) << r;
    EXPECT_TRUE(SESegment(r).empty()) << r;
    EXPECT_TRUE(SESegmentVertical(r).empty()) << r;
    EXPECT_TRUE(SECarre(r).empty()) << r;
  }
  EXPECT_TRUE(SECarre(INT_MAX).empty());  // its side does not fit an int
}

TEST(StructuringElement, MakersHaveTheirShapes) {
  EXPECT_EQ(SEDisk(1), (V2UC{{0, F, 0}, {F, F, F}, {0, F, 0}}));
  EXPECT_EQ(SEDisk(2),
            (V2UC{{0, 0, F, 0, 0}, {0, F, F, F, 0}, {F, F, F, F, F}, {0, F, F, F, 0}, {0, 0, F, 0, 0}}));
  // Lattice points with x*x + y*y <= r*r: for r = 3 the rows hold 1, 5, 5, 7, 5, 5 and 1 members,
  // 29 in all.
  EXPECT_EQ(Members(SEDisk(3)), 29);
  EXPECT_EQ(Members(SEDisk(10)), 317);
  EXPECT_EQ(SESegment(2), (V2UC{{F, F, F, F, F}}));
  EXPECT_EQ(SESegmentVertical(1), (V2UC{{F}, {F}, {F}}));
  EXPECT_EQ(SECarre(1), V2UC(3, VUC(3, F)));
}

TEST(TransformSE, ListsRunsByLengthKeepingDiscoveryOrder) {
  // Origin -1 is the centre (2, 1). Runs in discovery order: row 0 {0} and
  // {2, 3}, row 1 {0, 1, 2}, row 2 {1}.
  const V2UC SE{{F, 0, F, F}, {F, F, F, 0}, {0, F, 0, 0}};
  // Each list starts with a stale 9, so the comparisons fail if TransformSE appends to its outputs
  // instead of replacing them.
  VI ll{9}, py{9}, pxg{9}, pxd{9};
  EXPECT_TRUE(detail::TransformSE(SE, -1, -1, ll, py, pxg, pxd));
  EXPECT_EQ(ll, (VI{1, 1, 2, 3}));
  EXPECT_EQ(py, (VI{-1, 1, -1, 0}));
  // pxg is the offset of a run's last column and pxd that of its first: with origin column 2 the
  // run {2, 3} gives 1 and 0, and {0, 1, 2} gives 0 and -2.
  EXPECT_EQ(pxg, (VI{-2, -1, 1, 0}));
  EXPECT_EQ(pxd, (VI{-2, -1, 0, -2}));

  // An origin at the bottom of the int range would overflow the offsets: they saturate.
  detail::TransformSE(V2UC{{F, F}}, INT_MIN + 1, 0, ll, py, pxg, pxd);
  // The first column gives 0 - (INT_MIN + 1), exactly INT_MAX; the second would be one more and is
  // held at INT_MAX.
  EXPECT_EQ(pxd, (VI{INT_MAX}));
  EXPECT_EQ(pxg, (VI{INT_MAX}));

  detail::TransformSE(V2UC{{0, 0}}, -1, -1, ll, py, pxg, pxd);
  EXPECT_TRUE(ll.empty() && py.empty() && pxg.empty() && pxd.empty());
}

// The g steps combine a pixel with its left neighbour, the d steps with its right. For DilateL1d
// the first pixel is max(3, 1) = 3; a maximum carried along from the right end would give 5 there.
TEST(LineSteps, EachPixelTakesItsNeighbourFromBeforeTheCall) {
  struct Case {
    const char* name;
    void (*step)(V2UC&);
    VUC expected;
  };
  const Case cases[] = {
      {"ErodeL1g", detail::InPlaceErodeL1g, {3, 1, 1, 1, 1}},
      {"ErodeL1d", detail::InPlaceErodeL1d, {1, 1, 1, 1, 5}},
      {"DilateL1g", detail::InPlaceDilateL1g, {3, 3, 4, 4, 5}},
      {"DilateL1d", detail::InPlaceDilateL1d, {3, 4, 4, 5, 5}},
  };
  for (const Case& c : cases) {
    // The row of one pixel has no neighbour and must come back unchanged. Its length differs from
    // row 0's, so a step has to go by each row's own size.
    V2UC im{{3, 1, 4, 1, 5}, {7}};
    c.step(im);
    EXPECT_EQ(im, (V2UC{c.expected, {7}})) << c.name;
  }
}

// One image and SE with both expected results. An origin of -1 stands for the centre, size / 2, on
// that axis; -3 is taken as it is and puts the origin three columns left of the SE's first.
struct MorphCase {
  std::string name;
  V2UC image;
  V2UC SE;
  int xc, yc;
  V2UC eroded, dilated;
};

TEST(ErodeDilate, HandWorkedCases) {
  const V2UC dot{{0, 0, 0, 0}, {0, F, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  const V2UC plus{{0, F, 0, 0}, {F, F, F, 0}, {0, F, 0, 0}, {0, 0, 0, 0}};
  const V2UC zeros = CreateV2UC(4, 4);
  const V2UC full(4, VUC(5, F));
  const V2UC row{{5, 3, 8, 1}};
  // A pixel takes part in its own result even where the SE has no member at the origin. {0, 0,
  // 255} has the single offset +1, yet at column 1 of 5, 3, 8, 1 the erosion gives min(3, 8) = 3,
  // not 8. Dilation uses the same offsets as erosion: in the mirroring case they are -2 and -1, so
  // 1, 2, 3 dilates to itself, where mirrored offsets would give 3, 3, 3.
  const MorphCase cases[] = {
      {"single pixel, cross", dot, SEDisk(1), -1, -1, zeros, plus},
      {"outside ignored: full image, square", full, SECarre(2), -1, -1, full, full},
      {"outside ignored: zero image, square", zeros, SECarre(2), -1, -1, zeros, zeros},
      {"origin not a member: {0, 0, 255}", row, V2UC{{0, 0, F}}, -1, -1, V2UC{{3, 3, 1, 1}},
       V2UC{{5, 8, 8, 1}}},
      {"two members, origin (0, 0)", row, V2UC{{F, F}}, 0, 0, V2UC{{3, 3, 1, 1}}, V2UC{{5, 8, 8, 1}}},
      // Offset +3: reaches further right than W - W / 2 columns.
      {"single member far right", V2UC{{9, 8, 7, 6, 5}}, V2UC{{F}}, -3, 0, V2UC{{6, 5, 7, 6, 5}},
       V2UC{{9, 8, 7, 6, 5}}},
      {"no mirroring of the SE", V2UC{{1, 2, 3}}, V2UC{{F, F, 0}}, 2, 0, V2UC{{1, 1, 1}}, V2UC{{1, 2, 3}}},
      {"two-pixel width", V2UC{{F, 0}, {F, F}}, SEDisk(1), -1, -1, V2UC{{0, 0}, {F, 0}},
       V2UC{{F, F}, {F, F}}},
  };
  for (const MorphCase& c : cases) {
    EXPECT_EQ(Erode(c.image, c.SE, c.xc, c.yc), c.eroded) << c.name;
    EXPECT_EQ(Dilate(c.image, c.SE, c.xc, c.yc), c.dilated) << c.name;
  }
}

TEST(ErodeDilate, OnePixelWideImageIsErodedAlongItsColumn) {
  // The side arms of the cross fall outside, so just the pixels above and below count: the 0 in
  // row 2 lowers rows 1 and 3.
  const V2UC column{{F}, {F}, {0}, {F}, {F}, {F}};
  EXPECT_EQ(Erode(column, SEDisk(1), -1, -1), (V2UC{{F}, {0}, {0}, {0}, {F}, {F}}));
  EXPECT_EQ(Dilate(V2UC{{0}, {0}, {9}, {0}}, SEDisk(1), -1, -1), (V2UC{{0}, {9}, {9}, {9}}));
}

TEST(ErodeDilate, DegenerateInputsGiveACopy) {
  const V2UC im{{1, 2, 3}, {4, 5, 6}};
  const V2UC ragged{{1, 2, 3}, {4}};
  for (const V2UC& SE : {V2UC{}, V2UC{{}}, CreateV2UC(3, 3), SEDisk(0)}) {
    EXPECT_EQ(Erode(im, SE, -1, -1), im);
    EXPECT_EQ(Dilate(im, SE, -1, -1), im);
  }
  // Every member lies outside the image from every pixel.
  EXPECT_EQ(Erode(im, SECarre(1), 1000, -1), im);
  // Subtracting INT_MIN from an SE row number overflows int, so this origin also exercises the
  // limits of the offset arithmetic.
  EXPECT_EQ(Dilate(im, SECarre(1), -1, INT_MIN), im);
  EXPECT_EQ(Erode(ragged, SEDisk(1), -1, -1), ragged);
  EXPECT_EQ(Dilate(V2UC{}, SEDisk(1), -1, -1), V2UC{});
  EXPECT_EQ(Erode(V2UC{{}, {}}, SEDisk(1), -1, -1), (V2UC{{}, {}}));
}

// Random SEs: random shape and density (so empty rows and columns occur),
// sometimes a maker's SE; origin centred, inside or outside the SE.
V2UC RandomSE(std::mt19937& rng) {
  // Kinds 0 to 3 are makers' SEs, 4 and 5 random ones with a ragged last row where the height
  // allows, and 6 to 9 plain random ones.
  std::uniform_int_distribution<int> pick(0, 9);
  const int kind = pick(rng);
  if (kind == 0) return SEDisk(1 + pick(rng) % 4);
  if (kind == 1) return SECarre(1 + pick(rng) % 3);
  if (kind == 2) return SESegment(1 + pick(rng) % 5);
  if (kind == 3) return SESegmentVertical(1 + pick(rng) % 5);
  std::uniform_int_distribution<int> side(1, 8);
  const double density = std::uniform_real_distribution<double>(0.05, 1.0)(rng);
  V2UC SE = reference::RandomImage(rng, side(rng), side(rng), 1.0 - density, density);
  // Ragged SEs: a row shorter than row 0 lacks members, one longer is cut to row 0's width.
  if (kind == 4) SE.back().resize(SE.back().size() / 2);
  // With a single row the last row is also row 0, which sets the width, so nothing would be cut;
  // hence the height check. The added entries are members, so reading them could change the
  // result.
  if (kind == 5 && GetH(SE) > 1) SE.back().resize(SE.back().size() + 3, F);
  return SE;
}

// One call in three asks for the centre. The others reach three places beyond the SE on either
// side: for size 4 they run from -3 to 6, and a drawn -1 again means the centre.
int RandomOrigin(std::mt19937& rng, int size) {
  if (rng() % 3 == 0) return -1;
  return std::uniform_int_distribution<int>(-3, size + 2)(rng);
}

TEST(ErodeDilate, EveryPathMatchesBruteForceOnRandomImages) {
  // The fixed seed lets a reported trial be replayed. The distributions are
  // implementation-defined, though, so another standard library may draw other images.
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> size(1, 24);
  std::uniform_real_distribution<double> share(0.0, 0.6);
  const detail::MorphPath paths[] = {detail::MorphPath::kAuto, detail::MorphPath::kDirect,
                                     detail::MorphPath::kRing, detail::MorphPath::kImage,
                                     detail::MorphPath::kRect};
  for (int trial = 0; trial < 400; ++trial) {
    // Trial 0 pins the smallest image, 1 x 1, which the random sizes would seldom give.
    const int W = trial == 0 ? 1 : size(rng), H = trial == 0 ? 1 : size(rng);
    const V2UC im = reference::RandomImage(rng, W, H, share(rng), share(rng));
    const V2UC SE = RandomSE(rng);
    const int xc = RandomOrigin(rng, GetW(SE)), yc = RandomOrigin(rng, GetH(SE));
    const V2UC eroded = reference::BruteMorph(im, SE, xc, yc, false);
    const V2UC dilated = reference::BruteMorph(im, SE, xc, yc, true);
    // Each path is forced whatever the SE's shape: kRect must also give the right result for an SE
    // that is not a rectangle.
    for (detail::MorphPath path : paths) {
      ASSERT_EQ(detail::ErodeVia(im, SE, xc, yc, path), eroded)
          << "trial " << trial << " path " << static_cast<int>(path) << " W " << W << " H " << H;
      ASSERT_EQ(detail::DilateVia(im, SE, xc, yc, path), dilated)
          << "trial " << trial << " path " << static_cast<int>(path);
    }
  }
}

TEST(ErodeDilate, EveryPathMatchesBruteForceOnRowsWiderThanTheVectorKernels) {
  // Rows of 33 to 160 pixels, so that the folds and line steps run their
  // vector bodies (32 bytes at a time) and their tails, not only the tails.
  std::mt19937 rng(51222);
  std::uniform_int_distribution<int> width(33, 160), height(2, 10);
  const detail::MorphPath paths[] = {detail::MorphPath::kDirect, detail::MorphPath::kRing,
                                     detail::MorphPath::kImage, detail::MorphPath::kRect};
  for (int trial = 0; trial < 40; ++trial) {
    const V2UC im = reference::RandomImage(rng, width(rng), height(rng), 0.2, 0.2);
    const V2UC SE = RandomSE(rng);
    const int xc = RandomOrigin(rng, GetW(SE)), yc = RandomOrigin(rng, GetH(SE));
    const V2UC eroded = reference::BruteMorph(im, SE, xc, yc, false);
    const V2UC dilated = reference::BruteMorph(im, SE, xc, yc, true);
    for (detail::MorphPath path : paths) {
      ASSERT_EQ(detail::ErodeVia(im, SE, xc, yc, path), eroded)
          << "trial " << trial << " path " << static_cast<int>(path);
      ASSERT_EQ(detail::DilateVia(im, SE, xc, yc, path), dilated)
          << "trial " << trial << " path " << static_cast<int>(path);
    }
  }
}

TEST(ErodeDilate, RowEntryPointsOverStridedBuffersGiveTheContainerResult) {
  // Input padding that would win if it were read (0 lowers an erosion, 255
  // raises a dilation); output padding that must stay as it was.
  std::mt19937 rng(140514);
  std::uniform_int_distribution<int> size(1, 40), gap(1, 9);
  const detail::MorphPath paths[] = {detail::MorphPath::kAuto, detail::MorphPath::kDirect,
                                     detail::MorphPath::kRing, detail::MorphPath::kImage,
                                     detail::MorphPath::kRect};
  for (int trial = 0; trial < 150; ++trial) {
    const int W = size(rng), H = size(rng), stride = W + gap(rng);
    const V2UC im = reference::RandomImage(rng, W, H, 0.1, 0.1);
    const V2UC SE = trial % 5 == 0 ? SEDisk(1) : RandomSE(rng);
    const int xc = RandomOrigin(rng, GetW(SE)), yc = RandomOrigin(rng, GetH(SE));
    for (const bool dilate : {false, true}) {
      const V2UC expected = dilate ? Dilate(im, SE, xc, yc) : Erode(im, SE, xc, yc);
      const VUC in = reference::Strided<uint8_t>(im, stride, dilate ? 255 : 0);
      const detail::ConstRows<uint8_t> rows(in.data(), stride, W, H);
      for (detail::MorphPath path : paths) {
        VUC out(static_cast<size_t>(stride) * H, 77);
        detail::Rows<uint8_t> R(out.data(), stride, W, H);
        (dilate ? detail::DilateRows : detail::ErodeRows)(rows, SE, xc, yc, R, path);
        // Comparing whole buffers checks pixels and padding together: the expectation carries 77
        // in its padding, so another value written past column W - 1 shows up.
        ASSERT_EQ(out, reference::Strided<uint8_t>(expected, stride, 77))
            << "trial " << trial << (dilate ? " dilate" : " erode") << " path " << static_cast<int>(path);
      }
    }
  }
  // Rows read bottom-up (a negative stride) give the erosion of the flipped image.
  const V2UC im = reference::RandomImage(rng, 37, 11, 0.2, 0.2);
  V2UC flipped(im.rbegin(), im.rend());
  const VUC in = reference::Strided<uint8_t>(im, 40, 0);
  // Starts at row 10, the last of 11, and steps back 40 bytes per row, so row 0 of the view is row
  // 10 of the image.
  const detail::ConstRows<uint8_t> up(in.data() + 10 * 40, -40, 37, 11);
  V2UC R;
  detail::Rows<uint8_t> out(R, 37, 11);
  detail::ErodeRows(up, SEDisk(2), -1, -1, out);
  EXPECT_EQ(R, Erode(flipped, SEDisk(2), -1, -1));
}

TEST(ErodeDilate, LargeSEsMatchBruteForce) {
  // Disks with many distinct run lengths, wider and taller than the image.
  std::mt19937 rng(7);
  for (int r : {6, 9, 15}) {
    const V2UC im = reference::RandomImage(rng, 23, 17, 0.2, 0.2);
    // The value is a column for the erosion and a row for the dilation. With r = 6 and 30 the
    // member rows lie 18 to 30 above the pixel, beyond the image's 17 rows, so that dilation has
    // to equal its input.
    for (int xc : {-1, 0, 30}) {
      EXPECT_EQ(Erode(im, SEDisk(r), xc, -1), reference::BruteMorph(im, SEDisk(r), xc, -1, false)) << r;
      EXPECT_EQ(Dilate(im, SEDisk(r), -1, xc), reference::BruteMorph(im, SEDisk(r), -1, xc, true)) << r;
    }
  }
}

}  // namespace
}  // namespace tavrel
