#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace tavrel::detail {

namespace {

std::atomic<unsigned> temp_counter{0};

}  // namespace

FileReplacement::FileReplacement(const std::string& target) : target_(target) {
  if (target.empty()) return;
  // O_EXCL with a name of our own instead of mkstemp: the file gets the
  // default mode 0666 filtered by the umask, as a plain create would.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(::getpid()),
                  temp_counter.fetch_add(1));
    temp_ = target + suffix;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) temp_.clear();
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool FileReplacement::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool FileReplacement::Commit() {
  if (fd_ < 0 || committed_) return false;
  struct stat old_st;
  if (::stat(target_.c_str(), &old_st) == 0 && S_ISREG(old_st.st_mode)) {
    ::fchmod(fd_, old_st.st_mode & 07777);
  }
  bool good = ::fsync(fd_) == 0;
  good = (::close(fd_) == 0) && good;
  fd_ = -1;
  if (!good || ::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace tavrel::detail
