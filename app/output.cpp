// The output stage: the overlay picture and the export table.
#include "output.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "../io/bmp.h"
#include "../io/text_file.h"

namespace tavrel {

namespace {

// The result is false in every case, so a caller can store the reason and leave in one return
// statement; a null why drops the text.
bool Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // The error_code overload does not throw for a path that cannot be examined. An output file that
  // does not exist yet compares as different from the input, so a first run goes on to write it.
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool WriteOverlay(const LobeResult& lobe, const std::string& fnOUT, const std::string& fnIN,
                  std::string* why) {
  if (fnOUT.empty()) return Fail(why, "no overlay written: OUT is empty");
  if (SameFile(fnOUT, fnIN)) {
    return Fail(why, "no overlay written: OUT " + Quoted(fnOUT) + " is the input image " + Quoted(fnIN));
  }
  const std::string failed = "no overlay written to " + Quoted(fnOUT) + ": ";
  std::error_code ec;
  // ec is not looked at: a path that cannot be examined counts as no folder here, and the write
  // attempt below then gives the reason.
  if (std::filesystem::is_directory(fnOUT, ec)) return Fail(why, failed + "it is a folder");
  if (lobe.red.empty()) return Fail(why, failed + "the image has no pixels");
  // V2UCToBmp names its planes by byte position: first byte blue, third red.
  // It reports a failure as false only: the reason is that of the system call
  // that failed in it, left in errno.
  errno = 0;
  if (V2UCToBmp(lobe.blue, lobe.green, lobe.red, fnOUT)) return true;
  // Copied at once, because building the message allocates strings and library calls may change
  // errno.
  const int err = errno;
  // An errno still 0 means that no system call left a reason, so the failure is put down to the
  // encoding.
  return Fail(why,
              failed + (err != 0 ? std::system_category().message(err) : "the picture cannot be encoded"));
}

std::vector<std::string> ExportFields(const LobeMeasures& m, const NumberConventions& conventions) {
  // One measured lobe, the pole numbered 1.
  std::vector<std::string> fields{FormatInt(1, conventions), FormatFixed2(m.Distance, conventions)};
  // The order must match kExportColumns from its third name on. The sentinels -1 and -2 are
  // written as ordinary numbers.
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
    // The separator depends on what is already in row, which works because the first field, the
    // pole number, is never empty.
    if (!row.empty()) row += ' ';
    row += field;
  }
  return {"File : " + FileName, header, row};
}

bool WriteExport(const std::string& fnExport, const std::string& FileName, const LobeMeasures& m,
                 const std::string& fnIN, std::string* error) {
  if (fnExport.empty()) return Fail(error, "no export file given (Export is empty)");
  if (SameFile(fnExport, fnIN)) {
    return Fail(error, "export table not written: Export " + Quoted(fnExport) + " is the input image " +
                           Quoted(fnIN));
  }
  const std::vector<std::string> lines = ExportLines(FileName, m, NumberConventions::Current());
  TextWriter writer(fnExport, WriteMode::kReplace);
  // Single lines are not checked; the result of Close below decides for the whole table.
  for (const std::string& line : lines) writer.WriteLine(line);
  if (writer.Close()) return true;
  // The writer's own reason is preferred; the fallback keeps the message from being empty.
  if (error) *error = writer.Error().empty() ? "cannot write " + fnExport : writer.Error();
  return false;
}

}  // namespace tavrel
