// Per-component measures of a byte mask: area, bounding box, and the grey
// range of a second image over each component. The mask is labelled with
// LabelCC (8-connected, any non-zero pixel is object; see
// components/labelling.h for numbering, geometry and ragged rows). Every
// vector has N entries, entry k - 1 for label k; vectors passed by reference
// are resized to exactly N and every entry is written. Without object pixels
// every vector is empty.
// Cost: one run labelling of the mask and one pass over its runs
// (DynamiqueCC also reads the grey pixels under the runs).
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Area of each component: its number of pixels.
VI SurfaceCC(const V2UC& T);

// Bounding box of each component, as coordinate differences.
// x1, y1: smallest column and row of the component's pixels. dh, dv: largest
// minus smallest column (row), replaced by 1 when that difference is 0, so a
// one-pixel-wide component has dh 1, the same as a two-pixel-wide one.
// Returns the larger of dh and dv, the component's diameter.
VI DiamFerretCC(const V2UC& T, VI& dh, VI& dv, VI& x1, VI& y1);
// As above, without the box corner.
VI DiamFerretCC(const V2UC& T, VI& dh, VI& dv);

// Grey-level range of T over each component of Mask.
// imin, imax: smallest and largest value of T over the component. Returns
// imax - imin. T and Mask are expected to have the same size; where a
// component of Mask lies outside T (or over a pixel that a short row of T
// lacks) T is read as 0 there.
VI DynamiqueCC(const V2UC& T, const V2UC& Mask, VI& imin, VI& imax);
// As above, without imin and imax.
VI DynamiqueCC(const V2UC& T, const V2UC& Mask);

}  // namespace tavrel
