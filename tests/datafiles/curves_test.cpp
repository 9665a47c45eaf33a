// CUR curve files: the bytes the writers produce, the readers on hand-made
// and damaged files, round trips under real French and US locales, locking,
// and the readers against a plain transliteration of the format on random
// files.
#include <tavrel/datafiles/curves.h>
#include <tavrel/io/file_error.h>
#include <tavrel/io/numbers.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/file_limits.h"
#include "support/io_files.h"
#include "support/locale_scope.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::LocaleScope;
using test::ReadText;
using test::ScratchFolder;
using test::WriteText;

// Everything the full reader gives.
struct Curves {
  bool ok = false;
  // One vector per curve. The style lists below hold one entry per header instead, so their length
  // can differ from the number of curves: points before the first header have no style, and a
  // header without points has a style but no curve.
  std::vector<VD> x, y;
  VI t;
  VUC r, g, b, a;
  // ok takes part too, so a default Curves stands for a refused read: false, with nothing put into
  // the outputs.
  friend bool operator==(const Curves&, const Curves&) = default;
};

Curves ReadCurves(const std::string& path) {
  Curves c;
  // The outputs start empty here, so this helper can't tell untouched from emptied; the tests that
  // care fill them beforehand and call LectureCUR themselves.
  c.ok = LectureCUR(path, c.x, c.y, c.t, c.r, c.g, c.b, c.a);
  return c;
}

// Every text label and the title.
struct Labels {
  std::string title;
  std::vector<CodePageString> text;
  // Positions can be fewer than texts: a position line without a usable space adds none, and from
  // then on an index no longer means the same label in both lists.
  VD posX, posY, size;
  VI type;
  VUC r, g, b, a;
  friend bool operator==(const Labels&, const Labels&) = default;
};

Labels ReadLabels(const std::string& path) {
  Labels l;
  l.title = LectureTEXTCUR(path, l.text, l.posX, l.posY, l.type, l.size, l.r, l.g, l.b, l.a);
  return l;
}

class CurFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }
  ScratchFolder dir_{"tavrel_cur"};
};

// ---------------------------------------------------------------------------
// Writers: the exact bytes

TEST_F(CurFiles, WritersProduceTheRecordsByteForByte) {
  // The last bool tells the writers whether to append: false starts a new file, true adds to the
  // one there. The expected bytes below depend on the order of these calls.
  const std::string fn = Path("plot.cur");
  SauvegardeCUR(fn, VD{1.5, 2}, VD{-3, 1e-05}, 0, 255, 128, 0, 255, false);
  // The size 2 is the whole span, so the cross reaches 1 to either side of (10, 5). The centre
  // comes between the two strokes, which makes the five points drawable as one line.
  SauvegardeCUR(fn, 2.0, 10.0, 5.0, -1, 1, 2, 3, 4, true);  // cross, negative thickness kept
  SauvegardeForceDotCUR(fn, CodePageString("Peak A"), 3.0, 1, 2, 3, 4, 7, 0.5, 1e20, true);
  // A CR LF pair gives one space, and so does the final LF. A break left in would split the text,
  // and the readers take exactly one line for it.
  SauvegardeCUR(fn, std::string("Run\r\n2\n"), true);  // line breaks become spaces
  SauvegardeCURXLegend(fn, std::string("Time"), true, true);
  SauvegardeCURYLegend(fn, CodePageString("Signal"), true, false);
  SauvegardeCUR(fn, 0.25, true);
  // This short form fills in thickness 2 and colour 0 0 0 255.
  SauvegardeForceDotCUR(fn, VD{1, 2}, VD{1}, true);  // lengths differ: the header only
  EXPECT_EQ(ReadText(fn),
            "NEW\r\n1\r\n255\r\n128\r\n0\r\n255\r\n1.5 -3\r\n2 1E-05\r\n"
            "NEW\r\n-1\r\n1\r\n2\r\n3\r\n4\r\n9 5\r\n11 5\r\n10 5\r\n10 6\r\n10 4\r\n"
            "NEWTEXT\r\n6\r\n1\r\n2\r\n3\r\n4\r\n7\r\n0.5 1E+20\r\nPeak A\r\n"
            "NEWTITRE\r\nRun 2 \r\n"
            "NEWLEGENDXCENTER\r\nTime\r\n"
            "NEWLEGENDY\r\nSignal\r\n"
            "0.25\r\n"
            "NEW\r\n2\r\n0\r\n0\r\n0\r\n255\r\n");

  // A new file replaces the old one.
  SauvegardeForceDotCUR(fn, -0.5, false);
  EXPECT_EQ(ReadText(fn), "-0.5\r\n");
}

TEST_F(CurFiles, OpenWriterFormsWriteThroughTheWriterAndLeaveItOpen) {
  const std::string fn = Path("w.cur");
  TextWriter sw(fn, WriteMode::kReplace);
  SauvegardeForceDotCUR(sw, VD{1}, VD{2}, -4, 9, 8, 7, 6);  // this form writes 1 for every thickness <= 0
  SauvegardeForceDotCUR(sw, 4.0, 0.0, 1.0, 0, 0, 0, 0, 0);  // a cross of arms 4 at (0, 1)
  SauvegardeCUR(sw, CodePageString("x"), 12.5, 0, 0, 0, 0, -2, 1, 2);
  SauvegardeCUR(sw, CodePageString("t"));
  SauvegardeCURXLegend(sw, CodePageString("xl"), false);
  SauvegardeCURYLegend(sw, std::string("yl"), true);
  SauvegardeForceDotCUR(sw, 3.0);
  SauvegardeCSV(sw, VD{1.5, -2}, VD{1e-05, 1e15});
  // Unequal lengths write no row at all, as the expected text shows by ending with the pair
  // before.
  SauvegardeCSV(sw, VD{1}, VD{});
  EXPECT_TRUE(sw.IsOpen());
  ASSERT_TRUE(sw.Close());
  EXPECT_EQ(ReadText(fn),
            "NEW\r\n1\r\n9\r\n8\r\n7\r\n6\r\n1 2\r\n"
            "NEW\r\n1\r\n0\r\n0\r\n0\r\n0\r\n-2 1\r\n2 1\r\n0 1\r\n0 3\r\n0 -1\r\n"
            "NEWTEXT\r\n12.5\r\n0\r\n0\r\n0\r\n0\r\n-2\r\n1 2\r\nx\r\n"
            "NEWTITRE\r\nt\r\n"
            "NEWLEGENDX\r\nxl\r\n"
            "NEWLEGENDYCENTER\r\nyl\r\n"
            "3\r\n"
            "1.5,1E-05\r\n-2,1E+15\r\n");
}

