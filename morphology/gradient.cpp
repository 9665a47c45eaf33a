// Morphological gradient: dilation minus erosion (erosion.h), both by the
// same element with the centred origin.
#include "gradient.h"

#include "../containers/detail/raster.h"
#include "erosion.h"

namespace tavrel {

V2UC GradMorpho(const V2UC& I, const V2UC& ElS) {
  const V2UC high = Dilate(I, ElS, -1, -1);
  const V2UC low = Erode(I, ElS, -1, -1);
  // The dilation is never below the erosion: the difference needs no clamp.
  return detail::ZipRaster<uint8_t>(high, low, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a - b); });
}

V2UC GradMorpho(const V2UC& I, int tv) { return GradMorpho(I, SEDisk(tv)); }

}  // namespace tavrel
