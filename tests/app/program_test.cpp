// The whole program, run as a copy of the executable in a fresh folder: the
// export table's bytes under real locales, the overlay file, the input
// formats, the warnings of runs that end with 0, the input image never
// overwritten, and the orderly failures (-3 input image, -4 export table).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <tavrel/containers/containers.h>
#include <tavrel/io/bmp.h>
#include "support/program_runner.h"

namespace tavrel {
namespace {

using test::ProgramResult;
using test::ProgramRunner;
using test::RunOptions;

// Runs the program in fresh folders and compares what it leaves there with exact expected bytes. A
// test writes the input image and the parameter file, calls Run, and only then reads the export,
// the standard streams and the overlay. Params holds a complete set of working values, so a test
// states just those it varies, and Xml turns them into the parameter file. Table builds the
// expected export, while ExpectSuccess and ExpectFailure check the exit status and the streams.
// ReadRgb24 decodes the overlay without the library's reader, so a mistake shared by the library's
// reader and writer would still show.
const std::string kHeader = "Pole Distance RadialDeviation TangentialDeviation XPosition YPosition\r\n";
// LC_ALL takes precedence over LANG and the other LC_ variables, so this one entry settles the
// conventions of the run.
RunOptions Locale(const std::string& name) {
  RunOptions options;
  options.env = {{"LC_ALL", name}};
  return options;
}
const RunOptions kEnglish = Locale("en_US.UTF-8");
const RunOptions kFrench = Locale("fr_FR.UTF-8");

std::string DataFile(const std::string& name) { return std::string(TAVREL_TEST_DATA_DIR) + "/app/" + name; }

// The warning lines that a run ending with 0 prints on standard error.
std::string Warning(const std::string& text) { return "Tavrel: warning: " + text + "\n"; }

// An aggregate, so that tests can override fields with designated initialisers, which must follow
// the declaration order. IN and FileName start out equal but are independent: IN is the picture
// that is opened, FileName is just text for the first line of the table and need not name an
// existing file.
struct Params {
  std::string IN = "in.bmp";
  std::string OUT = "overlay.bmp";
  std::string FileName = "in.bmp";
  std::string fs1 = "0.5";
  std::string Export = "export.txt";
};

// The values go into the attributes unescaped, so they must not contain a double quote, an
// ampersand or a less-than sign. An empty field gives an attribute with an empty value, not a
// missing element.
std::string Xml(const Params& p) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters>\n  <IN Value=\"" + p.IN +
         "\"/>\n  <OUT Value=\"" + p.OUT + "\"/>\n  <FileName Value=\"" + p.FileName +
         "\"/>\n  <OUTPREV Value=\"\"/>\n  <fs1 Value=\"" + p.fs1 +
         "\"/>\n  <fnall Value=\"\"/>\n  <Export Value=\"" + p.Export + "\"/>\n</Parameters>\n";
}

// A grey 24-bit BMP written by our own writer.
void WriteGrey(const ProgramRunner& run, const std::string& name, const V2UC& grey) {
  // A failed ASSERT here leaves this helper but not the calling test, which goes on to run the
  // program without the picture.
  ASSERT_TRUE(V2UCToBmp(grey, run.PathOf(name)));
}

// Ten rows of twenty columns, all 0 but one pixel. The row index comes first and nothing is
// checked, so x must lie in 0..19 and y in 0..9.
V2UC SinglePixel(int x, int y, uint8_t v) {
  V2UC im(10, VUC(20, 0));
  im[y][x] = v;
  return im;
}

// Gives the whole file, three lines that each end in CR LF; kHeader already carries its own line
// end. As tests compare for equality, stray bytes before or after the table fail them.
std::string Table(const std::string& fileName, const std::string& row) {
  return "File : " + fileName + "\r\n" + kHeader + row + "\r\n";
}

// A successful run: exit 0, nothing on standard output and exactly `err`
// (the warnings) on standard error.
void ExpectSuccess(const ProgramResult& r, const std::string& err) {
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, err);
}
void ExpectQuietSuccess(const ProgramResult& r) { ExpectSuccess(r, ""); }

