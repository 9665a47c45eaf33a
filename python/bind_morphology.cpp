// morphology/: structuring elements, erosion and dilation, reconstruction.
#include "binder.h"

#include <tavrel/morphology/detail/se_runs.h>

namespace tavrel::python {

void BindMorphology(Binder& b) {
  b.Def("SEDisk", &SEDisk);
  b.Def("SESegment", &SESegment);
  b.Def("SESegmentVertical", &SESegmentVertical);
  b.Def("SECarre", &SECarre);
  // Over the arrays' own rows: no copy in or out.
  b.Def(
      "Erode", +[](const ImageArg<uint8_t>& I, const V2UC& SE, int xcSE, int ycSE) {
        return OverRows<uint8_t>(
            I, [&](const auto& in, auto& out) { detail::ErodeRows(in, SE, xcSE, ycSE, out); });
      });
  b.Def(
      "Dilate", +[](const ImageArg<uint8_t>& I, const V2UC& SE, int xcSE, int ycSE) {
        return OverRows<uint8_t>(
            I, [&](const auto& in, auto& out) { detail::DilateRows(in, SE, xcSE, ycSE, out); });
      });

  b.Def<V2UC(const V2UC&, const V2UC&)>("RecMorpho", &RecMorpho);
  b.Def<V2I(const V2I&, const V2I&)>("RecMorpho", &RecMorpho);
  b.Def<V2D(const V2D&, const V2D&)>("RecMorpho", &RecMorpho);
  b.Def<VD(const VD&, const VD&)>("RecMorpho", &RecMorpho);
  b.Def("RemovePS", &RemovePS);
}

}  // namespace tavrel::python
