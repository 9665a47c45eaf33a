// Internal to the distance transforms: the chamfer propagation shared by the
// geodesic distances (geodesic.h), the nearest-point map PPVoisin
// (euclidean.h) and the sweeps of the component measures, which read the
// distances where they are computed instead of in an image.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "../../containers/containers.h"

namespace tavrel::detail {

// Chamfer distance from the non-zero elements of Start through the non-zero
// elements of *Support (12/17 in 2-D, 29/41/50 in 3-D), with the value
// conventions, tie-breaks and fallbacks of geodesic.h. Without a support
// (nullptr) every element where Start is 0 can be entered, and the sizes are
// read from Start. The origin maps are filled when the pointers are not null
// (all of them or none); on a size mismatch the result is empty and they are
// left untouched.
V2I ChamferDistance(const V2UC* Support, const V2UC& Start, V2I* X, V2I* Y, bool normalisation);
V3I ChamferDistance(const V3UC* Support, const V3UC& Start, V3I* X, V3I* Y, V3I* Z, bool normalisation);

// The chamfer distances (12/17) inside one 2-D support from successive sets
// of start pixels, left in the padded raster of the propagation: the values
// of ConstrainedDistance(Support, Start, false), by the same propagation,
// without forming the image or the start image. The raster holds 16-bit
// values while every distance fits in them (below 32512, about 2700 edge
// steps), 32-bit ones from the first propagation on that needs them.
// Support must be rectangular (every row as long as row 0) and must outlive
// the field. Cost per call of Propagate: that of ConstrainedDistance without
// maps, less the result image, roughly halved in 16 bits; twice as much when
// a 16-bit propagation finds a distance too long and runs again in 32 bits.
// Memory: 2 bytes per padded pixel, 4 in 32 bits.
class ChamferField {
 public:
  explicit ChamferField(const V2UC& Support);
  ~ChamferField();
  ChamferField(const ChamferField&) = delete;
  ChamferField& operator=(const ChamferField&) = delete;

  // The distances from the start pixels (x, y) (inside the image; a start
  // pixel outside the support feeds its support neighbours), replacing those
  // of the previous call.
  void Propagate(const std::vector<std::pair<int, int>>& starts);

  // Calls f(y, row) for every row y from the top, row pointing to its W
  // distances: a const int16_t* or a const int32_t*, holding 0 at start
  // pixels, the chamfer path length, -1 outside the support, and the largest
  // value of the type where nothing reaches.
  template <class F>
  void ForEachRow(F&& f) const {
    if (narrow_) {
      for (int y = 0; y < H_; ++y) f(y, static_cast<const int16_t*>(narrow_.get() + RowIndex(y)));
    } else if (wide_) {
      for (int y = 0; y < H_; ++y) f(y, static_cast<const int32_t*>(wide_.get() + RowIndex(y)));
    }
  }

  // Overwrites the n distances from (x, y) on with `values`, in the values
  // of ConstrainedDistance (2147483647 where nothing reaches).
  void Paste(int x, int y, const int* values, int n);

 private:
  // Pixel (x, y) lies at (y + 1) (W + 2) + x + 1 of the padded raster.
  size_t RowIndex(int y) const { return (static_cast<size_t>(y) + 1) * (static_cast<size_t>(W_) + 2) + 1; }
  // From 16-bit to 32-bit values.
  void Widen();

  const V2UC& support_;
  int W_ = 0, H_ = 0;
  std::unique_ptr<int16_t[]> narrow_;
  std::unique_ptr<int32_t[]> wide_;
};

}  // namespace tavrel::detail
