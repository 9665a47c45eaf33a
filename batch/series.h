// The series of images a batch run analyses, and where its per-image outputs go.
//
// The command line names images, folders and list files, in any mix; the
// series is their expansion in that order:
//  - an image path stays as it is given (whether or not a file is there: what
//    cannot be read gets a row saying so);
//  - a folder gives every picture file directly in it (a regular file, or a
//    link to one, whose name ends in .bmp, .dib, .tif, .tiff or .png in any
//    case and does not begin with a dot), sorted by name in byte order, each
//    as the folder's path joined with the file name;
//  - a list file (--list FILE, "-" for standard input) gives its lines, each
//    read as an image or folder path of the command line; blank lines are
//    skipped; a relative path is taken from the list file's folder (from the
//    working directory for standard input). The list is read as text
//    (UTF-8 or UTF-16/32 with a byte-order mark; CR, LF or CR LF line ends).
// Paths are opened, never run or interpreted otherwise.
#pragma once

#include <string>
#include <vector>

namespace tavrel::batch {

// One input of the command line.
struct Input {
  std::string path;
  bool isList = false;  // a list file rather than an image or a folder
};

// Expands `inputs` into the series, in order. False, with `error` naming the
// path and the reason, when a list file cannot be read or a folder cannot be
// listed.
bool ExpandInputs(const std::vector<Input>& inputs, std::vector<std::string>& series, std::string& error);

// Whether a file name has one of the picture extensions a folder is searched for.
bool IsPictureName(const std::string& fileName);

// The file of an image's output in folder `dir`: the image's file name
// without its last extension, then `extension` ("out" and "a/scan.01.tif"
// with ".bmp" give "out/scan.01.bmp").
std::string OutputPath(const std::string& dir, const std::string& image, const std::string& extension);

// Checks that no file the run writes replaces an input image or a file written
// for another image: `outputs[i]` holds the files written for series[i]
// (empty strings for none), `shared` the files written once for the whole run
// (the table). Paths that name one file through links or other spellings
// count as the same; the same image listed twice may write the same files.
// False, with `error` naming both paths, on the first clash.
bool CheckOutputs(const std::vector<std::string>& series,
                  const std::vector<std::vector<std::string>>& outputs,
                  const std::vector<std::string>& shared, std::string& error);

}  // namespace tavrel::batch
