// Raw volumes (sizes in the name, element type from the length) and picture
// lists.
#include <tavrel/io/raw.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <tavrel/io/bmp.h>
#include <tavrel/io/file_error.h>
#include <tavrel/io/tiff.h>
#include "support/io_files.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ExpectSystemFileError;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

// Z planes of H rows of W values, indexed [z][y][x], with x running fastest as in the raw files. A
// fixed seed repeats the same volume within a build, so a failure can be reproduced.
template <class T>
std::vector<std::vector<std::vector<T>>> RandomVolume(int W, int H, int Z, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<std::vector<T>>> vol(Z, std::vector<std::vector<T>>(H, std::vector<T>(W)));
  for (auto& plane : vol) {
    for (auto& row : plane) {
      for (auto& v : row) {
        if constexpr (std::is_floating_point_v<T>) {
          v = std::uniform_real_distribution<T>(-1e6, 1e6)(rng);
        } else {
          // The cast keeps the low bits of a 32-bit draw, which covers the full range of uint8_t
          // and uint32_t. uniform_int_distribution is not defined for 8-bit types.
          v = static_cast<T>(rng());
        }
      }
    }
  }
  return vol;
}

TEST(RawType, SizesFromTheNameAndTypeFromTheLength) {
  ScratchFolder dir("tavrel_raw");
  struct Case {
    const char* name;
    std::size_t length;
    int type;
  };
  // The type is the file length divided by W x H x Z, in whole bytes per value: 96 / 24 gives 4,
  // 30 / 24 gives 1, and 23 / 24 gives 0, which also reports an unusable name. 2147483647 cubed is
  // close to 2^93, so a product that wrapped in 64 bits could pass for a small volume.
  const Case cases[] = {
      {"a-4-3-2.raw", 24, 1},
      {"a-4-3-2.raw", 30, 1},  // 30 / 24: the last 6 bytes are not part of the volume
      {"a-4-3-2.raw", 96, 4},
      {"a-4-3-2.raw", 192, 8},
      {"a-4-3-2.raw", 23, 0},    // shorter than the volume
      {"scan-2-2-2", 8, 1},      // no extension
      {"x-y-4-3-2.raw", 24, 1},  // only the last three fields count
      {"-4-3-2.raw", 24, 1},     // empty base name
      {"vol.raw", 24, 0},        // no sizes in the name
      {"a-3-2.raw", 24, 0},      // two fields only
      {"4-3-2.raw", 24, 0},      // the first number has no "-" before it
      {"a-x-y-z.raw", 24, 0},    // fields that are no numbers
      {"a-4-3-.raw", 24, 0},     // an empty field
      {"a-4-0-2.raw", 24, 0},    // a size of 0
      {"a-100000-100000-100000.raw", 24, 0},
      {"a-2147483647-2147483647-2147483647.raw", 24, 0},
      {"a-2147483648-1-1.raw", 24, 0},  // out of the integer range
  };
  for (const Case& c : cases) {
    const std::string fn = dir / c.name;
    WriteBytes(fn, std::vector<unsigned char>(c.length, 7));
    EXPECT_EQ(RawType(fn), c.type) << c.name << " of " << c.length << " bytes";
    // Several cases share a name with different lengths, and the check after the loop needs
    // a-4-3-2.raw to be absent.
    fs::remove(fn);
  }
  EXPECT_EQ(RawType(dir / "a-4-3-2.raw"), 0);  // no file
}

