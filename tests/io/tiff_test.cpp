// TIFF files: the corpus made by tests/data/make_tiff.py (PIL and
// ImageMagick), page selection and stacks, 16-bit and float pages, writers,
// and damaged files.
#include <tavrel/io/tiff.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <tavrel/io/bmp.h>
#include <tavrel/io/detail/tiff_decode.h>
#include <tavrel/io/file_error.h>
#include "support/io_files.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ExpectSystemFileError;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

const std::string kDir = std::string(TAVREL_TEST_DATA_DIR) + "/tiff/";
std::string Corpus(const std::string& name) { return kDir + name; }

// The patterns of make_tiff.py.
constexpr int kW = 23, kH = 17;
int Grey(int x, int y, int page = 0) { return (x * 11 + y * 23 + 5 + 29 * page) & 255; }
int Grey16(int x, int y) { return (x * 2741 + y * 4093 + 17) & 65535; }
float Float(int x, int y) {
  if (x == kW - 1 && y == kH - 1) return std::numeric_limits<float>::infinity();
  return static_cast<float>((x - 6) * 1.25 + y * 0.5);
}
// Colours as (first byte, second, third) = (blue, green, red).
using Bgr = std::array<int, 3>;
Bgr Colour(int x, int y) {
  return {(255 - x * 9 - y * 17) & 255, (x * 5 + y * 31 + 60) & 255, (x * 13 + y * 7) & 255};
}
Bgr Smooth(int x, int y) { return {40 + y * 8, 200 - x * 4, x * 8 + y * 4}; }
Bgr GreyBgr(int x, int y) { return {Grey(x, y), Grey(x, y), Grey(x, y)}; }
Bgr HighByte(int x, int y) {
  const int v = Grey16(x, y) >> 8;
  return {v, v, v};
}
Bgr Bilevel(int x, int y) {
  const int v = (x + y) % 3 == 0 ? 255 : 0;
  return {v, v, v};
}
Bgr Zero(int, int) { return {0, 0, 0}; }
int Alpha(int x, int y) { return (x * 37 + y * 11) & 255; }

// 16-bit patterns, as (blue, green, red) and alpha.
Bgr Colour16(int x, int y) {
  return {(65535 - x * 1777 - y * 2333) & 65535, (x * 1013 + y * 4099 + 30000) & 65535,
          (x * 2741 + y * 977 + 100) & 65535};
}
int Alpha16(int x, int y) { return (x * 3001 + y * 7919) & 65535; }
Bgr High(Bgr c) { return {c[0] >> 8, c[1] >> 8, c[2] >> 8}; }

// Associated alpha as the generator stores it (colour x alpha / max, rounded)
// and as a reader must give it back: the stored value x max / alpha, rounded
// and capped at max; a pixel of alpha 0 keeps its stored colour.
Bgr Unpremultiplied(Bgr c, int a, int max) {
  for (int& v : c) {
    const int64_t stored = (int64_t{v} * a + max / 2) / max;
    v = a == 0 ? static_cast<int>(stored)
               : static_cast<int>(std::min<int64_t>(max, (stored * max + a / 2) / a));
  }
  return c;
}