TEST_F(CurFiles, LocaleFormUsesTheLocaleSeparatorAndDotFormNever) {
  LocaleScope fr("fr_FR.UTF-8");
  if (!fr.ok()) GTEST_SKIP() << "fr_FR.UTF-8 not installed";
  const std::string fn = Path("fr.cur");
  // A space parts x from y, so the decimal comma in 1,5 -2,25 causes no doubt on the same line.
  SauvegardeCUR(fn, VD{1.5}, VD{-2.25}, 3, 0, 0, 0, 255, false);
  SauvegardeForceDotCUR(fn, VD{1.5}, VD{-2.25}, 3, 0, 0, 0, 255, true);
  // The size line of a label is in the locale form in both families.
  SauvegardeForceDotCUR(fn, CodePageString("\xC3\xA9t\xC3\xA9"), 12.5, 0, 0, 0, 0, 1, 0.5, 2.5, true);
  SauvegardeCUR(fn, CodePageString("b"), 12.5, 0, 0, 0, 0, 1, 0.5, 2.5, true);
  SauvegardeCUR(fn, 1e-05, true);
  TextWriter sw(Path("fr.csv"), WriteMode::kReplace);
  // Here the comma parts the columns, so the numbers must keep the dot under French settings too:
  // 0,5,1,25 could not be split again.
  SauvegardeCSV(sw, VD{0.5}, VD{1.25});
  ASSERT_TRUE(sw.Close());
  EXPECT_EQ(ReadText(fn),
            "NEW\r\n3\r\n0\r\n0\r\n0\r\n255\r\n1,5 -2,25\r\n"
            "NEW\r\n3\r\n0\r\n0\r\n0\r\n255\r\n1.5 -2.25\r\n"
            "NEWTEXT\r\n12,5\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0.5 2.5\r\n\xC3\xA9t\xC3\xA9\r\n"
            "NEWTEXT\r\n12,5\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0,5 2,5\r\nb\r\n"
            "1E-05\r\n");
  EXPECT_EQ(ReadText(Path("fr.csv")), "0.5,1.25\r\n");
}

