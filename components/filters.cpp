// Component filters: per-label tables taken from one run labelling, and the
// result written run by run (over row tables, for containers and for flat
// buffers alike).
#include "filters.h"

#include <algorithm>

#include "detail/filters.h"
#include "detail/run_labelling.h"

namespace tavrel {

namespace {

// The result of a filter over rows for an image container, the pixels that
// a short row lacks read as `missing`.
template <class Filter>
V2UC OverImage(const V2UC& I, uint8_t missing, Filter filter) {
  const detail::ConstRows<uint8_t> in(I, missing);
  V2UC out;
  detail::Rows<uint8_t> R(out, in.W(), in.H());
  filter(in, R);
  return out;
}

}  // namespace

namespace detail {

void BorderKillRows(const ConstRows<uint8_t>& T, Rows<uint8_t>& out) {
  const RunLabelling L = LabelRuns(T, Connectivity::Eight);
  VUC table = TouchesBorder(L);
  for (uint8_t& t : table) t = t ? 0 : 255;
  PaintRuns(L, table, 0, out);
}

void BoucheTrouRows(const ConstRows<uint8_t>& I, Rows<uint8_t>& out) {
  // The regions below 255 are the objects of the complement 255 - v; labelling
  // them directly spares forming the complement.
  const RunLabelling L = LabelRuns(I, Connectivity::Eight, Foreground::Below255);
  VUC table = TouchesBorder(L);
  for (uint8_t& t : table) t = t ? 0 : 255;
  PaintRuns(L, table, 255, out);
}

}  // namespace detail

// Missing pixels are background: 0 for the objects, 255 (no region) for the holes.
V2UC BorderKill(const V2UC& T) { return OverImage(T, 0, detail::BorderKillRows); }
V2UC BoucheTrou(const V2UC& I) { return OverImage(I, 255, detail::BoucheTrouRows); }

V2UC OnlyTheBiggestCC(const V2UC& I) {
  const detail::RunLabelling L = detail::LabelRuns(I, detail::Connectivity::Eight);
  if (L.count == 0) return I;
  const VI area = detail::Areas(L);
  // First maximum: a later component must be strictly larger to win.
  const int keep = static_cast<int>(std::max_element(area.begin(), area.end()) - area.begin()) + 1;
  V2UC out(static_cast<size_t>(L.H), VUC(static_cast<size_t>(L.W), 0));
  for (int y = 0; y < L.H; ++y) {
    for (const detail::Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      if (r->label == keep)
        std::copy(I[y].begin() + r->start, I[y].begin() + r->end, out[y].begin() + r->start);
    }
  }
  return out;
}

}  // namespace tavrel
