// Instrument exports: readers of the text files that laboratory instruments
// and their software export (a time or temperature column and one or more
// signal columns), and the writer of the two-column ARW format.
//
// Common rules:
// - Files are read as text: UTF-8 unless a byte-order mark names another
//   Unicode encoding; lines end with CR, LF or CR LF. These readers take no
//   lock.
// - Finding a tag: reading lines from the current one on until one contains
//   the tag (case-sensitive, anywhere in the line); the search fails when the
//   file ends first. The line after a tag line is the next line read.
// - Splitting a line at a separator keeps empty fields (two separators in a
//   row give an empty field between them) unless a reader says otherwise.
//   Fields are numbered from 0; a field that does not exist is not read.
// - Number rule: the process locale's plain form, then French, then English
//   permissive forms, the first that succeeds (io/numbers.h); where a reader
//   says "French then English" the locale attempt is skipped. A field that no
//   attempt reads adds nothing: columns are appended to independently, so a bad
//   field in one column makes that column shorter than the others. Header
//   values are read with GetDoubleFromStr and GetIntFromStr (0 when nothing
//   reads).
// - A `sep` argument is a character of the locale's 8-bit character set; a
//   byte that set does not define splits nothing.
// - A missing file (a folder at the path counts as missing) gives true, or the
//   empty text, "NameError" for LectureARW, with the outputs emptied as each
//   reader states. An existing file that cannot be opened or read (a FIFO, a
//   device, no permission) throws FileError (io/file_error.h) with the
//   outputs untouched; so does one that fails to be read part way, with what
//   the outputs hold by then.
// - Outputs marked "replaced" are emptied before anything is appended;
//   the readers that append to `Y` and `DY` while emptying `X` do so on
//   purpose (callers gather several files into one signal).
//
// Cost: linear in the size of the file, read a piece at a time (UTF-8) or
// whole (the other encodings); no header value sizes an allocation (the
// columns get room for the lines the file seems to hold, by its size and the
// lines read so far).
#pragma once

#include <string>

#include "../containers/containers.h"