TEST(RawType, ExplicitSizesMustBePositive) {
  ScratchFolder dir("tavrel_raw");
  const std::string fn = dir / "v.raw";
  WriteBytes(fn, std::vector<unsigned char>(24, 1));
  EXPECT_EQ(RawType(fn, 4, 3, 2), 1);
  // The quotient is returned as it is, 24 bytes for a single value here, and is not limited to the
  // 1, 4 and 8 that the volume types use.
  EXPECT_EQ(RawType(fn, 1, 1, 1), 24);
  EXPECT_EQ(RawType(fn, 2, 3, 1), 4);
  // A size of 0 would make the divisor zero, and negative sizes can't describe a volume, so both
  // are refused before any division or allocation depends on them.
  for (const auto& [W, H, Z] :
       {std::tuple{0, 3, 2}, {4, -3, 2}, {4, 3, 0}, {-4, -3, -2}, {INT32_MIN, 1, 1}}) {
    EXPECT_EQ(RawType(fn, W, H, Z), 0) << W << " " << H << " " << Z;
    EXPECT_TRUE(RawToV3UC(fn, W, H, Z).empty());
    EXPECT_TRUE(RawToV3UI(fn, W, H, Z).empty());
  }
  EXPECT_EQ(RawType(dir.path().string(), 1, 1, 1), 0);  // a folder is no file
}

// Sparse files: their lengths cost no disk space.
TEST(RawType, LengthsBeyond32BitsAndRowCapsHold) {
  ScratchFolder dir("tavrel_raw");
  const std::string big = dir / "big-1024-1024-1280.raw";  // 2^30 + 2^28 values
  WriteBytes(big, {});
  // The leading uint64_t makes the whole product 64-bit; in int, the last factor of 4 would
  // overflow. The 5 GiB length also exceeds 32 bits, so a length cut to 32 bits would give a wrong
  // type.
  fs::resize_file(big, uint64_t{1024} * 1024 * 1280 * 4);
  EXPECT_EQ(RawType(big), 4);
  EXPECT_EQ(RawType(big, 1, 1, 1), INT32_MAX);  // 5 GiB per value, capped
  // The 7 extra bytes are less than one more byte per value, so the division still gives 8.
  fs::resize_file(big, uint64_t{1024} * 1024 * 1280 * 8 + 7);
  EXPECT_EQ(RawType(big), 8);
  // One-byte rows would cost far more memory than the file holds.
  const std::string tall = dir / "tall-1-67108865-1.raw";
  WriteBytes(tall, {});
  fs::resize_file(tall, 67108865);
  // The type is still derived for these 2^26 + 1 rows; the refusal comes when the volume is
  // loaded.
  EXPECT_EQ(RawType(tall), 1);
  EXPECT_TRUE(RawToV3UC(tall).empty());
}

TEST(RawVolumes, ByteVolumeWrittenWithItsSizesInTheName) {
  ScratchFolder dir("tavrel_raw");
  V3UC vol = RandomVolume<uint8_t>(4, 3, 2, 11);
  // Known values at the start and at the last position pin the byte order: 20 at x = 1 has to be
  // the second byte, which shows that x runs fastest.
  vol[0][0][0] = 10;
  vol[0][0][1] = 20;
  vol[1][2][3] = 30;
  ASSERT_TRUE(V3UCToRaw(vol, dir / "vol.raw", true));
  const std::string fn = dir / "vol-4-3-2.raw";
  ASSERT_TRUE(fs::exists(fn));
  const std::vector<unsigned char> bytes = ReadBytes(fn);
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[1], 20);
  EXPECT_EQ(bytes[23], 30);  // (z x H + y) x W + x = (3 + 2) x 4 + 3
  EXPECT_EQ(RawType(fn), 1);
  EXPECT_EQ(RawToV3UC(fn), vol);
  EXPECT_EQ(RawToV3UC(fn, 4, 3, 2), vol);
  EXPECT_TRUE(RawToV3UI(fn).empty());
  // The extension of fnOUT is replaced, whatever it is.
  ASSERT_TRUE(V3UCToRaw(vol, dir / "other.dat", true));
  EXPECT_TRUE(fs::exists(dir / "other-4-3-2.raw"));
}

