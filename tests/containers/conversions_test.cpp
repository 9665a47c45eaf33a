/*
 * Checks the conversions between byte, integer, real and complex containers. The stretching ones
 * find the smallest and largest value that counts, map them to 0 and 255 and truncate in between;
 * the others copy values as they are or clamp them. Small hand-worked inputs go through the
 * vector, image and volume forms with one expected result, so the forms are held to the same
 * arithmetic. Results are compared whole, which makes the shape of an empty result part of the
 * contract.
 */
#include <tavrel/containers/conversions.h>

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace tavrel {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

template <class In>
struct Case {
  const char* name;
  In in;
  VUC expected;
};

TEST(RealStretch, VectorImageAndVolumeFormsAgreeOnHandWorkedCases) {
  // For the first case the range is 20, so -5 gives 5 * 255 / 20 = 63.75, cut to 63, and 0 gives
  // 127.5, cut to 127.
  const std::vector<Case<VD>> cases = {
      {"signs mixed", {-10.0, -5.0, 0.0, 10.0}, {0, 63, 127, 255}},
      {"all negative", {-4.0, -2.0}, {0, 255}},
      {"a third of the range", {0.0, 1.0, 3.0}, {0, 85, 255}},
      {"NaN gives 0 and takes no part in the range", {kNaN, 0.0, 10.0, 5.0}, {0, 0, 255, 127}},
      {"infinities clamp, range from finite values", {-kInf, 0.0, 10.0, kInf}, {0, 0, 255, 255}},
      {"range wider than the largest double", {-1e308, 0.0, 1e308}, {0, 127, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToVUC(c.in), c.expected) << c.name;
    // Repeating the row leaves the range as it was, so the vector's expected values hold for the
    // image too.
    EXPECT_EQ(ToV2UC(V2D{c.in, c.in}), (V2UC{c.expected, c.expected})) << c.name;
    EXPECT_EQ(ToV3UC(V3D{{c.in}}), (V3UC{{c.expected}})) << c.name;
  }
}

// Cutting the fraction off such a product would give 254, so the maximum has to be brought to 255
// in some other way than plain scaling.
TEST(RealStretch, MaximumGives255WhenTheScaledRangeRoundsBelow255) {
  // For these ranges (range * 255.0) / range is just below 255 in doubles.
  const std::vector<Case<VD>> cases = {
      {"range 1.1", {0.0, 1.1}, {0, 255}},
      {"range 0.2 away from 0", {0.1, 0.2, 0.3}, {0, 127, 255}},
      {"negative range", {-2.2, -1.1, 0.0}, {0, 127, 255}},
      {"maximum repeated", {4.4, 0.0, 4.4}, {255, 0, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToVUC(c.in), c.expected) << c.name;
    EXPECT_EQ(ToV2UC(V2D{c.in, c.in}), (V2UC{c.expected, c.expected})) << c.name;
    EXPECT_EQ(ToV3UC(V3D{{c.in}}), (V3UC{{c.expected}})) << c.name;
  }
}

TEST(RealStretch, ConstantInputGivesZerosExceptTheVolumeWhichIsEmpty) {
  EXPECT_EQ(ToVUC(VD{2.5, 2.5}), (VUC{0, 0}));
  EXPECT_EQ(ToV2UC(V2D{{2.5, 2.5}, {2.5, 2.5}}), (V2UC{{0, 0}, {0, 0}}));
  EXPECT_EQ(ToV2UC(V2D{{kNaN}}), (V2UC{{0}}));
  // The volume form answers a zero range with no slices at all, where the other two keep the shape
  // and fill it with 0; a caller must not index the result unchecked.
  EXPECT_EQ(ToV3UC(V3D{{{2.5, 2.5}}}), V3UC{});
  EXPECT_EQ(ToV3UC(V3D{{{}}}), V3UC{});
  EXPECT_EQ(ToVUC(VD{}), VUC{});
  EXPECT_EQ(ToV2UC(V2D{}), V2UC{});
}

TEST(NoNormalization, ClampsAndTruncates) {
  EXPECT_EQ(ToV2UC_no_normalization(V2D{{-3.5, 12.9, 300.0}, {254.9, 0.7, kNaN}}),
            (V2UC{{0, 12, 255}, {254, 0, 0}}));
}

TEST(IntegerStretch, ImageAndVolumeFormsComputeWithoutOverflow) {
  const std::vector<Case<VI>> cases = {
      {"small range", {0, 1, 2}, {0, 127, 255}},
      {"negative values", {-30, -20, -10}, {0, 127, 255}},
      // (0 - INT_MIN) * 255 does not fit in 32 bits.
      {"full int range", {INT_MIN, 0, INT_MAX}, {0, 127, 255}},
      {"constant", {7, 7, 7}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // For the full int range 0 maps to 2147483648 * 255 / 4294967295, just over 127.5, so 127.
    EXPECT_EQ(ToV2UC(V2I{c.in}), V2UC{c.expected}) << c.name;
    EXPECT_EQ(ToV3UC(V3I{{c.in}, {c.in}}), (V3UC{{c.expected}, {c.expected}})) << c.name;
  }
}

TEST(Rescale, StretchesBytesToTheFullRange) {
  EXPECT_EQ(Rescale(V2UC{{10, 20}, {20, 10}}), (V2UC{{0, 255}, {255, 0}}));
  EXPECT_EQ(Rescale(V2UC{{10, 15, 20}}), (V2UC{{0, 127, 255}}));
  EXPECT_EQ(Rescale(V2UC{{9, 9}}), (V2UC{{0, 0}}));
  EXPECT_EQ(Rescale(V3UC{{{10}}, {{20}}}), (V3UC{{{0}}, {{255}}}));
}

TEST(ToV2UCwithMask, StretchesOverTheMaskedRangeAndClampsTheRest) {
  const V2I I = {{50, 100, 150, 200, 250}};
  // Masked values are 100, 150 and 200, any nonzero mask byte counting: 150 gives 50 * 255 / 100 =
  // 127.5, cut to 127, while 50 and 250 fall outside and clamp.
  EXPECT_EQ(ToV2UCwithMask(I, V2UC{{0, 255, 1, 255, 0}}), (V2UC{{0, 0, 127, 255, 255}}));
  EXPECT_EQ(ToV2UCwithMask(I, V2UC{{0, 0, 0, 0, 0}}), (V2UC{{0, 0, 0, 0, 0}}));
  // One masked pixel gives a range of 0, and then the whole image is 0, the brighter unmasked
  // pixels included.
  EXPECT_EQ(ToV2UCwithMask(I, V2UC{{0, 0, 9, 0, 0}}), (V2UC{{0, 0, 0, 0, 0}}));
  EXPECT_EQ(ToV2UCwithMask(V2I{{INT_MIN, INT_MAX}}, V2UC{{1, 1}}), (V2UC{{0, 255}}));
}

TEST(ToV2UCwithMask, PixelsTheMaskDoesNotCoverCountAsUnmasked) {
  const V2I I = {{0, 10}, {20, 30}};
  EXPECT_EQ(ToV2UCwithMask(I, V2UC{{255, 255}}), (V2UC{{0, 255}, {255, 255}}));
  // Masked are 0 and 30; the third entry of the second mask row has no pixel. Over a range of 30,
  // 10 gives 85 and 20 gives 170.
  EXPECT_EQ(ToV2UCwithMask(I, V2UC{{255}, {0, 255, 255}}), (V2UC{{0, 85}, {170, 255}}));
  EXPECT_EQ(ToV2UCwithMask(I, V2UC{}), (V2UC{{0, 0}, {0, 0}}));
}

TEST(ExactConversions, KeepValuesAndSetImaginaryPartsToZero) {
  EXPECT_EQ(ToVD(VI{-1, 2}), (VD{-1.0, 2.0}));
  EXPECT_EQ(ToVD(VUC{0, 255}), (VD{0.0, 255.0}));
  EXPECT_EQ(ToVCX(VD{1.5}), (VCX{{1.5, 0.0}}));
  EXPECT_EQ(ToVCX(VD{1.5, 2.0}, VD{-1.0, 3.0}), (VCX{{1.5, -1.0}, {2.0, 3.0}}));
  EXPECT_EQ(ToV2D(V2UC{{1, 255}}), (V2D{{1.0, 255.0}}));
  // Both int limits fit a double's 53-bit mantissa, so no rounding is allowed for.
  EXPECT_EQ(ToV2D(V2I{{INT_MIN}, {INT_MAX}}), (V2D{{-2147483648.0}, {2147483647.0}}));
  EXPECT_EQ(ToV2I(V2UC{{200, 3}}), (V2I{{200, 3}}));
  EXPECT_EQ(ToV2CX(V2UC{{4}}), (V2CX{{{4.0, 0.0}}}));
  EXPECT_EQ(ToV2CX(V2D{{-0.5}}), (V2CX{{{-0.5, 0.0}}}));
  EXPECT_EQ(ToV2CX(V2UC{{1, 2}}, V2UC{{3, 4}}), (V2CX{{{1.0, 3.0}, {2.0, 4.0}}}));
  EXPECT_EQ(ToV2CX(V2D{{1.5}}, V2D{{-2.5}}), (V2CX{{{1.5, -2.5}}}));
  EXPECT_EQ(ToV3D(V3UC{{{7}}, {{8}}}), (V3D{{{7.0}}, {{8.0}}}));
  EXPECT_EQ(ToV3I(V3UC{{{7, 9}}}), (V3I{{{7, 9}}}));
  EXPECT_EQ(ToV3CX(V3UC{{{2}}}), (V3CX{{{{2.0, 0.0}}}}));
  EXPECT_EQ(ToV3CX(V3D{{{-2.0}}}), (V3CX{{{{-2.0, 0.0}}}}));
}

TEST(ComplexParts, RealImaginaryAndModulus) {
  const VCX v = {{3.0, 4.0}, {0.0, -2.0}};
  EXPECT_EQ(GetRe(v), (VD{3.0, 0.0}));
  EXPECT_EQ(GetIm(v), (VD{4.0, -2.0}));
  EXPECT_EQ(GetMod(v), (VD{5.0, 2.0}));
  const V2CX im = {v, {{-1.0, 0.0}, {1e200, 1e-300}}};
  EXPECT_EQ(GetRe(im), (V2D{{3.0, 0.0}, {-1.0, 1e200}}));
  EXPECT_EQ(GetIm(im), (V2D{{4.0, -2.0}, {0.0, 1e-300}}));
  EXPECT_EQ(GetMod(im)[0], (VD{5.0, 2.0}));
  EXPECT_EQ(GetMod(im)[1][0], 1.0);
}

TEST(ExactConversions, EmptyResultsForZeroExtentsAndMismatchedPairs) {
  EXPECT_EQ(ToV2CX(CreateV2UC(4, 3), CreateV2UC(4, 2)), V2CX{});
  EXPECT_EQ(ToV2CX(CreateV2UC(4, 3), CreateV2UC(3, 3)), V2CX{});
  EXPECT_EQ(ToV2CX(CreateV2D(0, 3), CreateV2D(0, 3)), V2CX{});
  EXPECT_EQ(ToVCX(VD{1.0, 2.0}, VD{1.0}), VCX{});
  EXPECT_EQ(ToVCX(VD{}, VD{}), VCX{});
  EXPECT_EQ(ToVD(VI{}), VD{});
  EXPECT_EQ(GetMod(VCX{}), VD{});
  // The input has three empty rows, but the result has none: a zero extent is not carried over.
  EXPECT_EQ(ToV2D(CreateV2UC(0, 3)), V2D{});
  EXPECT_EQ(ToV2D(V2I{}), V2D{});
  EXPECT_EQ(GetRe(V2CX(2)), V2D{});
  EXPECT_EQ(ToV3D(V3UC{}), V3D{});
  EXPECT_EQ(ToV3I(V3UC(2)), V3I{});
  EXPECT_EQ(ToV3CX(CreateV3D(2, 0, 2)), V3CX{});
}

TEST(Conversions, RaggedInputsComeOutRectangularWithZeros) {
  // In these cases the first row sets the width; a shorter row is filled up with 0.
  EXPECT_EQ(ToV2D(V2UC{{1, 2}, {3}}), (V2D{{1.0, 2.0}, {3.0, 0.0}}));
  EXPECT_EQ(ToV2CX(V2D{{1.0, 2.0}, {3.0, 4.0}}, V2D{{5.0, 6.0}, {7.0}}),
            (V2CX{{{1.0, 5.0}, {2.0, 6.0}}, {{3.0, 7.0}, {4.0, 0.0}}}));
  EXPECT_EQ(ToV3I(V3UC{{{1}, {2}}, {{3}}}), (V3I{{{1}, {2}}, {{3}, {0}}}));
  // Missing pixels take no part in the range (the empty row is not 0) and 99
  // lies beyond the width.
  EXPECT_EQ(Rescale(V2UC{{10, 20}, {15, 10, 99}, {}}), (V2UC{{0, 255}, {127, 0}, {0, 0}}));
  EXPECT_EQ(ToV2UC(V2D{{-1.0, 1.0}, {}}), (V2UC{{0, 255}, {0, 0}}));
}

TEST(VectorDifference, ElementWiseOnlyForEqualNonEmptyLengths) {
  EXPECT_EQ((VD{1.0, 2.0} - VD{0.5, 0.5}), (VD{0.5, 1.5}));
  // With unequal lengths the left operand comes back unchanged.
  EXPECT_EQ((VD{1.0, 2.0} - VD{1.0}), (VD{1.0, 2.0}));
  EXPECT_EQ((VD{1.0, 2.0} - VD{}), (VD{1.0, 2.0}));
  EXPECT_EQ((VD{} - VD{1.0}), VD{});
}

TEST(PlatformCopies, KeepTheOrder) {
  const VD v = {3.0, -1.0, 2.0};
  EXPECT_EQ(ToCLIArray(v), v);
  EXPECT_EQ(ToList(v), (std::list<double>{3.0, -1.0, 2.0}));
  EXPECT_TRUE(ToCLIArray(VD{}).empty());
  EXPECT_TRUE(ToList(VD{}).empty());
}

}  // namespace
}  // namespace tavrel
