// The standard benchmark images and the PGM files that hand them to the peer
// comparison: the pixels must be the same on every run and machine, show the
// features the benchmarks rely on, and survive the trip through a file.
#include "standard_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <tavrel/components/filters.h>
#include "pgm.h"

namespace tavrel::bench {
namespace {

uint64_t Fnv1a(const V2UC& im) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const VUC& row : im)
    for (uint8_t v : row) h = (h ^ v) * 0x100000001b3ull;
  return h;
}

int64_t Sum(const V2UC& im) {
  int64_t s = 0;
  for (const VUC& row : im)
    for (uint8_t v : row) s += v;
  return s;
}

// Integer-only generators are pinned to exact pixels: a change of these
// values changes every benchmark input and must be deliberate. The noise hash
// was also reproduced by a separate Python implementation of splitmix64 and
// of the seeding, from the header's description.
TEST(StandardImages, IntegerGeneratorsGiveFixedPixels) {
  EXPECT_EQ(Fnv1a(Noise(300, 200)), 0x967e234b0c4d3b7cull);
  EXPECT_EQ(Fnv1a(Blobs(300, 200)), 0x05220a1cf14db23bull);
  EXPECT_EQ(Blobs(64, 48), Blobs(64, 48));
  EXPECT_EQ(Relief(64, 48), Relief(64, 48));
  EXPECT_EQ(LobeImage(64, 48), LobeImage(64, 48));
  EXPECT_NE(Noise(64, 48, 0), Noise(64, 48, 1));
}

TEST(StandardImages, SizesAreExactAndDegenerateSizesGiveEmptyImages) {
  for (auto make : {&Blobs, &Relief, &Noise, &LobeImage}) {
    const V2UC im = make(37, 5, 0);  // widths that are not a multiple of 8
    ASSERT_EQ(GetH(im), 5);
    for (const VUC& row : im) EXPECT_EQ(static_cast<int>(row.size()), 37);
    EXPECT_TRUE(make(0, 5, 0).empty());
    EXPECT_TRUE(make(5, -1, 0).empty());
  }
}

TEST(StandardImages, BlobsAreBinaryThirtyPercentWithBorderObjectsAndHoles) {
  const int W = 1024, H = 768;
  const V2UC b = Blobs(W, H);
  int64_t on = 0, border = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ASSERT_TRUE(b[y][x] == 0 || b[y][x] == 255);
      on += b[y][x] != 0;
      if (b[y][x] && (x == 0 || y == 0 || x == W - 1 || y == H - 1)) ++border;
    }
  const double fraction = static_cast<double>(on) / (static_cast<double>(W) * H);
  EXPECT_GT(fraction, 0.27);
  EXPECT_LT(fraction, 0.33);
  EXPECT_GT(border, 0);
  EXPECT_GT(Sum(BoucheTrou(b)), Sum(b));  // filling adds the holes
}

TEST(StandardImages, ReliefIsSmoothAndSpansTheGreyRange) {
  const int N = 1024;
  const V2UC r = Relief(N, N);
  int lo = 255, hi = 0;
  int64_t step = 0;
  for (const VUC& row : r)
    for (size_t x = 0; x < row.size(); ++x) {
      lo = std::min<int>(lo, row[x]);
      hi = std::max<int>(hi, row[x]);
      if (x > 0) step += std::abs(row[x] - row[x - 1]);
    }
  EXPECT_LT(lo, 60);
  EXPECT_GT(hi, 190);
  // Uniform noise differs by about 85 between neighbours; the relief only by its +-12 noise.
  EXPECT_LT(static_cast<double>(step) / (static_cast<double>(N) * (N - 1)), 12.0);
}

TEST(StandardImages, LobeCrossesTheLeftAndRightEdges) {
  const int W = 1440, H = 720;
  const V2UC l = LobeImage(W, H);
  int best = -1, bx = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (l[y][x] > best) best = l[y][x], bx = x;
  EXPECT_GT(best, 200);
  EXPECT_TRUE(bx < W / 10 || bx > W - W / 10);
  // Half the peak is exceeded on both edge columns at the lobe's row, and not at the opposite side.
  const int row = H * 45 / 100;
  EXPECT_GT(l[row][0], best / 2);
  EXPECT_GT(l[row][W - 1], best / 2);
  EXPECT_LT(l[row][W * 3 / 10], best / 2);
}

class PgmFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavrel_pgm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void WriteBytes(const char* name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(PgmFiles, RoundTripKeepsEveryPixel) {
  const V2UC im = Noise(37, 11);
  ASSERT_TRUE(WritePGM(Path("a.pgm"), im));
  EXPECT_EQ(ReadPGM(Path("a.pgm")), im);
}

TEST_F(PgmFiles, ReadsHeaderCommentsAndRefusesOtherFiles) {
  WriteBytes("comment.pgm", std::string("P5\n# made by hand\n3 2\n# maxval next\n255\n") + "abcdef");
  EXPECT_EQ(ReadPGM(Path("comment.pgm")), (V2UC{{'a', 'b', 'c'}, {'d', 'e', 'f'}}));
  WriteBytes("short.pgm", "P5\n3 2\n255\nabcde");
  WriteBytes("ascii.pgm", "P2\n3 2\n255\n1 2 3 4 5 6\n");
  WriteBytes("wide.pgm", "P5\n3 2\n65535\n" + std::string(12, 'x'));
  WriteBytes("zero.pgm", "P5\n0 2\n255\n");
  WriteBytes("huge.pgm", "P5\n99999999999 99999999999\n255\nab");
  for (const char* name : {"short.pgm", "ascii.pgm", "wide.pgm", "zero.pgm", "huge.pgm", "missing.pgm"})
    EXPECT_TRUE(ReadPGM(Path(name)).empty()) << name;
}

TEST_F(PgmFiles, WritersRefuseRaggedOrEmptyImagesAndWriteLittleEndianInt32) {
  EXPECT_FALSE(WritePGM(Path("r.pgm"), V2UC{{1, 2}, {3}}));
  EXPECT_FALSE(WritePGM(Path("e.pgm"), V2UC{}));
  EXPECT_FALSE(WriteRawInt32(Path("r.raw"), V2I{{1, 2}, {3}}));
  ASSERT_TRUE(WriteRawInt32(Path("l.raw"), V2I{{1, -2}, {0x01020304, 0}}));
  std::ifstream in(Path("l.raw"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x01\0\0\0\xfe\xff\xff\xff\x04\x03\x02\x01\0\0\0\0", 16));
}

}  // namespace
}  // namespace tavrel::bench