// A failed run: the exit code, nothing on standard output, one line on
// standard error that names `path`.
void ExpectFailure(const ProgramResult& r, int code, const std::string& path) {
  EXPECT_EQ(r.exitCode, code);
  // The system keeps the low 8 bits of an exit code, so -3 arrives as 253 and -4 as 252; exitCode
  // is the signed reading of the same byte.
  EXPECT_EQ(r.status, 256 + code);
  EXPECT_EQ(r.out, "");
  // Must come before the newline check: for empty text find gives npos and size() - 1 wraps to the
  // same value, so that check would pass.
  ASSERT_FALSE(r.err.empty());
  // The first newline being the last character means exactly one line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  // An empty path is found at position 0, so for an empty IN or Export this check accepts any
  // message.
  EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
}

// The pixels of an uncompressed 24-bit BMP as (red, green, blue), read here
// byte by byte: bottom-up rows of blue, green, red, padded to 4 bytes.
struct Rgb24 {
  // Both stay 0 when ReadRgb24 refuses its input, so a caller's check of the width also catches an
  // unreadable overlay.
  int W = 0, H = 0;
  std::vector<uint8_t> rgb;  // top-down, 3 bytes per pixel
};

// Reads n bytes, at most 4, as a little-endian number, starting from the highest byte: 36 00 00 00
// in hexadecimal gives 54. The cast keeps bytes from 0x80 up from being sign-extended. The caller
// makes sure that the range lies inside b.
uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

Rgb24 ReadRgb24(const std::string& b) {
  Rgb24 im;
  // The size test comes first because the other conditions read inside the 54 bytes of the two
  // headers. Bytes 28 and 30 hold the bits per pixel and the compression, where 0 means none.
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0 || Le(b, 28, 2) != 24 || Le(b, 30, 4) != 0) return im;
  const int W = static_cast<int>(Le(b, 18, 4)), H = static_cast<int>(Le(b, 22, 4));
  // Rounds the row length up to a multiple of 4: a width of 20 gives 60 bytes, a width of 13 gives
  // 39 and so 40.
  const size_t offset = Le(b, 10, 4), stride = (3 * static_cast<size_t>(W) + 3) / 4 * 4;
  // A negative height, which marks a top-down BMP, is refused here too. Checking the end of the
  // pixel data once lets the loops below read without further tests.
  if (W <= 0 || H <= 0 || offset + stride * H > b.size()) return im;
  im.W = W, im.H = H;
  im.rgb.resize(3 * static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // With H = 10, picture row 7 is the third row stored in the file, at index 10 - 1 - 7 = 2.
      const size_t at = offset + stride * (H - 1 - y) + 3 * x;
      // Channel 0, red, is read from the third byte of the pixel and channel 2, blue, from the
      // first.
      for (int c = 0; c < 3; ++c) im.rgb[3 * (static_cast<size_t>(y) * W + x) + c] = b[at + 2 - c];
    }
  return im;
}

// ---------------------------------------------------------------------------

