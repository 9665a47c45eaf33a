// Attribute openings of byte masks: keep the components whose attribute lies
// within two bounds and remove the others whole; and hole filling by
// attribute.
//
// Components are those of LabelCC (8-connected, any non-zero pixel is
// object; numbering, geometry and ragged rows as in components/labelling.h).
//
// Keep rule, the same for every attribute: with lower the first bound and
// upper the second, a component whose attribute v satisfies lower <= v <=
// upper is kept (both bounds inclusive); when upper < lower the upper bound
// is ignored and every component with v >= lower is kept.
//
// Table forms (names ending in Tab) return the keep table: a VI of N
// entries, entry k - 1 for label k, 1 = keep, 0 = remove; empty without
// object pixels. Image forms return an image of the measured image's size
// (H rows of W) holding the input values on the kept components (they are
// not set to 255) and 0 elsewhere; without object pixels the result is the
// input (pixels a short row lacks read as 0).
// Cost: one run labelling of the measured image, the attribute's own cost,
// and one copy per kept run.
#pragma once

#include <string>

#include "../containers/containers.h"

namespace tavrel {

// Opening by area (SurfaceCC, components/measures.h).
VI OuvCritSurfTab(const V2UC& T, int Amin, int Amax);
V2UC OuvCritSurf(const V2UC& T, int Amin, int Amax);

// Opening by bounding-box extents (dh and dv of DiamFerretCC,
// components/measures.h): the keep rule must hold for both.
VI OuvCritDiamFerretTab(const V2UC& T, int dmin, int dmax);
V2UC OuvCritDiamFerret(const V2UC& T, int dmin, int dmax);

// Opening by geodesic length (LgeoCC, components/extreme_points.h), the int
// bounds compared as doubles with the lengths.
// Cost: a run labelling and a geodesic double sweep.
VI OuvCritLgeoTab(const V2UC& T, int lgeomin, int lgeomax);
V2UC OuvCritLgeo(const V2UC& T, int lgeomin, int lgeomax);

// Opening by tortuosity (TorCC, components/extreme_points.h, never below
// 1.0); the bounds are named like the length bounds.
VI OuvCritTorTab(const V2UC& T, double lgeomin, double lgeomax);
V2UC OuvCritTor(const V2UC& T, double lgeomin, double lgeomax);

// Opening by grey-level dynamic: keeps the components of Mask whose
// DynamiqueCC(T, Mask) (components/measures.h) satisfies the keep rule.
// Returns Mask's values on the kept components, 0 elsewhere, at Mask's size.
V2UC OuvCritDynamique(const V2UC& T, const V2UC& Mask, int dmin, int dmax);

// Fills the holes of I whose attribute lies outside [tmin, tmax].
// Expects a binary 0/255 image. The holes are the components of the
// complement C = 255 - I that reach no border pixel; the regions of C that
// do (the outside) are never filled. Bounds, in this order: tmax = -1.0
// becomes the pixel count W * H; tmin <= 0 becomes 1.0; tmax <= 0 becomes
// 1.0; then tmin > tmax swaps them. Type selects the attribute by exact,
// case-sensitive name:
//   "Surface"     area, bounds truncated toward zero to int;
//   "Longueur"    geodesic length (LgeoCC), bounds truncated to int;
//   "Tortuosite"  tortuosity (TorCC), bounds as they are;
//   anything else no opening: a binary I comes back unchanged.
// The truncation to int saturates at the int range (NaN gives 0). A hole
// whose attribute satisfies the keep rule stays open, any other hole is
// filled with 255. Result: 255 on the objects and the filled holes, 0 on the
// open holes and the outside (for a non-binary I: 255 minus the opened
// complement, 0 on the outside). With tmax = -1, "Surface" and tmin = t,
// every hole of fewer than t pixels is filled.
// Returns an image of I's size; an image with no rows gives no rows.
// Cost: a complement, a border removal and the opening's own cost.
V2UC FillHole(const V2UC& I, double tmin, double tmax, const std::string& Type);

}  // namespace tavrel
