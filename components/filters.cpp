// Component filters: per-label tables taken from one run labelling, and the
// result written run by run.
#include "filters.h"

#include <algorithm>

#include "detail/run_labelling.h"

namespace tavrel {

V2UC BorderKill(const V2UC& T) {
  const detail::RunLabelling L = detail::LabelRuns(T, detail::Connectivity::Eight);
  VUC table = detail::TouchesBorder(L);
  for (uint8_t& t : table) t = t ? 0 : 255;
  return detail::PaintRuns(L, table, 0);
}

V2UC BoucheTrou(const V2UC& I) {
  // The regions below 255 are the objects of the complement 255 - v; labelling
  // them directly spares forming the complement.
  const detail::RunLabelling L =
      detail::LabelRuns(I, detail::Connectivity::Eight, detail::Foreground::Below255);
  VUC table = detail::TouchesBorder(L);
  for (uint8_t& t : table) t = t ? 0 : 255;
  return detail::PaintRuns(L, table, 255);
}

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
