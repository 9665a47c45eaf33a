// Internal to io: random access to the bytes of a picture file or of a block
// of memory, so that the decoders read a file's headers and pixel rows where
// they need them instead of copying the whole file first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::detail {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Number of bytes of the source.
  std::size_t size() const { return size_; }

  // Copies the `n` bytes at `offset` to `dst`. False when they are not all
  // inside the source or cannot be read.
  virtual bool Read(std::size_t offset, std::size_t n, uint8_t* dst) const = 0;

  // The `n` bytes at `offset`: a pointer into the source when it lies in
  // memory, else into `scratch` after reading them there. nullptr on failure.
  virtual const uint8_t* View(std::size_t offset, std::size_t n, std::vector<uint8_t>& scratch) const;

 protected:
  std::size_t size_ = 0;
};

// A block of memory that outlives the source.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, std::size_t size) : data_(data) { size_ = size; }
  bool Read(std::size_t offset, std::size_t n, uint8_t* dst) const override;
  const uint8_t* View(std::size_t offset, std::size_t n, std::vector<uint8_t>& scratch) const override;

 private:
  const uint8_t* data_;
};

// A regular file, opened for reading. Anything else (a folder, a FIFO, a
// device) is refused without blocking: ok() is false.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool Read(std::size_t offset, std::size_t n, uint8_t* dst) const override;

 private:
  int fd_ = -1;
};

}  // namespace tavrel::detail
