#include <tavrel/components/filters.h>

#include <gtest/gtest.h>

#include <random>

#include <tavrel/components/detail/filters.h>
#include "support/components_reference.h"
#include "support/strided_buffer.h"

namespace tavrel {
namespace {

using reference::Mask;

enum class Filter { BorderKill, BoucheTrou, OnlyTheBiggestCC };

V2UC Apply(Filter f, const V2UC& I) {
  switch (f) {
    case Filter::BorderKill:
      return BorderKill(I);
    case Filter::BoucheTrou:
      return BoucheTrou(I);
    case Filter::OnlyTheBiggestCC:
      return OnlyTheBiggestCC(I);
  }
  return {};
}

struct FilterCase {
  const char* name;
  Filter filter;
  V2UC in;
  V2UC out;
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class FilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCases, MatchesHandWorkedResult) {
  EXPECT_EQ(Apply(GetParam().filter, GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterCases,
    ::testing::Values(
        // A component touching the border by one corner pixel goes; an inner one of value 1 becomes 255.
        FilterCase{"BorderKillCornerAndInner", Filter::BorderKill,
                   Mask({"....#", "...#.", ".....", ".1...", "....."}),
                   Mask({".....", ".....", ".....", ".#...", "....."})},
        FilterCase{"BorderKillTwoRowsIsAllBorder", Filter::BorderKill, Mask({".##.", "#..#"}),
                   Mask({"....", "...."})},
        FilterCase{"BorderKillNoObject", Filter::BorderKill, Mask({"...", "..."}), Mask({"...", "..."})},
        FilterCase{"BoucheTrouRingBecomesDisc", Filter::BoucheTrou,
                   Mask({".....", ".###.", ".#.#.", ".###.", "....."}),
                   Mask({".....", ".###.", ".###.", ".###.", "....."})},
        FilterCase{"BoucheTrouRingWithGapUnchanged", Filter::BoucheTrou,
                   Mask({".....", ".#.#.", ".#.#.", ".###.", "....."}),
                   Mask({".....", ".#.#.", ".#.#.", ".###.", "....."})},
        // The inner and outer background meet at the corner between (2, 1) and (3, 2).
        FilterCase{"BoucheTrouDiagonalOpeningUnchanged", Filter::BoucheTrou,
                   Mask({"......", ".##...", ".#.#..", ".###..", "......"}),
                   Mask({"......", ".##...", ".#.#..", ".###..", "......"})},
        // Grey: the enclosed values 1..254 are filled, grey reaching the border becomes 0.
        FilterCase{"BoucheTrouGreyImage", Filter::BoucheTrou,
                   V2UC{{7, 255, 255, 255, 255},
                        {255, 255, 1, 254, 255},
                        {255, 255, 255, 255, 255},
                        {255, 255, 255, 255, 3}},
                   V2UC{{0, 255, 255, 255, 255},
                        {255, 255, 255, 255, 255},
                        {255, 255, 255, 255, 255},
                        {255, 255, 255, 255, 0}}},
        FilterCase{"BoucheTrouWithoutPixelsBelow255", Filter::BoucheTrou, Mask({"##", "##"}),
                   Mask({"##", "##"})},
        // Two components of area 3: the one whose first pixel comes first in raster order wins.
        FilterCase{"OnlyTheBiggestTieKeepsFirst", Filter::OnlyTheBiggestCC,
                   Mask({"...##", "##..#", "#....", ".....", "...##"}),
                   Mask({"...##", "....#", ".....", ".....", "....."})},
        FilterCase{"OnlyTheBiggestKeepsInputValues", Filter::OnlyTheBiggestCC,
                   V2UC{{100, 100, 0, 9}, {0, 100, 0, 0}}, V2UC{{100, 100, 0, 0}, {0, 100, 0, 0}}},
        FilterCase{"OnlyTheBiggestNoObjectIsCopy", Filter::OnlyTheBiggestCC, Mask({"..", ".."}),
                   Mask({"..", ".."})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Filters, ImageWithoutRowsGivesImageWithoutRows) {
  for (Filter f : {Filter::BorderKill, Filter::BoucheTrou, Filter::OnlyTheBiggestCC}) {
    EXPECT_TRUE(Apply(f, V2UC{}).empty());
  }
}

TEST(Filters, RaggedRowsGiveRectangularResultWithoutOverrun) {
  const V2UC T{{0, 0, 0, 0}, {0, 255}, {0, 0, 0, 0, 255, 255}, {0, 0, 0, 0}};
  EXPECT_EQ(BorderKill(T), (V2UC{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
  EXPECT_EQ(OnlyTheBiggestCC(T), (V2UC{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
  EXPECT_EQ(GetH(BoucheTrou(T)), 4);
  // The pixels row 1 lacks belong to no region below 255, as in the complement.
  EXPECT_EQ(BoucheTrou(T), (V2UC{{0, 0, 0, 0}, {0, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST(Filters, RowEntryPointsOverStridedBuffersGiveTheContainerResults) {
  // Input padding that would change the components if it were read (255
  // joins objects to the right border, 0 joins regions below 255); output
  // padding that must stay as it was.
  std::mt19937 rng(140512);
  std::uniform_int_distribution<int> gap(1, 9);
  for (int i = 0; i < 400; ++i) {
    const V2UC T = reference::RandomMask(rng, i);
    const int W = GetW(T), H = GetH(T), stride = W + gap(rng);
    const VUC objectsPadded = reference::Strided<uint8_t>(T, stride, 255);
    const VUC holesPadded = reference::Strided<uint8_t>(T, stride, 0);
    VUC out(objectsPadded.size(), 77);
    detail::Rows<uint8_t> R(out.data(), stride, W, H);
    detail::BorderKillRows(detail::ConstRows<uint8_t>(objectsPadded.data(), stride, W, H), R);
    ASSERT_EQ(out, reference::Strided<uint8_t>(BorderKill(T), stride, 77)) << "image " << i;
    VUC filled(holesPadded.size(), 77);
    detail::Rows<uint8_t> F(filled.data(), stride, W, H);
    detail::BoucheTrouRows(detail::ConstRows<uint8_t>(holesPadded.data(), stride, W, H), F);
    ASSERT_EQ(filled, reference::Strided<uint8_t>(BoucheTrou(T), stride, 77)) << "image " << i;
  }
}

TEST(Filters, MatchFloodFillReferenceOnRandomImages) {
  std::mt19937 rng(7031);
  for (int i = 0; i < 400; ++i) {
    const V2UC T = reference::RandomMask(rng, i);
    ASSERT_EQ(BorderKill(T), reference::BorderKill(T)) << "image " << i;
    ASSERT_EQ(OnlyTheBiggestCC(T), reference::OnlyTheBiggest(T)) << "image " << i;
    // Hole filling on masks and on grey images where 255 is the object.
    ASSERT_EQ(BoucheTrou(T), reference::BoucheTrou(T)) << "image " << i;
  }
}

}  // namespace
}  // namespace tavrel
