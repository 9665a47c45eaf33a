// Internal to the library: an image seen as a table of rows, so that one core
// serves the library's containers (rows allocated one by one) and flat
// buffers owned by someone else (a numpy array, a buffer whose row stride is
// larger than its width), with no copy of either.
//
// ConstRows is what a core reads: row y is W elements from rows[y]. Rows is
// what a core writes: it opens each row once before writing it (a
// container's rows are allocated then, while the core is about to fill them,
// and stay warm in the cache) and may come back to an opened row later. An
// opened row holds no particular values: a core writes every one of its W
// elements, and never an element beyond them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <vector>

#include "mapped_row.h"

namespace tavrel::detail {

template <class T>
class ConstRows {
 public:
  // No rows.
  ConstRows() = default;

  // Over a flat buffer: row y starts at base + y * stride elements (the
  // stride may be negative, or 0 for one row repeated).
  ConstRows(const T* base, std::ptrdiff_t stride, int W, int H)
      : rows_(static_cast<std::size_t>(std::max(H, 0))), W_(W), H_(std::max(H, 0)) {
    for (int y = 0; y < H_; ++y) rows_[y] = base + y * stride;
  }

  // Over the rows of an image; W is the length of row 0. A row of another
  // length reads as its first W elements, completed with `pad` where it is
  // shorter (a padded copy of such a row is kept here).
  explicit ConstRows(const std::vector<std::vector<T>>& I, T pad = T{})
      : rows_(I.size()), W_(I.empty() ? 0 : static_cast<int>(I[0].size())), H_(static_cast<int>(I.size())) {
    const std::size_t W = static_cast<std::size_t>(W_);
    for (std::size_t y = 0; y < I.size(); ++y) {
      if (I[y].size() >= W) {
        rows_[y] = I[y].data();
        continue;
      }
      std::vector<T>& copy = padded_.emplace_back(W, pad);
      std::copy(I[y].begin(), I[y].end(), copy.begin());
      rows_[y] = copy.data();
    }
  }

  ConstRows(const ConstRows&) = delete;
  ConstRows& operator=(const ConstRows&) = delete;
  ConstRows(ConstRows&&) = default;
  ConstRows& operator=(ConstRows&&) = default;

  const T* operator[](int y) const { return rows_[static_cast<std::size_t>(y)]; }
  int W() const { return W_; }
  int H() const { return H_; }

 private:
  std::vector<const T*> rows_;
  std::deque<std::vector<T>> padded_;  // a deque: its elements never move
  int W_ = 0, H_ = 0;
};

template <class T>
class Rows {
 public:
  // Over a flat buffer: row y starts at base + y * stride elements. Opening a
  // row hands it over as the buffer holds it.
  Rows(T* base, std::ptrdiff_t stride, int W, int H) : base_(base), stride_(stride), W_(W), H_(H) {}

  // Into an image: `out` becomes H rows; row y gets its W elements when it
  // is opened (rows never opened stay empty).
  Rows(std::vector<std::vector<T>>& out, int W, int H) : out_(&out), W_(W), H_(H) {
    out.clear();
    out.resize(static_cast<std::size_t>(H));
  }

  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  int W() const { return W_; }
  int H() const { return H_; }

  // Row y, to be written whole.
  T* Open(int y) {
    if (out_ == nullptr) return At(y);
    std::vector<T>& row = (*out_)[static_cast<std::size_t>(y)];
    row.resize(static_cast<std::size_t>(W_));
    return row.data();
  }

  // Row y holding value v in every element.
  T* OpenFilled(int y, T v) {
    if (out_ == nullptr) {
      T* row = At(y);
      std::fill(row, row + W_, v);
      return row;
    }
    std::vector<T>& row = (*out_)[static_cast<std::size_t>(y)];
    row.assign(static_cast<std::size_t>(W_), v);
    return row.data();
  }

  // Row y holding a copy of the W elements at src.
  T* OpenCopy(int y, const T* src) {
    if (out_ == nullptr) {
      T* row = At(y);
      std::memcpy(row, src, static_cast<std::size_t>(W_) * sizeof(T));
      return row;
    }
    std::vector<T>& row = (*out_)[static_cast<std::size_t>(y)];
    row.assign(src, src + W_);
    return row.data();
  }

  // Row y holding f(src[x]) for x in [0, W), written in one pass (a
  // container's row is built with its values rather than zeroed first).
  template <class U, class F>
  T* OpenMapped(int y, const U* src, const F& f) {
    if (out_ == nullptr) {
      // Locals, so that the stores (which may alias anything for bytes) do
      // not force W_ to be read again at every element: the loop vectorises.
      T* __restrict row = At(y);
      const U* __restrict in = src;
      const int W = W_;
      for (int x = 0; x < W; ++x) row[x] = f(in[x]);
      return row;
    }
    std::vector<T>& row = (*out_)[static_cast<std::size_t>(y)];
    row = MapRow<T>(src, static_cast<std::size_t>(W_), f);
    return row.data();
  }

  // Row y, opened before.
  T* operator[](int y) const { return out_ == nullptr ? At(y) : (*out_)[static_cast<std::size_t>(y)].data(); }

 private:
  T* At(int y) const { return base_ + y * stride_; }

  std::vector<std::vector<T>>* out_ = nullptr;
  T* base_ = nullptr;
  std::ptrdiff_t stride_ = 0;
  int W_ = 0, H_ = 0;
};

}  // namespace tavrel::detail
