// Picture reading and writing: the BMP corpus of tests/data/bmp (made by
// tests/data/make_bmp_png.py with PIL and ImageMagick), hand-made BMP streams
// for what no encoder writes (RLE deltas, RLE4, odd masks, hostile headers),
// the plane conversions, and the 24-bit writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <tavrel/io/bmp.h>
#include <tavrel/io/detail/bmp_codec.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kBmpDir = std::string(TAVREL_TEST_DATA_DIR) + "/bmp/";
constexpr int kW = 13;  // size of every corpus picture
constexpr int kH = 7;

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The patterns the corpus script draws, pixel (x, y).
uint8_t Grey(int x, int y) { return (x * 19 + y * 37) & 255; }
uint8_t Blue(int x, int y) { return (x * 19 + y * 37) & 255; }
uint8_t Green(int x, int y) { return (x * 7 + y * 53 + 100) & 255; }
uint8_t Red(int x, int y) { return (255 - x * 11 - y * 29) & 255; }
uint8_t Index(int x, int y) { return (x * 23 + y * 41 + 3) & 255; }

template <class F>
V2UC Draw(F f) {
  V2UC im = CreateV2UC(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) im[y][x] = static_cast<uint8_t>(f(x, y));
  return im;
}

// Palette indices an encoder chose, saved by the script beside the file.
V2UC Sidecar(const std::string& name) { return UCToV2UC(ReadBytes(kBmpDir + name + ".idx"), kW, kH); }

// A folder of its own for each test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("tavrel_bmp_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

// ---------------------------------------------------------------- BMP maker