struct CorpusCase {
  const char* file;
  int w, h;
  std::function<Bgr(int, int)> expected;
  int tolerance;
  bool sixteen_bit;                              // TiffMPToV2UC gives -10
  std::function<int(int, int)> alpha = nullptr;  // the fourth byte of a Bgra32 page, if the page has one
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

const CorpusCase kCorpus[] = {
    {"grey8.tif", kW, kH, GreyBgr, 0, false},
    {"grey8_lzw.tif", kW, kH, GreyBgr, 0, false},
    {"grey8_deflate.tif", kW, kH, GreyBgr, 0, false},
    {"grey8_packbits.tif", kW, kH, GreyBgr, 0, false},
    {"grey8_strips4_lzw.tif", kW, kH, GreyBgr, 0, false},
    {"grey8_miniswhite.tif", kW, kH,
     [](int x, int y) {
       return Bgr{255 - Grey(x, y), 255 - Grey(x, y), 255 - Grey(x, y)};
     },
     0, false},
    {"palette.tif", kW, kH, GreyBgr, 0, false},  // indices, whatever the palette
    {"tiled_grey8.tif", 40, 35, [](int x, int y) { return GreyBgr(x, y); }, 0, false},
    {"rgb.tif", kW, kH, Colour, 0, false},
    {"rgb_lzw_predictor.tif", kW, kH, Colour, 0, false},
    {"tiled_rgb_deflate.tif", 40, 35, Colour, 0, false},
    // Straight alpha: the stored colour, whatever the alpha (0 included).
    {"rgba.tif", kW, kH, Colour, 0, false, Alpha},
    {"rgba_lzw.tif", kW, kH, Colour, 0, false, Alpha},
    {"rgba_planar.tif", kW, kH, Colour, 0, false, Alpha},
    // An extra sample of unspecified meaning leaves the colour alone.
    {"rgbx.tif", kW, kH, Colour, 0, false, Alpha},
    {"grey_alpha.tif", kW, kH, GreyBgr, 0, false, Alpha},
    // Associated alpha: divided out.
    {"rgba_assoc.tif", kW, kH, [](int x, int y) { return Unpremultiplied(Colour(x, y), Alpha(x, y), 255); },
     0, false, Alpha},
    {"rgba_assoc_tiled_planar.tif", 40, 35,
     [](int x, int y) { return Unpremultiplied(Colour(x, y), Alpha(x, y), 255); }, 0, false, Alpha},
    // 16-bit colour: the high byte of every sample.
    {"rgb16.tif", kW, kH, [](int x, int y) { return High(Colour16(x, y)); }, 0, false},
    {"rgb16_tiled_planar_be.tif", 40, 35, [](int x, int y) { return High(Colour16(x, y)); }, 0, false},
    {"rgba16.tif", kW, kH, [](int x, int y) { return High(Colour16(x, y)); }, 0, false,
     [](int x, int y) { return Alpha16(x, y) >> 8; }},
    {"rgba16_assoc_tiled.tif", kW, kH,
     [](int x, int y) { return High(Unpremultiplied(Colour16(x, y), Alpha16(x, y), 65535)); }, 0, false,
     [](int x, int y) { return Alpha16(x, y) >> 8; }},
    {"rgb_jpeg.tif", kW, kH, Smooth, 12, false},
    {"ycbcr_jpeg.tif", kW, kH, Smooth, 12, false},
    {"bilevel_g4.tif", kW, kH, Bilevel, 0, false},
    {"grey16.tif", kW, kH, HighByte, 0, true},
    {"grey16_be.tif", kW, kH, HighByte, 0, true},
    {"float32.tif", kW, kH, Zero, 0, false},  // a layout the planes do not convert
};

class TiffCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(TiffCorpus, PlanesHoldWhatTheEncoderDrew) {
  const CorpusCase& c = GetParam();
  V2UC IM, IR, IG, IB;
  int number = 0;
  EXPECT_EQ(TiffMPToV2UC(Corpus(c.file), number, IM, IR, IG, IB), c.sixteen_bit ? -10 : 1);
  ASSERT_EQ(GetW(IM), c.w);
  ASSERT_EQ(GetH(IM), c.h);
  for (const V2UC* plane : {&IR, &IG, &IB}) {
    ASSERT_EQ(GetW(*plane), c.w);
    ASSERT_EQ(GetH(*plane), c.h);
  }
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      const Bgr e = c.expected(x, y);
      const int got[4] = {IR[y][x], IG[y][x], IB[y][x], IM[y][x]};
      const int want[4] = {e[0], e[1], e[2], (e[0] + e[1] + e[2]) / 3};
      for (int k = 0; k < 4; ++k) {
        ASSERT_LE(std::abs(got[k] - want[k]), c.tolerance) << "plane " << k << " at " << x << ", " << y;
      }
    }
  }
  // The picture reader takes the same first page.
  EXPECT_EQ(BmpToV2UC(Corpus(c.file), 3), IM);
  // Alpha is kept in the decoded picture as stored.
  if (c.alpha) {
    Bitmap bmp;
    ASSERT_EQ(detail::DecodeTiffPage(Corpus(c.file), 0, bmp), detail::TiffDecodeResult::Decoded);
    ASSERT_EQ(bmp.layout, PixelLayout::Bgra32);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) ASSERT_EQ(bmp.row(y)[4 * x + 3], c.alpha(x, y)) << x << ", " << y;
    }
  }
}

// Test names from the file names: "rgba16_assoc_tiled.tif" gives rgba16_assoc_tiled.
std::string CorpusName(const ::testing::TestParamInfo<CorpusCase>& info) {
  std::string name = info.param.file;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Files, TiffCorpus, ::testing::ValuesIn(kCorpus), CorpusName);

