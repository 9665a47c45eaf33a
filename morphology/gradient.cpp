// Morphological gradient: dilation minus erosion (erosion.h), both by the
// same element with the centred origin.
#include "gradient.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "../containers/detail/vector_kernels.h"
#include "erosion.h"

namespace tavrel {

namespace {

// high(x) -= low(x); the dilation is never below the erosion, so no clamp.
TAVREL_VECTOR_KERNEL void SubtractRow(uint8_t* __restrict high, const uint8_t* __restrict low, size_t n) {
  for (size_t x = 0; x < n; ++x) high[x] = static_cast<uint8_t>(high[x] - low[x]);
}

}  // namespace

V2UC GradMorpho(const V2UC& I, const V2UC& ElS) {
  V2UC high = Dilate(I, ElS, -1, -1);
  const V2UC low = Erode(I, ElS, -1, -1);
  // Both are copies of I when erosion and dilation fall back (rows of any
  // length), else W x H: subtract over the pixels both rows hold.
  for (size_t y = 0; y < high.size(); ++y)
    SubtractRow(high[y].data(), low[y].data(), std::min(high[y].size(), low[y].size()));
  return high;
}

V2UC GradMorpho(const V2UC& I, int tv) { return GradMorpho(I, SEDisk(tv)); }

}  // namespace tavrel
