// The buffers of the results that the module hands to numpy in place
// (ImageResult in convert.h).
//
// A result of 32 MiB or more (a 4096 x 4096 label image is 64 MiB) lies
// above glibc's largest mmap threshold, so malloc maps it afresh on every
// call and the kernel faults it in page by page, which at that size costs
// more than the labelling itself. The library's own images are rows well
// below the threshold, kept warm by its allocator settings
// (containers/detail/allocator.h); flat results need the same for their
// large buffers. So when numpy frees an array whose buffer is that large,
// the module keeps the buffer (up to kKeptBuffers of them and kKeptBytes in
// all, the oldest given back first) and hands it out again for a result of
// its size or up to half smaller. Smaller buffers come from malloc and go
// back to it.
//
// Off, every buffer from malloc and back, where the library's allocator
// settings are not in force: with TAVREL_DEFAULT_MALLOC=1, thresholds the
// user chose, or a C library other than glibc.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

namespace tavrel::python {

inline constexpr std::size_t kKeptFrom = std::size_t{32} << 20;
inline constexpr std::size_t kKeptBuffers = 4;
inline constexpr std::size_t kKeptBytes = std::size_t{512} << 20;

// A buffer of at least `bytes`, given back when destroyed unless handed over
// to a Python object first. Throws std::bad_alloc when memory runs out.
class ResultBuffer {
 public:
  explicit ResultBuffer(std::size_t bytes);
  ResultBuffer(ResultBuffer&& other) noexcept;
  ResultBuffer& operator=(ResultBuffer&&) = delete;
  ~ResultBuffer();

  void* data() const { return data_; }

  // A capsule that owns the buffer from now on: it gives the buffer back when
  // the last reference to it goes. Needs the GIL.
  pybind11::capsule Release();

  // Whether large buffers are kept, how many are kept now, and their bytes.
  static bool Keeping();
  static std::size_t KeptCount();
  static std::size_t KeptBytes();

 private:
  void* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace tavrel::python
