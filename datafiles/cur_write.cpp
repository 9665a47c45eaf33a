// CUR writers: each public form is one record writer applied to an open
// writer, or to a file opened, locked and closed around it.
#include <cmath>
#include <utility>

#include "../io/detail/file_lock.h"
#include "../io/detail/number_writing.h"
#include "../io/file_error.h"
#include "../io/numbers.h"
#include "curves.h"
#include "detail/cur_records.h"
#include "detail/text_fields.h"

namespace tavrel {

// Finds the keyword by a linear search of kCurRecords, so the writers spell no keyword themselves
// and a new record kind needs its row in that table.
std::string_view CurKeyword(CurRecord record) {
  for (const detail::CurRecordRule& rule : detail::kCurRecords) {
    if (rule.record == record) return rule.keyword;
  }
  // Reached only when the table has no row for the record; the record writers here would then
  // write an empty line in place of the keyword.
  return {};
}

// The conversion is done once, on entry, and can lose characters; the explicit constructor then
// stores the converted bytes as they are.
CodePageString CodePageString::FromUtf8(std::string_view utf8) {
  return CodePageString(Utf8ToCodePage(utf8));
}

std::string CodePageString::ToUtf8() const { return CodePageToUtf8(bytes); }

namespace {

// The member order matters: callers fill it by position as {tR, tG, tB, tA}.
struct Colour {
  uint8_t r, g, b, a;
};

// How a thickness of 0 or below is written.
enum class Thickness {
  kZeroIsOne,         // 0 becomes 1, a negative value stays
  kNonPositiveIsOne,  // every value <= 0 becomes 1
};

// The numbers of the two writer families: the locale form and the dot form.
NumberConventions LocaleForm() { return NumberConventions::Current(); }
// Fixed conventions, independent of the process locale, whereas LocaleForm asks for the current
// ones at each call.
NumberConventions DotForm() { return NumberConventions::English(); }

// Integers are plain decimal with "-" in both forms.
std::string Integer(long long v) {
  // Built on the first call and kept, which is possible because these conventions do not depend on
  // the locale in force.
  static const NumberConventions english = NumberConventions::English();
  return FormatInt(v, english);
}

// Opens `fn` (appending when `notnew`, otherwise as a new file that replaces
// the old one once complete) under an exclusive lock, writes one record with
// `record(writer)` and closes it; throws FileError on any failure.
template <class Record>
void WriteToFile(const std::string& fn, bool notnew, Record&& record) {
  // Declared before the writer, so it is destroyed after it: the lock is still held while the
  // writer closes, also when `record` throws.
  detail::FileWriteLock lock;
  // The lock comes before the writer is opened, so a file held by another reader or writer is
  // refused before anything is written to it.
  if (!lock.Acquire(fn, notnew)) throw FileError(fn, lock.Error());
  TextWriter writer(fn, notnew ? WriteMode::kAppend : WriteMode::kReplace);
  if (!writer.IsOpen()) throw FileError(fn, writer.Error());
  // The record writers return nothing and check nothing, so a write that fails in here has to show
  // in the result of Close below.
  record(writer);
  if (!writer.Close()) throw FileError(fn, writer.Error());
}

// Shared by the curve records (separator ' ') and the CSV form (','). Each number is appended in
// the conventions `nc`, so 1.5 and 2 with a space give "1.5 2" in the dot form and "1,5 2" where
// the decimal separator is a comma.
void PointLines(TextWriter& sw, const VD& x, const VD& y, const NumberConventions& nc, char separator) {
  // Nothing has been written by this function yet, so a curve with vectors of different lengths
  // keeps its complete header and simply has no points.
  if (x.size() != y.size()) return;
  // One buffer serves all points: clear() keeps its capacity, which avoids an allocation per line
  // on long curves.
  std::string line;
  for (size_t i = 0; i < x.size(); ++i) {
    line.clear();
    detail::AppendGeneral(line, x[i], nc);
    line += separator;
    detail::AppendGeneral(line, y[i], nc);
    sw.WriteLine(line);
  }
}

void ColourLines(TextWriter& sw, Colour c) {
  // Each byte widens to long long in the call to Integer, so 255 is written as the digits "255"
  // and not as a character. The readers take the four lines by position, so the order must stay R,
  // G, B, A.
  for (uint8_t v : {c.r, c.g, c.b, c.a}) sw.WriteLine(Integer(v));
}

void CurveRecord(TextWriter& sw, const VD& x, const VD& y, int tt, Thickness rule, Colour c,
                 const NumberConventions& nc) {
  // Both rules turn 0 into 1; they differ only below zero. A thickness of -3 stays -3 under
  // kZeroIsOne and becomes 1 under kNonPositiveIsOne.
  const bool one = tt == 0 || (rule == Thickness::kNonPositiveIsOne && tt < 0);
  sw.WriteLine(CurKeyword(CurRecord::kCurve));
  sw.WriteLine(Integer(one ? 1 : tt));
  ColourLines(sw, c);
  // The points come last because the record stores no count of them: a reader takes lines as
  // points until the next keyword.
  PointLines(sw, x, y, nc, ' ');
}

void CrossRecord(TextWriter& sw, double sizeX, double sizeY, double m, double i, int tt, Colour c,
                 const NumberConventions& nc) {
  const double hx = sizeX * 0.5, hy = sizeY * 0.5;
  // With sizeX 4, sizeY 2 and centre (10, 5), x is {8, 12, 10, 10, 10} and y is {5, 5, 5, 6, 4}.
  // The third point brings the line back to the centre before the vertical bar. Both lists must
  // keep the same length, or PointLines writes no point at all.
  CurveRecord(sw, {m - hx, hx + m, m, m, m}, {i, i, i, hy + i, i - hy}, tt, Thickness::kZeroIsOne, c, nc);
}

// A text argument as the line written: the 8-bit string's characters, or the
// text's once taken through the locale's character set, in UTF-8 and on one line.
std::string TextLine(const CodePageString& text) { return detail::OneLine(text.ToUtf8()); }
// Going through CodePageString makes both overloads write the same line for the same text, at the
// price of "?" for characters the locale lacks, although the file itself is UTF-8.
std::string TextLine(const std::string& utf8) { return TextLine(CodePageString::FromUtf8(utf8)); }

void LabelRecord(TextWriter& sw, const CodePageString& text, double tt, Colour c, int type, double posX,
                 double posY, const NumberConventions& nc) {
  // The not-a-number test is needed because NaN > 6.0 is false and would otherwise select 6.0. So
  // 4 gives 6, 7.5 stays 7.5 and NaN stays NaN.
  const double size = std::isnan(tt) || tt > 6.0 ? tt : 6.0;
  sw.WriteLine(CurKeyword(CurRecord::kTextLabel));
  sw.WriteLine(FormatGeneral(size, LocaleForm()));  // the locale form in both families
  ColourLines(sw, c);
  sw.WriteLine(Integer(type));
  // Both coordinates share one line with a single space between them, since the reader splits it
  // at the last space.
  sw.WriteLine(FormatGeneral(posX, nc) + ' ' + FormatGeneral(posY, nc));
  // This line is written even for an empty text: the reader takes a fixed number of lines after
  // the keyword, and without it would take the next record's keyword as the label's text.
  sw.WriteLine(TextLine(text));
}

// Text is CodePageString or std::string; the matching TextLine overload is chosen at compile time,
// so titles and legends share this one body.
template <class Text>
void TextRecord(TextWriter& sw, CurRecord record, const Text& text) {
  sw.WriteLine(CurKeyword(record));
  sw.WriteLine(TextLine(text));
}

// Centring has no line of its own in the file: the keyword carries it, and LegendHandler gets the
// flag back from the record kind.
CurRecord XLegend(bool center) { return center ? CurRecord::kXLegendCentered : CurRecord::kXLegend; }
CurRecord YLegend(bool center) { return center ? CurRecord::kYLegendCentered : CurRecord::kYLegend; }

constexpr Colour kDefaultColour{0, 0, 0, 255};
constexpr int kDefaultThickness = 2;

}  // namespace

// ---------------------------------------------------------------------------
// Curves

void SauvegardeCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity, int _tt, uint8_t tR,
                   uint8_t tG, uint8_t tB, uint8_t tA) {
  CurveRecord(sw, tabMinute, tabIntensity, _tt, Thickness::kZeroIsOne, {tR, tG, tB, tA}, LocaleForm());
}

void SauvegardeCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, int _tt, uint8_t tR,
                   uint8_t tG, uint8_t tB, uint8_t tA, bool notnew) {
  // Capturing by reference is sound because WriteToFile calls the lambda before it returns.
  // Inside, the TextWriter argument selects the overload that writes to an open writer.
  WriteToFile(fn, notnew,
              [&](TextWriter& w) { SauvegardeCUR(w, tabMinute, tabIntensity, _tt, tR, tG, tB, tA); });
}

void SauvegardeForceDotCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity, int _tt, uint8_t tR,
                           uint8_t tG, uint8_t tB, uint8_t tA) {
  CurveRecord(sw, tabMinute, tabIntensity, _tt, Thickness::kNonPositiveIsOne, {tR, tG, tB, tA}, DotForm());
}

void SauvegardeForceDotCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, int _tt,
                           uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew) {
  WriteToFile(fn, notnew, [&](TextWriter& w) {
    // Calls CurveRecord directly instead of the overload taking a writer, whose rule differs: a
    // thickness of -3 is written as -3 here and as 1 there.
    CurveRecord(w, tabMinute, tabIntensity, _tt, Thickness::kZeroIsOne, {tR, tG, tB, tA}, DotForm());
  });
}

void SauvegardeCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, bool notnew) {
  const Colour c = kDefaultColour;
  SauvegardeCUR(fn, tabMinute, tabIntensity, kDefaultThickness, c.r, c.g, c.b, c.a, notnew);
}

void SauvegardeCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity) {
  const Colour c = kDefaultColour;
  SauvegardeCUR(sw, tabMinute, tabIntensity, kDefaultThickness, c.r, c.g, c.b, c.a);
}

void SauvegardeForceDotCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, bool notnew) {
  const Colour c = kDefaultColour;
  // The default thickness is positive, so the two dot forms' different rules for negative values
  // give the same record here.
  SauvegardeForceDotCUR(fn, tabMinute, tabIntensity, kDefaultThickness, c.r, c.g, c.b, c.a, notnew);
}

void SauvegardeForceDotCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity) {
  const Colour c = kDefaultColour;
  SauvegardeForceDotCUR(sw, tabMinute, tabIntensity, kDefaultThickness, c.r, c.g, c.b, c.a);
}

// ---------------------------------------------------------------------------
// Crosses

void SauvegardeCUR(TextWriter& sw, double crosssizeX, double crosssizeY, double Minute, double Intensity,
                   int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA) {
  CrossRecord(sw, crosssizeX, crosssizeY, Minute, Intensity, _tt, {tR, tG, tB, tA}, LocaleForm());
}

void SauvegardeCUR(TextWriter& sw, double crosssize, double Minute, double Intensity, int _tt, uint8_t tR,
                   uint8_t tG, uint8_t tB, uint8_t tA) {
  SauvegardeCUR(sw, crosssize, crosssize, Minute, Intensity, _tt, tR, tG, tB, tA);
}

void SauvegardeCUR(const std::string& fn, double crosssizeX, double crosssizeY, double Minute,
                   double Intensity, int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew) {
  WriteToFile(fn, notnew, [&](TextWriter& w) {
    SauvegardeCUR(w, crosssizeX, crosssizeY, Minute, Intensity, _tt, tR, tG, tB, tA);
  });
}

void SauvegardeCUR(const std::string& fn, double crosssize, double Minute, double Intensity, int _tt,
                   uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew) {
  // Delegates to the two-size file form, which opens and locks the file, so this happens once per
  // record.
  SauvegardeCUR(fn, crosssize, crosssize, Minute, Intensity, _tt, tR, tG, tB, tA, notnew);
}

void SauvegardeForceDotCUR(TextWriter& sw, double crosssizeX, double crosssizeY, double Minute,
                           double Intensity, int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA) {
  // CrossRecord fixes the thickness rule itself, so a negative value is kept here, unlike in the
  // dot-form curve overload that takes a writer.
  CrossRecord(sw, crosssizeX, crosssizeY, Minute, Intensity, _tt, {tR, tG, tB, tA}, DotForm());
}

void SauvegardeForceDotCUR(TextWriter& sw, double crosssize, double Minute, double Intensity, int _tt,
                           uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA) {
  SauvegardeForceDotCUR(sw, crosssize, crosssize, Minute, Intensity, _tt, tR, tG, tB, tA);
}

void SauvegardeForceDotCUR(const std::string& fn, double crosssizeX, double crosssizeY, double Minute,
                           double Intensity, int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA,
                           bool notnew) {
  WriteToFile(fn, notnew, [&](TextWriter& w) {
    SauvegardeForceDotCUR(w, crosssizeX, crosssizeY, Minute, Intensity, _tt, tR, tG, tB, tA);
  });
}

void SauvegardeForceDotCUR(const std::string& fn, double crosssize, double Minute, double Intensity, int _tt,
                           uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew) {
  SauvegardeForceDotCUR(fn, crosssize, crosssize, Minute, Intensity, _tt, tR, tG, tB, tA, notnew);
}

// ---------------------------------------------------------------------------
// Text labels, titles, legends, bare values

