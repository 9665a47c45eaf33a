/*
 * Checks that GradMorpho is the dilation of an image minus its erosion by the same SE. A drawn
 * square shows the outline to expect, random images are compared with the difference of two
 * brute-force results, and the last test covers inputs that cancel to zero.
 */
#include <tavrel/morphology/gradient.h>

#include <gtest/gtest.h>

#include <random>

#include <tavrel/morphology/erosion.h>
#include "support/components_reference.h"
#include "support/morphology_reference.h"

namespace tavrel {
namespace {

TEST(GradMorpho, CrossGradientOfASquareMarksBothSidesOfItsEdge) {
  V2UC im = CreateV2UC(9, 9);
  for (int y = 2; y <= 6; ++y)
    for (int x = 2; x <= 6; ++x) im[y][x] = 255;
  // The square's border pixels and the outside pixels sharing an edge with
  // it; not the diagonal outside corners, the 3 x 3 interior or beyond.
  EXPECT_EQ(GradMorpho(im, 1), reference::Mask({
                                   ".........",
                                   "..#####..",
                                   ".#######.",
                                   ".##...##.",
                                   ".##...##.",
                                   ".##...##.",
                                   ".#######.",
                                   "..#####..",
                                   ".........",
                               }));
}

TEST(GradMorpho, IsDilationMinusErosionOnRandomImages) {
  std::mt19937 rng(16051);
  // Its origin (1, 1) is not a member and its offsets (0, -1), (1, -1) and (-1, 0) are not
  // symmetric, so a mirrored SE could not pass unnoticed as it would with the others.
  const V2UC odd{{0, 255, 255}, {255, 0, 0}};
  for (int i = 0; i < 120; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 24)(rng);
    const int H = std::uniform_int_distribution<int>(1, 24)(rng);
    const V2UC im = reference::RandomImage(rng, W, H, 0.2, 0.2);
    for (const V2UC& SE : {SEDisk(1), SEDisk(3), SECarre(2), odd}) {
      const V2UC high = reference::BruteMorph(im, SE, -1, -1, true);
      const V2UC low = reference::BruteMorph(im, SE, -1, -1, false);
      V2UC expected = high;
      // The pixel itself takes part in both results, so high is never below low and the difference
      // fits a byte.
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) expected[y][x] = static_cast<uint8_t>(high[y][x] - low[y][x]);
      ASSERT_EQ(GradMorpho(im, SE), expected) << "image " << i;
    }
    ASSERT_EQ(GradMorpho(im, 3), GradMorpho(im, SEDisk(3))) << "image " << i;
  }
}

TEST(GradMorpho, ElementsWithoutMembersGiveZeros) {
  const V2UC im{{1, 200, 3}, {4, 5, 6}};
  // Without members dilation and erosion both return the image, which cancels out.
  EXPECT_EQ(GradMorpho(im, 0), CreateV2UC(3, 2));
  EXPECT_EQ(GradMorpho(im, -4), CreateV2UC(3, 2));
  EXPECT_EQ(GradMorpho(im, V2UC{{0, 0}}), CreateV2UC(3, 2));
  EXPECT_EQ(GradMorpho(V2UC{{1, 2, 3}, {4}}, 1), (V2UC{{0, 0, 0}, {0}}));
}

}  // namespace
}  // namespace tavrel
