// Internal to io: the largest picture the readers accept. A header claiming
// more pixels is refused before anything is allocated. Builds may lower the
// cap (the fuzz build does) by defining TAVREL_MAX_PIXELS.
#pragma once

#include <cstdint>

namespace tavrel::detail {

#ifdef TAVREL_MAX_PIXELS
inline constexpr int64_t kMaxPixels = TAVREL_MAX_PIXELS;
#else
inline constexpr int64_t kMaxPixels = int64_t{1} << 30;
#endif

// What one row of a decoded picture costs beyond its pixels, counted in
// pixels: the row's own vector and its allocation, in each of the planes it
// becomes. Tall narrow pictures are capped by that too.
inline constexpr int64_t kRowCostPixels = 64;

// True when a picture of w x h pixels is empty or larger than the cap.
inline bool PictureSizeRefused(int64_t w, int64_t h) {
  return w <= 0 || h <= 0 || w > kMaxPixels || h > kMaxPixels || (w + kRowCostPixels) * h > kMaxPixels;
}

}  // namespace tavrel::detail
