// CUR curve files: a line-oriented text that describes a plot (curves with
// their thickness and RGBA colour, text labels, a title, the legends of the two
// axes), the writers that add one record to such a file, and the readers that
// take the curves, the labels or the title and legends out of it.
//
// The format. A file is UTF-8 without byte-order mark, CR LF after every line
// (readers also take CR or LF alone, and any Unicode byte-order mark). It is a
// sequence of records; each begins with a keyword line, compared with the
// whole line, case-sensitively and without trimming:
//
//   record                 lines
//   curve                  "NEW", thickness, R, G, B, A (integers, one a line),
//                          then one line per point: x, one space, y
//   text label             "NEWTEXT", size (real), R, G, B, A, type (integer),
//                          posX, one space, posY, the label text
//   title                  "NEWTITRE", the title text
//   horizontal legend      "NEWLEGENDX" or "NEWLEGENDXCENTER" (centred), the text
//   vertical legend        "NEWLEGENDY" or "NEWLEGENDYCENTER" (centred), the text
//   bare value             the number itself, one line
//
// A curve's point lines run to the next keyword line or the end of the file.
// A label's type is stored and returned without interpretation. The readers
// walk this structure: the lines a record owns (a curve's style lines, a
// label's eight lines, the text line of a title or a legend) are read as that
// record's and never as a keyword or a point, and the line after a record is
// examined like any other. No reader returns bare values.
//
// Numbers. Integers are written in plain decimal ("-" before a negative
// value). Reals are written in the general form of io/numbers.h
// (FormatGeneral: at most 15 significant digits, fixed notation for decimal
// exponents -4 to 14, otherwise "1E-05", "1.5E+20"). The locale form (the
// `SauvegardeCUR` writers) uses the decimal separator of the process locale,
// "," under French settings; the dot form (`SauvegardeForceDotCUR`,
// `SauvegardeCSV`) always ".", with English conventions. Exception kept for
// the files already written: both families write the size line of a text
// label in the locale form. Readers read each real by the number rule: the
// process locale's plain form, then French, then English permissive forms,
// the first that succeeds (io/numbers.h); a value that fails all three is
// dropped. So dot-form files read back exactly under any locale whose decimal
// separator is "." or "," (French style, where "." is no group separator);
// under a locale that groups digits with "." a dot-form 1.5 reads as 15, and
// a locale-form file written under French settings and read under English
// ones reads 1,5 as 15 (the comma is an English group separator).
//
// Texts. A text (title, legend, returned title) is std::string holding UTF-8.
// An 8-bit string (`CodePageString`) holds bytes in the process locale's
// character set, the 8-bit "code page" (LC_CTYPE; under a UTF-8 locale it is
// UTF-8 and every character survives). Writers convert a text to that
// character set first (a character it cannot represent becomes "?"), then
// write UTF-8. A line break in a text argument (CR, LF or CR LF) is written
// as one space: it would otherwise start a record of its own.
//
// Files and locks. A writer that takes a file name writes one record and
// closes the file: with `notnew` true it appends to the file (creating it
// when absent); with `notnew` false it writes a new file beside the target
// and renames it over the target once complete, so a failed write leaves the
// previous file intact. It holds an exclusive advisory lock (fcntl) on the
// file while writing, and throws FileError (io/file_error.h) when the file
// cannot be created, opened, locked (a locking reader or writer holds it) or
// written. A writer that takes a TextWriter writes through it, leaves it open
// and reports nothing: its errors are the writer's (TextWriter::Failed);
// locking such a file is the caller's affair. Readers open the file for
// reading only, hold a shared advisory lock while they read (several readers
// at once, no writer), release it before closing, and never change the file.
// A file that fails to be read part way counts as one that cannot be opened.
// A path naming a folder counts as a missing file.
//
// Cost: linear in the size of what is written or read; readers read UTF-8
// files a piece at a time, and hold little more than what they return.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../containers/containers.h"
#include "../io/text_file.h"

