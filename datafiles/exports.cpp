// Instrument export readers: the shared opening and tag rules, one data-line
// loop driven by a small table of each layout's columns, and the few layouts
// whose lines need rules of their own (ARW, ASC, the second column layout,
// masks).
#include "exports.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "../io/detail/number_writing.h"
#include "../io/file_error.h"
#include "../io/numbers.h"
#include "../io/text_file.h"
#include "detail/text_fields.h"

namespace tavrel {

namespace {

using detail::FieldSplitter;
using detail::NumberRule;

constexpr std::string_view kTab = "\t";

// ---------------------------------------------------------------------------
// Column layouts

// A column of a layout: the field that feeds it and the vector it fills.
struct Column {
  // The last field of the line; any other negative number reads nothing.
  static constexpr long long kLast = std::numeric_limits<long long>::min();
  long long field;
  VD* out;
};

// The rules of a layout's data lines.
struct DataRules {
  FieldSplitter splitter;
  std::vector<Column> columns;
  // A line whose column fields do not all exist and hold something adds nothing.
  bool wholeLinesOnly = false;
  // Reading stops at the first line that gives this many fields or fewer.
  size_t stopAtFields = 0;
};

const std::string_view* FieldOf(const std::vector<std::string_view>& fields, long long field) {
  if (field == Column::kLast) return fields.empty() ? nullptr : &fields.back();
  if (field < 0 || static_cast<unsigned long long>(field) >= fields.size()) return nullptr;
  return &fields[static_cast<size_t>(field)];
}

// Room in each of `columns` for the lines that seem to be left, from the
// bytes of the lines read so far (`lines` lines since `left` bytes were
// left): a column that grows to its length copies each value about once
// more. A value takes two bytes at least (a digit and what ends it), which
// bounds the guess; room that cannot be had is not taken.
void GiveRoom(std::initializer_list<VD*> columns, const TextReader& reader, size_t lines, size_t left) {
  const size_t used = left - reader.BytesLeft();
  if (used == 0) return;
  const double guess = static_cast<double>(lines) * static_cast<double>(reader.BytesLeft()) / used;
  const size_t more = static_cast<size_t>(std::min(guess, reader.BytesLeft() / 2.0)) + 16;
  try {
    for (VD* c : columns) c->reserve(c->size() + more);
  } catch (const std::bad_alloc&) {
  }
}

// A column that kept less than half its room gives the rest back.
void TakeBackRoom(std::initializer_list<VD*> columns) {
  for (VD* c : columns) {
    if (c->capacity() > 2 * c->size() + 16) c->shrink_to_fit();
  }
}

// The lines read before the columns are given room.
constexpr size_t kLinesBeforeRoom = 1024;

// Reads every remaining line of `reader` by `rules`: each column appends its
// field when the number rule reads it.
void ReadDataLines(TextReader& reader, const DataRules& rules, const NumberRule& number) {
  std::string_view line;
  std::vector<std::string_view> fields;
  const size_t left = reader.BytesLeft();
  size_t lines = 0;
  while (reader.ReadLine(line)) {
    if (++lines == kLinesBeforeRoom) {
      for (const Column& c : rules.columns) GiveRoom({c.out}, reader, lines, left);
    }
    const char* const readable = detail::ReadableAfter(line);
    rules.splitter.Split(line, fields, readable);
    if (fields.size() <= rules.stopAtFields) return;
    if (rules.wholeLinesOnly) {
      bool whole = true;
      for (const Column& c : rules.columns) {
        const std::string_view* f = FieldOf(fields, c.field);
        whole = whole && f != nullptr && !f->empty();
      }
      if (!whole) continue;
    }
    for (const Column& c : rules.columns) {
      const std::string_view* f = FieldOf(fields, c.field);
      if (f == nullptr) continue;
      if (double v = 0; number.Read(*f, v, readable)) c.out->push_back(v);
    }
  }
  for (const Column& c : rules.columns) TakeBackRoom({c.out});
}

// What finding the start of the data gave.
enum class Start { kMissingFile, kFound, kNoTag };

// Opens `fn` and moves past `StartTag` (the empty text: no tag to find).
Start OpenAtTag(TextReader& reader, const std::string& fn, const std::string& StartTag) {
  if (!detail::OpenExport(reader, fn)) return Start::kMissingFile;
  std::string_view line;
  if (!StartTag.empty() && !detail::FindTag(reader, StartTag, line)) return Start::kNoTag;
  return Start::kFound;
}

// ---------------------------------------------------------------------------
// Thermogravimetry layouts

struct ThermoLayout {
  std::string_view massTag;
  FieldSplitter massSplitter;
  size_t exactFields;  // 0: any number of fields that holds massField
  long long massField;
  std::string_view dataTag;
  FieldSplitter dataSplitter;
  long long x, y, dy;
};

bool ReadThermo(const std::string& fn, const ThermoLayout& layout, double& M0, VD& X, VD& Y, VD& DY) {
  TextReader reader;
  const bool found = detail::OpenExport(reader, fn);
  X.clear();
  if (!found) return true;
  std::string_view line;
  if (!detail::FindTag(reader, layout.massTag, line)) return false;
  std::vector<std::string_view> fields;
  layout.massSplitter.Split(line, fields);
  const bool countOk = layout.massField >= 0 &&
                       static_cast<unsigned long long>(layout.massField) < fields.size() &&
                       (layout.exactFields == 0 || fields.size() == layout.exactFields);
  if (!countOk) return false;
  M0 = GetDoubleFromStr(std::string(fields[static_cast<size_t>(layout.massField)]));
  if (!detail::FindTag(reader, layout.dataTag, line)) return false;
  ReadDataLines(reader, {layout.dataSplitter, {{layout.x, &X}, {layout.y, &Y}, {layout.dy, &DY}}},
                NumberRule::WithLocale());
  return true;
}

// The trace file of the second column layout ("%f " and a line end per value).
class Trace {
 public:
  Trace() : writer_("taille.txt", WriteMode::kReplace) {}
  ~Trace() { writer_.Close(); }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void Write(double v) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, 6);
    char* end = res.ec == std::errc() ? res.ptr : buf;
    *end++ = ' ';
    writer_.WriteLine(std::string_view(buf, static_cast<size_t>(end - buf)));
  }