TEST(TiffPages, SixteenBitPagesReadUnchanged) {
  for (const char* file : {"grey16.tif", "grey16_be.tif"}) {
    const V2I im = TiffToV2I(Corpus(file));
    ASSERT_EQ(GetW(im), kW) << file;
    ASSERT_EQ(GetH(im), kH) << file;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) ASSERT_EQ(im[y][x], Grey16(x, y)) << file << " " << x << ", " << y;
    }
  }
}

TEST(TiffPages, FloatPagesClampNegativesAndInfinity) {
  const V2D im = TiffToV2D(Corpus("float32.tif"));
  ASSERT_EQ(GetW(im), kW);
  ASSERT_EQ(GetH(im), kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double f = Float(x, y);
      const double want = f < 0 ? 0.0 : std::isinf(f) ? 3.4028234663852886e+38 : f;
      ASSERT_EQ(im[y][x], want) << x << ", " << y;
    }
  }
  EXPECT_EQ(im[0][0], 0.0);  // (0 - 6) x 1.25 = -7.5
  EXPECT_EQ(im[kH - 1][kW - 1], static_cast<double>(FLT_MAX));
}

TEST(TiffPages, OtherLayoutsGiveEmptyDeepImages) {
  EXPECT_TRUE(TiffToV2I(Corpus("grey8.tif")).empty());
  EXPECT_TRUE(TiffToV2I(Corpus("float32.tif")).empty());
  EXPECT_TRUE(TiffToV2I(Corpus("rgb.tif")).empty());
  EXPECT_TRUE(TiffToV2D(Corpus("grey16.tif")).empty());
  EXPECT_TRUE(TiffToV2D(Corpus("grey8.tif")).empty());
}

TEST(TiffMPToV2UC, PageNumberIsClampedAndWrittenBack) {
  struct Case {
    int number, page;
  };
  for (const Case c : {Case{7, 2}, Case{-1, 0}, Case{1, 1}, Case{2, 2}, Case{INT32_MIN, 0}}) {
    V2UC IM, IR, IG, IB;
    int number = c.number;
    EXPECT_EQ(TiffMPToV2UC(Corpus("pages3.tif"), number, IM, IR, IG, IB), 3) << c.number;
    EXPECT_EQ(number, c.page);
    ASSERT_EQ(GetW(IM), kW);
    EXPECT_EQ(IM[4][5], Grey(5, 4, c.page)) << c.number;
  }
}

TEST(TiffMPToV2UC, NoFileOrNoPageGivesZeroAndTouchesNothing) {
  ScratchFolder dir("tavrel_tiff");
  // A TIFF header whose first directory offset is 0: a file without pages.
  WriteBytes(dir / "empty.tif", {'I', 'I', 42, 0, 0, 0, 0, 0});
  for (const std::string& fn : {dir / "missing.tif", dir / "empty.tif", dir.path().string()}) {
    V2UC IM{{1}}, IR, IG, IB;
    int number = 5;
    EXPECT_EQ(TiffMPToV2UC(fn, number, IM, IR, IG, IB), 0) << fn;
    EXPECT_EQ(number, 5);
    EXPECT_EQ(IM, V2UC{{1}});
  }
  EXPECT_EQ(TiffMPGetZ(dir / "empty.tif"), 0);
  EXPECT_EQ(TiffMPGetZ(dir / "missing.tif"), 0);
  int W = -1, H = -1, Z = -1;
  EXPECT_FALSE(TiffMPGetWHZ(dir / "missing.tif", W, H, Z));
  EXPECT_EQ(W, -1);
  Bitmap bmp;
  EXPECT_EQ(detail::DecodeTiffPage(dir / "empty.tif", 0, bmp), detail::TiffDecodeResult::NoPage);
  EXPECT_TRUE(BmpToV2UC(dir / "empty.tif", 3).empty());
}

TEST(TiffStacks, CountsAndSizes) {
  EXPECT_EQ(TiffMPGetZ(Corpus("pages10.tif")), 10);
  EXPECT_EQ(TiffMPGetZ(Corpus("grey8.tif")), 1);
  int W = 0, H = 0, Z = 0;
  EXPECT_TRUE(TiffMPGetWHZ(Corpus("pages3_mixed.tif"), W, H, Z));
  EXPECT_EQ(W, kW);
  EXPECT_EQ(H, kH);
  EXPECT_EQ(Z, 3);
  EXPECT_TRUE(TiffMPGetWHZ(Corpus("tiled_rgb_deflate.tif"), W, H, Z));
  EXPECT_EQ(W, 40);
  EXPECT_EQ(H, 35);
  EXPECT_EQ(Z, 1);
}

