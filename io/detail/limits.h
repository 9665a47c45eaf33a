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

}  // namespace tavrel::detail
