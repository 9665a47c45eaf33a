// Locating and reading the program's parameter file.
#include "parameters.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace tavrel {

namespace {

// The file name without its last extension: "my.tool" gives "my", "Tavrel"
// stays "Tavrel".
std::string WithoutExtension(const std::string& fileName) {
  // Only the last dot counts: "a.b.c" gives "a.b", and ".tool" gives an empty name, so that the
  // parameter file is then plain "PAR.xml".
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string RunningExecutable() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives the empty string, which the callers take as an unknown location.
  return ec ? std::string() : exe.string();
}

}  // namespace

std::string ParameterFilePath(const std::string& argv0, const std::string& executableDir) {
  const size_t slash = argv0.rfind('/');
  if (slash != std::string::npos) {
    // The extension is cut from the part after the slash only, so dots in folder names survive:
    // "/opt/v1.2/Tavrel" gives "/opt/v1.2/TavrelPAR.xml". For "/Tavrel" the part before the slash
    // is empty and the result is "/TavrelPAR.xml".
    return argv0.substr(0, slash) + "/" + WithoutExtension(argv0.substr(slash + 1)) + "PAR.xml";
  }
  if (executableDir.empty() || argv0.empty()) return {};
  return executableDir + "/" + WithoutExtension(argv0) + "PAR.xml";
}

std::string ParameterFilePath(const std::string& argv0) {
  const std::string exe = RunningExecutable();
  // The link's target is an absolute path, so the two-argument form takes its slash branch and the
  // empty directory passed here is not consulted.
  if (argv0.empty()) return exe.empty() ? std::string() : ParameterFilePath(exe, {});
  const size_t slash = exe.rfind('/');
  return ParameterFilePath(argv0, slash == std::string::npos ? std::string() : exe.substr(0, slash));
}

Parameters ReadParameters(const Document& doc, const NumberConventions& current) {
  Parameters p;
  p.IN = GetStrFromTagAttribute(doc, "IN", "Value");
  p.OUT = GetStrFromTagAttribute(doc, "OUT", "Value");
  p.FileName = GetStrFromTagAttribute(doc, "FileName", "Value");
  p.OUTPREV = GetStrFromTagAttribute(doc, "OUTPREV", "Value");
  // GetDoubleFromTagAttribute's reading, keeping the text and whether it read.
  p.fs1Text = GetStrFromTagAttribute(doc, "fs1", "Value");
  const std::optional<double> fs1 = ParseDoubleTolerant(p.fs1Text, current);
  // A text that does not read becomes 0. The lobe threshold is then 0 and selects every pixel;
  // that single object touches the border and is cleared, so an image with a pixel above 0 gets -1
  // in its last four columns. fs1IsNumber tells this 0 from a written one.
  p.fs1 = fs1.value_or(0.0);
  p.fs1IsNumber = fs1.has_value();
  p.fnall = GetStrFromTagAttribute(doc, "fnall", "Value");
  p.Export = GetStrFromTagAttribute(doc, "Export", "Value");
  return p;
}

Parameters ReadParameters(const Document& doc) { return ReadParameters(doc, NumberConventions::Current()); }

int LoadParameters(const std::string& path, Parameters& params, std::string& message) {
  if (path.empty()) {
    message = "cannot locate the parameter file: the executable's directory is unknown";
    return kExitNoParameterFile;
  }
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  // Tested before ec, since a missing file can set ec too; the other order would report it as
  // unreadable, with -5 instead of -1.
  if (st.type() == std::filesystem::file_type::not_found) {
    message = "no parameter file " + path;
    return kExitNoParameterFile;
  }
  // What is left here is a path whose state could not be found out, for example because a folder
  // on the way denies access.
  if (ec) {
    message = "parameter file " + path + " cannot be read: " + ec.message();
    return kExitParameterUnreadable;
  }
  if (st.type() != std::filesystem::file_type::regular) {
    message = "parameter file " + path + " is not a regular file";
    return kExitNoParameterFile;
  }
  const Document doc = Document::FromFile(path);
  switch (doc.Status()) {
    case DocumentStatus::kLoaded:
      // The only place where params is assigned, so each failure leaves the caller's values as
      // they were.
      params = ReadParameters(doc);
      return kExitSuccess;
    case DocumentStatus::kNotWellFormed:
      message = "parameter file " + path + " is " + doc.Error();
      return kExitParameterNotWellFormed;
    case DocumentStatus::kUnreadable:
      // Leaves the switch for the shared ending below, which reports the file as unreadable.
      break;
  }
  message = "parameter file " + path + " " + doc.Error();
  return kExitParameterUnreadable;
}

std::string Fs1Warning(const Parameters& params, const NumberConventions& conventions) {
  const std::string& text = params.fs1Text;
  // Blank text is handled first, so that the next message does not quote an empty value.
  if (text.find_first_not_of(" \t\n\v\f\r") == std::string::npos) {
    return "fs1 is missing or empty: the threshold fraction is 0";
  }
  const std::string quoted = "fs1 \"" + text + "\"";
  if (!params.fs1IsNumber) return quoted + " does not read as a number: the threshold fraction is 0";
  // Written as the accepted range, so a NaN, which fails both comparisons, goes on to the warning.
  if (params.fs1 > 0.0 && params.fs1 <= 1.0) return {};
  std::string warning = quoted + " reads as " + FormatGeneral(params.fs1, conventions) + ", outside (0, 1]";
  // The hint needs all three conditions: "1.5" holds no comma and a value of 0 or less is not
  // above 1, so both get the plain range warning.
  if (params.fs1 > 1.0 && text.find(',') != std::string::npos && conventions.decimalSeparator != ",") {
    warning += "; under the current conventions the comma groups digits and a half is written " +
               FormatGeneral(0.5, conventions);
  }
  return warning;
}

}  // namespace tavrel