TEST(TiffStacks, VolumeHoldsEveryPage) {
  const V3UC vol = TiffMPToV3UC(Corpus("pages3.tif"));
  ASSERT_EQ(GetZ(vol), 3);
  ASSERT_EQ(GetW(vol), kW);
  ASSERT_EQ(GetH(vol), kH);
  for (int z = 0; z < 3; ++z) {
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) ASSERT_EQ(vol[z][y][x], Grey(x, y, z));
    }
  }
}

TEST(TiffStacks, SinglePageOrMixedSizesGiveNothing) {
  EXPECT_TRUE(TiffMPToV3UC(Corpus("grey8.tif")).empty());
  EXPECT_TRUE(TiffMPToV3UC(Corpus("pages3_mixed.tif")).empty());
  EXPECT_TRUE(TiffMPToV3UC(Corpus("missing.tif")).empty());

  int W = -1, H = -1, Z = -1;
  EXPECT_TRUE(TiffMPToI(Corpus("grey8.tif"), W, H, Z).empty());
  EXPECT_TRUE(TiffMPToI(Corpus("grey8.tif"), W, H, Z, 0, 1).empty());
  EXPECT_EQ(Z, 1);
  // The sizes of page 0 and the page count are set before page 1 is refused.
  W = H = Z = -1;
  EXPECT_TRUE(TiffMPToI(Corpus("pages3_mixed.tif"), W, H, Z).empty());
  EXPECT_EQ(W, kW);
  EXPECT_EQ(H, kH);
  EXPECT_EQ(Z, 3);
  W = H = Z = -1;
  EXPECT_TRUE(TiffMPToI(Corpus("missing.tif"), W, H, Z, 0, 2).empty());
  EXPECT_EQ(Z, -1);
}

TEST(TiffStacks, WindowRules) {
  struct Case {
    int nbimstart, nbim;
    int first, count;  // pages expected
  };
  const Case cases[] = {
      {8, 4, 6, 4},                                                // runs past the end: moved back
      {0, 20, 0, 10},                                              // more than the file: all pages
      {0, 10, 0, 10}, {2, 3, 2, 3}, {9, 1, 9, 1}, {-3, 4, 0, 10},  // negative start: all pages
      {15, 2, 8, 2},
  };
  for (const Case& c : cases) {
    int W = 0, H = 0, Z = 0;
    const std::vector<int> stack = TiffMPToI(Corpus("pages10.tif"), W, H, Z, c.nbimstart, c.nbim);
    ASSERT_EQ(Z, c.count) << c.nbimstart << ", " << c.nbim;
    ASSERT_EQ(W, kW);
    ASSERT_EQ(H, kH);
    ASSERT_EQ(stack.size(), static_cast<std::size_t>(kW) * kH * c.count);
    for (int k = 0; k < c.count; ++k) {
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          ASSERT_EQ(stack[(static_cast<std::size_t>(k) * kH + y) * kW + x], Grey(x, y, c.first + k))
              << c.nbimstart << ", " << c.nbim << " page " << k;
        }
      }
    }
  }
  int W = 0, H = 0, Z = -1;
  EXPECT_TRUE(TiffMPToI(Corpus("pages10.tif"), W, H, Z, 3, 0).empty());
  EXPECT_EQ(Z, 0);
  const std::vector<int> all = TiffMPToI(Corpus("pages10.tif"), W, H, Z);
  EXPECT_EQ(Z, 10);
  EXPECT_EQ(all, TiffMPToI(Corpus("pages10.tif"), W, H, Z, 0, 10));
}

