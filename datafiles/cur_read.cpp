// CUR readers: one walk over the records of the file, shared by the four
// readers, each of which keeps what it reads from the records it cares about.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "../io/detail/paths.h"
#include "../io/file_error.h"
#include "curves.h"
#include "detail/cur_records.h"
#include "detail/text_fields.h"

namespace tavrel {

namespace {

using detail::CurRecordRule;

// What a reader's handler tells the walk after a record.
enum class Next { kGoOn, kStop, kFail };

// How the walk ended: at the end of the text, stopped or failed by the
// handler, or cut by a failure to read the file (as one that cannot be opened).
enum class Walk { kEnded, kStopped, kFailed, kUnreadable };

// Walks the lines of `reader` record by record. A line that opens a record
// hands the record's own lines to `handler.Record(record, lines, n)`, n being
// fewer than the record owns when the text ends first; every other line goes
// to `handler.Point(line)`. The line after a record is examined afresh.
template <class Handler>
Walk WalkRecords(TextReader& reader, Handler& handler) try {
  std::string_view line;
  std::array<std::string_view, detail::kMostCurRecordLines> owned;
  while (reader.ReadLine(line)) {
    const CurRecordRule* rule = detail::FindCurRecord(line);
    if (rule == nullptr) {
      handler.Point(line);
      continue;
    }
    const int n = reader.ReadLines(owned.data(), rule->lines);
    switch (handler.Record(rule->record, owned.data(), n)) {
      case Next::kGoOn:
        break;
      case Next::kStop:
        return Walk::kStopped;
      case Next::kFail:
        return Walk::kFailed;
    }
    if (n < rule->lines) break;
  }
  return Walk::kEnded;
} catch (const FileError&) {
  return Walk::kUnreadable;
}

enum class Opened { kMissing, kOpen, kRefused };

// Opens a curve file for a read locked until its end. A folder counts as a
// missing file.
Opened OpenCur(const std::string& fn, TextReader& reader) {
  if (!detail::IsExistingFile(fn)) return Opened::kMissing;
  return reader.OpenLocked(fn, TextReader::LockSpan::kReading) ? Opened::kOpen : Opened::kRefused;
}

uint8_t LowByte(int v) { return static_cast<uint8_t>(static_cast<unsigned>(v) & 0xFFu); }

// The curves and their styles.
class CurveHandler {
 public:
  CurveHandler() : rule_(detail::NumberRule::WithLocale()), split_(" ") { curves_.emplace_back(); }

  void Point(std::string_view line) {
    const char* const readable = detail::ReadableAfter(line);
    std::string_view x, y;
    if (!split_.SplitAtLast(line, x, y, readable)) return;
    auto& curve = curves_.back();
    if (double v = 0; rule_.Read(x, v, readable)) curve.first.push_back(v);
    if (double v = 0; rule_.Read(y, v, readable)) curve.second.push_back(v);
  }

  Next Record(CurRecord record, const std::string_view* lines, int n) {
    if (record != CurRecord::kCurve) return Next::kGoOn;
    if (n < 5) return Next::kFail;
    const NumberConventions& locale = rule_.Locale();
    t_.push_back(detail::PlainLocaleInt(lines[0], locale));
    r_.push_back(LowByte(detail::PlainLocaleInt(lines[1], locale)));
    g_.push_back(LowByte(detail::PlainLocaleInt(lines[2], locale)));
    b_.push_back(LowByte(detail::PlainLocaleInt(lines[3], locale)));
    a_.push_back(LowByte(detail::PlainLocaleInt(lines[4], locale)));
    NewCurve();
    return Next::kGoOn;
  }

