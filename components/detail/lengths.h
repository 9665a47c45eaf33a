// Geodesic lengths of the components of one labelling, shared by the
// extreme-point measures and the openings by length and tortuosity.
#pragma once

#include "../../containers/containers.h"
#include "run_labelling.h"

namespace tavrel::detail {

// Lgeo, Leuc and Tor (as PointsExtremesCC, components/extreme_points.h) of
// the 8-connected components L of the rectangular mask R; the marker image
// of the extreme points too when `markers` is not null.
void GeodesicLengths(const V2UC& R, const RunLabelling& L, VD& Lgeo, VD& Leuc, VD& Tor, V2UC* markers);

}  // namespace tavrel::detail
