// Tavrel program entry: locate and read the parameter file beside the
// executable, run the analysis, and turn failures into exit codes.
//
// Only the first command-line element is used (it locates the parameter file);
// further arguments change nothing. Every non-zero exit prints one line on
// standard error naming what failed, and nothing else. A run that ends with 0
// prints one warning line ("Tavrel: warning: ...") for each surprise that
// left its outputs other than the parameters ask for (an unusable fs1, an
// overlay not written, an input picture read as zeros), and nothing otherwise.
#include <clocale>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "lobe.h"
#include "output.h"
#include "parameters.h"

namespace {

// One line, whatever the message holds: control characters (a path may
// contain a line feed) are written as "?".
void PrintLine(const std::string& what) {
  std::string line = "Tavrel: " + what;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// What a run ends with: its exit code, the failure line of a non-zero one,
// and the warnings that a run ending with 0 prints.
struct Outcome {
  int code = tavrel::kExitSuccess;
  std::string message;
  std::vector<std::string> warnings;
};

// The stages that run once the parameters are read: the lobe analysis of "IN"
// with "fs1", then the overlay to "OUT" and the export table to "Export".
void RunStages(const tavrel::Parameters& params, Outcome& outcome) {
  // Memory may run out in any stage; the message names the stage.
  std::string stage = "reading the input image " + Quoted(params.IN);
  try {
    const std::string fs1 = tavrel::Fs1Warning(params, tavrel::NumberConventions::Current());
    if (!fs1.empty()) outcome.warnings.push_back(fs1);

    tavrel::V2UC image;
    bool readAsZeros = false;
    const tavrel::LobeInput read = tavrel::ReadLobeImage(params.IN, image, &readAsZeros);
    if (read != tavrel::LobeInput::kRead) {
      outcome.code =
          read == tavrel::LobeInput::kOutOfMemory ? tavrel::kExitUnexpected : tavrel::kExitInputImage;
      outcome.message = std::string(tavrel::LobeInputMessage(read)) + ": " + Quoted(params.IN);
      return;
    }
    if (readAsZeros) {
      outcome.warnings.push_back("input image " + Quoted(params.IN) +
                                 " is in a pixel layout that is read as zeros (such as a 1-, 4- or 16-bit "
                                 "BMP): the table holds the row of an image without a pixel above 0");
    }

    stage = "analysing the input image " + Quoted(params.IN);
    tavrel::LobeResult lobe = tavrel::AnalyseLobe(image, params.fs1);
    image = tavrel::V2UC();

    // An overlay that cannot be written (no OUT, missing folder) is not an
    // error of the run: the export table is still written.
    stage = "writing the overlay " + Quoted(params.OUT);
    std::string why;
    if (!tavrel::WriteOverlay(lobe, params.OUT, params.IN, &why)) outcome.warnings.push_back(why);

    stage = "writing the export table " + Quoted(params.Export);
    if (!tavrel::WriteExport(params.Export, params.FileName, lobe.measures, params.IN, &outcome.message)) {
      outcome.code = tavrel::kExitExport;
    }
  } catch (const std::bad_alloc&) {
    outcome.code = tavrel::kExitUnexpected;
    outcome.message = "out of memory " + stage;
  }
}

int Run(int argc, char** argv) {
  // Numbers are read and written in the user's regional conventions.
  std::setlocale(LC_ALL, "");
  const std::string argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  Outcome outcome;
  tavrel::Parameters params;
  outcome.code = tavrel::LoadParameters(tavrel::ParameterFilePath(argv0), params, outcome.message);
  if (outcome.code == tavrel::kExitSuccess) RunStages(params, outcome);
  if (outcome.code != tavrel::kExitSuccess) {
    PrintLine(outcome.message);
  } else {
    for (const std::string& warning : outcome.warnings) PrintLine("warning: " + warning);
  }
  return outcome.code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    PrintLine("out of memory");
    return tavrel::kExitUnexpected;
  } catch (const std::exception& e) {
    PrintLine(std::string("unexpected failure: ") + e.what());
  } catch (...) {
    PrintLine("unexpected failure");
  }
  return tavrel::kExitUnexpected;
}
