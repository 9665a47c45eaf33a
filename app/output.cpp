// The output stage: the overlay picture and the export table.
#include "output.h"

#include "../io/bmp.h"
#include "../io/text_file.h"

namespace tavrel {

bool WriteOverlay(const LobeResult& lobe, const std::string& fnOUT) {
  if (fnOUT.empty() || lobe.red.empty()) return false;
  // V2UCToBmp names its planes by byte position: first byte blue, third red.
  return V2UCToBmp(lobe.blue, lobe.green, lobe.red, fnOUT);
}

std::vector<std::string> ExportFields(const LobeMeasures& m, const NumberConventions& conventions) {
  // One measured lobe, the pole numbered 1.
  std::vector<std::string> fields{FormatInt(1, conventions), FormatFixed2(m.Distance, conventions)};
  for (const double v : {m.RadialDeviation, m.TangentialDeviation, m.XPosition, m.YPosition}) {
    fields.push_back(FormatGeneral(v, conventions));
  }
  return fields;
}

std::vector<std::string> ExportLines(const std::string& FileName, const LobeMeasures& m,
                                     const NumberConventions& conventions) {
  std::string header, row;
  for (const char* column : kExportColumns) {
    if (!header.empty()) header += ' ';
    header += column;
  }
  for (const std::string& field : ExportFields(m, conventions)) {
    if (!row.empty()) row += ' ';
    row += field;
  }
  return {"File : " + FileName, header, row};
}

bool WriteExport(const std::string& fnExport, const std::string& FileName, const LobeMeasures& m,
                 std::string* error) {
  if (fnExport.empty()) {
    if (error) *error = "no export file given (Export is empty)";
    return false;
  }
  const std::vector<std::string> lines = ExportLines(FileName, m, NumberConventions::Current());
  TextWriter writer(fnExport, WriteMode::kReplace);
  for (const std::string& line : lines) writer.WriteLine(line);
  if (writer.Close()) return true;
  if (error) *error = writer.Error().empty() ? "cannot write " + fnExport : writer.Error();
  return false;
}

}  // namespace tavrel