TEST(TiffWriters, VolumeRoundTripsThroughMultiPageFile) {
  ScratchFolder dir("tavrel_tiff");
  std::mt19937 rng(20240611);
  V3UC vol(5, V2UC(31, VUC(29)));
  for (auto& plane : vol) {
    for (auto& row : plane) {
      for (auto& v : row) v = static_cast<uint8_t>(rng());
    }
  }
  const std::string fn = dir / "stack.tif";
  ASSERT_TRUE(V3UCToTiffMP(vol, fn));
  EXPECT_EQ(TiffMPToV3UC(fn), vol);
  int W = 0, H = 0, Z = 0;
  EXPECT_TRUE(TiffMPGetWHZ(fn, W, H, Z));
  EXPECT_EQ(W, 29);
  EXPECT_EQ(H, 31);
  EXPECT_EQ(Z, 5);
  V2UC IM, IR, IG, IB;
  int number = 3;
  EXPECT_EQ(TiffMPToV2UC(fn, number, IM, IR, IG, IB), 5);
  EXPECT_EQ(IR, vol[3]);
  EXPECT_EQ(IB, vol[3]);
  // Only the target is left in the folder: the temporary file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(TiffWriters, RaggedPlanesArePaddedAndDegenerateVolumesRefused) {
  ScratchFolder dir("tavrel_tiff");
  const V3UC ragged = {{{1, 2, 3}, {4, 5, 6}}, {{7}, {8, 9, 10, 11}}, {{12, 13, 14}}};
  ASSERT_TRUE(V3UCToTiffMP(ragged, dir / "r.tif"));
  const V3UC want = {{{1, 2, 3}, {4, 5, 6}}, {{7, 0, 0}, {8, 9, 10}}, {{12, 13, 14}, {0, 0, 0}}};
  EXPECT_EQ(TiffMPToV3UC(dir / "r.tif"), want);

  for (const V3UC& bad : {V3UC{}, V3UC{V2UC{}}, V3UC{V2UC{VUC{}}}}) {
    EXPECT_FALSE(V3UCToTiffMP(bad, dir / "bad.tif"));
  }
  EXPECT_FALSE(V2IToTiff16bits(V2I{}, dir / "bad.tif"));
  EXPECT_FALSE(V2IToTiff16bits(V2I{VI{}}, dir / "bad.tif"));
  EXPECT_FALSE(fs::exists(dir / "bad.tif"));
}

TEST(TiffWriters, SixteenBitValuesKeepTheirLow16Bits) {
  ScratchFolder dir("tavrel_tiff");
  const V2I values = {{0, 300, 65535, 65536, -1}, {70000, -65536, 256, 1, 32768}};
  const V2I stored = {{0, 300, 65535, 0, 65535}, {70000 - 65536, 0, 256, 1, 32768}};
  const std::string fn = dir / "deep.tif";
  ASSERT_TRUE(V2IToTiff16bits(values, fn));
  EXPECT_EQ(TiffToV2I(fn), stored);
  // Read as byte planes it is a 16-bit grey page: high bytes, and -10.
  V2UC IM, IR, IG, IB;
  int number = 0;
  EXPECT_EQ(TiffMPToV2UC(fn, number, IM, IR, IG, IB), -10);
  EXPECT_EQ(IM[0][2], 255);
  EXPECT_EQ(IM[0][1], 1);  // 300 = 0x012C
  EXPECT_EQ(IM[1][4], 128);
}

TEST(TiffWriters, ReplaceAnExistingFileAndFailWithFileError) {
  ScratchFolder dir("tavrel_tiff");
  const std::string fn = dir / "out.tif";
  WriteBytes(fn, {'o', 'l', 'd'});
  ASSERT_TRUE(V2IToTiff16bits(V2I{{1, 2}}, fn));
  EXPECT_EQ(TiffToV2I(fn), (V2I{{1, 2}}));

  const std::string nowhere = dir / "no/such/folder/out.tif";
  ExpectSystemFileError([&] { V2IToTiff16bits(V2I{{1}}, nowhere); }, nowhere, ENOENT);
  ExpectSystemFileError([&] { V3UCToTiffMP(V3UC{{{1}}}, nowhere); }, nowhere, ENOENT);
  // A folder in the target's place is left as it is.
  fs::create_directory(dir / "taken.tif");
  ExpectSystemFileError([&] { V3UCToTiffMP(V3UC{{{1}}}, dir / "taken.tif"); }, dir / "taken.tif", EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "taken.tif"));
}

