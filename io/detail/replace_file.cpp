// Whole-file replacement: target checks, a hidden temporary file beside the
// target, flush and rename.
#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tavrel::detail {

namespace fs = std::filesystem;

namespace {

// A name for the temporary file, hidden, beside the target, unique enough
// that the O_EXCL retry loop almost never runs twice. The target's name is
// cut so that the whole name stays within the 255 bytes of a file name.
std::string TemporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned long long mix = static_cast<unsigned long long>(ticks) * 0x9E3779B97F4A7C15ULL ^
                                 (static_cast<unsigned long long>(::getpid()) << 20) ^ counter.fetch_add(1);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", mix);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  const std::string base = target.filename().string();
  constexpr std::size_t kNameMax = 255;
  const std::size_t keep = kNameMax - 1 - std::strlen(suffix);
  std::string name(1, '.');
  name.append(base, 0, keep);
  name.append(suffix);
  return (dir / name).string();
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

FileReplacement::FileReplacement(const std::string& target) : target_(target) {
  if (target.empty()) {
    Fail(ENOENT);
    return;
  }
  // A link is followed, so that the file it names is replaced, not the link.
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target_ = resolved.string();
  }
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file");
      return;
    }
    if (::access(target_.c_str(), W_OK) != 0) {
      Fail(errno);
      return;
    }
  }
  // O_EXCL with a name of our own instead of mkstemp: the file gets the
  // default mode 0666 filtered by the umask, as a plain create would.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = TemporaryName(target_);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_.clear();
    Fail(errno);
  }
}

FileReplacement::~FileReplacement() {
  if (!committed_) Abandon();
}

bool FileReplacement::Fail(int err, const char* why) {
  if (error_ == 0) {
    error_ = err;
    reason_ = why != nullptr ? why : std::strerror(err);
  }
  errno = error_;
  return false;
}

bool FileReplacement::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  return WriteAll(fd_, data, n) || Fail(errno);
}

bool FileReplacement::Commit() {
  if (fd_ < 0 || committed_) return false;
  struct stat old_st;
  if (::stat(target_.c_str(), &old_st) == 0 && S_ISREG(old_st.st_mode)) {
    ::fchmod(fd_, old_st.st_mode & 07777);
  }
  bool good = ::fsync(fd_) == 0 || Fail(errno);
  good = (::close(fd_) == 0 || Fail(errno)) && good;
  fd_ = -1;
  if (good && ::rename(temp_.c_str(), target_.c_str()) != 0) good = Fail(errno);
  if (!good) {
    Abandon();
    errno = error_;
    return false;
  }
  committed_ = true;
  return true;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace tavrel::detail