struct RowCase {
  // Also becomes the suffix of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  V2UC image;
  const char* fs1;
  const char* english;
  const char* french;
  // As one text serves both locales, a case that warns needs an fs1 that is quoted alike in both,
  // such as "0" without a decimal mark.
  std::string err;  // the warnings, under either locale
  // Printed by its name in test listings.
  friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

class ExportRow : public testing::TestWithParam<RowCase> {};

TEST_P(ExportRow, IsWrittenUnderTheCurrentConventions) {
  const RowCase& c = GetParam();
  for (const auto& [options, row] : {std::pair{kEnglish, c.english}, std::pair{kFrench, c.french}}) {
    // A new folder for each locale, so the French run cannot pass on the table that the English
    // run wrote.
    ProgramRunner run;
    WriteGrey(run, "in.bmp", c.image);
    run.WriteParameters(Xml({.fs1 = c.fs1}));
    ExpectSuccess(run.Run(options), c.err);
    EXPECT_EQ(run.ReadFile("export.txt"), Table("in.bmp", row));
    EXPECT_TRUE(run.Exists("overlay.bmp"));
  }
}

// The three kinds of row: a measured lobe, with the maximum's row 7 as distance and its box at 5,
// 7; -1 in the last four columns when there is a maximum but no lobe; and -1.00 followed by -2
// when no pixel is above 0.
INSTANTIATE_TEST_SUITE_P(Program, ExportRow,
                         testing::Values(RowCase{"MeasuredLobe", SinglePixel(5, 7, 200), "0.5",
                                                 "1 7.00 1 1 5 7", "1 7,00 1 1 5 7", ""},
                                         RowCase{"ImageOfZeros", V2UC(10, VUC(20, 0)), "0.5",
                                                 "1 -1.00 -2 -2 -2 -2", "1 -1,00 -2 -2 -2 -2", ""},
                                         RowCase{"MaximumWithoutLobe", SinglePixel(5, 3, 200), "0",
                                                 "1 3.00 -1 -1 -1 -1", "1 3,00 -1 -1 -1 -1",
                                                 Warning("fs1 \"0\" reads as 0, outside (0, 1]")}),
                         [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(Program, OverlayShowsDimmedInputMarkerBoxAndContourInTheirColours) {
  ProgramRunner run;
  V2UC im = SinglePixel(5, 7, 200);
  // 90 is below the threshold of 0.5 x 200 = 100, and half of 90 is the 45 expected in the
  // overlay.
  im[2][12] = 90;  // outside the lobe: dimmed grey 45
  WriteGrey(run, "in.bmp", im);
  run.WriteParameters(Xml({}));
  ExpectQuietSuccess(run.Run(kEnglish));
  const Rgb24 o = ReadRgb24(run.ReadFile("overlay.bmp"));
  // The size is asserted before any pixel is looked up, since an unreadable overlay leaves rgb
  // empty and the lookups below index it unchecked.
  ASSERT_EQ(o.W, 20);
  ASSERT_EQ(o.H, 10);
  auto at = [&](int x, int y) {
    const uint8_t* p = &o.rgb[3 * (static_cast<size_t>(y) * o.W + x)];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The lobe is a single pixel, so marker, box and contour all fall on it; each sets its own
  // channel, and one colour shows all three.
  EXPECT_EQ(at(5, 7), (std::vector<int>{255, 255, 200}));  // marker red, box green, contour blue
  // The box starts at 5, 7 and the deviations are 1 and 1, which puts its opposite corner at 6, 8.
  EXPECT_EQ(at(6, 8), (std::vector<int>{0, 255, 0}));      // box corner
  EXPECT_EQ(at(12, 2), (std::vector<int>{45, 45, 45}));
  EXPECT_EQ(at(0, 0), (std::vector<int>{0, 0, 0}));
}

TEST(Program, AccentedFileNameIsWrittenAsUtf8) {
  ProgramRunner run;
  WriteGrey(run, "in.bmp", SinglePixel(5, 7, 200));
  // A hexadecimal escape runs on as long as hexadecimal digits follow. Each one here is ended by a
  // backslash, a space or a letter beyond f, which an edit of the name has to preserve.
  const std::string name =
      "P\xC3\xB4le \xC3\xA9t\xC3\xA9 \xE2\x80\x94 mesure.bmp";  // "Pôle été — mesure.bmp"
  run.WriteParameters(Xml({.FileName = name}));
  ExpectQuietSuccess(run.Run(kEnglish));
  EXPECT_EQ(run.ReadFile("export.txt"), Table(name, "1 7.00 1 1 5 7"));
}

TEST(Program, SecondRunReplacesTheWholeExport) {
  ProgramRunner run;
  WriteGrey(run, "in.bmp", SinglePixel(5, 7, 200));
  // The long name makes the first table longer than the second, so a second run that wrote over
  // the start of the old file without cutting it would leave a visible tail.
  run.WriteParameters(Xml({.FileName = std::string(300, 'x')}));
  ExpectQuietSuccess(run.Run(kEnglish));
  WriteGrey(run, "in.bmp", V2UC(10, VUC(20, 0)));
  run.WriteParameters(Xml({.FileName = "second"}));
  ExpectQuietSuccess(run.Run(kEnglish));
  EXPECT_EQ(run.ReadFile("export.txt"), Table("second", "1 -1.00 -2 -2 -2 -2"));
}

TEST(Program, UnwritableOverlayIsSkippedWithAWarningAndTheExportStillWritten) {
  const struct {
    std::string OUT;
    std::string warning;
  } cases[] = {
      {"missing/overlay.bmp", "no overlay written to \"missing/overlay.bmp\": No such file or directory"},
      {"", "no overlay written: OUT is empty"},
      {"folder", "no overlay written to \"folder\": it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("OUT \"" + c.OUT + "\"");
    ProgramRunner run;
    // Created for every case, not just the one that uses it, so that one expected listing fits all
    // three.
    std::filesystem::create_directory(run.PathOf("folder"));
    WriteGrey(run, "in.bmp", SinglePixel(5, 7, 200));
    run.WriteParameters(Xml({.OUT = c.OUT}));
    ExpectSuccess(run.Run(kEnglish), Warning(c.warning));
    EXPECT_EQ(run.ReadFile("export.txt"), Table("in.bmp", "1 7.00 1 1 5 7"));
    // An exact listing also rules out a partial or temporary file left behind by the skipped
    // overlay.
    EXPECT_EQ(run.Listing(),
              (std::vector<std::string>{"Tavrel", "TavrelPAR.xml", "export.txt", "folder", "in.bmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(run.PathOf("folder")));
  }
}

TEST(Program, UnusableFs1WarnsAndKeepsTheRowItGives) {
  const struct {
    const char* why;
    const char* fs1;
    // Refers to the constants at namespace scope, which outlive this array.
    const RunOptions& options;
    const char* row;
    std::string err;
  } cases[] = {
      {"comma under English conventions", "0,5", kEnglish, "1 7.00 -1 -1 -1 -1",
       Warning("fs1 \"0,5\" reads as 5, outside (0, 1]; under the current conventions the comma groups "
               "digits and a half is written 0.5")},
      {"comma under French conventions", "0,5", kFrench, "1 7,00 1 1 5 7", ""},
      {"not a number", "half", kEnglish, "1 7.00 -1 -1 -1 -1",
       Warning("fs1 \"half\" does not read as a number: the threshold fraction is 0")},
      {"missing", "", kFrench, "1 7,00 -1 -1 -1 -1",
       Warning("fs1 is missing or empty: the threshold fraction is 0")},
      {"negative, written under French conventions", "-0,25", kFrench, "1 7,00 -1 -1 -1 -1",
       Warning("fs1 \"-0,25\" reads as -0,25, outside (0, 1]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ProgramRunner run;
    WriteGrey(run, "in.bmp", SinglePixel(5, 7, 200));
    run.WriteParameters(Xml({.fs1 = c.fs1}));
    // Whatever the fraction, the run ends with 0 and the maximum's row 7 is still reported; an
    // unusable fraction costs only the lobe, hence the -1 columns.
    ExpectSuccess(run.Run(c.options), c.err);
    EXPECT_EQ(run.ReadFile("export.txt"), Table("in.bmp", c.row));
    EXPECT_TRUE(run.Exists("overlay.bmp"));
  }
}

// 1-, 4- and 16-bit BMP files (made by PIL and ImageMagick, see
// tests/data/make_bmp_png.py) hold bright pixels but read as zero planes.
TEST(Program, PictureReadAsZerosWarnsAndGivesTheEmptyImageRow) {
  for (const char* file : {"bw1.bmp", "pal4.bmp", "rgb565_16.bmp"}) {
    SCOPED_TRACE(file);
    ProgramRunner run;
    std::filesystem::copy_file(std::string(TAVREL_TEST_DATA_DIR) + "/bmp/" + file, run.PathOf(file));
    run.WriteParameters(Xml({.IN = file, .FileName = file}));
    ExpectSuccess(
        run.Run(kEnglish),
        Warning("input image \"" + std::string(file) +
                "\" is in a pixel layout that is read as zeros (such as a 1-, 4- or 16-bit BMP): the "
                "table holds the row of an image without a pixel above 0"));
    EXPECT_EQ(run.ReadFile("export.txt"), Table(file, "1 -1.00 -2 -2 -2 -2"));
    const Rgb24 overlay = ReadRgb24(run.ReadFile("overlay.bmp"));
    EXPECT_EQ(overlay.W, 13);
    // The pictures are 13 x 7, so an all-black overlay is 273 zero bytes.
    EXPECT_EQ(overlay.rgb, std::vector<uint8_t>(3 * 13 * 7, 0));
  }
}

// The input named again as OUT or Export, through any path to the same file.
TEST(Program, InputImageIsNeverOverwritten) {
  const struct {
    const char* why;
    std::string path;  // relative to the run's folder, or absolute when it starts with "/"
  } spellings[] = {
      {"the same relative path", "in.bmp"}, {"with ./", "./in.bmp"},
      {"through ..", "sub/../in.bmp"},      {"absolute", ""},  // filled in below
      {"a symbolic link", "link.bmp"},      {"a link to the folder", "folderlink/in.bmp"},
      {"a hard link", "hard.bmp"},
  };
  for (const auto& s : spellings) {
    SCOPED_TRACE(s.why);
    ProgramRunner run;
    WriteGrey(run, "in.bmp", SinglePixel(5, 7, 200));
    // Taken before the first run, as the reference for both halves of the test.
    const std::string input = run.ReadFile("in.bmp");
    // The folder has to exist for "sub/../in.bmp" to resolve. The links below are also made for
    // every spelling; the hard link is a second name of the same file that resolving paths cannot
    // reveal, and folderlink leads back to the run's own folder.
    std::filesystem::create_directory(run.PathOf("sub"));
    std::filesystem::create_symlink("in.bmp", run.PathOf("link.bmp"));
    std::filesystem::create_directory_symlink(run.Dir(), run.PathOf("folderlink"));
    std::filesystem::create_hard_link(run.PathOf("in.bmp"), run.PathOf("hard.bmp"));
    // The folder differs from run to run, so the absolute path is known only here.
    const std::string path = s.path.empty() ? run.PathOf("in.bmp") : s.path;

    // As OUT: the overlay is skipped, the export written.
    run.WriteParameters(Xml({.OUT = path}));
    ExpectSuccess(run.Run(kEnglish),
                  Warning("no overlay written: OUT \"" + path + "\" is the input image \"in.bmp\""));
    EXPECT_EQ(run.ReadFile("in.bmp"), input);
    EXPECT_EQ(run.ReadFile("export.txt"), Table("in.bmp", "1 7.00 1 1 5 7"));

    // As Export (and OUT): -4 with its one line and no warning, the input untouched.
    std::filesystem::remove(run.PathOf("export.txt"));
    // OUT names the input as well, yet the overlay's warning must not appear beside the failure
    // line.
    run.WriteParameters(Xml({.OUT = path, .Export = path}));
    const ProgramResult r = run.Run(kEnglish);
    ExpectFailure(r, -4, path);
    EXPECT_EQ(r.err,
              "Tavrel: export table not written: Export \"" + path + "\" is the input image \"in.bmp\"\n");
    EXPECT_EQ(run.ReadFile("in.bmp"), input);
    // The hard link shares its contents with the input, so this fails if the program wrote through
    // either name.
    EXPECT_EQ(run.ReadFile("hard.bmp"), input);
    // Replacing link.bmp by renaming a new file onto it would leave the input intact but turn the
    // link into a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(run.PathOf("link.bmp")));
    EXPECT_FALSE(run.Exists("export.txt"));
  }
}

TEST(Program, InputFormatsGiveTheSameRow) {
  for (const char* file : {"single_palette8.bmp", "single_rgb24.bmp", "single_rgba32.bmp", "single_grey.tif",
                           "single_rgb.png"}) {
    SCOPED_TRACE(file);
    ProgramRunner run;
    std::filesystem::copy_file(DataFile(file), run.PathOf(file));
    run.WriteParameters(Xml({.IN = file, .FileName = file}));
    ExpectQuietSuccess(run.Run(kEnglish));
    EXPECT_EQ(run.ReadFile("export.txt"), Table(file, "1 7.00 1 1 5 7"));
    // ReadRgb24 gives width 0 for anything but an uncompressed 24-bit BMP, so this also checks
    // that the overlay's format does not follow the input's.
    EXPECT_EQ(ReadRgb24(run.ReadFile("overlay.bmp")).W, 20);
  }
}

TEST(Program, UnusableInputImageEndsWithMinus3AndWritesNothing) {
  struct Input {
    const char* why;
    std::string IN;
    std::string bytes;  // written at IN when not empty
  };
  // The truncated BMP is built with an explicit length of 14, a file header and nothing more;
  // without the length the text would end at its first zero byte.
  const std::vector<Input> inputs = {
      {"empty IN", "", ""},
      {"missing", "nothing.bmp", ""},
      {"a folder", "folder.bmp", ""},
      {"a FIFO, never waited on", "fifo.bmp", ""},
      {"not a picture", "text.bmp", "this is not a picture\n"},
      {"truncated BMP", "cut.bmp", std::string("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14)},
  };
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.why);
    ProgramRunner run;
    if (!in.bytes.empty()) run.WriteFile(in.IN, in.bytes);
    if (std::string(in.why) == "a folder") std::filesystem::create_directory(run.PathOf(in.IN));
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // the run ends only if the program does not wait for one.
    if (in.IN == "fifo.bmp") {
      ASSERT_EQ(::mkfifo(run.PathOf(in.IN).c_str(), 0600), 0);
    }
    run.WriteFile("export.txt", "old table\r\n");
    run.WriteParameters(Xml({.IN = in.IN}));
    // Taken after all the preparation, so that any difference later comes from the run.
    const std::vector<std::string> before = run.Listing();
    ExpectFailure(run.Run(kEnglish), -3, in.IN);
    EXPECT_EQ(run.Listing(), before);
    EXPECT_EQ(run.ReadFile("export.txt"), "old table\r\n");
  }
}

TEST(Program, UnwritableExportEndsWithMinus4AfterTheOverlay) {
  for (const std::string exportPath : {"missing/export.txt", "", "folder"}) {
    SCOPED_TRACE("Export \"" + exportPath + "\"");
    ProgramRunner run;
    std::filesystem::create_directory(run.PathOf("folder"));
    WriteGrey(run, "in.bmp", SinglePixel(5, 7, 200));
    run.WriteParameters(Xml({.Export = exportPath}));
    ExpectFailure(run.Run(kEnglish), -4, exportPath);
    // The overlay comes before the export, so it is complete even though the run ends with -4.
    EXPECT_EQ(ReadRgb24(run.ReadFile("overlay.bmp")).W, 20);
    EXPECT_EQ(run.Listing(),
              (std::vector<std::string>{"Tavrel", "TavrelPAR.xml", "folder", "in.bmp", "overlay.bmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(run.PathOf("folder")));
  }
}

}  // namespace
}  // namespace tavrel
