// Per-component measures taken from the runs of one labelling: a run gives
// its component a whole stretch of pixels at once.
#include "measures.h"

#include <algorithm>

#include "detail/run_labelling.h"

namespace tavrel {

namespace detail {

std::vector<Extent> Extents(const RunLabelling& L) {
  // Each box starts inverted, at the far corner for the minima and at 0 for the maxima, so the
  // component's first run already replaces or equals every bound.
  std::vector<Extent> box(static_cast<size_t>(L.count), Extent{L.W - 1, L.H - 1, 0, 0});
  for (int y = 0; y < L.H; ++y) {
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      Extent& b = box[r->label - 1];
      b.x1 = std::min(b.x1, r->start);
      // A run's end is exclusive: start 3 and end 7 cover columns 3 to 6, hence the - 1.
      b.x2 = std::max(b.x2, r->end - 1);
      b.y1 = std::min(b.y1, y);
      b.y2 = std::max(b.y2, y);
    }
  }
  return box;
}

void GreyRanges(const V2UC& T, const RunLabelling& L, VI& imin, VI& imax) {
  const size_t n = static_cast<size_t>(L.count);
  // 256 and -1 lie outside the byte range, so the first pixel read replaces both.
  imin.assign(n, 256);
  imax.assign(n, -1);
  for (int y = 0; y < L.H; ++y) {
    // Mask rows below the last row of T get a null pointer with width 0, which keeps the pixel
    // loop from reading through it.
    const uint8_t* g = y < GetH(T) ? T[y].data() : nullptr;
    const int gw = y < GetH(T) ? static_cast<int>(T[y].size()) : 0;
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      const int k = r->label - 1;
      // For a run starting beyond gw this falls below r->start; the loop then does nothing and the
      // test after it still counts the zeros.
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
}

}  // namespace detail

VI SurfaceCC(const V2UC& T) { return detail::Areas(detail::LabelRuns(T, detail::Connectivity::Eight)); }

VI DiamFerretCC(const V2UC& T, VI& dh, VI& dv, VI& x1, VI& y1) {
  // The labelling is a temporary that ends with this statement; only the boxes, returned by value,
  // are used afterwards.
  const std::vector<detail::Extent> box = detail::Extents(detail::LabelRuns(T, detail::Connectivity::Eight));
  const size_t n = box.size();
  dh.resize(n);
  dv.resize(n);
  x1.resize(n);
  y1.resize(n);
  VI diam(n);
  for (size_t k = 0; k < n; ++k) {
    x1[k] = box[k].x1;
    y1[k] = box[k].y1;
    dh[k] = std::max(box[k].x2 - box[k].x1, 1);
    dv[k] = std::max(box[k].y2 - box[k].y1, 1);
    diam[k] = std::max(dh[k], dv[k]);
  }
  return diam;
}

VI DiamFerretCC(const V2UC& T, VI& dh, VI& dv) {
  VI x1, y1;
  return DiamFerretCC(T, dh, dv, x1, y1);
}

VI DynamiqueCC(const V2UC& T, const V2UC& Mask, VI& imin, VI& imax) {
  detail::GreyRanges(T, detail::LabelRuns(Mask, detail::Connectivity::Eight), imin, imax);
  VI dyn(imin.size());
  // GreyRanges has sized both vectors to the component count of Mask, and a component has at least
  // one pixel, so the difference lies in 0..255.
  for (size_t k = 0; k < dyn.size(); ++k) dyn[k] = imax[k] - imin[k];
  return dyn;
}

VI DynamiqueCC(const V2UC& T, const V2UC& Mask) {
  VI imin, imax;
  return DynamiqueCC(T, Mask, imin, imax);
}

}  // namespace tavrel
