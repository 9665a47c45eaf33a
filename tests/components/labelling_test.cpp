#include <tavrel/components/labelling.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>

#include <tavrel/components/detail/run_labelling.h>
#include "support/components_reference.h"
#include "support/strided_buffer.h"

namespace tavrel {
namespace {

using reference::Labels;
using reference::Mask;

struct LabelCase {
  const char* name;
  std::vector<std::string> image;
  std::vector<std::string> labels8;
  int n8;
  std::vector<std::string> labels4;
  int n4;
  friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }
};

class LabellingCases : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabellingCases, MatchesHandWorkedLabelImage) {
  const LabelCase& c = GetParam();
  int n8 = -1, n4 = -1;
  EXPECT_EQ(LabelCC(Mask(c.image), n8), Labels(c.labels8));
  EXPECT_EQ(n8, c.n8);
  EXPECT_EQ(LabelCC4C(Mask(c.image), n4), Labels(c.labels4));
  EXPECT_EQ(n4, c.n4);
  EXPECT_EQ(LabelCC(Mask(c.image)), Labels(c.labels8));
  EXPECT_EQ(LabelCC4C(Mask(c.image)), Labels(c.labels4));
}

INSTANTIATE_TEST_SUITE_P(
    Labelling, LabellingCases,
    ::testing::Values(
        LabelCase{"SinglePixel", {"#"}, {"1"}, 1, {"1"}, 1},
        LabelCase{"AllBackground", {"...", "..."}, {"...", "..."}, 0, {"...", "..."}, 0},
        // The second pixel of the row is offered a provisional label that must be joined.
        LabelCase{"RowOfTwo", {"##"}, {"11"}, 1, {"11"}, 1},
        LabelCase{"CornerTouch", {"#.", ".#"}, {"1.", ".1"}, 1, {"1.", ".2"}, 2},
        // Arms met as separate runs, joined lower down; the right arm's first pixel comes first.
        LabelCase{"UShape",
                  {"#...#", "#...#", "#...#", "#####"},
                  {"1...1", "1...1", "1...1", "11111"},
                  1,
                  {"1...1", "1...1", "1...1", "11111"},
                  1},
        // A component starting at (5, 0) is labelled before a larger one starting at (0, 1).
        LabelCase{"FirstPixelNumbering",
                  {".....#", "###...", "###..."},
                  {".....1", "222...", "222..."},
                  2,
                  {".....1", "222...", "222..."},
                  2},
        // Object values do not matter: 1 and 255 side by side are one component.
        LabelCase{"ValuesIgnored", {"1#.", "..7"}, {"11.", "..1"}, 1, {"11.", "..2"}, 2},
        // Three arms opened as three provisional labels, merged only at the last row.
        LabelCase{"StaircaseMergesToFirstLabel",
                  {"#.#.#", "#.#.#", "#####"},
                  {"1.1.1", "1.1.1", "11111"},
                  1,
                  {"1.1.1", "1.1.1", "11111"},
                  1},
        LabelCase{"DiagonalChain",
                  {"#...", ".#..", "..#.", "...#"},
                  {"1...", ".1..", "..1.", "...1"},
                  1,
                  {"1...", ".2..", "..3.", "...4"},
                  4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Labelling, ImageWithoutRowsGivesEmptyResultAndZeroCount) {
  int n = -1;
  EXPECT_TRUE(LabelCC(V2UC{}, n).empty());
  EXPECT_EQ(n, 0);
  n = -1;
  EXPECT_TRUE(LabelCC4C(V2UC{}, n).empty());
  EXPECT_EQ(n, 0);
}

TEST(Labelling, RaggedRowsReadMissingPixelsAsBackground) {
  // Row 1 is short and row 2 long: the result is 3 x 3, the missing pixels
  // are background and the pixels beyond the width are ignored.
  const V2UC T{{255, 0, 255}, {255}, {0, 0, 0, 255, 255}};
  int n = 0;
  EXPECT_EQ(LabelCC(T, n), (V2I{{1, 0, 2}, {1, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(n, 2);
}

TEST(Labelling, MatchesFloodFillOnRandomImages) {
  std::mt19937 rng(20261222);
  for (int i = 0; i < 400; ++i) {
    const V2UC T = reference::RandomMask(rng, i);
    for (bool eight : {true, false}) {
      int n = -1, expectedN = -1;
      const V2I got = eight ? LabelCC(T, n) : LabelCC4C(T, n);
      const V2I expected = reference::FloodLabel(T, eight, expectedN);
      ASSERT_EQ(got, expected) << "image " << i << (eight ? " 8-connected" : " 4-connected");
      ASSERT_EQ(n, expectedN);
    }
  }
}

TEST(Labelling, RowEntryPointOverStridedBuffersGivesTheContainerResult) {
  // Input padding of 255 would join components across row ends if it were
  // read; output padding must stay as it was (and is no label to resolve).
  std::mt19937 rng(140511);
  std::uniform_int_distribution<int> gap(1, 9);
  for (int i = 0; i < 400; ++i) {
    const V2UC T = reference::RandomMask(rng, i);
    const int W = GetW(T), H = GetH(T), stride = W + gap(rng);
    const VUC in = reference::Strided<uint8_t>(T, stride, 255);
    const detail::ConstRows<uint8_t> rows(in.data(), stride, W, H);
    for (const auto conn : {detail::Connectivity::Eight, detail::Connectivity::Four}) {
      const bool eight = conn == detail::Connectivity::Eight;
      int expectedN = -1, n = -1;
      const V2I expected = eight ? LabelCC(T, expectedN) : LabelCC4C(T, expectedN);
      VI out(static_cast<size_t>(stride) * H, -7);
      detail::Rows<int> R(out.data(), stride, W, H);
      detail::LabelImage(rows, conn, n, R);
      ASSERT_EQ(out, reference::Strided<int>(expected, stride, -7)) << "image " << i << (eight ? " 8" : " 4");
      ASSERT_EQ(n, expectedN);
    }
  }
}

struct LabelValCase {
  const char* name;
  V2I in;
  V2I out;
  int count;
  friend void PrintTo(const LabelValCase& c, std::ostream* os) { *os << c.name; }
};

class LabelValCases : public ::testing::TestWithParam<LabelValCase> {};

TEST_P(LabelValCases, RenumbersToOrdinalPositions) {
  const LabelValCase& c = GetParam();
  int count = -1;
  EXPECT_EQ(LabelVal(c.in, count), c.out);
  EXPECT_EQ(count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    LabelVal, LabelValCases,
    ::testing::Values(LabelValCase{"ZeroFourNine", {{0, 4}, {9, 4}}, {{0, 1}, {2, 1}}, 3},
                      LabelValCase{"SmallestBecomesZero", {{3, 7, 3}}, {{0, 1, 0}}, 2},
                      LabelValCase{"NegativeValues", {{-5, 3}, {-5, 0}}, {{0, 2}, {0, 1}}, 3},
                      LabelValCase{"WideRange", {{INT_MIN, INT_MAX}, {0, INT_MIN}}, {{0, 2}, {1, 0}}, 3},
                      LabelValCase{"EmptyFirstRow", {{}, {1, 2}}, {}, 0}, LabelValCase{"NoRows", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LabelVal, MatchesOrderedSetOnRandomImages) {
  std::mt19937 rng(4242);
  for (int i = 0; i < 200; ++i) {
    // Alternate narrow ranges (lookup table) and very wide ones (sorted values).
    const int spread = i % 2 ? 20 : 1 << 30;
    std::uniform_int_distribution<int> value(-spread, spread), side(1, 12);
    V2I G(side(rng), VI(side(rng)));
    std::map<int, int> ordinal;
    for (VI& row : G)
      for (int& v : row) ordinal[v = value(rng)] = 0;
    int k = 0;
    for (auto& [v, o] : ordinal) o = k++;
    V2I expected = G;
    for (VI& row : expected)
      for (int& v : row) v = ordinal[v];
    int count = -1;
    ASSERT_EQ(LabelVal(G, count), expected) << "image " << i;
    ASSERT_EQ(count, k);
  }
}

}  // namespace
}  // namespace tavrel