namespace tavrel {

// The records of a CUR file.
enum class CurRecord {
  kCurve,            // "NEW"
  kTextLabel,        // "NEWTEXT"
  kTitle,            // "NEWTITRE"
  kXLegend,          // "NEWLEGENDX"
  kXLegendCentered,  // "NEWLEGENDXCENTER"
  kYLegend,          // "NEWLEGENDY"
  kYLegendCentered,  // "NEWLEGENDYCENTER"
};

// The keyword line that opens `record`.
std::string_view CurKeyword(CurRecord record);

// An 8-bit string: bytes in the process locale's character set (see Texts
// above). Constructed explicitly, so that a UTF-8 text is never taken for one.
struct CodePageString {
  std::string bytes;

  // The empty string, or the given bytes as they are.
  CodePageString() = default;
  explicit CodePageString(std::string codePageBytes) : bytes(std::move(codePageBytes)) {}
  // `utf8` converted to the locale's character set ("?" for what it lacks).
  static CodePageString FromUtf8(std::string_view utf8);
  // The bytes as UTF-8 (U+FFFD for a byte the set does not define).
  std::string ToUtf8() const;
  // Equal when the bytes are.
  friend bool operator==(const CodePageString&, const CodePageString&) = default;
};

// ---------------------------------------------------------------------------
// Curve writers (record "NEW"). Parameters shared by the writers:
// `fn` the file, `notnew` append (true) or a new file (false), `sw` an open
// writer, `tabMinute` and `tabIntensity` the x and y values, `_tt` the
// thickness, `tR`, `tG`, `tB`, `tA` the colour.
//
// The record: "NEW"; the thickness, `_tt` except that 0 is written as 1 (a
// negative `_tt` is written as it is, but see SauvegardeForceDotCUR(sw, ...)
// below); R, G, B, A in decimal; then, when `tabMinute` and `tabIntensity`
// have the same length, one line "x y" per index. Vectors of different
// lengths give the header without points.

// One curve, locale form.
void SauvegardeCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, int _tt, uint8_t tR,
                   uint8_t tG, uint8_t tB, uint8_t tA, bool notnew);
void SauvegardeCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity, int _tt, uint8_t tR,
                   uint8_t tG, uint8_t tB, uint8_t tA);
// One curve, dot form. The form that takes a writer writes 1 for every
// `_tt` <= 0; the form that takes a file name writes a negative `_tt` as it is.
void SauvegardeForceDotCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, int _tt,
                           uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew);
void SauvegardeForceDotCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity, int _tt, uint8_t tR,
                           uint8_t tG, uint8_t tB, uint8_t tA);

// One curve in the default style: thickness 2, colour 0, 0, 0, 255.
void SauvegardeCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, bool notnew);
void SauvegardeCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity);
void SauvegardeForceDotCUR(const std::string& fn, const VD& tabMinute, const VD& tabIntensity, bool notnew);
void SauvegardeForceDotCUR(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity);

// A cross marker centred on (`Minute`, `Intensity`) as one curve of exactly
// five points, a horizontal bar and then a vertical bar through the centre:
// with hx = `crosssizeX` x 0.5 and hy = `crosssizeY` x 0.5 (both `crosssize`
// x 0.5 in the forms with one size), (Minute - hx, Intensity),
// (hx + Minute, Intensity), (Minute, Intensity), (Minute, hy + Intensity),
// (Minute, Intensity - hy). Thickness as for the curve writers (a negative
// `_tt` written as it is).
void SauvegardeCUR(const std::string& fn, double crosssize, double Minute, double Intensity, int _tt,
                   uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew);
void SauvegardeCUR(const std::string& fn, double crosssizeX, double crosssizeY, double Minute,
                   double Intensity, int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew);
void SauvegardeCUR(TextWriter& sw, double crosssizeX, double crosssizeY, double Minute, double Intensity,
                   int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA);
