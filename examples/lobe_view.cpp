// lobe_view: writes the annotated view of the lobe analysis that the Tavrel
// program runs for a parameter file, as a PNG picture.
//
// Usage: lobe_view PARAMETER_FILE VIEW_PNG
// The parameter file is read as the program reads its own (its "IN" and
// "fs1"; relative paths from the working directory); nothing else is written.
// Exits with 0, or 1 with one line on standard error saying what failed.
#include <tavrel/app/lobe.h>
#include <tavrel/app/parameters.h>
#include <tavrel/app/view.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "lobe_view: %s\n", what.c_str());
  return 1;
}

int Run(int argc, char** argv) {
  if (argc != 3) return Fail("usage: lobe_view PARAMETER_FILE VIEW_PNG");
  // The measures are written in the user's regional conventions, as in the table.
  std::setlocale(LC_ALL, "");
  tavrel::Parameters params;
  std::string message;
  if (tavrel::LoadParameters(argv[1], params, message) != tavrel::kExitSuccess) return Fail(message);
  tavrel::V2UC image;
  const tavrel::LobeInput read = tavrel::ReadLobeImage(params.IN, image);
  if (read != tavrel::LobeInput::kRead) {
    return Fail(std::string(tavrel::LobeInputMessage(read)) + ": \"" + params.IN + "\"");
  }
  const tavrel::LobeResult lobe = tavrel::AnalyseLobe(image, params.fs1);
  if (!tavrel::WriteLobeView(image, lobe, argv[2])) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    return Fail(std::string("unexpected failure: ") + e.what());
  }
}
