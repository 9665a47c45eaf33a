// The cache of large result buffers (buffers.h).
#include "buffers.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

#include <tavrel/containers/detail/allocator.h>

namespace tavrel::python {

namespace {

struct Kept {
  void* data;
  std::size_t capacity;
};

// The buffers kept, oldest first, under one lock: buffers are taken without
// the GIL and given back with it, from any thread.
struct Cache {
  std::mutex lock;
  std::deque<Kept> kept;
  std::size_t bytes = 0;
};

bool KeepingLarge() {
  static const bool on = detail::AllocatorTuningAtStart() == detail::AllocatorTuning::Applied;
  return on;
}

Cache& TheCache() {
  static Cache* cache = new Cache();  // never destroyed: arrays may outlive module teardown
  return *cache;
}

// A kept buffer of capacity in [bytes, 2 bytes], the smallest such one;
// else a new one.
Kept Take(std::size_t bytes) {
  if (bytes >= kKeptFrom && KeepingLarge()) {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> hold(c.lock);
    auto best = c.kept.end();
    for (auto it = c.kept.begin(); it != c.kept.end(); ++it) {
      if (it->capacity >= bytes && it->capacity / 2 <= bytes &&
          (best == c.kept.end() || it->capacity < best->capacity))
        best = it;
    }
    if (best != c.kept.end()) {
      const Kept k = *best;
      c.kept.erase(best);
      c.bytes -= k.capacity;
      return k;
    }
  }
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  return {p, bytes};
}

// Keeps a large buffer, giving back the oldest ones beyond the limits; frees
// any other.
void Give(Kept k) {
  if (k.data == nullptr) return;
  if (k.capacity < kKeptFrom || k.capacity > kKeptBytes || !KeepingLarge()) {
    std::free(k.data);
    return;
  }
  std::deque<Kept> out;
  {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> hold(c.lock);
    c.kept.push_back(k);
    c.bytes += k.capacity;
    while (c.kept.size() > kKeptBuffers || c.bytes > kKeptBytes) {
      out.push_back(c.kept.front());
      c.bytes -= c.kept.front().capacity;
      c.kept.pop_front();
    }
  }
  for (const Kept& o : out) std::free(o.data);
}

}  // namespace

ResultBuffer::ResultBuffer(std::size_t bytes) {
  const Kept k = Take(bytes);
  data_ = k.data;
  capacity_ = k.capacity;
}

ResultBuffer::ResultBuffer(ResultBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

ResultBuffer::~ResultBuffer() { Give({data_, capacity_}); }

pybind11::capsule ResultBuffer::Release() {
  auto* owned = new Kept{data_, capacity_};
  pybind11::capsule owner(owned, [](void* p) {
    auto* k = static_cast<Kept*>(p);
    Give(*k);
    delete k;
  });
  data_ = nullptr;
  capacity_ = 0;
  return owner;
}

bool ResultBuffer::Keeping() { return KeepingLarge(); }

std::size_t ResultBuffer::KeptCount() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.kept.size();
}

std::size_t ResultBuffer::KeptBytes() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.bytes;
}

}  // namespace tavrel::python
