// The error that file operations let reach their caller: a platform file
// error (a file that exists but is not of the expected format, a failed
// write) carrying the path and the reason.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrel {

// A file error: the path and the reason (see above).
class FileError : public std::runtime_error {
 public:
  // The error of the file `path`; what() gives "path: reason".
  FileError(std::string path, const std::string& reason)
      : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(reason) {}
  // The file concerned, and what went wrong with it.
  const std::string& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

}  // namespace tavrel
