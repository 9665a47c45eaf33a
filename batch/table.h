// The table of a batch run: one row per image, in the order of the series,
// after a header line. Every line, the last one included, ends with CR LF;
// the text is UTF-8 without byte-order mark.
//
// Text form (the default): three fields separated by a tab, the image's path,
// its status and the row of the program's export table, byte for byte
// (numbers under the current regional conventions):
//   Path<TAB>Status<TAB>Pole Distance RadialDeviation TangentialDeviation XPosition YPosition
//   scans/a.bmp<TAB>ok<TAB>1 70.00 41 33 348 54
//   scans/b.bmp<TAB>undecodable
// An image without measures has no third field. Control characters of a path
// (a tab or a line end among them) are written as "?".
//
// CSV form (--csv): comma-separated values with "." as decimal separator,
// whatever the regional conventions, eight fields a row, a path holding a
// comma, a quote or a line end quoted with its quotes doubled:
//   Path,Status,Pole,Distance,RadialDeviation,TangentialDeviation,XPosition,YPosition
//   scans/a.bmp,ok,1,70.00,41,33,348,54
//   scans/b.bmp,undecodable,,,,,,
//
// Statuses: "ok" (analysed, and every overlay and view asked for written);
// the image could not be analysed: "missing" (nothing at the path, or an
// empty path), "not-a-file" (a folder, a FIFO...), "undecodable" (no decoder
// accepts the file, or it cannot be opened), "empty-image" (it decodes to no
// pixels), "too-large" (beyond the picture readers' size limit),
// "out-of-memory", "error" (an unexpected failure); analysed, with its
// measures, but an output failed: "overlay-failed" (the overlay, and maybe
// the view too), "report-failed" (the annotated view).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavrel/app/lobe.h>
#include <tavrel/io/numbers.h>

namespace tavrel::batch {

enum class TableFormat { kText, kCsv };

inline constexpr const char* kStatusOk = "ok";

// The header line, without its line end.
std::string TableHeader(TableFormat format);

// The path as the row's first field holds it; rows are matched by it when a
// run resumes.
std::string TableKey(TableFormat format, const std::string& path);

// The row of one image, without its line end; `measures` is null for an image
// without measures. `current` is used by the text form only.
std::string TableRow(TableFormat format, const std::string& path, const std::string& status,
                     const LobeMeasures* measures, const NumberConventions& current);

// One row of an existing table.
struct TableEntry {
  std::string key;     // the first field (unquoted in CSV)
  std::string status;  // the second field; empty when the row has none
  std::string text;    // the row as written, without its line end
};

// Reads the rows of a table's text (decoded, line ends kept). False, with
// `error` set, when the first line is not the header of `format`. A last row
// without its line end (a write cut short) is left out; so are blank lines.
bool ParseTable(std::string_view text, TableFormat format, std::vector<TableEntry>& rows, std::string& error);

}  // namespace tavrel::batch