 private:
  TextWriter writer_;  // a trace that cannot be created is not written; the reading goes on
};

bool HasDigitBeforeLast(std::string_view line) {
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] >= '0' && line[i] <= '9') return true;
  }
  return false;
}

// Control characters of a line shown as "?", for a terminal.
std::string Printable(std::string_view line) {
  std::string out(line);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 || c == 0x7F) out[i] = '?';
    // C1 controls, U+0080 to U+009F, are two bytes in UTF-8: C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) {
      out.replace(i, 2, "?");
    }
  }
  return out;
}

// The first `n` characters of a UTF-8 line as a byte count (all of it when shorter).
size_t FirstCharacters(std::string_view line, size_t n) {
  size_t i = 0;
  for (; i < line.size() && n > 0; --n) {
    ++i;
    while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// The sample name of an ARW name line: the text before its first ";" without
// its first and last characters (the quotes), when it has more than two.
std::string ArwName(std::string_view line) {
  const size_t k = line.find(';');
  if (k == std::string_view::npos) return {};
  const std::string_view quoted = line.substr(0, k);
  const size_t first = FirstCharacters(quoted, 1);
  size_t last = quoted.size();
  while (last > first && (static_cast<unsigned char>(quoted[last - 1]) & 0xC0) == 0x80) --last;
  if (last <= first) return {};
  return std::string(quoted.substr(first, last - 1 - first));
}

}  // namespace

// ---------------------------------------------------------------------------
// ARW

std::string LectureARW(const std::string& fn, VD& _tabMinute, VD& _tabIntensity) {
  TextReader reader;
  VD x, y;
  std::string name;
  long long dataLines = 0;
  if (detail::OpenExport(reader, fn)) {
    std::string_view line;
    bool more = reader.ReadLine(line);
    if (more && line.find("SampleName") != std::string_view::npos) {
      std::string_view skipped, nameLine;
      if (reader.ReadLine(skipped) && reader.ReadLine(nameLine)) name = ArwName(nameLine);
      more = reader.ReadLine(line);
    }
    // A data line is cut at its last ";", tab or space, the first that cuts;
    // otherwise it is one bare value.
    const NumberRule number = NumberRule::WithLocale(), bare = NumberRule::FrenchThenEnglish();
    const FieldSplitter cuts[] = {FieldSplitter(";"), FieldSplitter("\t"), FieldSplitter(" ")};
    double index = 0.0;
    const size_t left = reader.BytesLeft();
    for (; more; more = reader.ReadLine(line)) {
      if (++dataLines == static_cast<long long>(kLinesBeforeRoom))
        GiveRoom({&x, &y}, reader, kLinesBeforeRoom, left);
      const char* const readable = detail::ReadableAfter(line);
      std::string_view before, after;
      bool cut = false;
      for (const FieldSplitter& c : cuts) {
        if (!c.SplitAtLast(line, before, after, readable)) continue;
        if (double v = 0; number.Read(before, v, readable)) x.push_back(v);
        if (double v = 0; number.Read(after, v, readable)) y.push_back(v);
        cut = true;
        break;
      }
      if (cut) continue;
      if (double v = 0; bare.Read(line, v, readable)) {
        x.push_back(index);
        y.push_back(v);
        index += 1.0;
      }
    }
    TakeBackRoom({&x, &y});
  }
  _tabMinute = std::move(x);
  _tabIntensity = std::move(y);
  if (static_cast<long long>(_tabMinute.size()) < dataLines / 2) return "SizeError";
  return name.empty() ? "NameError" : name;
}

void SauvegardeARW(const std::string& fn, const VD& tabMinute, const VD& tabIntensity) {
  TextWriter writer(fn, WriteMode::kReplace);
  if (!writer.IsOpen()) throw FileError(fn, writer.Error());
  if (tabMinute.size() == tabIntensity.size()) {
    const NumberConventions locale = NumberConventions::Current();
    std::string line;
    for (size_t i = 0; i < tabMinute.size(); ++i) {
      line.clear();
      detail::AppendGeneral(line, tabMinute[i], locale);
      line += ';';
      detail::AppendGeneral(line, tabIntensity[i], locale);
      writer.WriteLine(line);
    }
  }
  if (!writer.Close()) throw FileError(fn, writer.Error());
}

// ---------------------------------------------------------------------------
// Column files

bool LectureColonneFromFile(const std::string& fn, int colonneX, VD& X, int colonneY, VD& Y,
                            const std::string& StartTag, char sep) {
  TextReader reader;
  const Start start = OpenAtTag(reader, fn, StartTag);
  X.clear();
  Y.clear();
  if (start != Start::kFound) return start == Start::kMissingFile;
  ReadDataLines(reader, {FieldSplitter(detail::SeparatorFromCodePage(sep)), {{colonneX, &X}, {colonneY, &Y}}},
                NumberRule::WithLocale());
  return true;
}

bool LectureColonneFromFile_format2(const std::string& fn, VD& X, VD& Y, const std::string& StartTag,
                                    char sep, double timestart) {
  Trace trace;
  trace.Write(timestart);
  TextReader reader;
  const Start start = OpenAtTag(reader, fn, StartTag);
  X.clear();
  Y.clear();
  if (start != Start::kFound) return start == Start::kMissingFile;
  std::string_view line;
  bool data = false;
  while (!data && reader.ReadLine(line)) data = HasDigitBeforeLast(line);
  if (!data) return true;
  const FieldSplitter splitter(detail::SeparatorFromCodePage(sep));
  const NumberRule number = NumberRule::FrenchThenEnglish();
  std::vector<std::string_view> fields;
  splitter.Split(line, fields, detail::ReadableAfter(line));
  const long long xField = static_cast<long long>(fields.size()) - 2, yField = xField + 1;
  double lastX = 0.0;
  do {
    const char* const readable = detail::ReadableAfter(line);
    splitter.Split(line, fields, readable);
    if (const std::string_view* f = FieldOf(fields, xField)) {
      double v = 0;
      const bool read = number.Read(*f, v, readable);
      lastX = read ? v : 0.0;
      if (read && v >= timestart) {
        X.push_back(v);
        trace.Write(v);
      }
    }
    if (const std::string_view* f = FieldOf(fields, yField)) {
      if (double v = 0; number.Read(*f, v, readable) && lastX >= timestart) Y.push_back(v);
    }
  } while (reader.ReadLine(line));
  return true;
}

bool LecturePVA(const std::string& fn, VD& tabX, VD& tabY, VD& tabY2) {
  const bool ok = LectureColonneFromFile(fn, 0, tabY, 1, tabY2, "CH1, CH2", ',');
  tabX.resize(tabY.size());
  for (size_t i = 0; i < tabX.size(); ++i) tabX[i] = static_cast<double>(i);
  return ok;
}

// ---------------------------------------------------------------------------
// Thermogravimetry

bool LectureThermoGravitometrieFORMAT1(const std::string& fn, double& M0, VD& X, VD& Y, VD& DY) {
  const ThermoLayout layout{"#SAMPLE MASS", FieldSplitter(";"), 2, 1, "##Temp.", FieldSplitter(";"), 1, 3, 7};
  return ReadThermo(fn, layout, M0, X, Y, DY);
}

bool LectureThermoGravitometrieFORMAT2(const std::string& fn, double& M0, VD& X, VD& Y, VD& DY) {
  const ThermoLayout layout{
      "Masse initiale", FieldSplitter(" "), 0, 4, "Index", FieldSplitter("\t"), 1, 3, 4};
  return ReadThermo(fn, layout, M0, X, Y, DY);
}

bool LectureThermoGravitometrieFORMAT3(const std::string& fn, double& M0, VD& X, VD& Y, VD& DY, int nbCol) {
  const long long n = nbCol;
  const ThermoLayout layout{
      "#SAMPLE:", FieldSplitter(" ").DroppingEmpty(), 0, 2 * n, "##Time", FieldSplitter(";"), 0, n, n};
  return ReadThermo(fn, layout, M0, X, Y, DY);
}

// ---------------------------------------------------------------------------
// ASC

bool LectureASC(const std::string& fn, VD& X, VD& Y) {
  TextReader reader;
  const bool found = detail::OpenExport(reader, fn);
  X.clear();
  if (!found) return true;
  // The header lines in the order they are found, and each value without tab.
  struct Header {
    std::string_view tag;
    double withoutTab;
  };
  static constexpr Header kHeaders[] = {{"Sampling Rate:", 4.0},
                                        {"Total Data Points:", 10000.0},
                                        {"X Axis Multiplier:", 1.0},
                                        {"Y Axis Multiplier:", 1.0}};
  double values[4] = {};
  const FieldSplitter tabs{std::string(kTab)};
  std::vector<std::string_view> fields;
  for (size_t h = 0; h < 4; ++h) {
    std::string_view line;
    if (!detail::FindTag(reader, kHeaders[h].tag, line)) return false;
    tabs.Split(line, fields);
    if (fields.size() < 2) {
      values[h] = kHeaders[h].withoutTab;
    } else if (h == 1) {
      values[h] = GetIntFromStr(std::string(fields[1]));
    } else {
      values[h] = GetDoubleFromStr(std::string(fields[1]));
      if (h == 0 && values[h] == 0.0) values[h] = 1.0;
    }
  }
  const double step = values[2] / values[0], ym = values[3];
  const long long n = values[1] <= 1.0 ? 1 : static_cast<long long>(values[1]);
  const NumberRule number = NumberRule::WithLocale();
  std::string_view line;
  for (long long i = 0; i < n && reader.ReadLine(line); ++i) {
    if (double v = 0; number.Read(line, v, detail::ReadableAfter(line))) {
      X.push_back(static_cast<double>(i) * step);
      Y.push_back(v * ym);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Chromeleon, masks, TPD

bool LectureTXTCHROMELEONEXPORT(const std::string& fn, VD& _tabMinute, VD& _tabIntensity) {
  TextReader reader;
  VD x, y;
  if (detail::OpenExport(reader, fn)) {
    DataRules rules{FieldSplitter(std::string(kTab)).AtMost(3), {{0, &x}, {2, &y}}, true};
    ReadDataLines(reader, rules, NumberRule::WithLocale());
  }
  _tabMinute = std::move(x);
  _tabIntensity = std::move(y);
  return true;
}

bool LectureMaskFromTXTFile(const std::string& fn, V2D& X, const std::string& StartTag, char sep) {
  TextReader reader;
  const Start start = OpenAtTag(reader, fn, StartTag);
  if (start != Start::kFound) return start == Start::kMissingFile;
  std::string_view line;
  const bool any = reader.ReadLine(line);
  const std::string shown = "The string is: " + Utf8ToCodePage(Printable(line)) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
  if (!any) return true;
  const FieldSplitter splitter(detail::SeparatorFromCodePage(sep));
  const NumberRule number = NumberRule::WithLocale();
  std::vector<std::string_view> fields;
  do {
    const char* const readable = detail::ReadableAfter(line);
    splitter.Split(line, fields, readable);
    VD row;
    for (std::string_view f : fields) {
      if (double v = 0; number.Read(f, v, readable)) row.push_back(v);
    }
    X.push_back(std::move(row));
  } while (reader.ReadLine(line));
  return true;
}

std::string LectureTXTTPDEXPORT(const std::string& fn, VD& X, VD& Y) {
  TextReader reader;
  const Start start = OpenAtTag(reader, fn, "");
  X.clear();
  Y.clear();
  if (start != Start::kFound) return {};
  std::string_view line;
  if (!detail::FindTag(reader, "TCD Concentration - TPD NH3", line)) return {};
  std::string range;
  for (char c : line.substr(FirstCharacters(line, 28))) {
    if (c != '/') range += c;
  }
  if (range.empty()) range = "T Range not defined";
  reader.ReadLine(line);  // the line after the tag line is skipped
  ReadDataLines(reader, {FieldSplitter::AnyOf("\t "), {{0, &X}, {Column::kLast, &Y}}, false, 1},
                NumberRule::WithLocale());
  return range;
}

}  // namespace tavrel
