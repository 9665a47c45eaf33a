// Internal to io: whole-file replacement through a temporary file, so that a
// failed write never leaves a truncated or mixed file where a good one was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrel::detail {

// A new file being written for `target`: a temporary file created beside it
// (same folder, so the final rename stays on one file system). Write through
// fd() or tempPath(), then Commit(); without a successful Commit() the
// temporary file is removed on destruction and `target` is left as it was.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& target);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // True when the temporary file exists and is open.
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& tempPath() const { return temp_; }

  // Writes all `n` bytes at the current position (retrying short writes).
  bool Write(const void* data, std::size_t n);

  // Flushes the temporary file to disk, gives it the permission bits of the
  // file it replaces (or the default ones for a new file), closes it and
  // renames it over the target. False (and the temporary removed) on any
  // failure.
  bool Commit();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace tavrel::detail
