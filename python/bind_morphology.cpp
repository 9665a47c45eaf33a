// morphology/: structuring elements, erosion and dilation, reconstruction.
#include "binder.h"

namespace tavrel::python {

void BindMorphology(Binder& b) {
  b.Def("SEDisk", &SEDisk);
  b.Def("SESegment", &SESegment);
  b.Def("SESegmentVertical", &SESegmentVertical);
  b.Def("SECarre", &SECarre);
  b.Def("Erode", &Erode);
  b.Def("Dilate", &Dilate);

  b.Def<V2UC(const V2UC&, const V2UC&)>("RecMorpho", &RecMorpho);
  b.Def<V2I(const V2I&, const V2I&)>("RecMorpho", &RecMorpho);
  b.Def<V2D(const V2D&, const V2D&)>("RecMorpho", &RecMorpho);
  b.Def<VD(const VD&, const VD&)>("RecMorpho", &RecMorpho);
  b.Def("RemovePS", &RemovePS);
}

}  // namespace tavrel::python
