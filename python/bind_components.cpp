// components/: labelling, component filters, per-component measures.
#include "binder.h"

namespace tavrel::python {

void BindComponents(Binder& b) {
  b.Def<V2I(const V2UC&, int&)>("LabelCC", &LabelCC);
  b.Def<V2I(const V2UC&, int&)>("LabelCC4C", &LabelCC4C);
  b.Def("LabelVal", &LabelVal);

  b.Def("BorderKill", &BorderKill);
  b.Def("BoucheTrou", &BoucheTrou);
  b.Def("OnlyTheBiggestCC", &OnlyTheBiggestCC);

  b.Def("SurfaceCC", &SurfaceCC);
  b.Def<VI(const V2UC&, VI&, VI&, VI&, VI&)>("DiamFerretCC", &DiamFerretCC);
  b.Def<VI(const V2UC&, const V2UC&, VI&, VI&)>("DynamiqueCC", &DynamiqueCC);
}

}  // namespace tavrel::python
