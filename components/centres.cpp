// Centres of inertia: exact 64-bit sums of the object pixels' coordinates,
// divided once in floating point.
#include <algorithm>
#include <cstdint>

#include "detail/run_labelling.h"
#include "extreme_points.h"

namespace tavrel {
namespace {

// Sums of the columns of the object pixels of one row (the first w pixels)
// and their count. Branch-free, so that the loop vectorises.
void SumRow(const uint8_t* p, int w, uint64_t& sx, uint64_t& count) {
  uint64_t s = 0, c = 0;
  for (int x = 0; x < w; ++x) {
    const uint64_t m = p[x] != 0;
    s += m * static_cast<uint64_t>(x);
    c += m;
  }
  sx += s;
  count += c;
}

// Sum of the columns start .. end - 1 of a run.
uint64_t RunColumnSum(int start, int end) {
  // (end - start) * (start + end - 1) is even: one factor of the two is.
  return static_cast<uint64_t>(end - start) *
         (static_cast<uint64_t>(start) + static_cast<uint64_t>(end) - 1) / 2;
}

}  // namespace

V2UC CentreInertie(const V2UC& I, double& x, double& y) {
  const int H = GetH(I), W = GetW(I);
  uint64_t sx = 0, sy = 0, count = 0;
  for (int r = 0; r < H; ++r) {
    const uint64_t before = count;
    SumRow(I[r].data(), std::min(W, static_cast<int>(I[r].size())), sx, count);
    sy += static_cast<uint64_t>(r) * (count - before);
  }
  x = count ? static_cast<double>(sx) / static_cast<double>(count) : 0.0;
  y = count ? static_cast<double>(sy) / static_cast<double>(count) : 0.0;
  V2UC marker(static_cast<size_t>(H), VUC(static_cast<size_t>(W), 0));
  // The mean of in-image coordinates lies in the image; an image without
  // pixels has no (0, 0) to mark.
  if (W > 0 && H > 0) marker[static_cast<size_t>(y)][static_cast<size_t>(x)] = 255;
  return marker;
}

V3UC CentreInertie(const V3UC& I, double& x, double& y, double& z) {
  const int Z = GetZ(I), H = GetH(I), W = GetW(I);
  uint64_t sx = 0, sy = 0, sz = 0, count = 0;
  for (int p = 0; p < Z; ++p) {
    const int rows = std::min(H, GetH(I[p]));
    for (int r = 0; r < rows; ++r) {
      const uint64_t before = count;
      SumRow(I[p][r].data(), std::min(W, static_cast<int>(I[p][r].size())), sx, count);
      sy += static_cast<uint64_t>(r) * (count - before);
      sz += static_cast<uint64_t>(p) * (count - before);
    }
  }
  const double n = static_cast<double>(count);
  x = count ? static_cast<double>(sx) / n : 0.0;
  y = count ? static_cast<double>(sy) / n : 0.0;
  z = count ? static_cast<double>(sz) / n : 0.0;
  V3UC marker(static_cast<size_t>(Z), V2UC(static_cast<size_t>(H), VUC(static_cast<size_t>(W), 0)));
  if (W > 0 && H > 0 && Z > 0)
    marker[static_cast<size_t>(z)][static_cast<size_t>(y)][static_cast<size_t>(x)] = 255;
  return marker;
}

V2UC CentreInertieCC(const V2UC& I, VD& x, VD& y) {
  const detail::RunLabelling L = detail::LabelRuns(I, detail::Connectivity::Eight);
  const size_t n = static_cast<size_t>(L.count);
  std::vector<uint64_t> sx(n, 0), sy(n, 0), count(n, 0);
  for (int r = 0; r < L.H; ++r) {
    for (const detail::Run* run = L.RowBegin(r); run != L.RowEnd(r); ++run) {
      const size_t k = static_cast<size_t>(run->label - 1);
      const uint64_t len = static_cast<uint64_t>(run->end - run->start);
      sx[k] += RunColumnSum(run->start, run->end);
      sy[k] += static_cast<uint64_t>(r) * len;
      count[k] += len;
    }
  }
  x.resize(n);
  y.resize(n);
  V2UC marker(static_cast<size_t>(L.H), VUC(static_cast<size_t>(L.W), 0));
  for (size_t k = 0; k < n; ++k) {
    // Every component has a pixel; the centre lies within its bounding box.
    x[k] = static_cast<double>(sx[k]) / static_cast<double>(count[k]);
    y[k] = static_cast<double>(sy[k]) / static_cast<double>(count[k]);
    marker[static_cast<size_t>(y[k])][static_cast<size_t>(x[k])] = 255;
  }
  return marker;
}

}  // namespace tavrel
