#include "table.h"

#include <iterator>

#include <tavrel/app/output.h>

#include "progress.h"

namespace tavrel::batch {

namespace {

std::string CsvQuoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Moves `pos` past one line end (CR, LF or CR LF) at `pos`; false when there is none.
bool SkipLineEnd(std::string_view text, size_t& pos) {
  if (pos >= text.size() || !IsLineEnd(text[pos])) return false;
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
  ++pos;
  return true;
}

// One text-form row starting at `pos`: the fields up to the line end. False
// at a last line without line end.
bool NextTextRow(std::string_view text, size_t& pos, TableEntry& row) {
  size_t end = pos;
  while (end < text.size() && !IsLineEnd(text[end])) ++end;
  row.text = std::string(text.substr(pos, end - pos));
  pos = end;
  if (!SkipLineEnd(text, pos)) return false;
  const size_t tab = row.text.find('\t');
  row.key = row.text.substr(0, tab);
  row.status.clear();
  if (tab != std::string::npos) row.status = row.text.substr(tab + 1, row.text.find('\t', tab + 1) - tab - 1);
  return true;
}

// One CSV record starting at `pos` (RFC 4180: quoted fields may hold commas,
// doubled quotes and line ends). False at a record cut short: inside quotes
// or without line end at the end of the text.
bool NextCsvRow(std::string_view text, size_t& pos, TableEntry& row) {
  const size_t start = pos;
  std::vector<std::string> fields(1);
  bool quoted = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (quoted) {
      if (c == '"' && pos + 1 < text.size() && text[pos + 1] == '"') {
        fields.back() += '"';
        pos += 2;
        continue;
      }
      if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
      ++pos;
      continue;
    }
    if (IsLineEnd(c)) break;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
    ++pos;
  }
  row.text = std::string(text.substr(start, pos - start));
  if (quoted || !SkipLineEnd(text, pos)) return false;
  row.key = fields[0];
  row.status = fields.size() > 1 ? fields[1] : std::string();
  return true;
}

}  // namespace

std::string TableHeader(TableFormat format) {
  const bool text = format == TableFormat::kText;
  std::string header = text ? "Path\tStatus" : "Path,Status";
  for (size_t i = 0; i < std::size(kExportColumns); ++i) {
    header += text ? (i == 0 ? "\t" : " ") : ",";
    header += kExportColumns[i];
  }
  return header;
}

std::string TableKey(TableFormat format, const std::string& path) {
  return format == TableFormat::kCsv ? path : OneLine(path);
}

std::string TableRow(TableFormat format, const std::string& path, const std::string& status,
                     const LobeMeasures* measures, const NumberConventions& current) {
  if (format == TableFormat::kText) {
    std::string row = TableKey(format, path) + "\t" + status;
    // The third line of the program's export table.
    if (measures != nullptr) row += "\t" + ExportLines("", *measures, current)[2];
    return row;
  }
  std::string row = CsvQuoted(path) + "," + status;
  if (measures == nullptr) return row + std::string(std::size(kExportColumns), ',');
  for (const std::string& field : ExportFields(*measures, NumberConventions::English())) row += "," + field;
  return row;
}

bool ParseTable(std::string_view text, TableFormat format, std::vector<TableEntry>& rows,
                std::string& error) {
  size_t pos = 0;
  TableEntry header;
  if (!NextTextRow(text, pos, header) || header.text != TableHeader(format)) {
    error = format == TableFormat::kCsv ? "its first line is not the header of a CSV table (--csv)"
                                        : "its first line is not the header of a text table (without --csv)";
    return false;
  }
  rows.clear();
  while (pos < text.size()) {
    if (SkipLineEnd(text, pos)) continue;  // a blank line
    TableEntry row;
    const bool complete =
        format == TableFormat::kCsv ? NextCsvRow(text, pos, row) : NextTextRow(text, pos, row);
    if (!complete) break;
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace tavrel::batch
