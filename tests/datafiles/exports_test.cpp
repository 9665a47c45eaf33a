// Instrument export readers: each layout on hand-made files (separators,
// decimal commas, blank lines, byte-order marks, tags on the first or the last
// line, truncated and damaged records), files written by an independent
// encoder (tests/data/datafiles, made by make_exports.py), files in the way,
// and the ARW writer's round trip.
#include <tavrel/datafiles/exports.h>
#include <tavrel/io/file_error.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/io_files.h"
#include "support/locale_scope.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::LocaleScope;
using test::ReadText;
using test::ScratchFolder;
using test::WriteText;

// The folder is a macro fixed when the tests are built, so the files are not looked up in the
// scratch folders the other tests use.
std::string DataFile(const std::string& name) {
  return std::string(TAVREL_TEST_DATA_DIR) + "/datafiles/" + name;
}

// A file holding `text` in a scratch folder of its own.
class TextFile {
 public:
  // Members are built before this body runs and in the order declared, so the folder exists first,
  // then `path`, which is made from it, and only then is the text written. Moving `path` above
  // `dir` would build it from a folder object that does not exist yet.
  explicit TextFile(const std::string& text) { WriteText(path, text); }
  ScratchFolder dir{"tavrel_exports"};
  const std::string path = dir / "export.txt";
};

// Runs a scope in another current directory.
class InDirectory {
 public:
  // The old directory is saved in the initializer, before the body changes it; the destructor goes
  // back to it. The current directory belongs to the whole process, so a test must keep this
  // object alive for as long as it uses relative names, and no longer.
  explicit InDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// ---------------------------------------------------------------------------
// Column files

struct ColumnCase {
  // Also becomes the suffix of the generated test's name, so it must be unique within the suite
  // and hold only letters and digits.
  const char* name;
  // GoogleTest finds this friend by argument lookup and prints the short name for a failing case,
  // in place of a dump of the struct's bytes.
  friend void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  // Counted from 0. A negative index or one past the last field is allowed and leaves that output
  // empty.
  int colX, colY;
  std::string tag;
  char sep;
  bool ok;
  // The whole expected contents. The two can differ in length, since a field that does not read is
  // dropped from its own column alone and the rows are not kept aligned.
  VD x, y;
};

class ColumnFiles : public ::testing::TestWithParam<ColumnCase> {};

// Both outputs start with a 99 that no case expects, so a reader that appended to old contents, or
// left them alone when the tag is missing, would fail here.
TEST_P(ColumnFiles, ReadTheChosenColumns) {
  const ColumnCase& c = GetParam();
  TextFile file(c.text);
  VD x{99}, y{99};
  EXPECT_EQ(LectureColonneFromFile(file.path, c.colX, x, c.colY, y, c.tag, c.sep), c.ok);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
}

// In TagOnTheFirstLine "1,5" reads as 1.5 and "3;x" gives an x but no y, hence two x and one y.
// TabsAndAByteOrderMark ends lines with \n and with a lone \r, and needs the mark removed for the
// first field to read as 1; its literal is split because a hex escape would swallow the digit
// after it. In TagAsPartOfALine the rest of the tag's line is not data, and columns 1 and 0 swap
// "7 8" into x 8, y 7.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ColumnFiles,
    ::testing::Values(
        ColumnCase{"NoTag", "1;2;3\r\n4;5;6\r\n", 0, 2, "", ';', true, {1, 4}, {3, 6}},
        // Data after the tag line; blank lines and bad fields add nothing, to
        // their own column only.
        ColumnCase{"TagOnTheFirstLine",
                   "Time;Value\r\n1,5;2\r\n\r\n3;x\r\n",
                   0,
                   1,
                   "Time",
                   ';',
                   true,
                   {1.5, 3},
                   {2}},
        ColumnCase{"TagOnTheLastLine", "1;2\r\nEND", 0, 1, "END", ';', true, {}, {}},
        ColumnCase{"TagMissing", "1;2\r\n", 0, 1, "CH9", ';', false, {}, {}},
        ColumnCase{"EmptyFieldsAreKept", "1;;3\r\n", 1, 2, "", ';', true, {}, {3}},
        ColumnCase{"NegativeColumnReadsNothing", "1;2\r\n", -1, 1, "", ';', true, {}, {2}},
        ColumnCase{"ColumnBeyondTheFields", "1;2\r\n", 0, 5, "", ';', true, {1}, {}},
        ColumnCase{"TabsAndAByteOrderMark",
                   "\xEF\xBB\xBF"
                   "1\t2\n3\t4\r5\t6",
                   0,
                   1,
                   "",
                   '\t',
                   true,
                   {1, 3, 5},
                   {2, 4, 6}},
        ColumnCase{"TagAsPartOfALine", "# header: DATA follows\n7 8\n", 1, 0, "DATA", ' ', true, {8}, {7}}),
    [](const auto& info) { return std::string(info.param.name); });