// The written files read back with PIL, an independent decoder, when it is
// installed (Debian's python3-pil, as for the corpus).
TEST(TiffWriters, IndependentDecoderReadsWrittenFiles) {
  if (!fs::exists("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import PIL, numpy' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no /usr/bin/python3 with PIL and numpy";
  }
  ScratchFolder dir("tavrel_tiff");
  V3UC vol(3, V2UC(5, VUC(7)));
  for (int z = 0; z < 3; ++z)
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) vol[z][y][x] = static_cast<uint8_t>(z * 50 + y * 7 + x);
  ASSERT_TRUE(V3UCToTiffMP(vol, dir / "stack.tif"));
  ASSERT_TRUE(V2IToTiff16bits(V2I{{0, 300, 65535, 65536, -1}}, dir / "deep.tif"));
  const std::string script =
      "import sys, numpy as np; from PIL import Image\n"
      "im = Image.open(sys.argv[1]); assert im.n_frames == 3 and im.mode == 'L' and im.size == (7, 5)\n"
      "assert im.info.get('dpi') == (96.0, 96.0)\n"
      "y, x = np.mgrid[0:5, 0:7]\n"
      "for z in range(3):\n"
      "    im.seek(z); assert np.array_equal(np.asarray(im), z * 50 + y * 7 + x), z\n"
      "d = Image.open(sys.argv[2]); assert d.mode == 'I;16'\n"
      "assert np.asarray(d).tolist() == [[0, 300, 65535, 0, 65535]]\n";
  WriteBytes(dir / "check.py", std::vector<unsigned char>(script.begin(), script.end()));
  const std::string command = "/usr/bin/python3 '" + (dir / "check.py") + "' '" + (dir / "stack.tif") +
                              "' '" + (dir / "deep.tif") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// Every reader, as a call that either returns or throws.
const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> kReaders = {
    {"TiffMPGetZ", [](const std::string& fn) { TiffMPGetZ(fn); }},
    {"TiffMPGetWHZ",
     [](const std::string& fn) {
       int W, H, Z;
       TiffMPGetWHZ(fn, W, H, Z);
     }},
    {"TiffMPToV2UC",
     [](const std::string& fn) {
       V2UC IM, IR, IG, IB;
       int number = 1;
       TiffMPToV2UC(fn, number, IM, IR, IG, IB);
     }},
    {"TiffMPToV3UC", [](const std::string& fn) { TiffMPToV3UC(fn); }},
    {"TiffMPToI",
     [](const std::string& fn) {
       int W, H, Z;
       TiffMPToI(fn, W, H, Z);
     }},
    {"TiffToV2I", [](const std::string& fn) { TiffToV2I(fn); }},
    {"TiffToV2D", [](const std::string& fn) { TiffToV2D(fn); }},
};

TEST(TiffErrors, FileThatIsNoTiffThrowsFileError) {
  ScratchFolder dir("tavrel_tiff");
  WriteBytes(dir / "text.tif", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(dir / "short.tif", {'I', 'I'});
  // TIFF signature, then a first directory beyond the end of the file.
  WriteBytes(dir / "broken.tif", {'M', 'M', 0, 42, 0, 0, 1, 0});
  const std::string bmp = std::string(TAVREL_TEST_DATA_DIR) + "/bmp/rgb24.bmp";
  for (const std::string& fn : {dir / "text.tif", dir / "short.tif", dir / "broken.tif", bmp}) {
    for (const auto& [name, read] : kReaders) {
      EXPECT_THROW(read(fn), FileError) << name << " " << fn;
    }
  }
  // Something that exists but is no regular file is not opened (a FIFO
  // would block the reader).
  ASSERT_EQ(::mkfifo((dir / "fifo.tif").c_str(), 0600), 0);
  for (const auto& [name, read] : kReaders) EXPECT_THROW(read(dir / "fifo.tif"), FileError) << name;
  try {
    TiffMPGetZ(dir / "fifo.tif");
  } catch (const FileError& e) {
    EXPECT_EQ(e.reason(), "cannot be opened for reading: not a regular file");
    EXPECT_FALSE(e.code());
  }
  try {
    TiffMPGetZ(dir / "text.tif");
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), dir / "text.tif");
  }
  Bitmap out;
  EXPECT_EQ(detail::DecodeTiffPage(bmp, 0, out), detail::TiffDecodeResult::NotTiff);
  EXPECT_EQ(detail::DecodeTiffPage(dir / "broken.tif", 0, out), detail::TiffDecodeResult::Failed);
  EXPECT_EQ(detail::DecodeTiffPage(Corpus("grey8.tif"), 1, out), detail::TiffDecodeResult::NoPage);
  EXPECT_EQ(detail::DecodeTiffPage(Corpus("grey8.tif"), -1, out), detail::TiffDecodeResult::NoPage);
}