TEST(RawVolumes, EveryElementTypeRoundTripsLittleEndian) {
  ScratchFolder dir("tavrel_raw");
  V3UI ui = RandomVolume<uint32_t>(4, 3, 2, 12);
  // Four different bytes, so a swapped order shows up: little-endian puts the 4 first.
  ui[0][0][0] = 0x01020304u;
  ASSERT_TRUE(V3UIToRaw(ui, dir / "u.raw", true));
  const std::string ufn = dir / "u-4-3-2.raw";
  const std::vector<unsigned char> ub = ReadBytes(ufn);
  ASSERT_EQ(ub.size(), 96u);
  EXPECT_EQ((std::vector<unsigned char>(ub.begin(), ub.begin() + 4)),
            (std::vector<unsigned char>{4, 3, 2, 1}));
  EXPECT_EQ(RawType(ufn), 4);
  EXPECT_TRUE(RawToV3UC(ufn).empty());
  EXPECT_EQ(RawToV3UI(ufn), ui);

  V3D d = RandomVolume<double>(4, 3, 2, 13);
  d[0][0][0] = 1.0;  // 0x3FF0000000000000
  ASSERT_TRUE(V3DToRaw(d, dir / "d.raw", true));
  const std::vector<unsigned char> db = ReadBytes(dir / "d-4-3-2.raw");
  ASSERT_EQ(db.size(), 192u);
  EXPECT_EQ((std::vector<unsigned char>(db.begin(), db.begin() + 8)),
            (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(RawType(dir / "d-4-3-2.raw"), 8);
  // Splits the flat index into plane, row and column for 4 x 3 x 2. For i = 17 that is plane 1,
  // row 4 % 3 = 1, column 1, and (1 x 3 + 1) x 4 + 1 is 17 again. memcpy uses the host's byte
  // order, so the comparison holds on a little-endian host.
  for (std::size_t i = 0; i < 24; ++i) {
    double v;
    std::memcpy(&v, db.data() + 8 * i, 8);
    EXPECT_EQ(v, d[i / 12][i / 4 % 3][i % 4]);
  }

  // A larger volume, through a path kept as given.
  const V3UI big = RandomVolume<uint32_t>(257, 31, 7, 14);
  // With false the name gets no sizes, so the reader below has to be given them.
  ASSERT_TRUE(V3UIToRaw(big, dir / "plain.bin", false));
  EXPECT_EQ(fs::file_size(dir / "plain.bin"), 257u * 31 * 7 * 4);
  EXPECT_EQ(RawToV3UI(dir / "plain.bin", 257, 31, 7), big);
}

TEST(RawVolumes, ShortOrMismatchedFilesGiveEmptyVolumes) {
  ScratchFolder dir("tavrel_raw");
  std::vector<unsigned char> bytes(30);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  WriteBytes(dir / "a-4-3-2.raw", bytes);
  const V3UC vol = RawToV3UC(dir / "a-4-3-2.raw");
  ASSERT_EQ(GetZ(vol), 2);
  EXPECT_EQ(vol[1][2][3], 23);  // the last 6 bytes are not read

  EXPECT_TRUE(RawToV3UC(dir / "a-4-3-2.raw", 4, 3, 3).empty());  // claims 36 bytes
  EXPECT_TRUE(RawToV3UI(dir / "a-4-3-2.raw").empty());           // type 1, not 4
  EXPECT_TRUE(RawToV3UC(dir / "a-1-1-1.raw").empty());           // no file
  EXPECT_TRUE(RawToV3UC(dir / "a-100000-100000-100000.raw").empty());
  WriteBytes(dir / "vol.raw", bytes);
  EXPECT_TRUE(RawToV3UC(dir / "vol.raw").empty());
}

TEST(RawVolumes, RaggedVolumesArePaddedAndEmptyOnesRefused) {
  ScratchFolder dir("tavrel_raw");
  // The file takes the largest width and height found, 2 x 2 here. The second plane has one row of
  // one value, so 5 is followed by a 0 for the rest of its row and two more for the missing row.
  const V3UC ragged = {{{1, 2}, {3, 4}}, {{5}}};
  ASSERT_TRUE(V3UCToRaw(ragged, dir / "r.raw", true));
  EXPECT_EQ(ReadBytes(dir / "r-2-2-2.raw"), (std::vector<unsigned char>{1, 2, 3, 4, 5, 0, 0, 0}));
  // Three ways to be empty: no planes, a plane without rows, and a row without values. Each is
  // refused by returning false, not by throwing.
  EXPECT_FALSE(V3UCToRaw(V3UC{}, dir / "e.raw", true));
  EXPECT_FALSE(V3DToRaw(V3D{V2D{}}, dir / "e.raw", false));
  EXPECT_FALSE(V3UIToRaw(V3UI{V2UI{{}}}, dir / "e.raw", false));
  // r-2-2-2.raw is the single entry, so the refused volumes left no file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(RawVolumes, NameWithoutFolderStaysInTheCurrentFolder) {
  ScratchFolder dir("tavrel_raw");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const bool written = V3UCToRaw(V3UC{{{9}}}, "vol.raw", true);
  // The current folder belongs to the whole process. It is restored before the ASSERT, which would
  // leave the test at once on failure.
  fs::current_path(before);
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadBytes(dir / "vol-1-1-1.raw"), (std::vector<unsigned char>{9}));
}

TEST(RawVolumes, FailedWritesThrowAndKeepTheOldFile) {
  ScratchFolder dir("tavrel_raw");
  // The path expected in the error is the one with the sizes inserted, since that is the file
  // being written, not the argument as passed.
  ExpectSystemFileError([&] { V3UCToRaw(V3UC{{{1}}}, dir / "missing/vol.raw", true); },
                        dir / "missing/vol-1-1-1.raw", ENOENT);
  ExpectSystemFileError([&] { V3DToRaw(V3D{{{1.0}}}, dir / "missing/vol.raw", false); },
                        dir / "missing/vol.raw", ENOENT);
  fs::create_directory(dir / "taken-1-1-1.raw");
  ExpectSystemFileError([&] { V3UIToRaw(V3UI{{{1}}}, dir / "taken.raw", true); }, dir / "taken-1-1-1.raw",
                        EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "taken-1-1-1.raw"));
  // A replaced file is replaced whole, and no temporary file is left.
  WriteBytes(dir / "old.raw", std::vector<unsigned char>(100, 1));
  // The old file has 100 bytes and the new volume 2, so overwriting in place without truncation
  // would leave 98 old bytes at the end.
  ASSERT_TRUE(V3UCToRaw(V3UC{{{2, 3}}}, dir / "old.raw", false));
  EXPECT_EQ(ReadBytes(dir / "old.raw"), (std::vector<unsigned char>{2, 3}));
  // The two entries are the folder taken-1-1-1.raw and old.raw; the failed writes above did not
  // create the folder "missing" either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(BmpList, WritesNumberedSlicesInTheFolderOfTheGivenPath) {
  ScratchFolder dir("tavrel_raw");
  fs::create_directory(dir / "out");
  const V3UC vol = RandomVolume<uint8_t>(5, 4, 3, 21);
  // "out/x": the folder is out, not out/x.
  ASSERT_TRUE(V3UCToBmpList(vol, dir / "out/x", "slice"));
  for (const char* name : {"slice0000.bmp", "slice0001.bmp", "slice0002.bmp"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string("out/") + name))) << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 3);
  EXPECT_EQ(BmpToV2UC(dir / "out/slice0001.bmp", 0), vol[1]);  // grey: every plane the same
  EXPECT_EQ(BmpListToV3UC(dir / "out/"), vol);
  // A path to one slice loads the whole list, because what follows the last separator is dropped
  // and the folder that remains is read.
  EXPECT_EQ(BmpListToV3UC(dir / "out/slice0000.bmp"), vol);

  EXPECT_FALSE(V3UCToBmpList(V3UC{}, dir / "out/", "s"));
}