  // Moves the curves that hold an x value and every style into the outputs.
  void Give(std::vector<VD>& tabx, std::vector<VD>& taby, VI& tabt, VUC& tabR, VUC& tabG, VUC& tabB,
            VUC& tabA) {
    Settle(curves_.back());
    tabx.clear();
    taby.clear();
    for (auto& [x, y] : curves_) {
      if (x.empty()) continue;
      tabx.push_back(std::move(x));
      taby.push_back(std::move(y));
    }
    tabt = std::move(t_);
    tabR = std::move(r_);
    tabG = std::move(g_);
    tabB = std::move(b_);
    tabA = std::move(a_);
  }

 private:
  detail::NumberRule rule_;
  detail::FieldSplitter split_;
  // Opens the next pending curve, with room for as many points as the last
  // one holds: curves of one file tend to have one length, and a vector
  // that grows to it copies each point about once more.
  void NewCurve() {
    auto& last = curves_.back();
    Settle(last);
    const size_t hint = std::max(last.first.size(), last.second.size());
    curves_.emplace_back();
    curves_.back().first.reserve(hint);
    curves_.back().second.reserve(hint);
  }
  // A curve that kept less than half the room it was given gives the rest
  // back (a short curve after a long one), so that the room never adds up.
  static void Settle(std::pair<VD, VD>& curve) {
    for (VD* v : {&curve.first, &curve.second}) {
      if (v->capacity() > 2 * v->size() + 16) v->shrink_to_fit();
    }
  }

  std::vector<std::pair<VD, VD>> curves_;  // the pending curves, the first one before any "NEW"
  VI t_;
  VUC r_, g_, b_, a_;
};

// The text labels, appended to the caller's lists, and the last title.
class LabelHandler {
 public:
  LabelHandler(std::vector<CodePageString>& text, VD& posX, VD& posY, VI& type, VD& size, VUC& R, VUC& G,
               VUC& B, VUC& A)
      : rule_(detail::NumberRule::WithLocale()),
        split_(" "),
        text_(text),
        posX_(posX),
        posY_(posY),
        type_(type),
        size_(size),
        r_(R),
        g_(G),
        b_(B),
        a_(A) {}

  void Point(std::string_view) {}

  Next Record(CurRecord record, const std::string_view* lines, int n) {
    if (record == CurRecord::kTitle && n == 1) title_ = std::string(lines[0]);
    if (record != CurRecord::kTextLabel) return Next::kGoOn;
    // The label's entries in the order of its lines; a label cut short keeps
    // what was read before the end.
    const NumberConventions& locale = rule_.Locale();
    if (double size = 0; n > 0) size_.push_back(rule_.Read(lines[0], size) ? size : 0.0);
    VUC* colours[] = {&r_, &g_, &b_, &a_};
    for (int i = 1; i <= 4 && i < n; ++i)
      colours[i - 1]->push_back(LowByte(detail::PlainLocaleInt(lines[i], locale)));
    if (n > 5) type_.push_back(detail::PlainLocaleInt(lines[5], locale));
    if (n < 7) return Next::kStop;
    std::string_view x, y;
    if (split_.SplitAtLast(lines[6], x, y)) {
      if (double v = 0; rule_.Read(x, v)) posX_.push_back(v);
      if (double v = 0; rule_.Read(y, v)) posY_.push_back(v);
    }
    text_.push_back(n > 7 ? CodePageString::FromUtf8(lines[7]) : CodePageString());
    return Next::kGoOn;
  }

  std::string& Title() { return title_; }