void SauvegardeCUR(TextWriter& sw, const CodePageString& TX, double _tt, uint8_t tR, uint8_t tG, uint8_t tB,
                   uint8_t tA, int type, double posX, double posY) {
  LabelRecord(sw, TX, _tt, {tR, tG, tB, tA}, type, posX, posY, LocaleForm());
}

void SauvegardeCUR(const std::string& fn, const CodePageString& TX, double _tt, uint8_t tR, uint8_t tG,
                   uint8_t tB, uint8_t tA, int type, double posX, double posY, bool notnew) {
  WriteToFile(fn, notnew,
              [&](TextWriter& w) { SauvegardeCUR(w, TX, _tt, tR, tG, tB, tA, type, posX, posY); });
}

void SauvegardeForceDotCUR(TextWriter& sw, const CodePageString& TX, double _tt, uint8_t tR, uint8_t tG,
                           uint8_t tB, uint8_t tA, int type, double posX, double posY) {
  // DotForm applies to the position line only: under a locale with a decimal comma, size 7.5 at
  // (1.5, 2) gives "7,5" and then "1.5 2".
  LabelRecord(sw, TX, _tt, {tR, tG, tB, tA}, type, posX, posY, DotForm());
}

void SauvegardeForceDotCUR(const std::string& fn, const CodePageString& TX, double _tt, uint8_t tR,
                           uint8_t tG, uint8_t tB, uint8_t tA, int type, double posX, double posY,
                           bool notnew) {
  WriteToFile(fn, notnew,
              [&](TextWriter& w) { SauvegardeForceDotCUR(w, TX, _tt, tR, tG, tB, tA, type, posX, posY); });
}

void SauvegardeCUR(TextWriter& sw, const CodePageString& titre) { TextRecord(sw, CurRecord::kTitle, titre); }
// A string literal ends up here and is taken as UTF-8, because the constructor of CodePageString
// from bytes is explicit.
void SauvegardeCUR(TextWriter& sw, const std::string& titre) { TextRecord(sw, CurRecord::kTitle, titre); }

void SauvegardeCUR(const std::string& fn, const CodePageString& titre, bool notnew) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeCUR(w, titre); });
}

void SauvegardeCUR(const std::string& fn, const std::string& titre, bool notnew) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeCUR(w, titre); });
}

void SauvegardeCURXLegend(TextWriter& sw, const CodePageString& legendx, bool center) {
  TextRecord(sw, XLegend(center), legendx);
}

void SauvegardeCURXLegend(TextWriter& sw, const std::string& legendx, bool center) {
  TextRecord(sw, XLegend(center), legendx);
}

// `notnew` is used up by WriteToFile, which picks the write mode; only `center` goes on to the
// record writer, where it picks the keyword.
void SauvegardeCURXLegend(const std::string& fn, const CodePageString& legendx, bool notnew, bool center) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeCURXLegend(w, legendx, center); });
}

void SauvegardeCURXLegend(const std::string& fn, const std::string& legendx, bool notnew, bool center) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeCURXLegend(w, legendx, center); });
}

void SauvegardeCURYLegend(TextWriter& sw, const CodePageString& legendy, bool center) {
  TextRecord(sw, YLegend(center), legendy);
}

void SauvegardeCURYLegend(TextWriter& sw, const std::string& legendy, bool center) {
  TextRecord(sw, YLegend(center), legendy);
}

void SauvegardeCURYLegend(const std::string& fn, const CodePageString& legendy, bool notnew, bool center) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeCURYLegend(w, legendy, center); });
}

void SauvegardeCURYLegend(const std::string& fn, const std::string& legendy, bool notnew, bool center) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeCURYLegend(w, legendy, center); });
}

// No keyword precedes the value. On reading, the line goes to the handler's Point, and
// CurveHandler drops it because it holds no space to split at.
void SauvegardeCUR(TextWriter& sw, double val) { sw.WriteLine(FormatGeneral(val, LocaleForm())); }
void SauvegardeForceDotCUR(TextWriter& sw, double val) { sw.WriteLine(FormatGeneral(val, DotForm())); }

void SauvegardeCUR(const std::string& fn, double val, bool notnew) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeCUR(w, val); });
}

void SauvegardeForceDotCUR(const std::string& fn, double val, bool notnew) {
  WriteToFile(fn, notnew, [&](TextWriter& w) { SauvegardeForceDotCUR(w, val); });
}

void SauvegardeCSV(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity) {
  // The dot form is required here because the comma separates the columns: 1.5 and 2 give "1.5,2",
  // where a decimal comma would give "1,5,2".
  PointLines(sw, tabMinute, tabIntensity, DotForm(), ',');
}

}  // namespace tavrel
