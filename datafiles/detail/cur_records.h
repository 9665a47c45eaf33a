// Internal to datafiles: the record table of the CUR format, shared by its
// writers and readers.
#pragma once

#include <string_view>

#include "../curves.h"

namespace tavrel::detail {

struct CurRecordRule {
  CurRecord record;
  std::string_view keyword;  // the line that opens the record
  int lines;                 // the lines the record owns after its keyword
};

// The most lines a record owns (a text label's eight).
inline constexpr int kMostCurRecordLines = 8;

inline constexpr CurRecordRule kCurRecords[] = {
    {CurRecord::kCurve, "NEW", 5},          // thickness, R, G, B, A; the point lines follow
    {CurRecord::kTextLabel, "NEWTEXT", 8},  // size, R, G, B, A, type, position, text
    {CurRecord::kTitle, "NEWTITRE", 1},
    {CurRecord::kXLegend, "NEWLEGENDX", 1},
    {CurRecord::kXLegendCentered, "NEWLEGENDXCENTER", 1},
    {CurRecord::kYLegend, "NEWLEGENDY", 1},
    {CurRecord::kYLegendCentered, "NEWLEGENDYCENTER", 1},
};

// The rule of the record that `line` opens, or null for any other line.
inline const CurRecordRule* FindCurRecord(std::string_view line) {
  if (line.size() < 3 || line.size() > 16 || line[0] != 'N') return nullptr;  // the common point line
  for (const CurRecordRule& rule : kCurRecords) {
    if (line == rule.keyword) return &rule;
  }
  return nullptr;
}

}  // namespace tavrel::detail