void SauvegardeCUR(TextWriter& sw, double crosssize, double Minute, double Intensity, int _tt, uint8_t tR,
                   uint8_t tG, uint8_t tB, uint8_t tA);
void SauvegardeForceDotCUR(const std::string& fn, double crosssize, double Minute, double Intensity, int _tt,
                           uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA, bool notnew);
void SauvegardeForceDotCUR(const std::string& fn, double crosssizeX, double crosssizeY, double Minute,
                           double Intensity, int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA,
                           bool notnew);
void SauvegardeForceDotCUR(TextWriter& sw, double crosssizeX, double crosssizeY, double Minute,
                           double Intensity, int _tt, uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA);
void SauvegardeForceDotCUR(TextWriter& sw, double crosssize, double Minute, double Intensity, int _tt,
                           uint8_t tR, uint8_t tG, uint8_t tB, uint8_t tA);

// ---------------------------------------------------------------------------
// Other records.

// A text label: "NEWTEXT"; the size, `_tt` when `_tt` > 6.0 and 6.0
// otherwise (not-a-number written as it is), always in the locale form; R, G,
// B, A; `type`; "posX posY" in the writer's form; the text `TX`.
void SauvegardeCUR(const std::string& fn, const CodePageString& TX, double _tt, uint8_t tR, uint8_t tG,
                   uint8_t tB, uint8_t tA, int type, double posX, double posY, bool notnew);
void SauvegardeCUR(TextWriter& sw, const CodePageString& TX, double _tt, uint8_t tR, uint8_t tG, uint8_t tB,
                   uint8_t tA, int type, double posX, double posY);
void SauvegardeForceDotCUR(const std::string& fn, const CodePageString& TX, double _tt, uint8_t tR,
                           uint8_t tG, uint8_t tB, uint8_t tA, int type, double posX, double posY,
                           bool notnew);
void SauvegardeForceDotCUR(TextWriter& sw, const CodePageString& TX, double _tt, uint8_t tR, uint8_t tG,
                           uint8_t tB, uint8_t tA, int type, double posX, double posY);

// The title: "NEWTITRE", then the text, given as an 8-bit string or as UTF-8 text.
void SauvegardeCUR(const std::string& fn, const CodePageString& titre, bool notnew);
void SauvegardeCUR(const std::string& fn, const std::string& titre, bool notnew);
void SauvegardeCUR(TextWriter& sw, const CodePageString& titre);
void SauvegardeCUR(TextWriter& sw, const std::string& titre);

// The horizontal legend: "NEWLEGENDX", or "NEWLEGENDXCENTER" when `center`,
// then the text.
void SauvegardeCURXLegend(const std::string& fn, const CodePageString& legendx, bool notnew, bool center);
void SauvegardeCURXLegend(const std::string& fn, const std::string& legendx, bool notnew, bool center);
void SauvegardeCURXLegend(TextWriter& sw, const CodePageString& legendx, bool center);
void SauvegardeCURXLegend(TextWriter& sw, const std::string& legendx, bool center);

// The vertical legend: "NEWLEGENDY", or "NEWLEGENDYCENTER" when `center`,
// then the text.
void SauvegardeCURYLegend(const std::string& fn, const CodePageString& legendy, bool notnew, bool center);
void SauvegardeCURYLegend(const std::string& fn, const std::string& legendy, bool notnew, bool center);
void SauvegardeCURYLegend(TextWriter& sw, const CodePageString& legendy, bool center);
void SauvegardeCURYLegend(TextWriter& sw, const std::string& legendy, bool center);

// A bare value: one line holding `val`, in the locale form or the dot form.
void SauvegardeCUR(const std::string& fn, double val, bool notnew);
void SauvegardeCUR(TextWriter& sw, double val);
void SauvegardeForceDotCUR(const std::string& fn, double val, bool notnew);
void SauvegardeForceDotCUR(TextWriter& sw, double val);