 private:
  detail::NumberRule rule_;
  detail::FieldSplitter split_;
  std::vector<CodePageString>& text_;
  VD &posX_, &posY_;
  VI& type_;
  VD& size_;
  VUC &r_, &g_, &b_, &a_;
  std::string title_;
};

// The first title.
struct TitleHandler {
  void Point(std::string_view) {}
  Next Record(CurRecord record, const std::string_view* lines, int n) {
    if (record != CurRecord::kTitle || n < 1) return Next::kGoOn;
    title = std::string(lines[0]);
    return Next::kStop;
  }
  std::string title;
};

// The title and the legends, each set by its last record.
struct LegendHandler {
  void Point(std::string_view) {}
  Next Record(CurRecord record, const std::string_view* lines, int n) {
    if (n < 1) return Next::kGoOn;
    switch (record) {
      case CurRecord::kTitle:
        titre = std::string(lines[0]);
        break;
      case CurRecord::kXLegend:
      case CurRecord::kXLegendCentered:
        x = std::string(lines[0]);
        xCentered = record == CurRecord::kXLegendCentered;
        break;
      case CurRecord::kYLegend:
      case CurRecord::kYLegendCentered:
        y = std::string(lines[0]);
        yCentered = record == CurRecord::kYLegendCentered;
        break;
      default:
        break;
    }
    return Next::kGoOn;
  }
  std::optional<std::string> titre, x, y;
  bool xCentered = false, yCentered = false;
};

}  // namespace

bool LectureCUR(const std::string& fn, std::vector<VD>& _tabx, std::vector<VD>& _taby, VI& _tabt, VUC& _tabR,
                VUC& _tabG, VUC& _tabB, VUC& _tabA) {
  TextReader reader;
  CurveHandler handler;
  switch (OpenCur(fn, reader)) {
    case Opened::kRefused:
      return false;
    case Opened::kMissing:
      break;
    case Opened::kOpen:
      if (const Walk w = WalkRecords(reader, handler); w == Walk::kFailed || w == Walk::kUnreadable)
        return false;
      break;
  }
  handler.Give(_tabx, _taby, _tabt, _tabR, _tabG, _tabB, _tabA);
  return true;
}

bool LectureCUR(const std::string& fn, std::vector<VD>& _tabx, std::vector<VD>& _taby) {
  VI t;
  VUC r, g, b, a;
  return LectureCUR(fn, _tabx, _taby, t, r, g, b, a);
}

bool LectureCUR(const std::string& fn, VD& tabx, VD& taby) {
  std::vector<VD> x, y;
  const bool ok = LectureCUR(fn, x, y);
  if (!x.empty()) {
    tabx = std::move(x[0]);
    taby = std::move(y[0]);
  }
  return ok;
}

std::string LectureTEXTCUR(const std::string& fn, std::vector<CodePageString>& tabTTX, VD& tabTposX,
                           VD& tabTposY, VI& tabTtype, VD& tabTt, VUC& tabTR, VUC& tabTG, VUC& tabTB,
                           VUC& tabTA) {
  TextReader reader;
  if (OpenCur(fn, reader) != Opened::kOpen) return {};
  LabelHandler handler(tabTTX, tabTposX, tabTposY, tabTtype, tabTt, tabTR, tabTG, tabTB, tabTA);
  if (WalkRecords(reader, handler) == Walk::kUnreadable) return {};
  return std::move(handler.Title());
}

std::string LectureTITRECUR(const std::string& fn) {
  TextReader reader;
  if (OpenCur(fn, reader) != Opened::kOpen) return {};
  TitleHandler handler;
  if (WalkRecords(reader, handler) == Walk::kUnreadable) return {};
  return std::move(handler.title);
}

bool LectureXYLEGENDTITRECUR(const std::string& fn, std::string& Titre, std::string& XLegend,
                             std::string& YLegend, bool& xcenter, bool& ycenter) {
  TextReader reader;
  switch (OpenCur(fn, reader)) {
    case Opened::kMissing:
      return true;
    case Opened::kRefused:
      return false;
    case Opened::kOpen:
      break;
  }
  LegendHandler handler;
  if (WalkRecords(reader, handler) == Walk::kUnreadable) return false;
  if (handler.titre) Titre = std::move(*handler.titre);
  if (handler.x) {
    XLegend = std::move(*handler.x);
    xcenter = handler.xCentered;
  }
  if (handler.y) {
    YLegend = std::move(*handler.y);
    ycenter = handler.yCentered;
  }
  return true;
}

}  // namespace tavrel
