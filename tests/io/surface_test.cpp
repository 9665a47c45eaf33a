// The drawing surface: planes in and out by byte position, the fallbacks, and
// the PNG writer (read back by our decoder and by PIL, an independent one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <tavrel/io/bmp.h>
#include <tavrel/io/surface.h>

#include "support/io_files.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

V2UC RandomPlane(std::mt19937& rng, int W, int H) {
  V2UC p = CreateV2UC(W, H);
  for (VUC& row : p)
    for (uint8_t& v : row) v = static_cast<uint8_t>(rng());
  return p;
}

TEST(Surface, PlanesGoInAndOutByBytePosition) {
  std::mt19937 rng(20260113);
  const V2UC TR = RandomPlane(rng, 7, 5), TG = RandomPlane(rng, 7, 5), TB = RandomPlane(rng, 7, 5);
  const Surface s(TR, TG, TB);
  ASSERT_EQ(s.width(), 7);
  ASSERT_EQ(s.height(), 5);
  // TR is the first byte of a BMP pixel (blue), TB the third (red).
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(s.At(x, y), (Colour{TB[y][x], TG[y][x], TR[y][x]})) << x << "," << y;
  V2UC R, G, B = {{1, 2, 3}};
  s.ToPlanes(R, G, B);
  EXPECT_EQ(R, TR);
  EXPECT_EQ(G, TG);
  EXPECT_EQ(B, TB);
  // The BMP written from the planes shows the surface's colours.
  ScratchFolder dir("tavrel_surface");
  ASSERT_TRUE(V2UCToBmp(R, G, B, dir / "s.bmp"));
  EXPECT_EQ(BmpToV2UC(dir / "s.bmp", 0), TB);  // chan 0: red
  EXPECT_EQ(BmpToV2UC(dir / "s.bmp", 2), TR);  // chan 2: blue
  // Grey planes.
  const Surface grey(TG);
  EXPECT_EQ(grey.At(3, 2), (Colour{TG[2][3], TG[2][3], TG[2][3]}));
}

TEST(Surface, UnusableSizesGiveTheEmptySurface) {
  const V2UC a = CreateV2UC(4, 3), wide = CreateV2UC(5, 3), tall = CreateV2UC(4, 2);
  V2UC shortRow = a;
  shortRow[1].resize(2);
  V2UC longRow = a;
  longRow[2].resize(9, 7);
  for (const Surface& s : {Surface(a, a, wide), Surface(a, tall, a), Surface(shortRow, a, a), Surface(V2UC{}),
                           Surface(CreateV2UC(0, 3)), Surface(0, 5), Surface(5, -1), Surface(-3, -3),
                           Surface(1 << 16, 1 << 15)}) {
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.width(), 0);
    EXPECT_EQ(s.height(), 0);
    V2UC R = a, G = a, B = a;
    s.ToPlanes(R, G, B);
    EXPECT_TRUE(R.empty() && G.empty() && B.empty());
  }
  // Rows longer than row 0 are read up to its width.
  EXPECT_EQ(Surface(longRow, a, a).width(), 4);
}

TEST(Surface, PixelsOutsideReadBlackAndIgnoreWrites) {
  Surface s(3, 2, Colour{9, 8, 7});
  const Surface before = s;
  for (const auto& [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
    s.Set(x, y, kWhite);
    EXPECT_EQ(s.At(x, y), kBlack);
  }
  EXPECT_EQ(s, before);
  EXPECT_EQ(s.At(2, 1), (Colour{9, 8, 7}));
  s.Set(2, 1, kWhite);
  EXPECT_EQ(s.At(2, 1), kWhite);
}

// A surface whose pixel (x, y) is red 3x + y, green 7y, blue x ^ y.
Surface Pattern(int W, int H) {
  Surface s(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      s.Set(x, y,
            {static_cast<uint8_t>(3 * x + y), static_cast<uint8_t>(7 * y), static_cast<uint8_t>(x ^ y)});
  return s;
}

TEST(SurfacePng, ReadsBackAsWritten) {
  ScratchFolder dir("tavrel_surface");
  const Surface s = Pattern(37, 11);
  ASSERT_TRUE(SurfaceToPng(s, dir / "p.png"));
  V2UC IM, IR, IG, IB;
  ASSERT_TRUE(BmpToV2UC(dir / "p.png", IM, IR, IG, IB));
  EXPECT_EQ(Surface(IR, IG, IB), s);
}

TEST(SurfacePng, FailedWritesLeaveTheOldFile) {
  ScratchFolder dir("tavrel_surface");
  const std::string target = dir / "old.png";
  WriteBytes(target, {1, 2, 3});
  EXPECT_FALSE(SurfaceToPng(Surface(), target));
  EXPECT_FALSE(SurfaceToPng(Pattern(2, 2), dir / "missing/x.png"));
  EXPECT_FALSE(SurfaceToPng(Pattern(2, 2), ""));
  fs::create_directory(dir / "taken.png");
  EXPECT_FALSE(SurfaceToPng(Pattern(2, 2), dir / "taken.png"));
  EXPECT_TRUE(fs::is_directory(dir / "taken.png"));
  EXPECT_EQ(ReadBytes(target), (std::vector<unsigned char>{1, 2, 3}));
  // A successful write replaces it, and leaves no temporary file behind.
  ASSERT_TRUE(SurfaceToPng(Pattern(2, 2), target));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// PIL, an independent decoder, reads the file when it is installed (Debian's
// python3-pil, as for the test corpus).
TEST(SurfacePng, IndependentDecoderReadsWrittenFiles) {
  if (!fs::exists("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import PIL, numpy' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no /usr/bin/python3 with PIL and numpy";
  }
  ScratchFolder dir("tavrel_surface");
  ASSERT_TRUE(SurfaceToPng(Pattern(37, 11), dir / "p.png"));
  const std::string script =
      "import sys, numpy as np; from PIL import Image\n"
      "im = Image.open(sys.argv[1]); assert im.mode == 'RGB' and im.size == (37, 11), (im.mode, im.size)\n"
      "assert [round(d) for d in im.info.get('dpi')] == [96, 96], im.info\n"
      "y, x = np.mgrid[0:11, 0:37]\n"
      "a = np.asarray(im).astype(int)\n"
      "assert np.array_equal(a[..., 0], (3 * x + y) & 255)\n"
      "assert np.array_equal(a[..., 1], 7 * y)\n"
      "assert np.array_equal(a[..., 2], x ^ y)\n";
  WriteBytes(dir / "check.py", std::vector<unsigned char>(script.begin(), script.end()));
  const std::string command = "/usr/bin/python3 '" + (dir / "check.py") + "' '" + (dir / "p.png") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace tavrel
