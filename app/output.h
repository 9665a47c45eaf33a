// The output stage of the program: the overlay picture and the export table
// of the lobe's measurements (see app/lobe.h for what they hold).
#pragma once

#include <string>
#include <vector>

#include "../io/numbers.h"
#include "lobe.h"

namespace tavrel {

// Exit code of the program when the export table cannot be written.
constexpr int kExitExport = -4;

// True when the paths `a` and `b` name one existing file: the same file once
// links are followed (device and inode compared), so that symbolic links,
// hard links, "./" and ".." and relative or absolute spellings of one file
// all match. False when either is empty or names nothing.
bool SameFile(const std::string& a, const std::string& b);

// Writes the overlay as an uncompressed 24-bit BMP at fnOUT: each pixel's red,
// green and blue components are the lobe's red, green and blue planes (in the
// byte-position terms of V2UCToBmp: TR = blue, TG = green, TB = red).
// Returns false, writing nothing, when fnOUT is empty, names the input image
// fnIN (SameFile: the input is never replaced), names a folder, the planes
// are empty or the encoder fails (missing folder, no write access); an
// existing file at fnOUT is replaced. On false, *why (when given) says so in
// one line naming fnOUT, with the system's reason of a failed write:
//   no overlay written: OUT is empty
//   no overlay written: OUT "in.bmp" is the input image "./in.bmp"
//   no overlay written to "out": it is a folder
//   no overlay written to "missing/o.bmp": No such file or directory
// Cost: one pass over the planes and one file write.
bool WriteOverlay(const LobeResult& lobe, const std::string& fnOUT, const std::string& fnIN,
                  std::string* why = nullptr);

// The column names of the export table, in order.
inline constexpr const char* kExportColumns[6] = {
    "Pole", "Distance", "RadialDeviation", "TangentialDeviation", "XPosition", "YPosition"};

// The six fields of the export table's row, as written there under
// `conventions`: Pole (1), Distance in the two-decimal form (FormatFixed2),
// RadialDeviation, TangentialDeviation, XPosition and YPosition in the
// general form (FormatGeneral): {"1", "7.00", "1", "1", "5", "7"} in English.
std::vector<std::string> ExportFields(const LobeMeasures& m, const NumberConventions& conventions);

// The three lines of the export table, without line ends:
//   "File : " + FileName (unchanged, UTF-8),
//   "Pole Distance RadialDeviation TangentialDeviation XPosition YPosition",
//   "1 <Distance> <RadialDeviation> <TangentialDeviation> <XPosition> <YPosition>",
// the row being the fields of ExportFields separated by one space:
// "1 7.00 1 1 5 7" in English, "1 7,00 1 1 5 7" in French.
std::vector<std::string> ExportLines(const std::string& FileName, const LobeMeasures& m,
                                     const NumberConventions& conventions);

// Writes the export table at fnExport: the lines of ExportLines under the
// current conventions of the process locale, UTF-8 without byte-order mark,
// CR LF after every line. The file is replaced only once it is complete: on
// failure an existing file at fnExport is left as it was.
// Returns false, writing nothing, when fnExport names the input image fnIN
// (SameFile: the input is never replaced), and when the file cannot be
// created or written (empty path, missing folder, no write access, a folder
// at that path), with a one-line reason naming the path in *error when error
// is given:
//   export table not written: Export "in.bmp" is the input image "./in.bmp"
bool WriteExport(const std::string& fnExport, const std::string& FileName, const LobeMeasures& m,
                 const std::string& fnIN, std::string* error = nullptr);

}  // namespace tavrel
