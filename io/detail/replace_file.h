// Internal to io: whole-file replacement through a temporary file, the one
// mechanism of every whole-file writer (pictures, volumes, text), so that a
// failed write never leaves a truncated or mixed file where a good one was.
//
// Durability: the temporary file is flushed to disk (fsync) before it is
// renamed over the target, so that after a crash the target holds either its
// old content or the whole new one, never an empty or partial file (without
// the flush, a file system may commit the rename before the data). The
// folder is not flushed after the rename: the new file may still be lost in
// a crash right after the call, leaving the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrel::detail {

// A new file being written for `target`: a temporary file created beside it
// (same folder, so the final rename stays on one file system; hidden, named
// ".<target name>.tmp-<16 hex digits>"). Write through fd(), Write() or
// tempPath(), then Commit(); without a successful Commit() the temporary file
// is removed on destruction (or by Abandon()) and `target` is left as it was.
//
// A symbolic link as target is followed: the file it names is replaced and
// the link stays. An existing target that is not a regular file (a folder, a
// FIFO, a device) or that this process may not write is refused before
// anything is created; so is an empty path (ENOENT, as open gives it).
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
  // Why the first failed step failed: the system's error number (also left
  // in errno when a member function fails: EISDIR for a folder as target,
  // EINVAL for another target that is not a regular file), and the reason
  // in words ("not a regular file", or strerror's text). 0 and empty while
  // nothing failed.
  int error() const { return error_; }
  const std::string& reason() const { return reason_; }

  // Writes all `n` bytes at the current position (retrying short writes).
  bool Write(const void* data, std::size_t n);

  // Flushes the temporary file to disk, gives it the permission bits of the
  // file it replaces (or the default ones for a new file), closes it and
  // renames it over the target. False (and the temporary removed) on any
  // failure.
  bool Commit();

  // Closes and removes the temporary file; the target is left as it was.
  void Abandon();

 private:
  // Records the first failure (and sets errno to it); returns false.
  bool Fail(int err, const char* why = nullptr);

  std::string target_;
  std::string temp_;
  std::string reason_;
  int error_ = 0;
  int fd_ = -1;
  bool committed_ = false;
};

// Writes all `n` bytes of `data` to `fd` at its position, retrying short and
// interrupted writes. False, with errno set, on an error.
bool WriteAll(int fd, const void* data, std::size_t n);

}  // namespace tavrel::detail
