/*
 * Requests are bounds-checked against size_, then served by a copy, a direct pointer or pread. The
 * base View fills the caller's scratch buffer through the virtual Read, while the memory source
 * returns an address inside its own block. A file's size is taken once, at opening, and bounds all
 * later reads.
 */
#include "byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrel::detail {

namespace {

bool Inside(std::size_t offset, std::size_t n, std::size_t size) {
  // The subtraction cannot wrap, but offset + n could: with size 10, offset 4 and n = SIZE_MAX the
  // sum is 3, while n <= 6 correctly fails.
  return offset <= size && n <= size - offset;
}

}  // namespace

const uint8_t* ByteSource::View(std::size_t offset, std::size_t n, std::vector<uint8_t>& scratch) const {
  if (!Inside(offset, n, size_)) return nullptr;
  scratch.resize(n);
  return Read(offset, n, scratch.data()) ? scratch.data() : nullptr;
}

bool MemorySource::Read(std::size_t offset, std::size_t n, uint8_t* dst) const {
  if (!Inside(offset, n, size_)) return false;
  if (n > 0) std::memcpy(dst, data_ + offset, n);
  return true;
}

const uint8_t* MemorySource::View(std::size_t offset, std::size_t n, std::vector<uint8_t>&) const {
  return Inside(offset, n, size_) ? data_ + offset : nullptr;
}

FileSource::FileSource(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then refuses it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = static_cast<std::size_t>(st.st_size);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::Read(std::size_t offset, std::size_t n, uint8_t* dst) const {
  if (fd_ < 0 || !Inside(offset, n, size_)) return false;
  while (n > 0) {
    // pread may deliver fewer bytes than asked, hence the loop; it leaves the descriptor's file
    // position alone.
    const ssize_t r = ::pread(fd_, dst, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;  // an I/O error, or the file shrank while being read
    dst += r;
    offset += static_cast<std::size_t>(r);
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace tavrel::detail