TEST(BmpList, FailedWriteIsReportedAndEndsTheList) {
  ScratchFolder dir("tavrel_raw");
  const V3UC vol = RandomVolume<uint8_t>(5, 4, 3, 23);
  // Unlike the raw writers, which throw on a missing folder, the list writer returns false.
  EXPECT_FALSE(V3UCToBmpList(vol, dir / "missing/x", "s"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // A folder where plane 1 goes: plane 0 stays written, plane 2 is not tried.
  fs::create_directory(dir / "s0001.bmp");
  EXPECT_FALSE(V3UCToBmpList(vol, dir / "x", "s"));
  EXPECT_EQ(BmpToV2UC(dir / "s0000.bmp", 3), vol[0]);
  EXPECT_TRUE(fs::is_directory(dir / "s0001.bmp"));
  EXPECT_FALSE(fs::exists(dir / "s0002.bmp"));
}

TEST(BmpList, KeepsOnlyTheExactExtensionsInNameOrder) {
  ScratchFolder dir("tavrel_raw");
  const V3UC vol = RandomVolume<uint8_t>(6, 5, 5, 22);
  const std::string d = dir.path().string() + "/";
  ASSERT_TRUE(V2UCToBmp(vol[0], d + "b.bmp"));
  ASSERT_TRUE(V2UCToBmp(vol[1], d + "a.BMP"));  // not kept
  ASSERT_TRUE(V3UCToTiffMP(V3UC{vol[2]}, d + "c.tif"));
  ASSERT_TRUE(V3UCToTiffMP(V3UC{vol[3]}, d + "a.TIF"));
  ASSERT_TRUE(V3UCToTiffMP(V3UC{vol[4]}, d + "d.tiff"));  // not kept
  ASSERT_TRUE(V3UCToTiffMP(V3UC{vol[4]}, d + "e.Tif"));   // not kept
  WriteBytes(d + "notes.txt", {'x'});
  fs::create_directory(d + "sub.bmp");                          // a folder, skipped
  // The planes were stored as 0, 2, 3 under names that sort differently, so 3, 0, 2 proves the
  // order comes from the names. The pictures share one size, so a wrongly kept file would add a
  // plane here and not just fail on a size mismatch.
  EXPECT_EQ(BmpListToV3UC(d), (V3UC{vol[3], vol[0], vol[2]}));  // a.TIF, b.bmp, c.tif
}

TEST(BmpList, FolderPathWithoutSeparatorMeansItsParent) {
  ScratchFolder dir("tavrel_raw");
  fs::create_directories(dir / "data/slices");
  const V3UC top = RandomVolume<uint8_t>(3, 3, 1, 23);
  const V3UC inner = RandomVolume<uint8_t>(3, 3, 2, 24);
  ASSERT_TRUE(V3UCToBmpList(top, dir / "data/", "top"));
  ASSERT_TRUE(V3UCToBmpList(inner, dir / "data/slices/", "in"));
  // Without the final separator, "slices" is dropped like a file name and data/ is read. Its
  // subfolder slices is no picture and adds nothing to the list.
  EXPECT_EQ(BmpListToV3UC(dir / "data/slices"), top);
  EXPECT_EQ(BmpListToV3UC(dir / "data/slices/"), inner);
}

TEST(BmpList, AnyFailureGivesAnEmptyVolume) {
  ScratchFolder dir("tavrel_raw");
  const std::string d = dir.path().string() + "/";
  EXPECT_TRUE(BmpListToV3UC(d).empty());               // no picture
  EXPECT_TRUE(BmpListToV3UC(d + "missing/").empty());  // no folder
  ASSERT_TRUE(V2UCToBmp(V2UC(3, VUC(4, 1)), d + "a.bmp"));
  ASSERT_TRUE(V2UCToBmp(V2UC(3, VUC(5, 1)), d + "b.bmp"));  // another size
  EXPECT_TRUE(BmpListToV3UC(d).empty());
  fs::remove(d + "b.bmp");
  // The two signature letters are right but the header ends after four bytes, so the failure comes
  // from decoding and not from the extension.
  WriteBytes(d + "b.bmp", {'B', 'M', 0, 0});  // undecodable
  EXPECT_TRUE(BmpListToV3UC(d).empty());
  fs::remove(d + "b.bmp");
  // a.bmp alone loads again, which shows that b.bmp caused both empty results above.
  EXPECT_EQ(GetZ(BmpListToV3UC(d)), 1);
}

}  // namespace
}  // namespace tavrel