// Under a locale whose character set lacks a character, the text does not
// keep it; 8-bit strings are taken in that set.
TEST_F(CurFiles, TextsGoThroughTheLocaleCharacterSet) {
  LocaleScope latin1("fr_FR.ISO-8859-1");
  if (!latin1.ok()) GTEST_SKIP() << "fr_FR.ISO-8859-1 not installed";
  const std::string fn = Path("latin1.cur");
  SauvegardeCUR(fn, std::string("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), false);  // text: the euro sign is lost
  // The byte E9 is e acute in ISO-8859-1 and goes into the file as the UTF-8 pair C3 A9: the file
  // holds UTF-8, and a CodePageString is converted on the way out and again on the way in.
  SauvegardeCUR(fn, CodePageString("\xE9t\xE9"), 6.0, 0, 0, 0, 0, 0, 1, 2, true);
  EXPECT_EQ(ReadText(fn),
            "NEWTITRE\r\n\xC3\xA9t\xC3\xA9 ?\r\nNEWTEXT\r\n6\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1 "
            "2\r\n\xC3\xA9t\xC3\xA9\r\n");
  const Labels l = ReadLabels(fn);
  EXPECT_EQ(l.title, "\xC3\xA9t\xC3\xA9 ?");  // titles come back as UTF-8 text
  ASSERT_EQ(l.text.size(), 1u);
  EXPECT_EQ(l.text[0], CodePageString("\xE9t\xE9"));  // labels as 8-bit strings
}

// ---------------------------------------------------------------------------
// The curve reader on hand-made files

struct ReadCase {
  const char* name;
  std::string text;
  Curves expected;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class CurveReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CurveReading, GivesTheCurvesAndStyles) {
  ScratchFolder dir("tavrel_cur_read");
  const std::string fn = dir / "in.cur";
  WriteText(fn, GetParam().text);
  EXPECT_EQ(ReadCurves(fn), GetParam().expected);
}

// Thickness 2, then r, g, b and a as 1, 2, 3 and 4. The colours differ from one another so that
// two swapped channels show up in the comparison.
const std::string kStyle = "NEW\r\n2\r\n1\r\n2\r\n3\r\n4\r\n";
// The lines NEW, 2, 1, 2, 3, 4 and "5 6" in UTF-16 LE with its mark.
const char kUtf16[] =
    "\xFF\xFE"
    "N\0E\0W\0\n\0"
    "2\0\n\0"
    "1\0\n\0"
    "2\0\n\0"
    "3\0\n\0"
    "4\0\n\0"
    "5\0 \0"
    "6\0";

// Expected values follow the order ok, x, y, t, r, g, b, a. In PointLinesThatAddNothingOrOneSide a
// line is split at its last space and each side is kept if it is a number: "x 4" adds 4 to y, "6
// y" adds 6 to x, and "1 2 3" adds 3 to y because "1 2" is no number. Lines with no space, or with
// it first or last, add nothing. The UTF-16 text contains zero bytes, so it needs its length
// given, and the 1 taken off is the literal's own terminator.
INSTANTIATE_TEST_SUITE_P(
    Files, CurveReading,
    ::testing::Values(
        ReadCase{"OneCurve", kStyle + "1 2\r\n3 4\r\n", {true, {{1, 3}}, {{2, 4}}, {2}, {1}, {2}, {3}, {4}}},
        ReadCase{"EveryLineEndAndAByteOrderMark",
                 "\xEF\xBB\xBFNEW\n2\r1\r\n2\n3\r4\n1 2\r3 4",
                 {true, {{1, 3}}, {{2, 4}}, {2}, {1}, {2}, {3}, {4}}},
        ReadCase{"Utf16WithByteOrderMark",
                 std::string(kUtf16, sizeof kUtf16 - 1),
                 {true, {{5}}, {{6}}, {2}, {1}, {2}, {3}, {4}}},
        // Points before the first header form a curve of their own, without style.
        ReadCase{"PointsBeforeTheFirstHeader",
                 "0 1\r\n" + kStyle + "1 2\r\n",
                 {true, {{0}, {1}}, {{1}, {2}}, {2}, {1}, {2}, {3}, {4}}},
        ReadCase{"HeaderRightAfterHeaderKeepsBothStyles",
                 kStyle + kStyle + "1 2\r\n",
                 {true, {{1}}, {{2}}, {2, 2}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // A label's eight lines are skipped, and the line after them is
        // examined afresh: a header or a second label right after one counts.
        ReadCase{"LabelThenHeader",
                 kStyle + "1 2\r\nNEWTEXT\r\n6\r\n0\r\n0\r\n0\r\n0\r\n0\r\n5 6\r\nText with space\r\n" +
                     kStyle + "3 4\r\n",
                 {true, {{1}, {3}}, {{2}, {4}}, {2, 2}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        ReadCase{"LabelThenLabel",
                 kStyle + "1 2\r\nNEWTEXT\r\n6\r\n0\r\n0\r\n0\r\n0\r\n0\r\n5 6\r\na "
                          "b\r\nNEWTEXT\r\n6\r\n0\r\n0\r\n0\r\n0\r\n"
                          "0\r\n7 8\r\nc d\r\n9 10\r\n",
                 {true, {{1, 9}}, {{2, 10}}, {2}, {1}, {2}, {3}, {4}}},
        // The text of a title or a legend is the record's, never a point.
        ReadCase{"TitleWithASpaceAddsNoPoint",
                 kStyle + "1 2\r\nNEWTITRE\r\nRun 2\r\nNEWLEGENDX\r\nt 5\r\n3 4\r\n",
                 {true, {{1, 3}}, {{2, 4}}, {2}, {1}, {2}, {3}, {4}}},
        ReadCase{"TitleNamedLikeAHeader",
                 kStyle + "1 2\r\nNEWTITRE\r\nNEW\r\n3 4\r\n",
                 {true, {{1, 3}}, {{2, 4}}, {2}, {1}, {2}, {3}, {4}}},
        // Lines that give nothing, and x and y kept independently: each
        // vector keeps the values read into it.
        ReadCase{"PointLinesThatAddNothingOrOneSide",
                 kStyle + "5 \r\n 5\r\n1\t2\r\n\r\n7\r\n1e-05 3\r\nx 4\r\n6 y\r\n1 2 3\r\n",
                 {true, {{1e-05, 6}}, {{3, 4, 3}}, {2}, {1}, {2}, {3}, {4}}},
        // Style lines: locale integers, low 8 bits, 0 for a non-number.
        ReadCase{"StyleLinesKeepTheirLowByte",
                 "NEW\r\n-3\r\n256\r\n-1\r\nx\r\n1.5\r\n1 2\r\n",
                 {true, {{1}}, {{2}}, {-3}, {0}, {255}, {0}, {0}}},
        ReadCase{"EndAfterTheALineIsComplete",
                 "NEW\r\n1\r\n2\r\n3\r\n4\r\n5",
                 {true, {}, {}, {1}, {2}, {3}, {4}, {5}}},
        ReadCase{"EndInsideALabelEndsNormally",
                 kStyle + "1 2\r\nNEWTEXT\r\n6\r\n0",
                 {true, {{1}}, {{2}}, {2}, {1}, {2}, {3}, {4}}},
        ReadCase{"KeywordsAreWholeLinesCaseSensitive",
                 "NEW \r\n1 2\r\nnew\r\nNEWTEXTS\r\n3 4\r\n",
                 {true, {{1, 3}}, {{2, 4}}, {}, {}, {}, {}, {}}},
        ReadCase{"EmptyFile", "", {true, {}, {}, {}, {}, {}, {}, {}}},
        // Cut inside a header: false, the outputs untouched (checked below).
        ReadCase{"EndAfterTheBLineFails", kStyle + "1 2\r\nNEW\r\n1\r\n2\r\n3\r\n4\r\n", Curves{}},
        ReadCase{"EndRightAfterTheKeywordFails", "NEW", Curves{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurFiles, FailuresLeaveTheOutputsUntouchedAndAMissingFileEmptiesThem) {
  const std::string cut = Path("cut.cur");
  // The first curve is complete and the second header is cut after its thickness. The good curve
  // must not come out either: a reader has to collect everything and hand it over once the whole
  // file is read.
  WriteText(cut, kStyle + "1 2\r\nNEW\r\n1\r\n");
  Curves c;
  c.x = {{9}};
  c.t = {9};
  const Curves before = c;
  EXPECT_FALSE(LectureCUR(cut, c.x, c.y, c.t, c.r, c.g, c.b, c.a));
  EXPECT_EQ(c, before);

  VD x{7}, y{8};
  EXPECT_FALSE(LectureCUR(cut, x, y));  // the first-curve form reports the failure too
  EXPECT_EQ(x, VD{7});
  std::vector<VD> xs{{1}}, ys{{2}};
  EXPECT_FALSE(LectureCUR(cut, xs, ys));
  EXPECT_EQ(xs, std::vector<VD>{{1}});

  // A missing file, or a folder in its place, reads as no curve at all.
  fs::create_directory(Path("folder.cur"));
  for (const std::string& missing : {Path("missing.cur"), Path("folder.cur")}) {
    EXPECT_TRUE(LectureCUR(missing, c.x, c.y, c.t, c.r, c.g, c.b, c.a));
    EXPECT_EQ(c, Curves{});
    // Refilled so that the second path also starts from outputs that have something to lose.
    c = before;
    EXPECT_TRUE(LectureCUR(missing, x, y));  // no curve: left as they were
    EXPECT_EQ(x, VD{7});
  }
}

TEST_F(CurFiles, FirstCurveForm) {
  const std::string fn = Path("two.cur");
  // The lone 3 has no space and adds no point; the second curve is read past without reaching x
  // and y.
  WriteText(fn, kStyle + "1 2\r\n3\r\n" + kStyle + "5 6\r\n");
  VD x, y;
  EXPECT_TRUE(LectureCUR(fn, x, y));
  EXPECT_EQ(x, (VD{1}));
  EXPECT_EQ(y, (VD{2}));
}

// ---------------------------------------------------------------------------
// Labels, titles, legends

TEST_F(CurFiles, LabelReaderAppendsEveryLabelAndReturnsTheLastTitle) {
  const std::string fn = Path("labels.cur");
  WriteText(
      fn,
      "NEWTITRE\r\nfirst\r\n" + kStyle +
          "1 2\r\nNEWTEXT\r\n12.5\r\n1\r\n2\r\n3\r\n256\r\n-7\r\n0,5 2.5\r\nNEWTITRE\r\n"  // a label text
                                                                                           // like a keyword
          "NEWTEXT\r\nx\r\n0\r\n0\r\n0\r\n0\r\n0\r\nnone\r\nsecond\r\nNEWTITRE\r\nlast title\r\n");
  Labels l;
  // One entry is put into each list beforehand, to show that this reader appends where LectureCUR
  // replaces.
  l.text = {CodePageString("kept")};
  l.size = {1};
  l.posX = {1};
  l.posY = {1};
  l.type = {1};
  l.r = l.g = l.b = l.a = {1};
  const Labels before = l;
  l.title = LectureTEXTCUR(fn, l.text, l.posX, l.posY, l.type, l.size, l.r, l.g, l.b, l.a);
  EXPECT_EQ(l.title, "last title");
  // The first label's text is the word NEWTITRE, which must not open a title: the reader has to
  // take a label's lines by count, not by content.
  EXPECT_EQ(l.text, (std::vector<CodePageString>{CodePageString("kept"), CodePageString("NEWTITRE"),
                                                 CodePageString("second")}));
  EXPECT_EQ(l.size, (VD{1, 12.5, 0}));
  EXPECT_EQ(l.r, (VUC{1, 1, 0}));
  EXPECT_EQ(l.a, (VUC{1, 0, 0}));
  EXPECT_EQ(l.type, (VI{1, -7, 0}));
  EXPECT_EQ(l.posX, (VD{1, 0.5}));  // "none" has no space: no position for that label
  EXPECT_EQ(l.posY, (VD{1, 2.5}));

  // This reader gives the first title of the file, the label and legend readers the last.
  EXPECT_EQ(LectureTITRECUR(fn), "first");
  std::string titre = "-", xl = "keep", yl = "keep";
  bool xc = true, yc = true;
  EXPECT_TRUE(LectureXYLEGENDTITRECUR(fn, titre, xl, yl, xc, yc));
  EXPECT_EQ(titre, "last title");
  EXPECT_EQ(xl, "keep");  // no legend record: left as it was
  EXPECT_TRUE(xc);

  // Missing file: empty title, lists untouched.
  Labels m = before;
  m.title = LectureTEXTCUR(Path("missing"), m.text, m.posX, m.posY, m.type, m.size, m.r, m.g, m.b, m.a);
  EXPECT_EQ(m, before);
}

TEST_F(CurFiles, LabelCutShortKeepsWhatWasRead) {
  const std::string head = "NEWTITRE\r\nT\r\nNEWTEXT\r\n8\r\n1\r\n2\r\n3\r\n4\r\n5\r\n";
  struct Cut {
    std::string tail;
    size_t texts, positions, types;
  };
  // With head alone the type has been read and the position line is missing, so there is no text.
  // Once the position line is there, a text is added even if its own line is missing; it is then
  // empty.
  for (const Cut& c : {Cut{"", 0, 0, 1}, Cut{"6 7\r\n", 1, 1, 1}, Cut{"6 7\r\nend\r\n", 1, 1, 1}}) {
    const std::string fn = Path("cut.cur");
    WriteText(fn, head + c.tail);
    const Labels l = ReadLabels(fn);
    EXPECT_EQ(l.title, "T");
    EXPECT_EQ(l.size, VD{8});
    EXPECT_EQ(l.a, VUC{4});
    EXPECT_EQ(l.type.size(), c.types) << c.tail;
    EXPECT_EQ(l.posX.size(), c.positions) << c.tail;
    EXPECT_EQ(l.text.size(), c.texts) << c.tail;
  }
  WriteText(Path("cut.cur"), head + "6 7\r\n");
  EXPECT_EQ(ReadLabels(Path("cut.cur")).text, std::vector<CodePageString>{CodePageString()});
  // Entries go into the lists as their lines are read, so a label cut here leaves size and r one
  // longer than g. Code that walks the lists in parallel must check their lengths.
  WriteText(Path("cut.cur"), "NEWTEXT\r\n8\r\n1\r\n");  // cut in the colours
  const Labels l = ReadLabels(Path("cut.cur"));
  EXPECT_EQ(l.size, VD{8});
  EXPECT_EQ(l.r, VUC{1});
  EXPECT_TRUE(l.g.empty());
}

TEST_F(CurFiles, LegendsAndTheirCentring) {
  const std::string fn = Path("legends.cur");
  // The first NEWLEGENDX is the eighth line of the label and the second is a record. Later records
  // replace earlier ones, centring included: X goes from centred with x1 to not centred with x2.
  WriteText(fn,
            "NEWLEGENDXCENTER\r\nx1\r\nNEWLEGENDY\r\ny1\r\nNEWTEXT\r\n6\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1 "
            "2\r\nNEWLEGENDX\r\n"
            "NEWLEGENDX\r\nx2\r\nNEWLEGENDYCENTER");
  std::string titre = "t", xl, yl = "y0";
  bool xc = true, yc = false;
  EXPECT_TRUE(LectureXYLEGENDTITRECUR(fn, titre, xl, yl, xc, yc));
  EXPECT_EQ(titre, "t");
  EXPECT_EQ(xl, "x2");  // the label's text "NEWLEGENDX" is not a record
  EXPECT_FALSE(xc);
  EXPECT_EQ(yl, "y1");  // the last keyword has no text line: nothing set
  EXPECT_FALSE(yc);
  EXPECT_EQ(LectureTITRECUR(fn), "");
}

// ---------------------------------------------------------------------------
// Numbers across locales

TEST_F(CurFiles, DotFormReadsBackExactlyUnderFrenchAndUsLocales) {
  // Values of every magnitude the general form writes, at 15 significant digits.
  VD x, y;
  std::mt19937_64 rng(20240612);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 400; ++i) {
    // Formatting first cuts the value to the 15 digits the files hold, so equality can be exact
    // after reading back; a raw double may need 17. std::stod follows the C locale in force, so
    // this has to happen before a French scope is set.
    x.push_back(std::stod(
        FormatGeneral(mantissa(rng) * std::pow(10.0, exponent(rng)), NumberConventions::English())));
    y.push_back(
        std::stod(FormatGeneral(std::ldexp(mantissa(rng), exponent(rng)), NumberConventions::English())));
  }
  x.push_back(1e-4);
  y.push_back(1e14);
  const char* locales[] = {"en_US.UTF-8", "fr_FR.UTF-8"};
  for (const char* written : locales) {
    for (const char* read : locales) {
      const std::string fn = Path("dot.cur");
      {
        // This scope ends with the block, before the reading locale is set, so the two can differ
        // in the four pairings.
        LocaleScope w(written);
        if (!w.ok()) GTEST_SKIP() << written << " not installed";
        SauvegardeForceDotCUR(fn, x, y, 3, 10, 20, 30, 40, false);
        SauvegardeForceDotCUR(fn, 0.25, true);  // a bare value: read by no reader, disturbs nothing
        SauvegardeForceDotCUR(fn, 2.0, 0.5, 10.0, 5.0, 0, 1, 2, 3, 4, true);  // a cross
        SauvegardeForceDotCUR(fn, CodePageString("\xC3\xA9t\xC3\xA9"), 24.0, 1, 2, 3, 4, 5, -0.125, 3e-7,
                              true);
        SauvegardeCUR(fn, std::string("Titre \xC3\xA0 l'\xC3\xA9t\xC3\xA9"), true);
        SauvegardeCURXLegend(fn, std::string("Temps (min)"), true, true);
        SauvegardeCURYLegend(fn, CodePageString("Intensit\xC3\xA9"), true, false);
      }
      LocaleScope r(read);
      const Curves c = ReadCurves(fn);
      EXPECT_TRUE(c.ok);
      ASSERT_EQ(c.x.size(), 2u) << written << " -> " << read;
      EXPECT_EQ(c.x[0], x) << written << " -> " << read;
      EXPECT_EQ(c.y[0], y) << written << " -> " << read;
      EXPECT_EQ(c.x[1], (VD{9, 11, 10, 10, 10}));
      EXPECT_EQ(c.y[1], (VD{5, 5, 5, 5.25, 4.75}));
      // Thickness 0 was asked for the cross; this writer puts 1 for it.
      EXPECT_EQ(c.t, (VI{3, 1}));
      EXPECT_EQ(c.r, (VUC{10, 1}));
      EXPECT_EQ(c.a, (VUC{40, 4}));
      const Labels l = ReadLabels(fn);
      EXPECT_EQ(l.title, "Titre \xC3\xA0 l'\xC3\xA9t\xC3\xA9");
      EXPECT_EQ(l.text, std::vector<CodePageString>{CodePageString("\xC3\xA9t\xC3\xA9")});
      EXPECT_EQ(l.size, VD{24});  // a whole size reads in any locale
      EXPECT_EQ(l.posX, VD{-0.125});
      EXPECT_EQ(l.posY, VD{3e-7});
      EXPECT_EQ(l.type, VI{5});
      std::string titre, xl, yl;
      // Both start as the opposite of what the file says, so a flag the reader fails to set is
      // noticed.
      bool xc = false, yc = true;
      EXPECT_TRUE(LectureXYLEGENDTITRECUR(fn, titre, xl, yl, xc, yc));
      EXPECT_EQ(xl, "Temps (min)");
      EXPECT_TRUE(xc);
      EXPECT_EQ(yl, "Intensit\xC3\xA9");
      EXPECT_FALSE(yc);
    }
  }
}

TEST_F(CurFiles, LocaleFormReadsBackUnderItsOwnLocale) {
  const VD x{0.1, -2.5, 1e-05, 123456.789, 1e20}, y{3, 0.0001, -7.25, 1e-300, 2};
  for (const char* name : {"en_US.UTF-8", "fr_FR.UTF-8"}) {
    LocaleScope scope(name);
    if (!scope.ok()) GTEST_SKIP() << name << " not installed";
    const std::string fn = Path("locale.cur");
    SauvegardeCUR(fn, x, y, 2, 0, 0, 0, 255, false);
    SauvegardeCUR(fn, CodePageString("a"), 7.5, 0, 0, 0, 0, 0, 1.5, -2.5, true);
    const Curves c = ReadCurves(fn);
    ASSERT_EQ(c.x.size(), 1u) << name;
    EXPECT_EQ(c.x[0], x) << name;
    EXPECT_EQ(c.y[0], y) << name;
    const Labels l = ReadLabels(fn);
    EXPECT_EQ(l.size, VD{7.5}) << name;
    EXPECT_EQ(l.posX, VD{1.5}) << name;
  }
}

// What the number rule gives for texts of another locale: documented
// consequences of the locale form.
TEST_F(CurFiles, ForeignLocaleTextsReadByTheNumberRule) {
  struct Case {
    const char* locale;
    std::string line;
    double x, y;
  };
  // Number texts are tried by the current locale first. Under en_US the comma in 1,5 is a digit
  // group and the text is 15, while under fr_FR 1.5 does not fit and a later try gives 1.5.
  for (const Case& c :
       {Case{"en_US.UTF-8", "1,5 2,25", 15, 225},  // "," groups digits in English
        Case{"fr_FR.UTF-8", "1.5 2.25", 1.5, 2.25}, Case{"fr_FR.UTF-8", "1,5 2,25", 1.5, 2.25},
        Case{"de_DE.UTF-8", "1.5 2,25", 15, 2.25}}) {  // "." groups digits in German
    LocaleScope scope(c.locale);
    // Not GTEST_SKIP, which would leave the test and drop the remaining cases.
    if (!scope.ok()) continue;
    const std::string fn = Path("foreign.cur");
    WriteText(fn, "NEW\r\n1\r\n0\r\n0\r\n0\r\n0\r\n" + c.line + "\r\n");
    const Curves r = ReadCurves(fn);
    ASSERT_EQ(r.x.size(), 1u) << c.locale << " " << c.line;
    EXPECT_EQ(r.x[0], VD{c.x}) << c.locale << " " << c.line;
    EXPECT_EQ(r.y[0], VD{c.y}) << c.locale << " " << c.line;
  }
  // A size written in English form reads under French settings too.
  LocaleScope fr("fr_FR.UTF-8");
  if (!fr.ok()) GTEST_SKIP() << "fr_FR.UTF-8 not installed";
  WriteText(Path("size.cur"), "NEWTEXT\r\n12.5\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1 2\r\nt\r\n");
  EXPECT_EQ(ReadLabels(Path("size.cur")).size, VD{12.5});
}

// ---------------------------------------------------------------------------
// Files in the way, locks, failed writes

TEST_F(CurFiles, UnusableFilesAreRefusedWithTheOutputsUntouched) {
  const std::string fifo = Path("fifo.cur"), closed = Path("closed.cur");
  // A plain open of a FIFO for reading waits until a writer comes. There is none here, so a reader
  // that doesn't refuse it would hang rather than fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteText(closed, "NEWTITRE\r\nt\r\n");
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  std::vector<std::string> refused = {fifo};
  if (::geteuid() != 0) refused.push_back(closed);  // the superuser reads any file
  for (const std::string& fn : refused) {
    Curves c;
    c.x = {{1}};
    EXPECT_FALSE(LectureCUR(fn, c.x, c.y, c.t, c.r, c.g, c.b, c.a)) << fn;
    EXPECT_EQ(c.x, std::vector<VD>{{1}});
    Labels l;
    l.size = {1};
    EXPECT_EQ(LectureTEXTCUR(fn, l.text, l.posX, l.posY, l.type, l.size, l.r, l.g, l.b, l.a), "");
    EXPECT_EQ(l.size, VD{1});
    EXPECT_EQ(LectureTITRECUR(fn), "");
    std::string titre = "keep", xl, yl;
    bool xc = false, yc = false;
    EXPECT_FALSE(LectureXYLEGENDTITRECUR(fn, titre, xl, yl, xc, yc)) << fn;
    EXPECT_EQ(titre, "keep");
  }
  std::string titre = "keep", xl, yl;
  bool xc = false, yc = false;
  // A missing file counts as having no records and gives true; a file that is there and can't be
  // used gives false.
  EXPECT_TRUE(LectureXYLEGENDTITRECUR(Path("missing.cur"), titre, xl, yl, xc, yc));
  EXPECT_EQ(titre, "keep");

  // Writers throw for what they cannot write.
  fs::create_directory(Path("folder.cur"));
  for (const std::string& fn : {fifo, Path("folder.cur"), Path("no/such/folder.cur")}) {
    for (bool notnew : {false, true}) {
      EXPECT_THROW(SauvegardeCUR(fn, VD{1}, VD{2}, notnew), FileError) << fn;
      EXPECT_THROW(SauvegardeCUR(fn, std::string("t"), notnew), FileError) << fn;
    }
  }
}

TEST_F(CurFiles, ReadOnlyFilesAreReadAndReadersShareTheFile) {
  const std::string fn = Path("ro.cur");
  WriteText(fn, kStyle + "1 2\r\nNEWTITRE\r\nT\r\n");
  ASSERT_EQ(::chmod(fn.c_str(), 0444), 0);
  // Another reader holding its shared lock.
  const int other = ::open(fn.c_str(), O_RDONLY);
  // Zeroing gives l_start and l_len 0, which locks from the start to the end of the file however
  // it grows, and l_pid 0, which F_OFD_SETLK requires.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  // An open file description lock belongs to this open file and not to the process, so it can meet
  // the reader's own lock although both are in one process. A plain F_SETLK lock of the same
  // process would not conflict and would prove nothing.
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
  EXPECT_TRUE(ReadCurves(fn).ok);
  EXPECT_EQ(ReadCurves(fn).x, std::vector<VD>{{1}});
  EXPECT_EQ(LectureTITRECUR(fn), "T");
  ::close(other);
  EXPECT_EQ(ReadText(fn), kStyle + "1 2\r\nNEWTITRE\r\nT\r\n");
}

// A child process that holds a lock on `path` until told to go.
class LockHolder {
 public:
  // The lock has to be in another process, since fcntl record locks of one process do not conflict
  // with each other. The child reports through ready and then waits on go; the constructor returns
  // once the attempt has been made, so held() is settled from then on.
  LockHolder(const std::string& path, short type) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      // A write lock needs a descriptor open for writing, a read lock one open for reading.
      const int fd = ::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      [[maybe_unused]] ssize_t w = ::write(ready[1], &ok, 1);
      char c;
      // Returns 0 when the parent closes its end of go. That works because the child has closed
      // its own copy of go[1]; otherwise it would wait for itself.
      [[maybe_unused]] ssize_t r = ::read(go[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char ok = 'n';
    // If the child dies before answering, the read gives 0 bytes, because the parent has closed
    // its ready[1], and held_ is false.
    held_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    // Covers a failed pipe, where pid_ is still -1, and a failed fork. Otherwise closing go_ lets
    // the child exit, which drops its lock, and waiting for it makes sure the lock is gone before
    // the next statement.
    if (pid_ <= 0) return;
    ::close(go_);
    ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool held_ = false;
};

TEST_F(CurFiles, LocksOfAnotherProcessAreRespected) {
  const std::string fn = Path("locked.cur");
  WriteText(fn, kStyle + "1 2\r\n");
  {
    LockHolder writer(fn, F_WRLCK);  // a writer of another process is at work
    ASSERT_TRUE(writer.held());
    Curves c;
    EXPECT_FALSE(LectureCUR(fn, c.x, c.y, c.t, c.r, c.g, c.b, c.a));
    EXPECT_EQ(LectureTITRECUR(fn), "");
    EXPECT_THROW(SauvegardeCUR(fn, 1.0, true), FileError);
  }
  {
    LockHolder reader(fn, F_RDLCK);  // a reader of another process
    ASSERT_TRUE(reader.held());
    EXPECT_TRUE(ReadCurves(fn).ok);  // readers share
    try {
      SauvegardeCUR(fn, 1.0, true);
      ADD_FAILURE() << "appended under a reader's lock";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    EXPECT_THROW(SauvegardeCUR(fn, VD{1}, VD{1}, false), FileError);  // nor replaced
  }
  EXPECT_EQ(ReadText(fn), kStyle + "1 2\r\n");
  // Works because the destructor of reader has waited for the child; the line added is a bare
  // value.
  SauvegardeCUR(fn, 1.0, true);  // released: writing goes on
  EXPECT_EQ(ReadText(fn), kStyle + "1 2\r\n1\r\n");
}

// A new file that cannot be written whole leaves the previous one intact.
TEST_F(CurFiles, FailedNewFileLeavesThePreviousFile) {
  const std::string fn = Path("big.cur");
  WriteText(fn, "NEWTITRE\r\nold\r\n");
  // A point line such as 1.25 2.5 with its CR LF is 10 bytes, so 20000 of them make 200000, far
  // above the 4096 allowed.
  const VD x(20000, 1.25), y(20000, 2.5);
  const bool thrown = test::UnderFileSizeLimit(4096, [&] {
    try {
      SauvegardeCUR(fn, x, y, false);
    } catch (const FileError&) {
      return true;
    }
    return false;
  });
  EXPECT_TRUE(thrown);
  EXPECT_EQ(ReadText(fn), "NEWTITRE\r\nold\r\n");
  // One entry in the folder: an unfinished new file must not stay beside the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------
// The readers against a plain transliteration of the format

std::vector<std::string> SplitLines(const std::string& text) {
  // CR, LF and CR LF each end a line, and an end of file after a break adds no empty line:
  // "a\r\n\r\nb" gives a, an empty line and b.
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += text[i];
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::optional<double> Rule(const std::string& s, const NumberConventions& cur) {
  // The order matters, since a text may fit several conventions: 1,5 is 15 in English and 1.5 in
  // French, and the current locale decides before the fixed two.
  if (auto v = ParseDouble(s, cur, NumberStyle::kPlain)) return v;
  if (auto v = ParseDouble(s, NumberConventions::French(), NumberStyle::kPermissive)) return v;
  return ParseDouble(s, NumberConventions::English(), NumberStyle::kPermissive);
}

int Int(const std::string& s, const NumberConventions& cur) {
  // Integers get no second try in another convention; what doesn't fit, such as x, is 0.
  return ParseInt(s, cur, NumberStyle::kPlain).value_or(0);
}

bool LastSpace(const std::string& l, std::string& a, std::string& b) {
  const size_t k = l.rfind(' ');
  // False, with a and b left as they were, for no space, " 5" and "5 ". Splitting at the last
  // space makes "1 2 3" into "1 2" and "3".
  if (k == std::string::npos || k == 0 || k + 1 >= l.size()) return false;
  a = l.substr(0, k);
  b = l.substr(k + 1);
  return true;
}

// What the four readers give, read record by record from the line list.
struct Reference {
  Curves curves;
  Labels labels;
  // The "-" stands for no legend seen; the random test starts its own strings with the same mark,
  // as the reader leaves them alone then.
  std::string firstTitle, xLegend = "-", yLegend = "-";
  bool xCenter = false, yCenter = false;
};

bool IsKeyword(const std::string& l) {
  for (const char* k :
       {"NEW", "NEWTEXT", "NEWTITRE", "NEWLEGENDX", "NEWLEGENDXCENTER", "NEWLEGENDY", "NEWLEGENDYCENTER"}) {
    if (l == k) return true;
  }
  return false;
}

Reference ReadReference(const std::vector<std::string>& lines) {
  const NumberConventions cur = NumberConventions::Current();
  Reference ref;
  // One pair is there from the start to take points that come before the first header.
  std::vector<std::pair<VD, VD>> pending(1);
  Curves& c = ref.curves;
  Labels& l = ref.labels;
  bool failed = false, labelsDone = false, firstTitle = false;
  const size_t n = lines.size();
  auto colour = [&](const std::string& s) { return static_cast<uint8_t>(Int(s, cur) & 0xFF); };
  // No step in the loop head: each branch moves i past the lines its record takes, so text lines
  // are not looked at as keywords.
  for (size_t i = 0; i < n;) {
    const std::string& line = lines[i++];
    std::string a, b;
    if (!IsKeyword(line)) {
      if (LastSpace(line, a, b)) {
        if (auto v = Rule(a, cur)) pending.back().first.push_back(*v);
        if (auto v = Rule(b, cur)) pending.back().second.push_back(*v);
      }
    } else if (line == "NEW") {
      // A header needs five more lines. Cut short, it ends the reading for the labels and titles
      // as well, but what they have so far is kept, while the curves are thrown away at the end.
      if (i + 5 > n) {
        failed = true;
        break;
      }
      c.t.push_back(Int(lines[i], cur));
      c.r.push_back(colour(lines[i + 1]));
      c.g.push_back(colour(lines[i + 2]));
      c.b.push_back(colour(lines[i + 3]));
      c.a.push_back(colour(lines[i + 4]));
      pending.emplace_back();
      i += 5;
    } else if (line == "NEWTEXT") {
      // Up to eight lines belong to the label: size, r, g, b, a, type, position, text. If fewer
      // are left, the loop ends after them, as i reaches n.
      const size_t have = std::min<size_t>(8, n - i);
      if (!labelsDone) {
        if (have > 0) l.size.push_back(Rule(lines[i], cur).value_or(0));
        if (have > 1) l.r.push_back(colour(lines[i + 1]));
        if (have > 2) l.g.push_back(colour(lines[i + 2]));
        if (have > 3) l.b.push_back(colour(lines[i + 3]));
        if (have > 4) l.a.push_back(colour(lines[i + 4]));
        if (have > 5) l.type.push_back(Int(lines[i + 5], cur));
        if (have > 6) {
          if (LastSpace(lines[i + 6], a, b)) {
            if (auto v = Rule(a, cur)) l.posX.push_back(*v);
            if (auto v = Rule(b, cur)) l.posY.push_back(*v);
          }
          l.text.push_back(CodePageString::FromUtf8(have > 7 ? lines[i + 7] : ""));
        } else {
          labelsDone = true;  // the label reader stops before a cut position line
        }
      }
      i += have;
    } else if (i < n) {  // a title or a legend with its text line
      // Reached with a text line at hand; a keyword on the last line has none and changes nothing.
      const std::string& text = lines[i++];
      if (line == "NEWTITRE") {
        if (!labelsDone) l.title = text;
        // A flag and not an empty string marks the first title, since a title line may itself be
        // empty.
        if (!firstTitle) ref.firstTitle = text;
        firstTitle = true;
      } else if (line[9] == 'X') {
        // NEWLEGEND has nine letters, so index 9 is the X or the Y; a length over 10 means CENTER
        // follows.
        ref.xLegend = text;
        ref.xCenter = line.size() > 10;
      } else {
        ref.yLegend = text;
        ref.yCenter = line.size() > 10;
      }
    }
  }
  if (failed) {
    c = Curves{};
    return ref;
  }
  c.ok = true;
  for (auto& [x, y] : pending) {
    // Without an x there is no curve, even if y has values; x and y are kept as read and may
    // differ in length.
    if (x.empty()) continue;
    c.x.push_back(x);
    c.y.push_back(y);
  }
  return ref;
}

TEST_F(CurFiles, ReadersAgreeWithAPlainTransliterationOnRandomFiles) {
  // NEW appears three times to make headers more frequent; the near misses such as new and
  // NEWLEGEND must be read as ordinary lines.
  const std::vector<std::string> vocabulary = {"NEW",
                                               "NEW",
                                               "NEW",
                                               "NEWTEXT",
                                               "NEWTITRE",
                                               "NEWLEGENDX",
                                               "NEWLEGENDXCENTER",
                                               "NEWLEGENDY",
                                               "NEWLEGENDYCENTER",
                                               "NEWLEGEND",
                                               "new",
                                               "1 2",
                                               "3.5 -4",
                                               "1,5 2,25",
                                               "1e-05 3",
                                               "-7",
                                               "256",
                                               "x",
                                               "",
                                               " 5",
                                               "5 ",
                                               "1\t2",
                                               "a 1",
                                               "1 b",
                                               "1 2 3",
                                               "(2.5) 1",
                                               "1.000.5 2",
                                               "\xC3\xA9t\xC3\xA9 9",
                                               "\xE2\x82\xAC"
                                               "5 6"};
  std::mt19937 rng(7031);  // fixed seed
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (const char* locale : {"C", "fr_FR.UTF-8"}) {
    LocaleScope scope(locale);
    if (!scope.ok()) continue;
    for (int file = 0; file < 300; ++file) {
      std::string text;
      const int count = static_cast<int>(rng() % 40);
      for (int i = 0; i < count; ++i) {
        text += vocabulary[rng() % vocabulary.size()];
        if (i + 1 < count || rng() % 2) text += ends[rng() % 3];
      }
      const std::string fn = Path("random.cur");
      WriteText(fn, text);
      // The reference works from the written text, not from the chosen words: a CR, an empty word
      // and an LF join into one line end.
      const Reference ref = ReadReference(SplitLines(text));
      ASSERT_EQ(ReadCurves(fn), ref.curves) << locale << " file " << file << ":\n" << text;
      ASSERT_EQ(ReadLabels(fn), ref.labels) << locale << " file " << file << ":\n" << text;
      ASSERT_EQ(LectureTITRECUR(fn), ref.firstTitle) << locale << " file " << file;
      std::string titre, xl = "-", yl = "-";
      bool xc = false, yc = false;
      // True even when a header is cut, where LectureCUR gives false.
      ASSERT_TRUE(LectureXYLEGENDTITRECUR(fn, titre, xl, yl, xc, yc));
      ASSERT_EQ(xl, ref.xLegend) << locale << " file " << file;
      ASSERT_EQ(yl, ref.yLegend) << locale << " file " << file;
      ASSERT_EQ(xc, ref.xCenter) << locale << " file " << file;
      ASSERT_EQ(yc, ref.yCenter) << locale << " file " << file;
    }
  }
}

}  // namespace
}  // namespace tavrel
