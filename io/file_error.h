// The error that file operations let reach their caller: a platform file
// error (a file that exists but is not of the expected format, a failed
// write) carrying the path and the reason.
//
// Where a system call failed, the reason ends with the operating system's
// own words for it ("cannot create the file: No such file or directory") and
// code() holds the error number; for a file that is not of the expected
// format the reason says what is wrong with it and code() is 0.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace tavrel {

// A file error: the path and the reason (see above).
class FileError : public std::runtime_error {
 public:
  // The error of the file `path`; what() gives "path: reason".
  FileError(std::string path, const std::string& reason)
      : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(reason) {}

  // `what` followed by ": " and the message of `code` (when it is not 0).
  FileError(std::string path, const std::string& what, std::error_code code)
      : FileError(std::move(path), code ? what + ": " + code.message() : what) {
    code_ = code;
  }

  // The file concerned, and what went wrong with it.
  const std::string& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }
  // The operating system's error (errno value, system category), or 0.
  const std::error_code& code() const noexcept { return code_; }

 private:
  std::string path_;
  std::string reason_;
  std::error_code code_;
};

}  // namespace tavrel