TEST(TiffErrors, TruncatedPixelDataIsRefusedNotZeroFilled) {
  ScratchFolder dir("tavrel_tiff");
  // grey8.tif holds its directory before the pixels: cutting the end keeps
  // a valid directory whose strip runs past the end of the file.
  const std::vector<unsigned char> bytes = ReadBytes(Corpus("grey8.tif"));
  ASSERT_LT((bytes[4] | bytes[5] << 8), 300);
  const std::string fn = dir / "cut.tif";
  WriteBytes(fn, std::vector<unsigned char>(bytes.begin(), bytes.end() - 50));
  V2UC IM, IR, IG, IB;
  int number = 0;
  EXPECT_THROW(TiffMPToV2UC(fn, number, IM, IR, IG, IB), FileError);
  // A damaged file is no failure of the system: the reason says what is wrong, without a system error.
  try {
    TiffMPToV2UC(fn, number, IM, IR, IG, IB);
  } catch (const FileError& e) {
    EXPECT_EQ(e.reason(), "cannot decode page 0");
    EXPECT_FALSE(e.code());
  }
  Bitmap out;
  EXPECT_EQ(detail::DecodeTiffPage(fn, 0, out), detail::TiffDecodeResult::Failed);
  // A corrupt TIFF is not handed to the BMP decoder: the picture reader fails.
  EXPECT_TRUE(BmpToV2UC(fn, 3).empty());
}

// A one-strip little-endian TIFF whose directory claims `w` x `h` pixels of
// `spp` 8-bit samples, followed by `data` bytes of strip data.
std::vector<unsigned char> HandMadeTiff(uint32_t w, uint32_t h, uint16_t spp, uint16_t compression,
                                        std::size_t data, uint16_t photometric = 0) {
  std::vector<unsigned char> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&f](uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) f.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  if (photometric == 0) photometric = spp == 3 ? 2 : 1;
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[] = {{256, 4, w},           {257, 4, h},           {258, 3, 8},
                 {259, 3, compression}, {262, 3, photometric}, {273, 4, 0},
                 {277, 3, spp},         {278, 4, h},           {279, 4, static_cast<uint32_t>(data)}};
  const uint32_t data_at = 8 + 2 + 12 * std::size(entries) + 4;
  put(std::size(entries), 2);
  for (const auto& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(1, 4);
    put(e.tag == 273 ? data_at : e.value, 4);
  }
  put(0, 4);
  f.resize(f.size() + data, 0x55);
  return f;
}

TEST(TiffErrors, HugeClaimsAreRefusedBeforeDecoding) {
  ScratchFolder dir("tavrel_tiff");
  struct Case {
    const char* what;
    uint32_t w, h;
    uint16_t spp, compression, photometric;
    detail::TiffDecodeResult result = detail::TiffDecodeResult::Failed;
  };
  const Case cases[] = {
      {"more than 2^30 pixels", 65536, 65536, 1, 1, 0, detail::TiffDecodeResult::TooLarge},
      {"2^30 pixels in rows of one", 1, 1 << 30, 1, 1, 0, detail::TiffDecodeResult::TooLarge},
      {"uncompressed strip far shorter than the page", 30000, 30000, 1, 1, 0},
      {"Deflate strip that cannot expand to the page", 30000, 30000, 1, 8, 0},
      {"colour page through RGBA", 30000, 30000, 3, 5, 0},
      // Separated with one sample: a layout that reads as zero planes, which
      // would be as large as the page claims.
      {"undecodable layout", 1, 10000000, 1, 1, 5},
  };
  // The same directory with a strip that holds the page reads fine.
  WriteBytes(dir / "ok.tif", HandMadeTiff(16, 8, 1, 1, 128));
  const V2UC ok = BmpToV2UC(dir / "ok.tif", 3);
  ASSERT_EQ(GetW(ok), 16);
  EXPECT_EQ(ok[7][15], 0x55);
  WriteBytes(dir / "zeros.tif", HandMadeTiff(16, 8, 1, 1, 128, 5));
  EXPECT_EQ(BmpToV2UC(dir / "zeros.tif", 3), V2UC(8, VUC(16, 0)));
  for (const Case& c : cases) {
    const std::string fn = dir / "huge.tif";
    WriteBytes(fn, HandMadeTiff(c.w, c.h, c.spp, c.compression, 64, c.photometric));
    V2UC IM, IR, IG, IB;
    int number = 0;
    EXPECT_THROW(TiffMPToV2UC(fn, number, IM, IR, IG, IB), FileError) << c.what;
    Bitmap bmp;
    EXPECT_EQ(detail::DecodeTiffPage(fn, 0, bmp), c.result) << c.what;
    EXPECT_TRUE(bmp.data.empty());
  }
}

