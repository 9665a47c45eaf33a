// Internal to the distance transforms: images and volumes copied into flat
// rasters padded by one element on every side, so that every neighbour of an
// element is an element of the raster and the propagation loops need no
// bounds checks; neighbour tables in a given loop order; and the FIFO queue
// of the propagations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../containers/containers.h"
#include "../../containers/detail/raster.h"

namespace tavrel::detail {

// True when the image has H rows of W elements each.
template <class T>
bool IsBox(const std::vector<std::vector<T>>& im, int W, int H, int = 1) {
  if (im.size() != static_cast<size_t>(H)) return false;
  for (const auto& row : im)
    if (row.size() != static_cast<size_t>(W)) return false;
  return true;
}
// True when the volume has Z planes of H rows of W elements each.
template <class T>
bool IsBox(const std::vector<std::vector<std::vector<T>>>& vol, int W, int H, int Z) {
  if (vol.size() != static_cast<size_t>(Z)) return false;
  for (const auto& plane : vol)
    if (!IsBox(plane, W, H)) return false;
  return true;
}

// Row y of an image, row y of plane z of a volume.
template <class T>
T* RowPtr(std::vector<std::vector<T>>& im, int y, int) {
  return im[y].data();
}
template <class T>
const T* RowPtr(const std::vector<std::vector<T>>& im, int y, int) {
  return im[y].data();
}
template <class T>
T* RowPtr(std::vector<std::vector<std::vector<T>>>& vol, int y, int z) {
  return vol[z][y].data();
}
template <class T>
const T* RowPtr(const std::vector<std::vector<std::vector<T>>>& vol, int y, int z) {
  return vol[z][y].data();
}

// Geometry of the padded raster of a W x H image (Z = 1, no padding plane)
// or a W x H x Z volume: element (x, y, z) lies at ((z + v) (H + 2) + y + 1)
// (W + 2) + x + 1, v = 1 for volumes and 0 for images.
struct PaddedGrid {
  int W = 0, H = 0, Z = 1;
  bool volume = false;
  size_t Wp = 2, plane = 4, size = 4;

