// PNG reading: the corpus of tests/data/png (made by tests/data/make_bmp_png.py
// with PIL, ImageMagick and OpenCV), one file per colour type and bit depth,
// read through the picture-file functions; then damaged and hostile files.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <tavrel/io/bmp.h>
#include <tavrel/io/detail/bmp_codec.h>
#include <tavrel/io/detail/png_codec.h>

namespace tavrel {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kPngDir = std::string(TAVREL_TEST_DATA_DIR) + "/png/";
constexpr int kW = 13;
constexpr int kH = 7;

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The patterns the corpus script draws, pixel (x, y).
int Grey(int x, int y) { return (x * 19 + y * 37) & 255; }
int Grey16Levels(int x, int y) { return (x + 3 * y) % 16 * 17; }
int Blue(int x, int y) { return (x * 19 + y * 37) & 255; }
int Green(int x, int y) { return (x * 7 + y * 53 + 100) & 255; }
int Red(int x, int y) { return (255 - x * 11 - y * 29) & 255; }
int Alpha(int x, int y) { return (x * 31 + y * 5 + 7) & 255; }
int Index(int x, int y) { return (x * 23 + y * 41 + 3) & 255; }
int BlackWhite(int x, int y) { return Grey(x, y) >= 128 ? 255 : 0; }
int Index16(int x, int y) { return (x + 3 * y) % 16; }
int Mean(int x, int y) { return (Blue(x, y) + Green(x, y) + Red(x, y)) / 3; }

using Pattern = int (*)(int, int);

V2UC Draw(Pattern f) {
  V2UC im = CreateV2UC(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) im[y][x] = static_cast<uint8_t>(f(x, y));
  return im;
}

struct PngCase {
  const char* file;
  Pattern values;  // single-plane pictures: every plane; colour pictures: nullptr
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.file; }

class PngCorpus : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngCorpus, ReadsWhatTheEncoderDrew) {
  const PngCase& c = GetParam();
  V2UC IM, IR, IG, IB;
  ASSERT_TRUE(BmpToV2UC(kPngDir + c.file, IM, IR, IG, IB));
  if (c.values != nullptr) {
    const V2UC want = Draw(c.values);
    EXPECT_EQ(IM, want);
    EXPECT_EQ(IR, want);
    EXPECT_EQ(IG, want);
    EXPECT_EQ(IB, want);
  } else {
    EXPECT_EQ(IR, Draw(Blue));
    EXPECT_EQ(IG, Draw(Green));
    EXPECT_EQ(IB, Draw(Red));
    EXPECT_EQ(IM, Draw(Mean));
  }
}

const PngCase kCorpus[] = {
    {"grey8.png", Grey},          // grey values
    {"grey_alpha8.png", Grey},    // alpha dropped
    {"grey1.png", BlackWhite},    // 1-bit grey scaled to 0 / 255
    {"grey4.png", Grey16Levels},  // 4-bit grey scaled to 0..255
    {"grey16.png", Grey},         // high byte of 16-bit samples
    {"pal8.png", Index},          // indices, not the scrambled palette's colours
    {"pal4.png", Index16},        // 4-bit indices unpacked, unscaled
    {"rgb8.png", nullptr},       {"rgb8_interlaced.png", nullptr},
    {"rgba8.png", nullptr},      {"rgb16.png", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Files, PngCorpus, ::testing::ValuesIn(kCorpus));

TEST(PngDecode, RgbaKeepsAlphaAsTheFourthByte) {
  const Bytes file = ReadBytes(kPngDir + "rgba8.png");
  Bitmap bmp;
  ASSERT_EQ(detail::DecodePng(file.data(), file.size(), bmp), detail::DecodeStatus::kDecoded);
  ASSERT_EQ(bmp.layout, PixelLayout::Bgra32);
  const uint8_t* px = bmp.row(3) + 4 * 6;
  EXPECT_EQ(px[0], Blue(6, 3));
  EXPECT_EQ(px[2], Red(6, 3));
  EXPECT_EQ(px[3], Alpha(6, 3));
}

// ------------------------------------------------ damaged and hostile files

uint32_t Crc32(const uint8_t* p, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void PutBE32(Bytes& b, std::size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// grey8.png with its IHDR size replaced (and the IHDR checksum fixed).
Bytes WithSize(uint32_t w, uint32_t h) {
  Bytes f = ReadBytes(kPngDir + "grey8.png");
  PutBE32(f, 16, w);
  PutBE32(f, 20, h);
  PutBE32(f, 29, Crc32(f.data() + 12, 17));
  return f;
}

detail::DecodeStatus Decode(const Bytes& f) {
  Bitmap bmp;
  return detail::DecodePng(f.data(), f.size(), bmp);
}

TEST(PngDecode, HostileHeadersAreRefused) {
  using detail::DecodeStatus;
  EXPECT_EQ(Decode(WithSize(kW, kH)), DecodeStatus::kDecoded);          // the patch itself keeps a valid file
  EXPECT_EQ(Decode(WithSize(kW + 1, kH)), DecodeStatus::kUndecodable);  // more rows than the data holds
  EXPECT_EQ(Decode(WithSize(0, kH)), DecodeStatus::kUndecodable);
  EXPECT_EQ(Decode(WithSize(1u << 16, (1u << 14) + 1)), DecodeStatus::kTooLarge);  // over 2^30 pixels
  // A 900 MB claim from a 91-byte file: within the cap, beyond what the data can expand to.
  EXPECT_EQ(Decode(WithSize(30000, 30000)), DecodeStatus::kUndecodable);
  Bytes badCrc = ReadBytes(kPngDir + "grey8.png");
  badCrc[40] ^= 0x01;  // inside IDAT
  EXPECT_EQ(Decode(badCrc), DecodeStatus::kUndecodable);
}

TEST(PngDecode, EveryTruncationIsRefusedOrGivesTheWholePicture) {
  for (const PngCase& c : kCorpus) {
    const Bytes file = ReadBytes(kPngDir + c.file);
    Bitmap full;
    ASSERT_EQ(detail::DecodePng(file.data(), file.size(), full), detail::DecodeStatus::kDecoded) << c.file;
    for (std::size_t n = 0; n < file.size(); ++n) {
      Bitmap bmp;
      // A cut inside the chunks after the last pixel data may still decode.
      if (detail::DecodePng(file.data(), n, bmp) == detail::DecodeStatus::kDecoded) {
        EXPECT_EQ(bmp.data, full.data) << c.file << " cut at " << n;
      }
    }
    // The pixel data itself can never be cut.
    Bitmap bmp;
    EXPECT_EQ(detail::DecodePng(file.data(), file.size() / 2, bmp), detail::DecodeStatus::kUndecodable)
        << c.file;
  }
}

TEST(PngDecode, RandomByteDamageNeverReadsOutOfBounds) {
  // The assertion is the absence of a crash (and of sanitizer reports).
  std::mt19937 rng(20261222);
  for (const PngCase& c : kCorpus) {
    const Bytes file = ReadBytes(kPngDir + c.file);
    for (int trial = 0; trial < 200; ++trial) {
      Bytes bad = file;
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) bad[rng() % bad.size()] ^= 1u << (rng() % 8);
      Bitmap bmp;
      if (detail::DecodePng(bad.data(), bad.size(), bmp) == detail::DecodeStatus::kDecoded) {
        EXPECT_EQ(bmp.data.size(), bmp.stride() * static_cast<std::size_t>(bmp.height));
      }
    }
  }
}

}  // namespace
}  // namespace tavrel