// A forged stack: `pages` directories of w x h uncompressed 8-bit grey that
// all point at the one strip stored in the file.
std::vector<unsigned char> SharedStripStack(uint32_t w, uint32_t h, int pages) {
  std::vector<unsigned char> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
  auto put = [&f](uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) f.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  auto patch = [&f](std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  f.resize(8 + static_cast<std::size_t>(w) * h, 0x33);
  std::size_t link = 4;  // where the offset of the next directory goes
  for (int p = 0; p < pages; ++p) {
    patch(link, static_cast<uint32_t>(f.size()));
    const uint32_t entries[][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1},
                                   {262, 3, 1}, {273, 4, 8}, {278, 4, h}, {279, 4, w * h}};
    put(std::size(entries), 2);
    for (const auto& e : entries) put(e[0], 2), put(e[1], 2), put(1, 4), put(e[2], 4);
    link = f.size();
    put(0, 4);
  }
  return f;
}

TEST(TiffErrors, PagesSharingTheirStripsAreRefusedByTheStackReaders) {
  ScratchFolder dir("tavrel_tiff");
  const std::string forged = dir / "forged.tif", genuine = dir / "genuine.tif";
  WriteBytes(forged, SharedStripStack(64, 64, 40));
  ASSERT_TRUE(V3UCToTiffMP(V3UC(40, V2UC(64, VUC(64, 0x33))), genuine));
  EXPECT_EQ(TiffMPToV3UC(genuine), V3UC(40, V2UC(64, VUC(64, 0x33))));
  EXPECT_THROW(TiffMPToV3UC(forged), FileError);
  int W = 0, H = 0, Z = 0;
  EXPECT_THROW(TiffMPToI(forged, W, H, Z), FileError);
  EXPECT_THROW(TiffMPToI(forged, W, H, Z, 5, 30), FileError);
  // One page of it, read alone, is a valid picture.
  V2UC IM, IR, IG, IB;
  int number = 3;
  EXPECT_EQ(TiffMPToV2UC(forged, number, IM, IR, IG, IB), 40);
  EXPECT_EQ(IM, V2UC(64, VUC(64, 0x33)));
}

// Truncations and random byte damage of every corpus file: each reader
// returns or throws FileError, libtiff prints nothing, and the picture reader
// gives a picture or nothing. Run under AddressSanitizer in CI.
TEST(TiffErrors, DamagedCopiesNeverCrashOrPrint) {
  ScratchFolder dir("tavrel_tiff");
  std::mt19937 rng(977);
  const std::string fn = dir / "damaged.tif";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kDir)) {
    const std::vector<unsigned char> good = ReadBytes(entry.path().string());
    std::vector<std::vector<unsigned char>> copies;
    for (std::size_t len : {std::size_t{4}, std::size_t{8}, std::size_t{16}, good.size() / 3, good.size() / 2,
                            good.size() - 16, good.size() - 1}) {
      copies.emplace_back(good.begin(),
                          good.begin() + static_cast<std::ptrdiff_t>(std::min(len, good.size())));
    }
    for (int k = 0; k < 24; ++k) {
      std::vector<unsigned char> bad = good;
      const int flips = 1 + static_cast<int>(rng() % 6);
      for (int f = 0; f < flips; ++f) {
        // Bias towards the header and directories, where damage matters most.
        const std::size_t at =
            (rng() % 2) ? rng() % std::min<std::size_t>(bad.size(), 16) : rng() % bad.size();
        bad[at] = static_cast<unsigned char>(rng());
      }
      copies.push_back(std::move(bad));
    }
    for (const auto& copy : copies) {
      WriteBytes(fn, copy);
      ::testing::internal::CaptureStderr();
      for (const auto& [name, read] : kReaders) {
        try {
          read(fn);
        } catch (const FileError&) {
        }
      }
      const V2UC im = BmpToV2UC(fn, 3);
      const std::string printed = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(printed, "") << entry.path();
      if (!im.empty()) {
        EXPECT_GT(GetW(im), 0);
      }
    }
    ++files;
  }
  EXPECT_GE(files, 18);
}

}  // namespace
}  // namespace tavrel
