// Internal to io: advisory whole-file locks (fcntl open-file-description
// locks). Readers take a shared lock, writers an exclusive one; neither ever
// waits. A lock belongs to the open file it was taken on, so it also excludes
// other lockers of the same process, and it ends when that file is closed.
#pragma once

#include <string>

namespace tavrel::detail {

enum class LockKind { kShared, kExclusive };

// Locks the whole length of the open file `fd` (however long it grows). False,
// with errno set, when another open file holds a conflicting lock (EAGAIN) or
// the file cannot be locked. A shared lock needs `fd` open for reading, an
// exclusive one open for writing.
bool LockWholeFile(int fd, LockKind kind);
void UnlockWholeFile(int fd);

// The exclusive lock a writer holds on the file it writes, taken on a file
// description of its own so that the lock does not depend on how the text is
// written. Released when the object goes.
class FileWriteLock {
 public:
  FileWriteLock() = default;
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  // Locks the regular file at `path`. A missing file is created when `create`
  // is set (a writer about to append to it) and otherwise needs no lock (a
  // replacement appears whole, by a rename). False, with `Error` set, when the
  // path names something other than a regular file, cannot be opened for
  // writing, or is locked by another open file.
  bool Acquire(const std::string& path, bool create);
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace tavrel::detail
