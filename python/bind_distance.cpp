// distance/: geodesic (chamfer) distances, Euclidean distances and
// grey-weighted distances.
#include "binder.h"

namespace tavrel::python {

void BindDistance(Binder& b) {
  // The forms without the nearest-start maps are the same calls: the maps
  // come back after the distances.
  b.Def<V2I(const V2UC&, const V2UC&, V2I&, V2I&, bool)>("ConstrainedDistance", &ConstrainedDistance);
  b.Def<V2UC(const V2UC&, const V2UC&, V2I&, V2I&)>("ConstrainedDistance", &ConstrainedDistance);
  b.Def("ConstrainedDistance_Obj4C", &ConstrainedDistance_Obj4C);
  b.Def<V3I(const V3UC&, const V3UC&, V3I&, V3I&, V3I&, bool)>("ConstrainedDistance", &ConstrainedDistance);
  b.Def<V3I(const V3UC&, bool)>("ConstrainedDistance", &ConstrainedDistance);
  b.Def<V3UC(const V3UC&, const V3UC&)>("ConstrainedDistance", &ConstrainedDistance);
  b.Def<V3UC(const V3UC&)>("ConstrainedDistance", &ConstrainedDistance);

  b.Def<V2D(const V2UC&, V2I&, V2I&)>("Distance", &Distance);
  b.Def<V3D(const V3UC&, V3I&, V3I&, V3I&)>("Distance", &Distance);
  b.Def("PPVoisin", &PPVoisin);

  b.Def<V2D(const V2UC&, const V2UC&, bool)>("DistanceTransformGray", &DistanceTransformGray);
  b.Def<V2D(const V2UC&, const V2I&, bool)>("DistanceTransformGray", &DistanceTransformGray);
  b.Def<V2D(const V2UC&)>("DistanceTransformGray", &DistanceTransformGray);
  b.Def("FastGreyDistanceTransform", &FastGreyDistanceTransform);
}

}  // namespace tavrel::python