// The comma separates fields here, so "1,2" is two values and not 1.5-style decimals. The line
// "x,5" adds nothing to the first channel and 5 to the second.
TEST(ColumnFiles, PvaReadsTwoChannelsAndAnIndexAxis) {
  TextFile file("Device\r\nCH1, CH2\r\n1,2\r\n3,4\r\nx,5\r\n");
  VD x{9}, y, y2;
  EXPECT_TRUE(LecturePVA(file.path, x, y, y2));
  EXPECT_EQ(y, (VD{1, 3}));
  EXPECT_EQ(y2, (VD{2, 4, 5}));
  // The index axis has the length of the first channel, 2, and not that of the second, 3.
  EXPECT_EQ(x, (VD{0, 1}));
  // The column reader's result: false for a missing tag.
  TextFile untagged("1,2\r\n");
  EXPECT_FALSE(LecturePVA(untagged.path, x, y, y2));
  EXPECT_TRUE(x.empty() && y.empty() && y2.empty());
  // A file that is not there counts as success with nothing read, so a true result alone does not
  // show that data was found.
  EXPECT_TRUE(LecturePVA(file.dir / "missing.txt", x, y, y2));
}

// ---------------------------------------------------------------------------
// The second column layout and its trace file

struct Format2Case {
  const char* name;
  friend void PrintTo(const Format2Case& c, std::ostream* os) { *os << c.name; }
  std::string text;
  std::string tag;
  // The lowest x that is kept, and also the first line of the trace, even when no data follows.
  double timestart;
  bool ok;
  VD x, y;
  // Exact contents of taille.txt: timestart, then one line for each x kept, with six decimals, a
  // space and CRLF.
  std::string trace;
};

class ColumnFilesFormat2 : public ::testing::TestWithParam<Format2Case> {};

TEST_P(ColumnFilesFormat2, ReadsTheLastTwoColumnsAndTracesX) {
  const Format2Case& c = GetParam();
  TextFile file(c.text);
  // The reader writes taille.txt into the current directory, so the test moves into the scratch
  // folder. Declared after `file`, this object is destroyed first and leaves the folder before the
  // folder object goes.
  InDirectory here(file.dir.path());
  VD x{99}, y{99};
  EXPECT_EQ(LectureColonneFromFile_format2(file.path, x, y, c.tag, ';', c.timestart), c.ok);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(ReadText("taille.txt"), c.trace);
}

