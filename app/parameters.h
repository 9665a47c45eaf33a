// The program's parameter file: where it lies, what it holds, and how a run
// ends when it cannot be used.
//
// The parameter file is an XML document named after the executable: in the
// executable's directory, the executable's file name without its last
// extension followed by "PAR.xml" (/opt/t/Tavrel reads /opt/t/TavrelPAR.xml).
// Each parameter is the attribute "Value" of the first element, in document
// order and at any depth, whose full name is the parameter's key.
#pragma once

#include <string>

#include "../io/document.h"
#include "../io/numbers.h"

namespace tavrel {

// Exit codes of the program.
constexpr int kExitSuccess = 0;
constexpr int kExitNoParameterFile = -1;         // no file at the path, or not a regular file
constexpr int kExitParameterNotWellFormed = -2;  // not a well-formed XML document (an empty file included)
constexpr int kExitParameterUnreadable = -5;     // the file is there but cannot be read
constexpr int kExitUnexpected = -6;  // memory ran out, or an unforeseen failure inside the program

// The seven parameters, as read. Missing elements or attributes give the empty
// text, and 0 for fs1.
struct Parameters {
  std::string IN;        // path of the input image
  std::string OUT;       // path of the overlay image
  std::string FileName;  // name written in the first line of the export table
  std::string OUTPREV;   // read, not used
  double fs1 = 0.0;      // threshold fraction, read by the tolerant number reading
  std::string fnall;     // read, not used
  std::string Export;    // path of the export table

  std::string fs1Text;       // fs1 as written (empty when missing)
  bool fs1IsNumber = false;  // whether the tolerant reading accepted fs1Text (else fs1 is 0)
};

// Parameter file path from the first command-line element `argv0`: the text up
// to its last "/", then "/", then the file name after that "/" without its last
// extension (from the last dot on), then "PAR.xml". When `argv0` holds no "/"
// (a program started through PATH) the directory is `executableDir` instead;
// an empty `argv0` takes its file name from `executableDir`'s executable too,
// see the one-argument form. Empty when no directory is known.
std::string ParameterFilePath(const std::string& argv0, const std::string& executableDir);

// The same, with the directory of the running executable (/proc/self/exe) as
// the fallback directory; an empty `argv0` stands for the executable's path.
std::string ParameterFilePath(const std::string& argv0);

// The seven keys read from a loaded document, in the order IN, OUT, FileName,
// OUTPREV, fs1, fnall, Export; fs1 by the tolerant reading with `current` as
// the first attempt's conventions (the process locale's in the first form).
Parameters ReadParameters(const Document& doc);
Parameters ReadParameters(const Document& doc, const NumberConventions& current);

// Loads the parameter file at `path` into `params`. Returns kExitSuccess, or
// kExitNoParameterFile (nothing or no regular file there; `params` untouched),
// kExitParameterNotWellFormed or kExitParameterUnreadable, with `message` set to
// one line naming the path and the reason.
int LoadParameters(const std::string& path, Parameters& params, std::string& message);

// A one-line warning about fs1 when it is no usable threshold fraction: when
// its text does not read as a number (fs1 is then 0) or its value lies
// outside (0, 1]; values are written under `conventions`. Empty otherwise.
//   fs1 is missing or empty: the threshold fraction is 0
//   fs1 "abc" does not read as a number: the threshold fraction is 0
//   fs1 "1.5" reads as 1.5, outside (0, 1]
// A text holding a comma that reads above 1 under conventions whose decimal
// separator is not the comma adds why ("0,5" is 5 under English ones):
//   fs1 "0,5" reads as 5, outside (0, 1]; under the current conventions the
//   comma groups digits and a half is written 0.5
std::string Fs1Warning(const Parameters& params, const NumberConventions& conventions);

}  // namespace tavrel
