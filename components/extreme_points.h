// Per-component positions of byte masks: centres of inertia, extreme points
// found by geodesic double sweeps, geodesic and straight lengths,
// tortuosity and morphological centres.
//
// Conventions (see components/labelling.h for object pixels, numbering,
// geometry and ragged rows): components are those of LabelCC (8-connected)
// unless a function says otherwise; per-component vectors passed by
// reference are resized to N (the component count) and every entry is
// written, entry k - 1 for label k; x is the column, y the row. Marker
// images have the input's size (H rows of W), 0 everywhere except 255 at
// each point they mark; points that coincide share one marker. Without
// object pixels every vector is empty and every marker or label image is all
// 0.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Centre of inertia of all object pixels of I.
// x, y: the mean column and row of the object pixels, every pixel weighing
// the same (exact integer sums, divided in floating point). Returns the
// marker image with 255 at the pixel (trunc(x), trunc(y)), which need not be
// an object pixel (the centre of a ring lies in its hole).
// Without object pixels x = y = 0.0 and the marker is at (0, 0); an image
// whose rows hold no pixel (no rows, or rows of length 0) gives 0.0 and an
// image of its own size with nothing marked.
// Cost: one pass over the pixels.
V2UC CentreInertie(const V2UC& I, double& x, double& y);

// The same for a volume: x, y, z the mean column, row and plane of the
// object voxels; the marker voxel is at plane trunc(z), row trunc(y), column
// trunc(x). W is the length of row 0 of plane 0, H the number of rows of
// plane 0, Z the number of planes; voxels that a short row or plane lacks
// are background. Without object voxels all three are 0.0 and the marker is
// at (0, 0, 0); a volume without any voxel gives 0.0 and nothing marked.
V3UC CentreInertie(const V3UC& I, double& x, double& y, double& z);

// Centre of inertia of every component of I.
// x[k - 1], y[k - 1]: the mean column and row of the pixels of component k.
// Returns the marker image with 255 at the truncated centre of every
// component.
// Cost: one run labelling and one pass over the runs (each run adds its
// pixels' coordinates at once).
V2UC CentreInertieCC(const V2UC& I, VD& x, VD& y);

}  // namespace tavrel