// Comma-separated lines, no header: when the two vectors have the same
// length, one line "x,y" per index in the dot form; nothing otherwise.
void SauvegardeCSV(TextWriter& sw, const VD& tabMinute, const VD& tabIntensity);

// ---------------------------------------------------------------------------
// Readers.

// Every curve and every curve style of `fn`.
//
// Curves, in file order, as one x vector in `_tabx` and one y vector in
// `_taby` each: the values of the point lines that follow a "NEW" record (and
// those before the first "NEW", which form a curve of their own, without
// style). A point line is split at its last space, when that is neither its
// first nor its last character; the text before it is read as x and the text
// after it as y by the number rule, each kept when it reads: x and y are kept
// independently, so the two vectors of a curve can differ in length. Curves
// without any x value are left out. `_tabt`, `_tabR`, `_tabG`, `_tabB` and
// `_tabA` receive one entry per "NEW" record, point or not: its style lines
// read as decimal integers in the locale's plain form (0 when a line does not
// read), the colours keeping their low 8 bits (256 gives 0, -1 gives 255).
// The outputs are replaced.
//
// Returns true; true with every output emptied when `fn` does not exist.
// False, with the outputs untouched, when the file cannot be opened or
// locked, or ends inside the style lines of a "NEW" record (a file ending
// after the A line is complete). A file ending inside a label ends normally.
bool LectureCUR(const std::string& fn, std::vector<VD>& _tabx, std::vector<VD>& _taby, VI& _tabt, VUC& _tabR,
                VUC& _tabG, VUC& _tabB, VUC& _tabA);
// The curves only; the result of the full reader.
bool LectureCUR(const std::string& fn, std::vector<VD>& _tabx, std::vector<VD>& _taby);
// The first curve only: `tabx` and `taby` become its x and y vectors when
// the file has a curve, and are left as they were otherwise. The result of
// the full reader.
bool LectureCUR(const std::string& fn, VD& tabx, VD& taby);

// Every text label of `fn`, appended to the given lists, and the title.
//
// For each "NEWTEXT" record: the text to `tabTTX` (converted to the locale's
// character set), the position to `tabTposX` and `tabTposY` (split at its last
// space as a point line is, each kept when it reads), the type to `tabTtype`,
// the size to `tabTt` (by the number rule, 0 when it does not read), R, G, B,
// A to `tabTR`..`tabTA` (integers as for the curve styles). A label cut short
// by the end of the file keeps the entries read before the end: its size,
// colours and type when it ends before its position line (and the reading
// ends there), an empty text when only the text line is missing.
//
// Returns the text of the last "NEWTITRE" record, the empty text when there
// is none, when `fn` does not exist, or when it cannot be opened or locked
// (the lists are then untouched).
std::string LectureTEXTCUR(const std::string& fn, std::vector<CodePageString>& tabTTX, VD& tabTposX,
                           VD& tabTposY, VI& tabTtype, VD& tabTt, VUC& tabTR, VUC& tabTG, VUC& tabTB,
                           VUC& tabTA);

// The text of the first "NEWTITRE" record of `fn`; the empty text when there
// is none, when `fn` does not exist, or when it cannot be opened or locked.
std::string LectureTITRECUR(const std::string& fn);

// The title and the axis legends of `fn`: each "NEWTITRE" record sets
// `Titre`, "NEWLEGENDX" sets `XLegend` and `xcenter` = false,
// "NEWLEGENDXCENTER" sets `XLegend` and `xcenter` = true, and likewise
// "NEWLEGENDY" and "NEWLEGENDYCENTER" for `YLegend` and `ycenter`. A later
// record replaces an earlier one; outputs without record are left as they were.
//
// Returns true, also when `fn` does not exist (every output untouched). False,
// with every output untouched, when the file exists but cannot be opened or
// locked.
bool LectureXYLEGENDTITRECUR(const std::string& fn, std::string& Titre, std::string& XLegend,
                             std::string& YLegend, bool& xcenter, bool& ycenter);

}  // namespace tavrel