// With 4 fields on the first data line, "5;6;7,5;8" gives x 7.5 and y 8, while "9;10" has no
// column 2 or 3. In FromTimestartOn the x of "x;4" counts as 0, which is below 1, so its 4 is
// dropped too. "A1" must not pass for the first data line, or it would fix the layout at one field
// and "7;8" would be read wrongly. A single field leaves no column before the last, so only y is
// filled and the trace keeps just its first line.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ColumnFilesFormat2,
    ::testing::Values(
        // The first data line has 4 fields: columns 2 and 3 for the whole file;
        // a later line of 2 fields gives no x and no y.
        Format2Case{"ColumnsFixedByTheFirstDataLine",
                    "Time;Value\r\n1;2;3;4\r\n5;6;7,5;8\r\n9;10\r\n11;12;13;14",
                    "",
                    0,
                    true,
                    {3, 7.5, 13},
                    {4, 8, 14},
                    "0.000000 \r\n3.000000 \r\n7.500000 \r\n13.000000 \r\n"},
        // Below timestart: no x, and no y; an x that does not read counts as 0.
        Format2Case{"FromTimestartOn",
                    "0;1\r\n0.5;2\r\n1;3\r\nx;4\r\n2;5",
                    "",
                    1,
                    true,
                    {1, 2},
                    {3, 5},
                    "1.000000 \r\n1.000000 \r\n2.000000 \r\n"},
        Format2Case{"LinesWhoseOnlyDigitIsTheLastAreSkipped",
                    "\r\nA1\r\n7;8\r\n",
                    "",
                    0,
                    true,
                    {7},
                    {8},
                    "0.000000 \r\n7.000000 \r\n"},
        Format2Case{"OneFieldGivesYOnly", "55\r\n66\r\n", "", 0, true, {}, {55, 66}, "0.000000 \r\n"},
        Format2Case{"NoDataLine", "abc\r\n", "", -2.5, true, {}, {}, "-2.500000 \r\n"},
        Format2Case{
            "AfterTheTag", "1;2\r\nDATA\r\n3;4\r\n", "DATA", 0, true, {3}, {4}, "0.000000 \r\n3.000000 \r\n"},
        Format2Case{"TagMissing", "1;2\r\n", "DATA", 0, false, {}, {}, "0.000000 \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnFilesFormat2Trace, WrittenForAMissingOrUnreadableFileToo) {
  ScratchFolder dir("tavrel_format2");
  InDirectory here(dir.path());
  VD x, y;
  EXPECT_TRUE(LectureColonneFromFile_format2("missing.txt", x, y, "", ';', 1e6));
  // Fixed notation even for a large value: 1e6 is written out in full and not with an exponent.
  EXPECT_EQ(ReadText("taille.txt"), "1000000.000000 \r\n");
  // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
  // does here. The reader has to refuse it, or the test would hang.
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  EXPECT_THROW(LectureColonneFromFile_format2("fifo", x, y, "", ';', 3), FileError);
  // The old 1000000 line is gone, so the trace is replaced and not appended to, and it is written
  // even though the call threw.
  EXPECT_EQ(ReadText("taille.txt"), "3.000000 \r\n");
}

// ---------------------------------------------------------------------------
// Thermogravimetry

struct ThermoCase {
  const char* name;
  friend void PrintTo(const ThermoCase& c, std::ostream* os) { *os << c.name; }
  // `format` picks the reader to call; `nbCol` is passed on by format 3 alone, so the other cases
  // set it to 0.
  int format, nbCol;
  std::string text;
  bool ok;
  // Stays at the starting -1 when the mass is not read, but holds the mass when only the data tag
  // is missing.
  double m0;
  VD x, y, dy;  // y and dy start as {7}: the values read are appended
};

class Thermogravimetry : public ::testing::TestWithParam<ThermoCase> {};

// The starting values tell the outputs apart: the 99 in x must vanish, since x is replaced, while
// the 7 in y and dy must stay in front of what is read. A caller that reuses y and dy has to clear
// them itself.
TEST_P(Thermogravimetry, ReadsTheMassAndThreeColumns) {
  const ThermoCase& c = GetParam();
  TextFile file(c.text);
  double m0 = -1;
  VD x{99}, y{7}, dy{7};
  bool ok = false;
  switch (c.format) {
    case 1:
      ok = LectureThermoGravitometrieFORMAT1(file.path, m0, x, y, dy);
      break;
    case 2:
      ok = LectureThermoGravitometrieFORMAT2(file.path, m0, x, y, dy);
      break;
    default:
      ok = LectureThermoGravitometrieFORMAT3(file.path, m0, x, y, dy, c.nbCol);
  }
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(m0, c.m0);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(dy, c.dy);
}

// Format 1 takes fields 1, 3 and 7 counted from 0: "0;25;0;99,5;0;0;0;-0.1" gives 25, 99.5 and
// -0.1, and the next line is too short for a dy. Format 2 takes fields 1, 3 and 4 between tabs, so
// "6\t7" adds an x only. In Format3 the double spaces of the mass line make no fields: "#SAMPLE:",
// "a", "b", "c", "7.25" puts the mass in field 4. A missing data tag gives false with m0 already
// set to 3.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Thermogravimetry,
    ::testing::Values(
        ThermoCase{
            "Format1",
            1,
            0,
            "Header\r\n#SAMPLE MASS;12,5\r\nx\r\n##Temp.;a\r\n0;25;0;99,5;0;0;0;-0.1\r\n1;26;x;98;\r\n",
            true,
            12.5,
            {25, 26},
            {7, 99.5, 98},
            {7, -0.1}},
        ThermoCase{"Format1MassLineWithThreeFields",
                   1,
                   0,
                   "#SAMPLE MASS;1;2\r\n##Temp.\r\n",
                   false,
                   -1,
                   {},
                   {7},
                   {7}},
        ThermoCase{"Format1DataTagMissing", 1, 0, "#SAMPLE MASS;3\r\n1;2;3;4\r\n", false, 3, {}, {7}, {7}},
        // The data tag is searched after the mass line only.
        ThermoCase{
            "Format1DataTagBeforeTheMass", 1, 0, "##Temp.\r\n#SAMPLE MASS;3\r\n", false, 3, {}, {7}, {7}},
        ThermoCase{"Format2",
                   2,
                   0,
                   "Masse initiale : x 10.5 mg\r\nIndex\tt\r\n1\t2\t3\t4\t5\r\n\r\n6\t7\r\n",
                   true,
                   10.5,
                   {2, 7},
                   {7, 4},
                   {7, 5}},
        ThermoCase{
            "Format2MassLineTooShort", 2, 0, "Masse initiale 10\r\nIndex\r\n", false, -1, {}, {7}, {7}},
        // nbCol = 2: at least 5 fields, M0 from field 4, Y and DY both field 2.
        ThermoCase{"Format3",
                   3,
                   2,
                   "#SAMPLE:  a  b c 7.25\r\n##Time\r\n1;2;3\r\n4;5\r\n",
                   true,
                   7.25,
                   {1, 4},
                   {7, 3},
                   {7, 3}},
        ThermoCase{
            "Format3FourFieldsAreTooFew", 3, 2, "#SAMPLE: a b 7.25\r\n##Time\r\n", false, -1, {}, {7}, {7}},
        ThermoCase{
            "Format3NegativeColumns", 3, -1, "#SAMPLE: a b 7.25\r\n##Time\r\n", false, -1, {}, {7}, {7}},
        ThermoCase{"MassTagMissing", 2, 0, "Index\r\n1\t2\t3\t4\t5\r\n", false, -1, {}, {7}, {7}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// ASC

struct AscCase {
  const char* name;
  friend void PrintTo(const AscCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  bool ok;
  VD x, y;  // y starts as {1}
};

class AscFiles : public ::testing::TestWithParam<AscCase> {};

// As with the thermogravimetry readers, x is replaced and y appended to: the 1 already in y stays
// in front in every case, also when a header is missing.
TEST_P(AscFiles, ReadTheSamplesWithTheirTimeAxis) {
  TextFile file(GetParam().text);
  VD x{99}, y{1};
  EXPECT_EQ(LectureASC(file.path, x, y), GetParam().ok);
  EXPECT_EQ(x, GetParam().x);
  EXPECT_EQ(y, GetParam().y);
}

// An x multiplier of 0.5, written with a decimal comma, and a y multiplier of 10, shared by the
// cases that are about the other two headers.
const std::string kAscMultipliers = "X Axis Multiplier:\t0,5\r\nY Axis Multiplier:\t10\r\n";

INSTANTIATE_TEST_SUITE_P(
    Layouts, AscFiles,
    ::testing::Values(
        // step 0.5 / 2; the index counts every line, read or not; n lines at most.
        AscCase{"HeaderValues",
                "Sampling Rate:\t2\r\nTotal Data Points:\t3\r\n" + kAscMultipliers + "1\r\nx\r\n3\r\n4\r\n",
                true,
                {0, 0.5},
                {1, 10, 30}},
        AscCase{
            "HeaderLinesWithoutTab",
            "Sampling Rate: 8\r\nTotal Data Points: 9\r\nX Axis Multiplier:\r\nY Axis Multiplier:\r\n1\r\n2",
            true,
            {0, 0.25},
            {1, 1, 2}},
        AscCase{"RateThatReadsZeroIsOne",
                "Sampling Rate:\tzero\r\nTotal Data Points:\t5\r\n" + kAscMultipliers + "1\r\n2\r\n",
                true,
                {0, 0.5},
                {1, 10, 20}},
        AscCase{"AtMostOneLineWhenNIsOneOrLess",
                "Sampling Rate:\t1\r\nTotal Data Points:\t-4\r\n" + kAscMultipliers + "1\r\n2\r\n",
                true,
                {0},
                {1, 10}},
        // The headers are found in order: a later one never looks back.
        AscCase{"HeadersOutOfOrder",
                "Total Data Points:\t3\r\nSampling Rate:\t2\r\n" + kAscMultipliers + "1\r\n",
                false,
                {},
                {1}},
        AscCase{"HeaderMissing",
                "Sampling Rate:\t2\r\nTotal Data Points:\t3\r\nX Axis Multiplier:\t1\r\n1\r\n",
                false,
                {},
                {1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Chromeleon, masks, TPD

TEST(ChromeleonExports, FirstAndThirdColumnsOfLinesWithTwoTabs) {
  // A line that starts with a tab, or whose second tab is its last character, adds to neither
  // column: the 2 of "\t1\t2" and the 3 of "3\t5\t" are both absent below. An empty middle field
  // does no harm, so "1\t\t3" gives 1 and 3. The header row needs no special rule, as its words do
  // not read as numbers.
  TextFile file(
      "Time\tStep\tValue\r\n0,"
      "5\t1\t10\r\n\t1\t2\r\n1\t\t3\r\n2\t4\r\n3\t5\t\r\n4\t6\t7\t8\r\n\r\nx\ty\t9\r\n");
  VD x{99}, y{99};
  EXPECT_TRUE(LectureTXTCHROMELEONEXPORT(file.path, x, y));
  EXPECT_EQ(x, (VD{0.5, 1, 4}));  // the text after the second tab, "7\t8", is no number
  EXPECT_EQ(y, (VD{10, 3, 9}));
  EXPECT_TRUE(LectureTXTCHROMELEONEXPORT(file.dir / "missing.txt", x, y));
  EXPECT_TRUE(x.empty() && y.empty());
}

struct MaskCase {
  const char* name;
  friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
  std::string text, tag;
  char sep;
  bool ok;
  V2D rows;  // after the row {9} already there
  // Exact standard output of the call, empty when the tag is missing.
  std::string printed;
};

class TextMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(TextMasks, AppendOneRowPerLineAndPrintTheFirst) {
  const MaskCase& c = GetParam();
  TextFile file(c.text);
  V2D rows{{9}};
  ::testing::internal::CaptureStdout();
  const bool ok = LectureMaskFromTXTFile(file.path, rows, c.tag, c.sep);
  // Fetching the text also ends the capture, so this comes straight after the call, before other
  // checks can print into it.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
  EXPECT_EQ(ok, c.ok);
  // The row that was there before the call must survive in front, since the reader appends.
  V2D expected{{9}};
  expected.insert(expected.end(), c.rows.begin(), c.rows.end());
  EXPECT_EQ(rows, expected);
}

// A blank line still makes a row, an empty one, and bad or empty fields are left out, so rows
// differ in length: "3,5;;4" gives {3.5, 4}. With the tag on the last line no row is added, yet
// the message is printed with nothing after it. In the control character case the escape byte and
// the two-byte character \xC2\x9B each become one question mark, and the literal is split so that
// the 5 is not taken into the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TextMasks,
    ::testing::Values(MaskCase{"AfterTheTag",
                               "H\r\n1;2;x\r\n\r\n3,5;;4\r\n",
                               "H",
                               ';',
                               true,
                               {{1, 2}, {}, {3.5, 4}},
                               "The string is: 1;2;x\n"},
                      MaskCase{"NoTag", "1 2", "", ' ', true, {{1, 2}}, "The string is: 1 2\n"},
                      MaskCase{"TagOnTheLastLine", "1\r\nH", "H", ';', true, {}, "The string is: \n"},
                      MaskCase{"TagMissing", "1\r\n", "H", ';', false, {}, ""},
                      MaskCase{"ControlCharactersArePrintedAsQuestionMarks",
                               "a\x1b[31m;\xC2\x9B"
                               "5\r\n",
                               "",
                               ';',
                               true,
                               {{}},
                               "The string is: a?[31m;?5\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TpdCase {
  const char* name;
  friend void PrintTo(const TpdCase& c, std::ostream* os) { *os << c.name; }
  // `range` is the reader's return value, the text that follows the tag on its line.
  std::string text, range;
  VD x, y;
};

class TpdExports : public ::testing::TestWithParam<TpdCase> {};

TEST_P(TpdExports, ReadTheRangeTextAndTheFirstAndLastColumns) {
  TextFile file(GetParam().text);
  VD x{99}, y{99};
  EXPECT_EQ(LectureTXTTPDEXPORT(file.path, x, y), GetParam().range);
  EXPECT_EQ(x, GetParam().x);
  EXPECT_EQ(y, GetParam().y);
}

// The cases append the range text directly to this, so each one brings its own leading space.
const std::string kTpdTag = "TCD Concentration - TPD NH3";

// The line after the tag is skipped. Slashes and colons are dropped from the range text, so
// "100/500" becomes "100500" and "://" leaves nothing, which gives the fixed message; the space
// inside "20 C" stays. "6  7" splits into "6", "" and "7", and the last field is 7. The line "end"
// stops the reading, so "8 9" is not reached. A missing tag returns an empty string, unlike a tag
// without a range.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TpdExports,
    ::testing::Values(
        // Tab and space both separate, empty fields kept; a one-field line ends the data.
        TpdCase{"RangeAndColumns",
                "x\r\n" + kTpdTag + " 100/500\r\nskip\r\n1 2 3\r\n4\t5\r\n6  7\r\nend\r\n8 9\r\n",
                "100500",
                {1, 4, 6},
                {3, 5, 7}},
        TpdCase{"NoRangeText", kTpdTag + "\r\nskip\r\n1 2\r\n", "T Range not defined", {1}, {2}},
        TpdCase{"RangeOfSlashesOnly", kTpdTag + "://\r\n", "T Range not defined", {}, {}},
        TpdCase{"EndAfterTheTagLine", kTpdTag + " 20 C\r\n", "20 C", {}, {}},
        TpdCase{"BadFieldsAddToOneColumnOnly", kTpdTag + " r\r\nskip\r\nx 2\r\n3 y\r\n", "r", {3}, {2}},
        TpdCase{"TagMissing", "TCD Concentration\r\n1 2\r\n", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// ARW

struct ArwCase {
  const char* name;
  friend void PrintTo(const ArwCase& c, std::ostream* os) { *os << c.name; }
  // `result` is the sample name, or "NameError" or "SizeError". Neither error means that the
  // columns are empty.
  std::string text, result;
  VD x, y;
};

class ArwFiles : public ::testing::TestWithParam<ArwCase> {};

TEST_P(ArwFiles, ReadTheNameAndTheTwoColumns) {
  TextFile file(GetParam().text);
  VD x{99}, y{99};
  EXPECT_EQ(LectureARW(file.path, x, y), GetParam().result);
  EXPECT_EQ(x, GetParam().x);
  EXPECT_EQ(y, GetParam().y);
}

// The name is the third line up to the semicolon, less its first and last character: "S1" in
// quotes gives S1, and "ab" gives nothing, hence NameError. Characters are removed whole, or the
// two-byte quotes of the multibyte case would leave half a character behind. A bare value goes to
// y and gets as x the number of bare values before it, so the blank line before -3 does not count.
// SizeError comes with 1 x for 4 data lines, as 1 is less than half of 4.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArwFiles,
    ::testing::Values(
        // 1;2;3: x from "1;2", which does not read; 7; falls through to the
        // tab and space rules and then reads as no bare value; 8 is bare.
        ArwCase{"HeaderAndEveryCut",
                "SampleName\r\nskip\r\n\"S1\";x\r\n1;2\r\n3\t4\r\n5 6\r\n1;2;3\r\n7;\r\n8\r\n",
                "S1",
                {1, 3, 5, 0},
                {2, 4, 6, 3, 8}},
        ArwCase{"NameOfMultibyteCharacters",
                "SampleName\r\n\r\n\xC2\xAB\xC3\xA9t\xC3\xA9\xC2\xBB;1\r\n",
                "\xC3\xA9t\xC3\xA9",
                {},
                {}},
        ArwCase{"NameOfTwoCharactersIsEmpty", "SampleName\r\n\r\nab;\r\n1;2\r\n", "NameError", {1}, {2}},
        ArwCase{"HeaderWithoutNameLine", "SampleName\r\nskip\r\n", "NameError", {}, {}},
        ArwCase{
            "OneColumnWithDecimalCommas", "1,5\r\n2,5\r\n\r\n-3\r\n", "NameError", {0, 1, 2}, {1.5, 2.5, -3}},
        ArwCase{"FewerXThanHalfTheLines",
                "SampleName\r\n\r\n\"n\";\r\na\r\nb\r\nc\r\n1;2\r\n",
                "SizeError",
                {1},
                {2}},
        ArwCase{"CutAtTheFirstCharacterIsNoCut", ";5\r\n6;7\r\n", "NameError", {6}, {7}}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer puts out no header, so "NameError" is the normal result of reading its files back and
// the columns are what counts. They are compared exactly, so the writer must give enough digits
// for values such as 3e-300.
TEST(ArwFiles, WrittenFileReadsBackWithNameError) {
  ScratchFolder dir("tavrel_arw");
  const std::string fn = dir / "out.arw";
  const VD x{0, 0.5, -1e-05, 1e20}, y{1.25, -2, 3e-300, 4};
  // One locale writes a decimal point and the other a decimal comma; the reader has to take both.
  for (const char* name : {"en_US.UTF-8", "fr_FR.UTF-8"}) {
    LocaleScope scope(name);
    // The skip returns from the whole test, so the checks after the loop run only when both
    // locales are installed. That is why the French scope below is not checked again.
    if (!scope.ok()) GTEST_SKIP() << name << " not installed";
    SauvegardeARW(fn, x, y);
    VD rx, ry;
    EXPECT_EQ(LectureARW(fn, rx, ry), "NameError");
    EXPECT_EQ(rx, x) << name;
    EXPECT_EQ(ry, y) << name;
  }
  LocaleScope fr("fr_FR.UTF-8");
  SauvegardeARW(fn, VD{1.5, 2}, VD{-3, 4});
  EXPECT_EQ(ReadText(fn), "1,5;-3\r\n2;4\r\n");
  SauvegardeARW(fn, VD{1}, VD{});  // lengths differ: an empty file
  EXPECT_EQ(ReadText(fn), "");
  // The writer does not create missing folders; it reports them by throwing.
  EXPECT_THROW(SauvegardeARW(dir / "no/such/out.arw", x, y), FileError);
}

// ---------------------------------------------------------------------------
// Files made by an independent encoder

TEST(EncodedExports, Utf16ChromeleonAndBomThermogravimetry) {
  VD x, y;
  EXPECT_TRUE(LectureTXTCHROMELEONEXPORT(DataFile("chromeleon_utf16le.txt"), x, y));
  // Stops the test on a wrong count, since the loop below indexes by these sizes.
  ASSERT_EQ(x.size(), 50u);
  ASSERT_EQ(y.size(), 50u);
  for (size_t i = 0; i < x.size(); ++i) {
    // Compared within a few units in the last place, because i / 60 has no exact decimal or binary
    // form in general.
    EXPECT_DOUBLE_EQ(x[i], static_cast<double>(i) / 60.0) << i;
    EXPECT_DOUBLE_EQ(y[i], std::sin(static_cast<double>(i) * 0.1) * 1000.0) << i;
  }
  double m0 = 0;
  VD dy;
  // Needed for y, which the next reader appends to: the 50 values from the first file would
  // otherwise stay in front and y[i] would be compared with the wrong data.
  x.clear();
  y.clear();
  EXPECT_TRUE(LectureThermoGravitometrieFORMAT1(DataFile("thermo_format1_bom.txt"), m0, x, y, dy));
  EXPECT_EQ(m0, 15.375);
  ASSERT_EQ(x.size(), 30u);
  ASSERT_EQ(dy.size(), 30u);
  for (size_t i = 0; i < x.size(); ++i) {
    // Exact comparison works here because steps of 2.5 and 0.125 are exact in binary.
    EXPECT_EQ(x[i], 30.0 + 2.5 * static_cast<double>(i)) << i;
    EXPECT_EQ(y[i], 100.0 - 0.125 * static_cast<double>(i)) << i;
    EXPECT_EQ(dy[i], -0.125) << i;
  }
  x.clear();
  // Needed again before the ASC reader, which also appends to y.
  y.clear();
  EXPECT_TRUE(LectureASC(DataFile("signal_utf16be.asc"), x, y));
  ASSERT_EQ(x.size(), 20u);
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_DOUBLE_EQ(x[i], static_cast<double>(i) * 0.2) << i;  // xm 2 / rate 10
    EXPECT_DOUBLE_EQ(y[i], static_cast<double>(i % 7) * 0.5) << i;
  }
}

// ---------------------------------------------------------------------------
// Files in the way

TEST(ExportFiles, MissingFilesFoldersFifosAndUnreadableFiles) {
  ScratchFolder dir("tavrel_exports_bad");
  InDirectory here(dir.path());  // the trace file of the second layout goes here
  const std::string missing = dir / "missing.txt", folder = dir / "folder", fifo = dir / "fifo",
                    closed = dir / "closed.txt";
  fs::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The contents are valid, so only the permissions removed below can make a reader fail on this
  // file.
  WriteText(closed, "1;2\r\n");
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  // Declared outside both loops because no call in this test may change the mass or the rows.
  double m0 = -1;
  V2D rows{{1}};
  // A missing file, and a folder in its place: the missing-file results.
  for (const std::string& fn : {missing, folder}) {
    // The outputs are set back to {1} before the calls below, so that an emptied vector can be
    // told from an untouched one. The readers that replace an output empty it, and those that
    // append leave it as it was.
    VD x{1}, y{1}, dy{1};
    EXPECT_EQ(LectureARW(fn, x, y), "NameError");
    EXPECT_TRUE(x.empty() && y.empty());
    x = y = {1};
    EXPECT_TRUE(LectureColonneFromFile(fn, 0, x, 1, y, "T", ';'));
    EXPECT_TRUE(x.empty() && y.empty());
    x = y = {1};
    EXPECT_TRUE(LectureColonneFromFile_format2(fn, x, y, "T", ';', 0));
    EXPECT_TRUE(x.empty() && y.empty());
    x = y = {1};
    EXPECT_TRUE(LectureThermoGravitometrieFORMAT2(fn, m0, x, y, dy));
    EXPECT_TRUE(x.empty());
    EXPECT_EQ(y, VD{1});
    EXPECT_EQ(m0, -1);
    x = {1};
    EXPECT_TRUE(LectureASC(fn, x, y));
    EXPECT_TRUE(x.empty());
    EXPECT_EQ(y, VD{1});
    EXPECT_TRUE(LectureMaskFromTXTFile(fn, rows, "T", ';'));
    EXPECT_EQ(rows, V2D{{1}});
    x = y = {1};
    // The same empty string as for a missing tag, so the result does not tell the two apart.
    EXPECT_EQ(LectureTXTTPDEXPORT(fn, x, y), "");
    EXPECT_TRUE(x.empty() && y.empty());
  }
  // A file that exists but cannot be opened: FileError, the outputs untouched.
  std::vector<std::string> refused = {fifo};
  if (::geteuid() != 0) refused.push_back(closed);  // the superuser reads any file
  // No reset is needed between these calls: each must throw before it touches an output, so the
  // checks after the last call cover them all.
  for (const std::string& fn : refused) {
    VD x{1}, y{1}, dy{1};
    EXPECT_THROW(LectureARW(fn, x, y), FileError) << fn;
    EXPECT_THROW(LectureColonneFromFile(fn, 0, x, 1, y, "", ';'), FileError);
    EXPECT_THROW(LectureColonneFromFile_format2(fn, x, y, "", ';', 0), FileError);
    EXPECT_THROW(LectureThermoGravitometrieFORMAT1(fn, m0, x, y, dy), FileError);
    EXPECT_THROW(LectureThermoGravitometrieFORMAT3(fn, m0, x, y, dy, 1), FileError);
    EXPECT_THROW(LectureASC(fn, x, y), FileError);
    EXPECT_THROW(LectureTXTCHROMELEONEXPORT(fn, x, y), FileError);
    EXPECT_THROW(LectureMaskFromTXTFile(fn, rows, "", ';'), FileError);
    EXPECT_THROW(LectureTXTTPDEXPORT(fn, x, y), FileError);
    EXPECT_THROW(LecturePVA(fn, x, y, dy), FileError);
    EXPECT_EQ(x, VD{1});
    EXPECT_EQ(y, VD{1});
    EXPECT_EQ(dy, VD{1});
    EXPECT_EQ(m0, -1);
    EXPECT_EQ(rows, V2D{{1}});
  }
}

}  // namespace
}  // namespace tavrel
