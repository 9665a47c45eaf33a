// Tavrel program entry: locate and read the parameter file beside the
// executable, run the analysis, and turn failures into exit codes.
//
// Only the first command-line element is used (it locates the parameter file);
// further arguments change nothing. Every non-zero exit prints one line on
// standard error naming what failed; a successful run prints nothing.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

#include "lobe.h"
#include "output.h"
#include "parameters.h"

namespace {

// One line, whatever the message holds: control characters (a path may
// contain a line feed) are written as "?".
void PrintFailure(const std::string& what) {
  std::string line = "Tavrel: " + what;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

// The stages that run once the parameters are read: the lobe analysis of "IN"
// with "fs1", then the overlay to "OUT" and the export table to "Export".
// Returns the exit code of the run; sets `message` for a non-zero one.
int RunStages(const tavrel::Parameters& params, std::string& message) {
  tavrel::V2UC image;
  const tavrel::LobeInput read = tavrel::ReadLobeImage(params.IN, image);
  if (read != tavrel::LobeInput::kRead) {
    message = std::string(tavrel::LobeInputMessage(read)) + ": \"" + params.IN + "\"";
    return tavrel::kExitInputImage;
  }
  tavrel::LobeResult lobe = tavrel::AnalyseLobe(image, params.fs1);
  image = tavrel::V2UC();
  // An overlay that cannot be written (no OUT, missing folder) is not an
  // error of the run: the export table is still written.
  tavrel::WriteOverlay(lobe, params.OUT);
  if (!tavrel::WriteExport(params.Export, params.FileName, lobe.measures, &message)) {
    return tavrel::kExitExport;
  }
  return tavrel::kExitSuccess;
}

int Run(int argc, char** argv) {
  // Numbers are read and written in the user's regional conventions.
  std::setlocale(LC_ALL, "");
  const std::string argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  std::string message;
  tavrel::Parameters params;
  int code = tavrel::LoadParameters(tavrel::ParameterFilePath(argv0), params, message);
  if (code == tavrel::kExitSuccess) code = RunStages(params, message);
  if (code != tavrel::kExitSuccess) PrintFailure(message);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    PrintFailure(std::string("unexpected failure: ") + e.what());
  } catch (...) {
    PrintFailure("unexpected failure");
  }
  return tavrel::kExitUnexpected;
}
