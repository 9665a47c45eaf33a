#include <tavrel/morphology/reconstruction.h>

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "support/morphology_reference.h"

namespace tavrel {
namespace {

constexpr uint8_t F = 255;

TEST(Reconstruction, KeepsOnlyComponentsTouchedByMarker) {
  // Blobs A (top left) and B touch at a corner only; C stands apart.
  const V2UC mask{
      {F, F, 0, 0, 0, F}, {F, F, 0, 0, 0, F}, {0, 0, F, F, 0, 0}, {0, 0, F, 0, 0, 0}, {F, 0, 0, 0, 0, 0},
  };
  V2UC marker = CreateV2UC(6, 5);
  marker[0][0] = F;
  const V2UC expected{
      {F, F, 0, 0, 0, 0}, {F, F, 0, 0, 0, 0}, {0, 0, F, F, 0, 0}, {0, 0, F, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
  };
  EXPECT_EQ(RecMorpho(mask, marker), expected);

  V2UC offMask = CreateV2UC(6, 5);
  offMask[4][3] = F;
  EXPECT_EQ(RecMorpho(mask, offMask), CreateV2UC(6, 5));
  EXPECT_EQ(RecMorpho(mask, mask), mask);
  EXPECT_EQ(RecMorpho(mask, V2UC(5, VUC(6, F))), mask);
}

TEST(Reconstruction, GreyValuesSpreadUpToTheMask) {
  // One row: the 30 spreads right under the mask and stops at the 10 on the left.
  EXPECT_EQ(RecMorpho(VD{10, 50, 20, 50}, VD{0, 30, 0, 0}), (VD{10, 30, 20, 20}));
  EXPECT_EQ(RecMorpho(V2UC{{10, 50, 20, 50}}, V2UC{{0, 30, 0, 0}}), (V2UC{{10, 30, 20, 20}}));
  EXPECT_EQ(RecMorpho(V2D{{10, 50}, {20, 50}}, V2D{{60, 70}, {80, 90}}), (V2D{{10, 50}, {20, 50}}));
  // The running maximum starts at 0: the -10 under a mask of -5 becomes -5,
  // and the 1 spreads through the positive part of the mask.
  EXPECT_EQ(RecMorpho(V2I{{-5, 3}, {2, 7}}, V2I{{-10, 0}, {0, 1}}), (V2I{{-5, 1}, {1, 1}}));
  EXPECT_EQ(RecMorpho(V2D{{4.5, 2.0}}, V2D{{-3.0, -1.0}}), (V2D{{0.0, 0.0}}));
}

TEST(Reconstruction, MismatchedSizesGiveACopyOfTheMask) {
  const V2I mask{{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(RecMorpho(mask, V2I{{9, 9}, {9, 9}}), mask);
  EXPECT_EQ(RecMorpho(mask, V2I{{9, 9, 9}}), mask);
  EXPECT_EQ(RecMorpho(mask, V2I{{9, 9, 9}, {9}}), mask);
  const V2UC ragged{{1, 2, 3}, {4}};
  EXPECT_EQ(RecMorpho(ragged, V2UC{{9, 9, 9}, {9, 9, 9}}), ragged);
  EXPECT_EQ(RecMorpho(V2D{}, V2D{}), V2D{});
  // Signals: the result has the marker's length; a shorter mask is copied.
  EXPECT_EQ(RecMorpho(VD{5, 5, 5, 1}, VD{0, 3, 0}), (VD{3, 3, 3}));
  EXPECT_EQ(RecMorpho(VD{5, 5}, VD{0, 3, 0}), (VD{5, 5}));
  EXPECT_EQ(RecMorpho(VD{5, 5}, VD{}), VD{});
}

// A one-pixel corridor snaking down the image: the even rows are open, each
// odd row holds one connector, alternately at the right and the left end. The
// mask falls along the corridor away from the marker at its start, so the
// reconstruction is the mask itself. The two scans settle only the first rows;
// the queue carries the rest, far more positions than it keeps pending at once.
template <class T>
std::vector<std::vector<T>> SerpentineMask(int N) {
  std::vector<std::vector<T>> mask(N, std::vector<T>(N, T(0)));
  std::vector<std::pair<int, int>> path;
  for (int y = 0; y < N; ++y) {
    const bool rightward = (y / 2) % 2 == 0;
    if (y % 2 == 1) {
      path.push_back({rightward ? N - 1 : 0, y});
      continue;
    }
    for (int k = 0; k < N; ++k) path.push_back({rightward ? k : N - 1 - k, y});
  }
  const long long total = static_cast<long long>(path.size());
  for (long long k = 0; k < total; ++k) mask[path[k].second][path[k].first] = T(250 - k * 200 / total);
  return mask;
}

TEST(Reconstruction, LongQueuePropagationReachesTheFarEndOfASerpentine) {
  constexpr int N = 600;
  const V2I imask = SerpentineMask<int>(N);
  V2I imarker = CreateV2I(N, N);
  imarker[0][0] = 250;
  EXPECT_EQ(RecMorpho(imask, imarker), imask);
  const V2D dmask = SerpentineMask<double>(N);
  V2D dmarker = CreateV2D(N, N);
  dmarker[0][0] = 250;
  EXPECT_EQ(RecMorpho(dmask, dmarker), dmask);
  const V2UC bmask = SerpentineMask<uint8_t>(N);
  V2UC bmarker = CreateV2UC(N, N);
  bmarker[0][0] = 250;
  EXPECT_EQ(RecMorpho(bmask, bmarker), bmask);
}

template <class T>
std::vector<std::vector<T>> RandomValues(std::mt19937& rng, int W, int H, int lo, int hi, double flat) {
  std::uniform_int_distribution<int> value(lo, hi);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::vector<T>> im(H, std::vector<T>(W));
  for (auto& row : im)
    for (auto& v : row) v = u(rng) < flat ? T(hi) : T(value(rng));
  return im;
}

TEST(Reconstruction, MatchesIteratedDilationOnRandomImages) {
  std::mt19937 rng(4242);
  std::uniform_int_distribution<int> size(1, 20);
  std::uniform_real_distribution<double> share(0.0, 0.7);
  for (int trial = 0; trial < 300; ++trial) {
    const int W = trial == 0 ? 1 : size(rng), H = trial == 0 ? 1 : size(rng);
    // Binary byte images (the flood-fill path): sparse markers.
    const double fg = share(rng);
    const V2UC binMask = reference::RandomImage(rng, W, H, 1.0 - fg, fg);
    const V2UC binMarker = reference::RandomImage(rng, W, H, 0.97, 0.03);
    ASSERT_EQ(RecMorpho(binMask, binMarker), reference::IteratedReconstruction(binMask, binMarker)) << trial;
    // Grey byte images.
    const V2UC mask = reference::RandomImage(rng, W, H, share(rng), share(rng));
    const V2UC marker = reference::RandomImage(rng, W, H, 0.8, 0.0);
    ASSERT_EQ(RecMorpho(mask, marker), reference::IteratedReconstruction(mask, marker)) << trial;
    // Int and double with negative values in both.
    const V2I imask = RandomValues<int>(rng, W, H, -20, 60, 0.3);
    const V2I imarker = RandomValues<int>(rng, W, H, -40, 40, 0.0);
    ASSERT_EQ(RecMorpho(imask, imarker), reference::IteratedReconstruction(imask, imarker)) << trial;
    V2D dmask = RandomValues<double>(rng, W, H, -20, 60, 0.3);
    V2D dmarker = RandomValues<double>(rng, W, H, -40, 40, 0.0);
    for (auto& row : dmask)
      for (double& v : row) v += 0.25;
    ASSERT_EQ(RecMorpho(dmask, dmarker), reference::IteratedReconstruction(dmask, dmarker)) << trial;
    // The signal form is the one-row image.
    ASSERT_EQ(RecMorpho(dmask[0], dmarker[0]),
              reference::IteratedReconstruction(V2D{dmask[0]}, V2D{dmarker[0]})[0])
        << trial;
  }
}

TEST(RemovePS, ClampsEachPixelToTheRangeOfItsNeighbours) {
  EXPECT_EQ(RemovePS(V2UC{{0, 0, 0}, {0, F, 0}, {0, 0, 0}}), CreateV2UC(3, 3));
  EXPECT_EQ(RemovePS(V2UC{{F, F, F}, {F, 0, F}, {F, F, F}}), V2UC(3, VUC(3, F)));
  const V2UC ramp{{0, 10, 20, 30}, {0, 10, 20, 30}, {0, 10, 20, 30}};
  EXPECT_EQ(RemovePS(ramp)[1][1], 10);
  EXPECT_EQ(RemovePS(ramp)[1][2], 20);
  // No neighbour: lo stays 255 and hi 0.
  EXPECT_EQ(RemovePS(V2UC{{0}}), (V2UC{{F}}));
  EXPECT_EQ(RemovePS(V2UC{{100}}), (V2UC{{0}}));
  EXPECT_EQ(RemovePS(V2UC{{F}}), (V2UC{{0}}));
  const V2UC ragged{{1, 2}, {3}};
  EXPECT_EQ(RemovePS(ragged), ragged);
}

TEST(RemovePS, MatchesNeighbourClampOnRandomImages) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> size(1, 9);
  for (int trial = 0; trial < 100; ++trial) {
    const int W = size(rng), H = size(rng);
    const V2UC im = reference::RandomImage(rng, W, H, 0.2, 0.2);
    V2UC expected = im;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int lo = 255, hi = 0;
        for (int yy = y - 1; yy <= y + 1; ++yy)
          for (int xx = x - 1; xx <= x + 1; ++xx)
            if ((xx != x || yy != y) && xx >= 0 && yy >= 0 && xx < W && yy < H) {
              lo = std::min<int>(lo, im[yy][xx]);
              hi = std::max<int>(hi, im[yy][xx]);
            }
        int v = im[y][x] < lo ? lo : im[y][x];
        if (im[y][x] > hi) v = hi;
        expected[y][x] = static_cast<uint8_t>(v);
      }
    ASSERT_EQ(RemovePS(im), expected) << trial;
  }
}

}  // namespace
}  // namespace tavrel
