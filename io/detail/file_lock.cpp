/*
 * Acquire opens a descriptor of its own, checks that it is a regular file, locks it without
 * waiting and stores it in fd_ only once all that succeeded. The destructor unlocks and closes it.
 * fd_ is -1 while nothing is held, also after a successful Acquire on a missing file with create
 * unset.
 */
#include "file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrel::detail {

namespace {

bool SetLock(int fd, short type) {
  // The zeroed l_pid matters: open-file-description locks require it to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long it grows
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

bool LockWholeFile(int fd, LockKind kind) {
  return SetLock(fd, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
}

void UnlockWholeFile(int fd) { SetLock(fd, F_UNLCK); }

FileWriteLock::~FileWriteLock() {
  if (fd_ < 0) return;
  UnlockWholeFile(fd_);
  ::close(fd_);
}

bool FileWriteLock::Acquire(const std::string& path, bool create) {
  // A repeated call gives up the earlier lock first, even if the new attempt then fails.
  if (fd_ >= 0) {
    UnlockWholeFile(fd_);
    ::close(fd_);
    fd_ = -1;
  }
  error_.clear();
  if (path.empty()) {
    error_ = "cannot open a file with an empty path";
    return false;
  }
  // O_NONBLOCK: a FIFO without reader fails at once instead of blocking.
  const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (!create && errno == ENOENT) return true;
    error_ = std::string("cannot open for writing: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error_ = "not a regular file";
    return false;
  }
  if (!LockWholeFile(fd, LockKind::kExclusive)) {
    // errno is used before close, which may overwrite it.
    const bool busy = errno == EAGAIN || errno == EACCES;
    error_ = busy ? std::string("locked by another reader or writer")
                  : std::string("cannot lock: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace tavrel::detail
