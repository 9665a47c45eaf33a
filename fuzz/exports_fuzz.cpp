// Instrument exports: every reader on arbitrary bytes. The first byte is the
// separator, the second the column count of the third thermogravimetry
// layout and the start time of the second column layout; the rest is the
// file. Runs in a folder of its own (the second column layout writes its
// trace file "taille.txt" in the current directory) with standard output
// discarded (the mask reader prints a line).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <tavrel/datafiles/exports.h>
#include "fuzz_file.h"

const std::filesystem::path& Folder() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavrel-fuzz-exports-" + std::to_string(getpid()));
  return dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::create_directories(Folder());
  std::filesystem::current_path(Folder());
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  });
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char sep = size > 0 ? static_cast<char>(data[0]) : ';';
  const int nbCol = size > 1 ? data[1] % 10 - 1 : 2;
  const double timestart = size > 1 ? data[1] / 16.0 - 4.0 : 0.0;
  const size_t skip = size < 2 ? size : 2;
  const std::string& path = tavrel::fuzz::WriteScratch(data + skip, size - skip, ".txt");
  using tavrel::VD;
  VD x, y, dy;
  double m0 = 0;
  tavrel::LectureARW(path, x, y);
  if (!tavrel::LectureColonneFromFile(path, 0, x, 1, y, "", sep)) __builtin_trap();
  tavrel::LectureColonneFromFile(path, nbCol, x, 1, y, "T", sep);
  tavrel::LectureColonneFromFile_format2(path, x, y, "", sep, timestart);
  y.clear();
  dy.clear();
  tavrel::LectureThermoGravitometrieFORMAT1(path, m0, x, y, dy);
  tavrel::LectureThermoGravitometrieFORMAT2(path, m0, x, y, dy);
  tavrel::LectureThermoGravitometrieFORMAT3(path, m0, x, y, dy, nbCol);
  y.clear();
  tavrel::LectureASC(path, x, y);
  if (x.size() != y.size()) __builtin_trap();
  tavrel::LectureTXTCHROMELEONEXPORT(path, x, y);
  tavrel::V2D rows;
  tavrel::LectureMaskFromTXTFile(path, rows, "", sep);
  tavrel::LectureTXTTPDEXPORT(path, x, y);
  tavrel::LecturePVA(path, x, y, dy);
  if (x.size() != y.size()) __builtin_trap();
  return 0;
}
