// Internal to io: three byte planes taken together as the pixels of one
// colour picture, shared by the BMP writer and the drawing surface.
#pragma once

#include <algorithm>
#include <cstdint>

#include "../../containers/containers.h"

namespace tavrel::detail {

// True when a row of `im` is shorter than W: reading W bytes of every row
// would leave it.
inline bool HasShortRow(const V2UC& im, int W) {
  return std::any_of(im.begin(), im.end(), [W](const VUC& row) { return static_cast<int>(row.size()) < W; });
}

// Sizes of three planes (width of row 0, row count) when they agree and every
// row is long enough.
inline bool CommonSize(const V2UC& P0, const V2UC& P1, const V2UC& P2, int& W, int& H) {
  W = GetW(P0);
  H = GetH(P0);
  if (GetW(P1) != W || GetW(P2) != W || GetH(P1) != H || GetH(P2) != H) return false;
  return !HasShortRow(P0, W) && !HasShortRow(P1, W) && !HasShortRow(P2, W);
}

// Row y of the three planes interleaved into out[0 .. 3W - 1]: P0, P1, P2 as
// the first, second and third byte of each pixel.
inline void InterleaveRow(const V2UC& P0, const V2UC& P1, const V2UC& P2, int y, int W, uint8_t* out) {
  const uint8_t* a = P0[y].data();
  const uint8_t* b = P1[y].data();
  const uint8_t* c = P2[y].data();
  for (int x = 0; x < W; ++x, out += 3) {
    out[0] = a[x];
    out[1] = b[x];
    out[2] = c[x];
  }
}

}  // namespace tavrel::detail
