// Internal to the distance transforms: the chamfer propagation shared by the
// geodesic distances (geodesic.h) and the nearest-point map PPVoisin
// (euclidean.h).
#pragma once

#include "../../containers/containers.h"

namespace tavrel::detail {

// Chamfer distance from the non-zero elements of Start through the non-zero
// elements of *Support (12/17 in 2-D, 29/41/50 in 3-D), with the value
// conventions, tie-breaks and fallbacks of geodesic.h. Without a support
// (nullptr) every element where Start is 0 can be entered, and the sizes are
// read from Start. The origin maps are filled when the pointers are not null
// (all of them or none); on a size mismatch the result is empty and they are
// left untouched.
V2I ChamferDistance(const V2UC* Support, const V2UC& Start, V2I* X, V2I* Y, bool normalisation);
V3I ChamferDistance(const V3UC* Support, const V3UC& Start, V3I* X, V3I* Y, V3I* Z, bool normalisation);

}  // namespace tavrel::detail