namespace tavrel {

// ARW two-column files.
//
// Layout: when the first line contains "SampleName", the second line is
// skipped, the third holds the name and the data start at the fourth line;
// otherwise the data start at the first line. The name is the third line's
// text before its first ";" without the first and the last character of that
// text (its quotes), when that text is more than two characters long. A data
// line is cut at its last ";", else at its last tab, else at its last space,
// the first of these that is neither the first nor the last character of the
// line: x before it and y after it, each by the number rule. A line without
// such a cut is one value y, read French then English, with x the running
// index 0, 1, 2, ... of the lines read that way.
//
// `_tabMinute` and `_tabIntensity` are replaced by the x and y values.
// Returns the name; "NameError" when the name is empty (and for a missing
// file); "SizeError" when fewer x values were read than half the data lines
// (integer division).
std::string LectureARW(const std::string& fn, VD& _tabMinute, VD& _tabIntensity);

// Writes `fn` as a new ARW file without header: when the two vectors have the
// same length, one line "x;y" per index with the numbers in the locale form
// of the curve files (datafiles/curves.h); no line otherwise. UTF-8, CR LF. The
// file is written beside `fn` and renamed over it once complete; throws
// FileError when it cannot be written.
void SauvegardeARW(const std::string& fn, const VD& tabMinute, const VD& tabIntensity);

// Two chosen columns. `X` and `Y` are replaced. With a non-empty `StartTag`
// the data start at the line after the first line containing it; otherwise
// at the first line. Every data line is split at `sep`, field `colonneX`
// appended to `X` and field `colonneY` to `Y` by the number rule (a negative
// column number reads nothing).
// Returns true (also for a missing file); false when `StartTag` is not found.
bool LectureColonneFromFile(const std::string& fn, int colonneX, VD& X, int colonneY, VD& Y,
                            const std::string& StartTag, char sep);

// The last two columns from `timestart` on. `X` and `Y` are replaced.
//
// The data start after `StartTag` as for LectureColonneFromFile; lines are
// then skipped up to the first that holds a decimal digit before its last
// character. The number n of `sep`-separated fields of that line fixes the
// columns for the whole file: x is field n - 2, y field n - 1. For that line
// and every later one, x and y are read French then English; an x that reads
// and is not below `timestart` is appended to `X`, and a y that reads is
// appended to `Y` when the line's x value (0 when it did not read; the
// previous line's when the line has no x field) is not below `timestart`.
//
// Trace file: every call creates or replaces "taille.txt" in the current
// directory and writes to it `timestart` and then every x value appended to
// `X`, one a line, each in fixed notation with six decimals and "." (the C
// format "%f "), followed by a space and CR LF. It is written whatever the
// outcome; when it cannot be written the reading goes on without it.
//
// Returns true (also for a missing file and for a file without data lines);
// false when `StartTag` is not found.
bool LectureColonneFromFile_format2(const std::string& fn, VD& X, VD& Y, const std::string& StartTag,
                                    char sep, double timestart);

// Thermogravimetry exports: the sample mass `M0` and three columns. `X` is
// emptied first; `Y` and `DY` are appended to. The mass line is the first line
// containing the mass tag; its fields give `M0` (GetDoubleFromStr); the data
// lines are the lines after the first line containing the data tag, itself
// searched from the line after the mass line:
//
//                      FORMAT1           FORMAT2           FORMAT3
//   mass tag           "#SAMPLE MASS"    "Masse initiale"  "#SAMPLE:"
//   mass line split    at ";"            at " "            at " ", empty fields dropped
//   fields required    exactly 2         at least 5        more than 2 x nbCol
//   M0 from field      1                 4                 2 x nbCol
//   data tag           "##Temp."         "Index"           "##Time"
//   data lines split   at ";"            at tab            at ";"
//   X, Y, DY fields    1, 3, 7           1, 3, 4           0, nbCol, nbCol
//
// Returns true (also for a missing file, `M0` then untouched); false when a
// tag is not found or the mass line has the wrong number of fields (what was
// stored before stays; a negative `nbCol` never has the right number).
bool LectureThermoGravitometrieFORMAT1(const std::string& fn, double& M0, VD& X, VD& Y, VD& DY);
bool LectureThermoGravitometrieFORMAT2(const std::string& fn, double& M0, VD& X, VD& Y, VD& DY);
bool LectureThermoGravitometrieFORMAT3(const std::string& fn, double& M0, VD& X, VD& Y, VD& DY, int nbCol);

// ASC sampled signals. `X` is emptied first; `Y` is appended to. Four header
// lines are found in this order, each search starting after the previous tag
// line; the value of each is its second tab-separated field:
//   "Sampling Rate:"      rate (GetDoubleFromStr, 1.0 when that gives 0; 4.0 without tab)
//   "Total Data Points:"  n (GetIntFromStr; 10000 without tab)
//   "X Axis Multiplier:"  xm (1.0 without tab)
//   "Y Axis Multiplier:"  ym (1.0 without tab)
// The lines after the last header line are samples, one value a line: the line
// of index i (counting every line read) whose value v reads appends
// i x xm / rate to `X` and v x ym to `Y`. Reading stops after n lines (after
// one line when n <= 1) or at the end of the file.
// Returns true (also for a missing file); false when a header line is missing.
bool LectureASC(const std::string& fn, VD& X, VD& Y);

// Chromeleon text exports: for every line with a first tab after at least one
// character and a second tab followed by at least one character, x is the text
// before the first tab and y the text after the second (the middle column is
// ignored), each by the number rule. `_tabMinute` and `_tabIntensity` are
// replaced. Returns true (also for a missing file).
bool LectureTXTCHROMELEONEXPORT(const std::string& fn, VD& _tabMinute, VD& _tabIntensity);

// Text masks: one row of numbers per line, appended to `X` (not emptied). The
// data start after `StartTag` as for LectureColonneFromFile. Every data line,
// an empty one included, appends one row: its `sep`-separated fields in
// order, each by the number rule, the fields that do not read left out (so
// rows can differ in length and be empty).
//
// Prints one line on standard output: "The string is: " followed by the first
// data line (nothing when there is none), in the locale's character set with
// control characters shown as "?".
// Returns true (also for a missing file); false when `StartTag` is not found.
bool LectureMaskFromTXTFile(const std::string& fn, V2D& X, const std::string& StartTag, char sep);

// TPD exports. `X` and `Y` are replaced. The tag line is the first line
// containing "TCD Concentration - TPD NH3"; the range text is that line
// without its first 28 characters and with every "/" removed, or
// "T Range not defined" when nothing is left. The line after the tag line is
// skipped; from the next one on, each line is split at tab and at space (both
// separate, empty fields kept) and its field 0 appended to `X` and its last
// field to `Y` by the number rule, until a line gives a single field or the
// file ends.
// Returns the range text; the empty text for a missing file or a missing tag.
std::string LectureTXTTPDEXPORT(const std::string& fn, VD& X, VD& Y);

// PVA exports: columns 0 and 1 of the ","-separated lines after the tag
// "CH1, CH2" (LectureColonneFromFile) into `tabY` and `tabY2`; `tabX` is
// replaced by the index axis 0, 1, ..., size of `tabY` - 1.
// Returns what the column reader returns: false when the tag is missing.
bool LecturePVA(const std::string& fn, VD& tabX, VD& tabY, VD& tabY2);

}  // namespace tavrel
