// The standard benchmark volumes: the same voxels on every run, the features
// the benchmarks rely on, and the stacking that hands them to the peers.
#include "standard_volumes.h"

#include <gtest/gtest.h>

#include <tavrel/morphology/volume_statistics.h>

namespace tavrel::bench {
namespace {

TEST(StandardVolumes, AreDeterministicOfExactSizeAndStackBack) {
  EXPECT_EQ(BallsVolume(40, 30, 20), BallsVolume(40, 30, 20));
  EXPECT_EQ(ReliefVolume(40, 30, 20), ReliefVolume(40, 30, 20));
  // Size is the same on both sides, so the last argument alone must change the voxels.
  EXPECT_NE(BallsVolume(40, 30, 20, 0), BallsVolume(40, 30, 20, 1));
  // Three different extents, 37 wide, 5 high and 3 deep, make a swapped axis fail the size checks.
  for (const V3UC& v : {BallsVolume(37, 5, 3), ReliefVolume(37, 5, 3)}) {
    ASSERT_EQ(GetZ(v), 3);
    for (const V2UC& plane : v) {
      ASSERT_EQ(GetH(plane), 5);
      for (const VUC& row : plane) EXPECT_EQ(row.size(), 37u);
    }
    // The stacked image carries no plane height, so the 5 rows per plane must be passed back in.
    EXPECT_EQ(UnstackPlanes(StackPlanes(v), 5), v);
  }
  EXPECT_TRUE(BallsVolume(0, 5, 5).empty());
  EXPECT_TRUE(ReliefVolume(5, 5, 0).empty());
  // Seven rows do not divide into planes of two, which must give an empty volume.
  EXPECT_TRUE(UnstackPlanes(V2UC(7, VUC(3)), 2).empty());
}

TEST(StandardVolumes, BallsAreTwoPhaseAboutThirtyPercentAndReliefSpansItsRange) {
  const V3UC balls = BallsVolume(96, 96, 96);
  const double vv = Vv(balls);
  EXPECT_GT(vv, 0.29);
  EXPECT_LT(vv, 0.36);
  // Starting at opposite ends lets the first voxel replace both; an empty relief volume would
  // leave 255 and 0 and fail both bounds.
  int lo = 255, hi = 0;
  for (const V2UC& plane : balls)
    for (const VUC& row : plane)
      for (uint8_t v : row) EXPECT_TRUE(v == 0 || v == 255);
  for (const V2UC& plane : ReliefVolume(96, 96, 96))
    for (const VUC& row : plane)
      for (uint8_t v : row) lo = std::min<int>(lo, v), hi = std::max<int>(hi, v);
  EXPECT_LT(lo, 60);
  EXPECT_GT(hi, 190);
}

}  // namespace
}  // namespace tavrel::bench
