/*
 * Checks the nested-vector images and volumes. Sizes are passed as width, height, depth, while the
 * nesting runs the other way, [z][y][x], as the literals show. The cases share no state, and whole
 * containers are compared, so a wrong extent fails as surely as a wrong value.
 */
#include <tavrel/containers/containers.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include <tavrel/containers/detail/complex.h>

namespace tavrel {
namespace {

TEST(Containers, CreateGivesRequestedSizeAndFill) {
  V2UC a = CreateV2UC(3, 2);
  EXPECT_EQ(GetW(a), 3);
  EXPECT_EQ(GetH(a), 2);
  EXPECT_EQ(a, V2UC(2, VUC(3, 0)));
  EXPECT_EQ(CreateV2D(2, 2, 1.5), V2D(2, VD(2, 1.5)));
  V3D v = CreateV3D(1, 1, 1, -2.0);
  EXPECT_EQ(GetZ(v), 1);
  EXPECT_EQ(v[0][0][0], -2.0);
  VCX c = CreateVCX(2, 1.0, -1.0);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1], CompX(1.0, -1.0));
  EXPECT_EQ(CreateVUC(4, 7), VUC(4, 7));
  V3UI u = CreateV3UI(2, 3, 4);
  EXPECT_EQ(GetW(u), 2);
  EXPECT_EQ(GetH(u), 3);
  EXPECT_EQ(GetZ(u), 4);
}

TEST(Containers, ResizeKeepsTopLeftOverlapAndPadsWithZeros) {
  V2UC a = {{1, 2, 3}, {4, 5, 6}};
  // Width 2 and height 3: the third column goes and a row of zeros comes in below.
  Resize(a, 2, 3);
  EXPECT_EQ(a, (V2UC{{1, 2}, {4, 5}, {0, 0}}));
  V3I v = {{{1}}};
  Resize(v, 2, 1, 2);
  EXPECT_EQ(v, (V3I{{{1, 0}}, {{0, 0}}}));
  VD d = {1.0, 2.0};
  Resize(d, 0);
  EXPECT_TRUE(d.empty());
}

TEST(Containers, MeasuresOfEmptyContainersAreZero) {
  EXPECT_EQ(GetH(V2UC{}), 0);
  EXPECT_EQ(GetW(V2UC{}), 0);
  EXPECT_EQ(GetW(VD{}), 0);
  EXPECT_EQ(GetW(V3D{}), 0);
  EXPECT_EQ(GetH(V3D{}), 0);
  EXPECT_EQ(GetW(V3D(1)), 0);
  // A width of 0 still leaves three empty rows, so the height survives.
  EXPECT_EQ(GetW(CreateV2I(0, 3)), 0);
  EXPECT_EQ(GetH(CreateV2I(0, 3)), 3);
}

TEST(Containers, NegativeSizesThrowLengthError) {
  EXPECT_THROW(CreateVUC(-1), std::length_error);
  EXPECT_THROW(CreateV2D(2, -1, 0.5), std::length_error);
  EXPECT_THROW(CreateV2D(-2, 1, 0.5), std::length_error);
  EXPECT_THROW(CreateV3UC(1, 1, -3), std::length_error);
  EXPECT_THROW(CreateV3D(1, -1, 0, 1.0), std::length_error);
  V2I im = {{1, 2}};
  EXPECT_THROW(Resize(im, -1, 1), std::length_error);
  // The throw has to come before a row is touched, or the image would be left half resized.
  EXPECT_EQ(im, (V2I{{1, 2}}));
}

TEST(Containers, CompXConstructorsInitAndModulus) {
  CompX z;
  EXPECT_EQ(z.re, 0.0);
  EXPECT_EQ(z.im, 0.0);
  z.init(3.0, 4.0);
  EXPECT_EQ(detail::mod(z), 5.0);
  EXPECT_EQ(CompX(1.5, -2.0).im, -2.0);
}

}  // namespace
}  // namespace tavrel