void Put16(Bytes& b, std::size_t at, uint32_t v) {
  b[at] = v & 255;
  b[at + 1] = (v >> 8) & 255;
}
void Put32(Bytes& b, std::size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

struct BmpFields {
  uint32_t headerSize = 40;
  int32_t width = 2;
  int32_t height = 2;
  int bpp = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;  // written after a 40-byte header, or inside a longer one
  int paletteEntries = 0;
};

// A BMP file: headers, masks, a zero palette, then `pixels` as given.
Bytes MakeBmp(const BmpFields& s, const Bytes& pixels) {
  const std::size_t masksAfter = s.headerSize == 40 ? 4 * s.masks.size() : 0;
  const std::size_t entry = s.headerSize == 12 ? 3 : 4;
  const std::size_t offset = 14 + s.headerSize + masksAfter + entry * s.paletteEntries;
  Bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(offset + pixels.size()));
  Put32(b, 10, static_cast<uint32_t>(offset));
  Put32(b, 14, s.headerSize);
  if (s.headerSize == 12) {
    Put16(b, 18, static_cast<uint32_t>(s.width));
    Put16(b, 20, static_cast<uint32_t>(s.height));
    Put16(b, 22, 1);
    Put16(b, 24, s.bpp);
  } else {
    Put32(b, 18, static_cast<uint32_t>(s.width));
    Put32(b, 22, static_cast<uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, s.bpp);
    Put32(b, 30, s.compression);
    Put32(b, 34, static_cast<uint32_t>(pixels.size()));
    for (std::size_t k = 0; k < s.masks.size(); ++k) Put32(b, 54 + 4 * k, s.masks[k]);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

detail::DecodeStatus Status(const Bytes& file, Bitmap& bmp) {
  return detail::DecodeBmp(file.data(), file.size(), bmp);
}
bool Decode(const Bytes& file, Bitmap& bmp) { return Status(file, bmp) == detail::DecodeStatus::kDecoded; }

// ------------------------------------------------------------- the corpus

enum class Expect { Grey, Indices, Sidecar, Colour, Zeros };

struct CorpusCase {
  const char* file;
  Expect expect;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class BmpCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(BmpCorpus, ReadsWhatTheEncoderDrew) {
  const CorpusCase& c = GetParam();
  V2UC IM, IR, IG, IB;
  ASSERT_TRUE(BmpToV2UC(kBmpDir + c.file, IM, IR, IG, IB));
  const V2UC zero = CreateV2UC(kW, kH);
  switch (c.expect) {
    case Expect::Grey:
    case Expect::Indices:
    case Expect::Sidecar: {
      // Index bytes in all four planes, whatever the palette holds.
      const V2UC want = c.expect == Expect::Grey      ? Draw(Grey)
                        : c.expect == Expect::Indices ? Draw(Index)
                                                      : Sidecar(c.file);
      ASSERT_EQ(GetW(want), kW);
      EXPECT_EQ(IM, want);
      EXPECT_EQ(IR, want);
      EXPECT_EQ(IG, want);
      EXPECT_EQ(IB, want);
      break;
    }
    case Expect::Colour:
      EXPECT_EQ(IR, Draw(Blue));
      EXPECT_EQ(IG, Draw(Green));
      EXPECT_EQ(IB, Draw(Red));
      EXPECT_EQ(IM, Draw([](int x, int y) { return (Blue(x, y) + Green(x, y) + Red(x, y)) / 3; }));
      break;
    case Expect::Zeros:
      EXPECT_EQ(IM, zero);
      EXPECT_EQ(IR, zero);
      EXPECT_EQ(IG, zero);
      EXPECT_EQ(IB, zero);
      break;
  }
}

const CorpusCase kCorpus[] = {
    {"grey8_identity.bmp", Expect::Grey},
    {"topdown_grey8.bmp", Expect::Grey},
    {"pal8_scrambled.bmp", Expect::Indices},
    {"core8.bmp", Expect::Sidecar},
    {"rle8.bmp", Expect::Sidecar},
    {"rgb24.bmp", Expect::Colour},
    {"topdown_rgb24.bmp", Expect::Colour},
    {"core24.bmp", Expect::Colour},
    {"v5_rgb24.bmp", Expect::Colour},
    {"rgb32.bmp", Expect::Colour},
    {"v5_bitfields32.bmp", Expect::Colour},
    {"bw1.bmp", Expect::Zeros},
    {"pal4.bmp", Expect::Zeros},
    {"rgb565_16.bmp", Expect::Zeros},
};
INSTANTIATE_TEST_SUITE_P(Files, BmpCorpus, ::testing::ValuesIn(kCorpus));

TEST(BmpCorpus, SidecarIndicesAreNotTheGreyValues) {
  // Guards the sidecar cases above: the encoder's palette order differs from
  // the grey levels, so a decoder mapping through the palette would fail.
  EXPECT_NE(Sidecar("core8.bmp"), Draw(Grey));
}

TEST(BmpCorpus, ThirtyTwoBitPicturesKeepTheFourthByte) {
  Bitmap bmp;
  ASSERT_TRUE(Decode(ReadBytes(kBmpDir + "v5_bitfields32.bmp"), bmp));
  ASSERT_EQ(bmp.layout, PixelLayout::Bgra32);
  EXPECT_EQ(bmp.row(2)[4 * 5 + 3], (5 * 31 + 2 * 5 + 7) & 255);  // the drawn alpha
}

// ------------------------------------------- planes of one 24-bit pixel

struct ChanCase {
  int chan;
  uint8_t value;
};

TEST(BmpToV2UC, SelectorPicksThePlaneOfEachChannel) {
  // The pixel is stored as blue 10, green 20, red 31.
  const std::string file = kBmpDir + "pixel_10_20_31.bmp";
  V2UC IM, IR, IG, IB;
  ASSERT_TRUE(BmpToV2UC(file, IM, IR, IG, IB));
  EXPECT_EQ(IR, V2UC{{10}});
  EXPECT_EQ(IG, V2UC{{20}});
  EXPECT_EQ(IB, V2UC{{31}});
  EXPECT_EQ(IM, V2UC{{20}});  // (31 + 10 + 20) / 3 = 20.33
  for (const ChanCase c : {ChanCase{0, 31}, {1, 20}, {2, 10}, {3, 20}, {-1, 20}, {99, 20}}) {
    EXPECT_EQ(BmpToV2UC(file, c.chan), V2UC{{c.value}}) << "chan " << c.chan;
  }
  int W = -1, H = -1;
  EXPECT_EQ(BmpToI(file, W, H), std::vector<int>{20});
  EXPECT_EQ(W, 1);
  EXPECT_EQ(H, 1);
}

// ------------------------------------------------ bitmap to planes

Bitmap MakeBitmap(int W, int H, PixelLayout layout, Bytes data) {
  Bitmap b;
  b.width = W;
  b.height = H;
  b.layout = layout;
  b.data = std::move(data);
  return b;
}

TEST(BmpToV2UC, MeanOfTheThreeBytesRoundsDownAndIgnoresTheFourth) {
  for (PixelLayout layout : {PixelLayout::Bgr24, PixelLayout::Bgra32}) {
    const int n = Bitmap::BytesPerPixel(layout);
    const uint8_t px[3][4] = {{0, 0, 2, 200}, {1, 1, 2, 9}, {255, 255, 255, 255}};
    Bytes data;
    for (const auto& p : px) data.insert(data.end(), p, p + n);
    const Bitmap bmp = MakeBitmap(3, 1, layout, data);
    V2UC IM, IR, IG, IB;
    ASSERT_TRUE(BmpToV2UC(bmp, IM, IR, IG, IB));
    EXPECT_EQ(IM, (V2UC{{0, 1, 255}}));
    EXPECT_EQ(IR, (V2UC{{0, 1, 255}}));
    EXPECT_EQ(IB, (V2UC{{2, 2, 255}}));
    int W = 0, H = 0;
    EXPECT_EQ(BmpToUC(bmp, W, H), (Bytes{0, 1, 255}));
    EXPECT_EQ(BmpToI(bmp, W, H), (std::vector<int>{0, 1, 255}));
  }
}

TEST(BmpToV2UC, FlatArraysAreRowMajor) {
  const Bitmap bmp = MakeBitmap(3, 2, PixelLayout::Indexed8, {1, 2, 3, 4, 5, 6});
  int W = 0, H = 0;
  EXPECT_EQ(BmpToI(bmp, W, H), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(W, 3);
  EXPECT_EQ(H, 2);
}

TEST(BmpToV2UC, OtherLayoutGivesZerosEvenInOutputsThatHeldValues) {
  // Outputs holding an older picture must not leak its values into the result.
  V2UC IM(2, VUC(5, 7)), IR = IM, IG = IM, IB = IM;
  ASSERT_TRUE(BmpToV2UC(MakeBitmap(3, 4, PixelLayout::Other, {}), IM, IR, IG, IB));
  const V2UC zero = CreateV2UC(3, 4);
  EXPECT_EQ(IM, zero);
  EXPECT_EQ(IR, zero);
  EXPECT_EQ(IG, zero);
  EXPECT_EQ(IB, zero);
}

TEST(BmpToV2UC, BitmapWithMissingBytesOrNegativeSizeReadsAsZeros) {
  V2UC IM, IR, IG, IB;
  ASSERT_TRUE(BmpToV2UC(MakeBitmap(4, 4, PixelLayout::Bgr24, Bytes(10, 9)), IM, IR, IG, IB));
  EXPECT_EQ(IM, CreateV2UC(4, 4));
  ASSERT_TRUE(BmpToV2UC(MakeBitmap(-3, 2, PixelLayout::Indexed8, {}), IM, IR, IG, IB));
  EXPECT_EQ(GetW(IM), 0);
  int W = 0, H = 0;
  EXPECT_EQ(BmpToI(MakeBitmap(4, -4, PixelLayout::Indexed8, {}), W, H), std::vector<int>{});
}

// A caller-made bitmap may claim any size: one beyond the decoders' cap gives
// empty results instead of zero-filled planes that would exhaust memory.
TEST(BmpToV2UC, HugeCallerMadeBitmapGivesEmptyPlanesWithoutAllocating) {
  V2UC IM{{1}}, IR{{2}}, IG{{3}}, IB{{4}};
  for (const auto& [w, h] : {std::pair{1 << 20, 1 << 20}, {INT_MAX, INT_MAX}, {1, 1 << 26}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const Bitmap huge = MakeBitmap(w, h, PixelLayout::Other, {});
    ASSERT_TRUE(BmpToV2UC(huge, IM, IR, IG, IB));
    EXPECT_TRUE(IM.empty() && IR.empty() && IG.empty() && IB.empty());
    int W = -1, H = -1;
    EXPECT_TRUE(BmpToI(huge, W, H).empty());
    EXPECT_TRUE(BmpToUC(huge, W, H).empty());
    EXPECT_EQ(W, 0);
    EXPECT_EQ(H, 0);
  }
}

// --------------------------------------------- files that are no picture

TEST(BmpToV2UC, FilesThatAreNoPictureGiveFalseAndLeaveOutputsAlone) {
  TempDir dir;
  WriteBytes(dir / "empty.bmp", {});
  WriteBytes(dir / "text.bmp", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  WriteBytes(dir / "bm_only.bmp", Bytes{'B', 'M'});
  fs::create_directories(dir / "folder.bmp");
  ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);  // opening it for reading would block
  for (const std::string name :
       {"missing.bmp", "empty.bmp", "text.bmp", "bm_only.bmp", "folder.bmp", "fifo.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    V2UC IM{{1}}, IR{{2}}, IG{{3}}, IB{{4}};
    EXPECT_FALSE(BmpToV2UC(path, IM, IR, IG, IB));
    EXPECT_EQ(IM, V2UC{{1}});
    EXPECT_EQ(IB, V2UC{{4}});
    EXPECT_TRUE(BmpToV2UC(path, 3).empty());
    int W = -5, H = -6;
    EXPECT_TRUE(BmpToI(path, W, H).empty());
    EXPECT_EQ(W, -5);
    EXPECT_EQ(H, -6);
  }
  EXPECT_TRUE(BmpToV2UC(std::string(), 3).empty());
}

TEST(BmpToV2UC, FormatIsTakenFromTheContentNotTheName) {
  TempDir dir;
  fs::copy_file(kBmpDir + "rgb24.bmp", dir / "picture.png");
  EXPECT_EQ(BmpToV2UC(dir / "picture.png", 0), Draw(Red));
}

// TIFF files (tests/data/tiff, made by tests/data/make_tiff.py) come first.
uint8_t TiffGrey(int x, int y, int page) { return (x * 11 + y * 23 + 5 + 29 * page) & 255; }

TEST(BmpToV2UC, TiffFilesGiveTheirFirstPage) {
  const std::string tiff = std::string(TAVREL_TEST_DATA_DIR) + "/tiff/";
  for (const char* name : {"grey8.tif", "grey8_lzw.tif", "pages3.tif"}) {
    V2UC want = CreateV2UC(23, 17);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) want[y][x] = TiffGrey(x, y, 0);
    EXPECT_EQ(BmpToV2UC(tiff + name, 3), want) << name;
  }
  const V2UC red = BmpToV2UC(tiff + "rgb.tif", 0);
  ASSERT_EQ(GetH(red), 17);
  EXPECT_EQ(red[2][3], (3 * 13 + 2 * 7) & 255);
}

TEST(BmpToV2UC, BrokenTiffIsNotReadAsAnotherFormat) {
  TempDir dir;
  const Bytes tiff = ReadBytes(std::string(TAVREL_TEST_DATA_DIR) + "/tiff/grey8.tif");
  WriteBytes(dir / "cut.tif", Bytes(tiff.begin(), tiff.begin() + 16));
  EXPECT_TRUE(BmpToV2UC(dir / "cut.tif", 3).empty());
}

// ---------------------------------------------------- RLE streams

TEST(BmpRle8, DecodesRunsAbsoluteRunsDeltasAndLineEnds) {
  // 5 x 4 picture; file rows are bottom-up, so the first codes fill the last row.
  const Bytes rle = {
      3,   7,              // bottom row: 7 7 7
      0,   3, 1, 2, 3, 0,  // absolute run of 3, padded to 4 bytes: 1 2 3 (row clipped at 5)
      0,   0,              // end of line
      0,   2, 2, 1,        // delta: right 2, up 1 -> row 2 from the bottom, column 2
      2,   9,              // 9 9
      0,   0,              // end of line -> top row
      0,   4, 4, 5, 6, 8,  // absolute run of 4
      255, 6,              // run longer than the rest of the row: clipped
      0,   1,              // end of bitmap
  };
  BmpFields s;
  s.width = 5;
  s.height = 4;
  s.bpp = 8;
  s.compression = 1;
  s.paletteEntries = 256;
  Bitmap bmp;
  ASSERT_TRUE(Decode(MakeBmp(s, rle), bmp));
  ASSERT_EQ(bmp.layout, PixelLayout::Indexed8);
  const Bytes want = {
      4, 5, 6, 8, 6,  // top row
      0, 0, 9, 9, 0,  //
      0, 0, 0, 0, 0,  // skipped by the delta: stays 0
      7, 7, 7, 1, 2,  // bottom row
  };
  EXPECT_EQ(bmp.data, want);
}

TEST(BmpRle8, BrokenStreamsAreRefused) {
  BmpFields s;
  s.width = 4;
  s.height = 2;
  s.bpp = 8;
  s.compression = 1;
  const std::vector<Bytes> broken = {
      {},                  // no data at all
      {4, 1, 0, 0},        // stops after one of two rows
      {0, 5, 1, 2},        // absolute run longer than the data
      {4, 1, 0, 2, 1},     // delta without its second byte
      {4, 1, 0, 0, 2, 1},  // second row left incomplete
  };
  for (const Bytes& rle : broken) {
    Bitmap bmp;
    EXPECT_FALSE(Decode(MakeBmp(s, rle), bmp)) << ::testing::PrintToString(rle);
  }
  // Complete rows without the end-of-bitmap code are accepted.
  Bitmap bmp;
  EXPECT_TRUE(Decode(MakeBmp(s, {4, 1, 0, 0, 4, 2, 0, 0}), bmp));
  EXPECT_EQ(bmp.data, (Bytes{2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST(BmpRle4, ReadsAsZerosOfTheRightSizeAndChecksTheStream) {
  BmpFields s;
  s.width = 6;
  s.height = 2;
  s.bpp = 4;
  s.compression = 2;
  s.paletteEntries = 16;
  // Row 1: run of 6 alternating nibbles; row 2: absolute run of 5 nibbles (3 bytes + pad).
  const Bytes rle = {6, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 1};
  Bitmap bmp;
  ASSERT_TRUE(Decode(MakeBmp(s, rle), bmp));
  EXPECT_EQ(bmp.layout, PixelLayout::Other);
  EXPECT_EQ(bmp.width, 6);
  EXPECT_EQ(bmp.height, 2);
  EXPECT_FALSE(Decode(MakeBmp(s, {6, 0x12, 0, 0, 0, 5, 0x34}), bmp));
}

// ------------------------------------------- hand-made uncompressed files

TEST(BmpDecode, LayoutsThatAreNotConvertedKeepTheirSize) {
  struct Case {
    const char* what;
    int bpp;
    uint32_t compression;
    std::vector<uint32_t> masks;
  };
  const Case cases[] = {
      {"32-bit with swapped masks", 32, 3, {0xFF, 0xFF00, 0xFF0000}},
      {"32-bit with 10-bit masks", 32, 3, {0x3FF00000, 0xFFC00, 0x3FF}},
      {"16-bit 555", 16, 0, {}},
      {"1-bit", 1, 0, {}},
  };
  for (const Case& c : cases) {
    BmpFields s;
    s.width = 3;
    s.height = 2;
    s.bpp = c.bpp;
    s.compression = c.compression;
    s.masks = c.masks;
    const std::size_t stride = (3 * c.bpp + 31) / 32 * 4;
    Bitmap bmp;
    ASSERT_TRUE(Decode(MakeBmp(s, Bytes(2 * stride, 0xAB)), bmp)) << c.what;
    EXPECT_EQ(bmp.layout, PixelLayout::Other) << c.what;
    EXPECT_EQ(bmp.width, 3);
    EXPECT_EQ(bmp.height, 2);
  }
}

TEST(BmpDecode, ThirtyTwoBitsWithTheUsualMasksInALongHeaderAreColour) {
  BmpFields s;
  s.headerSize = 56;
  s.width = 1;
  s.height = 1;
  s.bpp = 32;
  s.compression = 3;
  s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  Bitmap bmp;
  ASSERT_TRUE(Decode(MakeBmp(s, {10, 20, 31, 40}), bmp));
  EXPECT_EQ(bmp.layout, PixelLayout::Bgra32);
  EXPECT_EQ(bmp.data, (Bytes{10, 20, 31, 40}));
}

TEST(BmpDecode, InconsistentOrHostileHeadersAreRefused) {
  const Bytes good = ReadBytes(kBmpDir + "rgb24.bmp");
  struct Patch {
    const char* what;
    std::size_t at;
    int width;  // 2 or 4 bytes
    uint32_t value;
    detail::DecodeStatus status = detail::DecodeStatus::kUndecodable;
  };
  const Patch patches[] = {
      {"signature", 0, 2, 0x4142},
      {"header size 0", 14, 4, 0},
      {"header size 41", 14, 4, 41},
      {"header size beyond the file", 14, 4, 100000},
      {"width 0", 18, 4, 0},
      {"negative width", 18, 4, static_cast<uint32_t>(-13)},
      {"height 0", 22, 4, 0},
      {"height INT_MIN", 22, 4, 0x80000000u, detail::DecodeStatus::kTooLarge},  // 2^31 rows top-down
      {"width x height over the cap", 18, 4, 0x7FFFFFFF, detail::DecodeStatus::kTooLarge},
      {"more rows than the file holds", 22, 4, 8},
      {"bpp 0", 28, 2, 0},
      {"bpp 2", 28, 2, 2},
      {"bpp 64", 28, 2, 64},
      {"RLE8 on 24 bits", 30, 4, 1},
      {"bit fields on 24 bits", 30, 4, 3},
      {"JPEG payload", 30, 4, 4},
      {"PNG payload", 30, 4, 5},
      {"unknown compression", 30, 4, 99},
      {"pixel offset beyond the file", 10, 4, 100000},
      {"pixel offset inside the header", 10, 4, 20},
  };
  for (const Patch& p : patches) {
    Bytes bad = good;
    if (p.width == 2)
      Put16(bad, p.at, p.value);
    else
      Put32(bad, p.at, p.value);
    Bitmap bmp;
    bmp.width = 77;
    EXPECT_EQ(Status(bad, bmp), p.status) << p.what;
    EXPECT_EQ(bmp.width, 77) << p.what;
  }
}

TEST(BmpDecode, HeaderDamageInEveryCorpusFileIsRefused) {
  struct Patch {
    const char* what;
    std::size_t at;  // for BITMAPINFOHEADER files; core files move width, height and bpp
    std::size_t coreAt;
    int width;
    uint32_t value;
  };
  const Patch patches[] = {
      {"signature", 0, 0, 2, 0x4D42 ^ 0x0101},
      {"header size 0", 14, 14, 4, 0},
      {"header size 64", 14, 14, 4, 64},
      {"width 0", 18, 18, 2, 0},
      {"height 0", 22, 20, 2, 0},
      {"bpp 3", 28, 24, 2, 3},
      {"pixel offset beyond the file", 10, 10, 4, 1u << 20},
      {"pixel offset inside the header", 10, 10, 4, 14},
  };
  const int files = static_cast<int>(std::size(kCorpus));
  for (int f = 0; f < files; ++f) {
    const std::string name = kCorpus[f].file;
    const Bytes good = ReadBytes(kBmpDir + name);
    const bool core = good[14] == 12;
    std::vector<Patch> all(std::begin(patches), std::end(patches));
    if (name != "rle8.bmp") {  // an RLE stream may end early; rows of uncompressed files may not
      if (core) {
        all.push_back({"one row more than the file holds", 0, 20, 2, (good[20] | good[21] << 8) + 1u});
      } else {
        const auto rows =
            static_cast<int32_t>(good[22] | good[23] << 8 | good[24] << 16 | uint32_t{good[25]} << 24);
        const int32_t more = rows < 0 ? rows - 1 : rows + 1;  // top-down files count rows negatively
        all.push_back({"one row more than the file holds", 22, 0, 4, static_cast<uint32_t>(more)});
      }
    }
    for (const Patch& p : all) {
      Bytes bad = good;
      const std::size_t at = core ? p.coreAt : p.at;
      if (p.width == 2)
        Put16(bad, at, p.value);
      else
        Put32(bad, at, p.value);
      Bitmap bmp;
      EXPECT_FALSE(Decode(bad, bmp)) << name << ": " << p.what;
    }
  }
}

TEST(BmpDecode, HugeClaimsAreRefusedBeforeAllocating) {
  BmpFields s;
  s.width = 1 << 15;
  s.height = (1 << 15) + 1;  // 2^30 + 2^15 pixels
  s.bpp = 8;
  Bitmap bmp;
  EXPECT_EQ(Status(MakeBmp(s, Bytes(64, 0)), bmp), detail::DecodeStatus::kTooLarge);
  // Within the cap, but an RLE stream of 2 bytes cannot hold 2^29 pixels.
  s.height = 1 << 14;
  s.compression = 1;
  EXPECT_EQ(Status(MakeBmp(s, {0, 1}), bmp), detail::DecodeStatus::kUndecodable);
  // Top-down RLE is not a valid layout.
  s.width = s.height = 2;
  s.height = -2;
  EXPECT_FALSE(Decode(MakeBmp(s, {0, 1}), bmp));
}

// Every row of the planes is an allocation of its own: a tall, narrow
// picture costs far more than its pixel count, and the cap counts that.
TEST(BmpDecode, TallNarrowClaimsAreRefusedBeforeTheirRowsAreAllocated) {
  BmpFields s;
  s.width = 1;
  s.height = 20 * 1000 * 1000;
  s.bpp = 8;
  s.compression = 1;
  Bytes rle;
  for (int k = 0; k < 1300; ++k)
    rle.insert(rle.end(), {0, 2, 0, 0});  // zero moves: enough data for the claim
  rle.insert(rle.end(), {0, 1});
  Bitmap bmp;
  EXPECT_FALSE(Decode(MakeBmp(s, rle), bmp));
  s.height = 1000;  // the same stream for a small picture is fine
  EXPECT_TRUE(Decode(MakeBmp(s, rle), bmp));
}

TEST(BmpDecode, CoreHeaderRowsAreFlippedToTopDown) {
  // A 2 x 2 24-bit picture, core header, rows bottom-up with 2 padding bytes.
  BmpFields s;
  s.headerSize = 12;
  const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  Bitmap bmp;
  ASSERT_TRUE(Decode(MakeBmp(s, rows), bmp));
  EXPECT_EQ(bmp.layout, PixelLayout::Bgr24);
  EXPECT_EQ(bmp.data, (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

// -------------------------------------------- truncated and corrupted files

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const CorpusCase& c : kCorpus) names.push_back(c.file);
  names.push_back("pixel_10_20_31.bmp");
  return names;
}

TEST(BmpDecode, EveryTruncationIsRefusedOrGivesTheWholePicture) {
  for (const std::string& name : CorpusFiles()) {
    const Bytes file = ReadBytes(kBmpDir + name);
    Bitmap full;
    ASSERT_TRUE(Decode(file, full)) << name;
    for (std::size_t n = 0; n < file.size(); ++n) {
      Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      Bitmap bmp;
      // Only an RLE file cut after its last row may still decode, to the same pixels.
      if (Decode(cut, bmp)) {
        EXPECT_EQ(name, "rle8.bmp") << n;
        EXPECT_EQ(bmp.data, full.data) << name << " cut at " << n;
      }
    }
  }
}

TEST(BmpDecode, TruncatedFileOnDiskGivesFalse) {
  TempDir dir;
  const Bytes file = ReadBytes(kBmpDir + "grey8_identity.bmp");
  WriteBytes(dir / "cut.bmp", Bytes(file.begin(), file.end() - 3));
  V2UC IM, IR, IG, IB;
  EXPECT_FALSE(BmpToV2UC(dir / "cut.bmp", IM, IR, IG, IB));
}

TEST(BmpDecode, RandomByteDamageNeverReadsOutOfBounds) {
  // The assertion is the absence of a crash (and of sanitizer reports);
  // whether a damaged file decodes depends on which bytes were hit.
  std::mt19937 rng(20261222);
  for (const std::string& name : CorpusFiles()) {
    const Bytes file = ReadBytes(kBmpDir + name);
    for (int trial = 0; trial < 300; ++trial) {
      Bytes bad = file;
      const int hits = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < hits; ++k) {
        // Mostly the headers, sometimes the pixel data.
        const std::size_t limit = rng() % 4 == 0 ? bad.size() : std::min<std::size_t>(bad.size(), 70);
        bad[rng() % limit] = static_cast<uint8_t>(rng());
      }
      Bitmap bmp;
      if (Decode(bad, bmp)) {
        EXPECT_LE(int64_t{bmp.width} * bmp.height, detail::kMaxPixels);
        EXPECT_TRUE(bmp.data.empty() ||
                    bmp.data.size() == bmp.stride() * static_cast<std::size_t>(bmp.height));
        V2UC IM, IR, IG, IB;
        BmpToV2UC(bmp, IM, IR, IG, IB);
      }
    }
  }
}

// --------------------------------------------------- flat conversions

TEST(FlatConversions, DegenerateSizesGiveEmptyResults) {
  struct Case {
    const char* what;
    Bytes T;
    int W, H;
  };
  const Case cases[] = {
      {"W 0", {1, 2, 3}, 0, 3},
      {"H 0", {1, 2, 3}, 3, 0},
      {"negative W", {1, 2, 3}, -1, 3},
      {"too few bytes", {1, 2, 3}, 2, 2},
      {"overflowing size", {1}, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_TRUE(UCToV2UC(c.T, c.W, c.H).empty()) << c.what;
  EXPECT_TRUE(V2UCToUC(V2UC{}).empty());
  EXPECT_TRUE(V2UCToUC(V2UC(3)).empty());            // rows of length 0
  EXPECT_TRUE(V2UCToUC(V2UC{{1, 2}, {3}}).empty());  // a short row
}

TEST(FlatConversions, RoundTripKeepsRowMajorOrder) {
  const Bytes T = {1, 2, 3, 4, 5, 6};
  const V2UC im = UCToV2UC(T, 3, 2);
  EXPECT_EQ(im, (V2UC{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(V2UCToUC(im), T);
  EXPECT_EQ(V2UCToUC(V2UC{{1, 2}, {3, 4, 9}}), (Bytes{1, 2, 3, 4}));   // longer rows cut to row 0's width
  EXPECT_EQ(UCToV2UC({1, 2, 3, 4, 5}, 2, 2), (V2UC{{1, 2}, {3, 4}}));  // extra bytes ignored
}

// ---------------------------------------------------- planes to bitmap

struct SizeCase {
  const char* what;
  V2UC TR, TG, TB;
};

std::vector<SizeCase> UnusableSizes() {
  return {
      {"4x3 4x3 5x3", CreateV2UC(4, 3), CreateV2UC(4, 3), CreateV2UC(5, 3)},
      {"4x3 5x3 4x3", CreateV2UC(4, 3), CreateV2UC(5, 3), CreateV2UC(4, 3)},
      {"4x3 4x3 4x2", CreateV2UC(4, 3), CreateV2UC(4, 3), CreateV2UC(4, 2)},
      {"no rows", V2UC{}, V2UC{}, V2UC{}},
      {"width 0", V2UC(3), V2UC(3), V2UC(3)},
      {"a short row", V2UC{{1, 2}, {3}}, V2UC{{1, 2}, {3, 4}}, V2UC{{1, 2}, {3, 4}}},
  };
}

TEST(V2UCToBmp, UnusableSizesGiveOneBlackPixelInMemory) {
  for (const SizeCase& c : UnusableSizes()) {
    const Bitmap bmp = V2UCToBmp(c.TR, c.TG, c.TB);
    EXPECT_EQ(bmp.width, 1) << c.what;
    EXPECT_EQ(bmp.height, 1) << c.what;
    EXPECT_EQ(bmp.layout, PixelLayout::Bgr24) << c.what;
    EXPECT_EQ(bmp.data, (Bytes{0, 0, 0})) << c.what;
  }
}

TEST(V2UCToBmp, UnusableSizesWriteNothingAndKeepTheOldFile) {
  TempDir dir;
  WriteBytes(dir / "old.bmp", {'o', 'l', 'd'});
  for (const SizeCase& c : UnusableSizes()) {
    EXPECT_FALSE(V2UCToBmp(c.TR, c.TG, c.TB, dir / "new.bmp")) << c.what;
    EXPECT_FALSE(V2UCToBmp(c.TR, c.TG, c.TB, dir / "old.bmp")) << c.what;
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"old.bmp"});
  EXPECT_EQ(ReadBytes(dir / "old.bmp"), (Bytes{'o', 'l', 'd'}));
}

TEST(V2UCToBmp, InMemoryPixelsArePlanesInByteOrder) {
  const Bitmap bmp = V2UCToBmp(V2UC{{1, 2}}, V2UC{{3, 4}}, V2UC{{5, 6}});
  EXPECT_EQ(bmp.width, 2);
  EXPECT_EQ(bmp.height, 1);
  EXPECT_EQ(bmp.data, (Bytes{1, 3, 5, 2, 4, 6}));
  EXPECT_EQ(V2UCToBmp(V2UC{{7}}).data, (Bytes{7, 7, 7}));
}

TEST(V2UCToBmp, WritesBottomUpPaddedTwentyFourBitFile) {
  // TR all 255 and the others 0: pure blue, as the first byte of a BMP pixel is blue.
  TempDir dir;
  const V2UC TR(2, VUC(3, 255)), zero = CreateV2UC(3, 2);
  V2UC TG = zero;
  TG[0][0] = 77;  // top-left pixel, so the row order shows
  ASSERT_TRUE(V2UCToBmp(TR, TG, zero, dir / "blue.bmp"));
  const Bytes f = ReadBytes(dir / "blue.bmp");
  ASSERT_EQ(f.size(), 54u + 2 * 12);  // rows of 9 bytes padded to 12
  auto u32 = [&](std::size_t at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t{f[at + 3]} << 24;
  };
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(u32(2), f.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 3u);
  EXPECT_EQ(u32(22), 2u);  // positive height: bottom-up
  EXPECT_EQ(f[28] | f[29] << 8, 24);
  EXPECT_EQ(u32(30), 0u);  // BI_RGB
  const Bytes bottom = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0};
  const Bytes top = {255, 77, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(f.begin() + 54, f.begin() + 66), bottom);
  EXPECT_EQ(Bytes(f.begin() + 66, f.end()), top);
}

TEST(V2UCToBmp, PlanesRoundTripThroughAFile) {
  TempDir dir;
  std::mt19937 rng(7);
  for (int W = 1; W <= 5; ++W) {  // every row padding
    const int H = 1 + W % 3;
    V2UC planes[3];
    for (V2UC& p : planes) {
      p = CreateV2UC(W, H);
      for (VUC& row : p)
        for (uint8_t& v : row) v = static_cast<uint8_t>(rng());
    }
    const std::string path = dir / "round.bmp";
    ASSERT_TRUE(V2UCToBmp(planes[0], planes[1], planes[2], path));
    V2UC IM, IR, IG, IB;
    ASSERT_TRUE(BmpToV2UC(path, IM, IR, IG, IB));
    EXPECT_EQ(IR, planes[0]) << W;
    EXPECT_EQ(IG, planes[1]) << W;
    EXPECT_EQ(IB, planes[2]) << W;
    ASSERT_TRUE(V2UCToBmp(planes[1], path));  // grey form
    EXPECT_EQ(BmpToV2UC(path, 3), planes[1]);
  }
}

TEST(V2UCToBmp, CorpusPictureReadAndWrittenBackKeepsItsColours) {
  TempDir dir;
  V2UC IM, IR, IG, IB;
  ASSERT_TRUE(BmpToV2UC(kBmpDir + "v5_rgb24.bmp", IM, IR, IG, IB));
  ASSERT_TRUE(V2UCToBmp(IR, IG, IB, dir / "copy.bmp"));
  EXPECT_EQ(ReadBytes(dir / "copy.bmp"),
            ReadBytes(kBmpDir + "rgb24.bmp"));  // PIL wrote the same header fields
}

TEST(V2UCToBmp, FailedWritesLeaveNoFileBehind) {
  TempDir dir;
  const V2UC im = CreateV2UC(4, 4);
  EXPECT_FALSE(V2UCToBmp(im, dir / "no_such_folder/out.bmp"));
  fs::create_directories(dir / "taken");
  EXPECT_FALSE(V2UCToBmp(im, dir / "taken"));  // a folder cannot be replaced by a file
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"taken"});
  EXPECT_FALSE(V2UCToBmp(im, std::string()));
}

TEST(V2UCToBmp, ReplacingAFileKeepsItsPermissions) {
  TempDir dir;
  const std::string path = dir / "out.bmp";
  WriteBytes(path, {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(V2UCToBmp(V2UC{{5}}, path));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(BmpToV2UC(path, 3), V2UC{{5}});
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.bmp"});
}

}  // namespace
}  // namespace tavrel
