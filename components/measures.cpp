// Per-component measures taken from the runs of one labelling: a run gives
// its component a whole stretch of pixels at once.
#include "measures.h"

#include <algorithm>

#include "detail/run_labelling.h"

namespace tavrel {

VI SurfaceCC(const V2UC& T) { return detail::Areas(detail::LabelRuns(T, detail::Connectivity::Eight)); }

VI DiamFerretCC(const V2UC& T, VI& dh, VI& dv, VI& x1, VI& y1) {
  const detail::RunLabelling L = detail::LabelRuns(T, detail::Connectivity::Eight);
  const size_t n = static_cast<size_t>(L.count);
  x1.assign(n, L.W - 1);
  y1.assign(n, L.H - 1);
  VI x2(n, 0), y2(n, 0);
  for (int y = 0; y < L.H; ++y) {
    for (const detail::Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      const int k = r->label - 1;
      x1[k] = std::min(x1[k], r->start);
      x2[k] = std::max(x2[k], r->end - 1);
      y1[k] = std::min(y1[k], y);
      y2[k] = std::max(y2[k], y);
    }
  }
  dh.resize(n);
  dv.resize(n);
  VI diam(n);
  for (size_t k = 0; k < n; ++k) {
    dh[k] = std::max(x2[k] - x1[k], 1);
    dv[k] = std::max(y2[k] - y1[k], 1);
    diam[k] = std::max(dh[k], dv[k]);
  }
  return diam;
}

VI DiamFerretCC(const V2UC& T, VI& dh, VI& dv) {
  VI x1, y1;
  return DiamFerretCC(T, dh, dv, x1, y1);
}

VI DynamiqueCC(const V2UC& T, const V2UC& Mask, VI& imin, VI& imax) {
  const detail::RunLabelling L = detail::LabelRuns(Mask, detail::Connectivity::Eight);
  const size_t n = static_cast<size_t>(L.count);
  imin.assign(n, 256);
  imax.assign(n, -1);
  for (int y = 0; y < L.H; ++y) {
    const uint8_t* g = y < GetH(T) ? T[y].data() : nullptr;
    const int gw = y < GetH(T) ? static_cast<int>(T[y].size()) : 0;
    for (const detail::Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      const int k = r->label - 1;
      const int inside = std::min(r->end, gw);
      int lo = imin[k], hi = imax[k];
      for (int x = r->start; x < inside; ++x) {
        lo = std::min(lo, static_cast<int>(g[x]));
        hi = std::max(hi, static_cast<int>(g[x]));
      }
      // Pixels of the run that T lacks read as 0.
      if (inside < r->end) {
        lo = 0;
        hi = std::max(hi, 0);
      }
      imin[k] = lo;
      imax[k] = hi;
    }
  }
  VI dyn(n);
  for (size_t k = 0; k < n; ++k) dyn[k] = imax[k] - imin[k];
  return dyn;
}

VI DynamiqueCC(const V2UC& T, const V2UC& Mask) {
  VI imin, imax;
  return DynamiqueCC(T, Mask, imin, imax);
}

}  // namespace tavrel