  PaddedGrid() = default;
  PaddedGrid(int w, int h, int z, bool isVolume) : W(w), H(h), Z(z), volume(isVolume) {
    Wp = static_cast<size_t>(W) + 2;
    plane = Wp * (static_cast<size_t>(H) + 2);
    size = plane * (static_cast<size_t>(Z) + (volume ? 2 : 0));
  }
  bool Empty() const { return W == 0 || H == 0 || Z == 0; }
  // Index of element (0, y, z).
  size_t Row(int y, int z) const {
    return (static_cast<size_t>(z) + volume) * plane + (static_cast<size_t>(y) + 1) * Wp + 1;
  }
  ptrdiff_t Offset(int dx, int dy, int dz) const {
    return dz * static_cast<ptrdiff_t>(plane) + dy * static_cast<ptrdiff_t>(Wp) + dx;
  }
  // Element count of the image or volume itself.
  size_t Count() const { return static_cast<size_t>(W) * static_cast<size_t>(H) * static_cast<size_t>(Z); }
};

// Grid of an image (sizes from row 0) or a volume (sizes from plane 0).
template <class T>
PaddedGrid GridOf(const std::vector<std::vector<T>>& im) {
  return PaddedGrid(GetW(im), GetH(im), 1, false);
}
template <class T>
PaddedGrid GridOf(const std::vector<std::vector<std::vector<T>>>& vol) {
  return PaddedGrid(GetW(vol), GetH(vol), GetZ(vol), true);
}

// A W x H image or W x H x Z volume of the grid's sizes, every element `fill`.
template <class C>
C CreateBox(const PaddedGrid& g, Leaf<C> fill = Leaf<C>{}) {
  using Row = std::vector<Leaf<C>>;
  if constexpr (Depth<C>() == 2) {
    return C(static_cast<size_t>(g.H), Row(static_cast<size_t>(g.W), fill));
  } else {
    return C(static_cast<size_t>(g.Z),
             std::vector<Row>(static_cast<size_t>(g.H), Row(static_cast<size_t>(g.W), fill)));
  }
}

// Calls f(z, y, index of (0, y, z)) for every row, planes first, rows from the top.
template <class F>
void ForEachRow(const PaddedGrid& g, F&& f) {
  for (int z = 0; z < g.Z; ++z)
    for (int y = 0; y < g.H; ++y) f(z, y, g.Row(y, z));
}

// One neighbour of an element: its offset in the padded raster, the change
// of each coordinate, and how many coordinates change (1 edge or face
// neighbour, 2 corner or edge neighbour, 3 corner neighbour of a volume).
struct Step {
  ptrdiff_t offset;
  int dx, dy, dz;
  int kind;
};

enum Axis { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

// The 8 neighbours of an image element or the 26 of a volume element (the
// element itself left out), in the order of three nested loops over -1, 0,
// +1, `outer` first and `inner` last; in an image the z loop has 0 only.
// Returns the number of neighbours written to `out` (room for 26).
inline int Neighbours(const PaddedGrid& g, Axis outer, Axis middle, Axis inner, Step* out) {
  int n = 0;
  const int zr = g.volume ? 1 : 0;
  auto range = [zr](Axis a) { return a == kAxisZ ? zr : 1; };
  for (int a = -range(outer); a <= range(outer); ++a)
    for (int b = -range(middle); b <= range(middle); ++b)
      for (int c = -range(inner); c <= range(inner); ++c) {
        int d[3] = {0, 0, 0};
        d[outer] = a;
        d[middle] = b;
        d[inner] = c;
        const int kind = (d[0] != 0) + (d[1] != 0) + (d[2] != 0);
        if (kind == 0) continue;
        out[n++] = Step{g.Offset(d[0], d[1], d[2]), d[0], d[1], d[2], kind};
      }
  return n;
}

// Quotient n / d for a fixed divisor d >= 1 and numerators below 2^52, by a
// reciprocal estimate (off by at most one) and one correction; it turns the
// flat indices back into coordinates without a hardware division per element.
class Divider {
 public:
  explicit Divider(uint64_t d) : d_(d), inv_(1.0 / static_cast<double>(d)) {}
  uint64_t operator()(uint64_t n) const {
    uint64_t q = static_cast<uint64_t>(static_cast<double>(n) * inv_);
    if (q * d_ > n)
      --q;
    else if ((q + 1) * d_ <= n)
      ++q;
    return q;
  }

 private:
  uint64_t d_;
  double inv_;
};

// How far behind the front of a FIFO queue the propagations prefetch the
// neighbourhood of a pending entry.
constexpr size_t kPrefetchAhead = 10;

// First-in first-out queue of flat indices on a ring buffer that doubles when
// full; its memory follows the entries pending, not the entries ever pushed.
template <class T>
class Fifo {
 public:
  explicit Fifo(size_t capacity = 1024) {
    size_t c = 16;
    while (c < capacity) c *= 2;
    buf_.resize(c);
    mask_ = c - 1;
  }
  bool Empty() const { return head_ == tail_; }
  size_t Size() const { return tail_ - head_; }
  void Push(T v) {
    if (tail_ - head_ == buf_.size()) Grow();
    buf_[tail_++ & mask_] = v;
  }
  T Pop() { return buf_[head_++ & mask_]; }
  // The entry `ahead` places behind the front, or `fallback` when the queue
  // is shorter than that (to prefetch what a later pop will read).
  T Peek(size_t ahead, T fallback) const {
    return ahead < tail_ - head_ ? buf_[(head_ + ahead) & mask_] : fallback;
  }

 private:
  void Grow() {
    std::vector<T> next(buf_.size() * 2);
    const size_t n = tail_ - head_;
    for (size_t i = 0; i < n; ++i) next[i] = buf_[(head_ + i) & mask_];
    buf_.swap(next);
    mask_ = buf_.size() - 1;
    head_ = 0;
    tail_ = n;
  }

  std::vector<T> buf_;
  size_t mask_ = 0, head_ = 0, tail_ = 0;
};

}  // namespace tavrel::detail
