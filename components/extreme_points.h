// Per-component positions of byte masks: centres of inertia, extreme points
// found by geodesic double sweeps, geodesic and straight lengths,
// tortuosity and morphological centres.
//
// Geodesic distances are the chamfer distances of distance/geodesic.h
// (ConstrainedDistance) with the mask as support: 12 per edge step and 17
// per corner step along 8-connected paths through the component (chamfer
// units), or that divided by 12 and truncated (pixel units).
//
// Double sweep: the first extreme point (X1, Y1) of a component is its pixel
// farthest from a start pixel (its first pixel in raster order unless a
// function says otherwise); the second (X2, Y2) is its pixel farthest from
// (X1, Y1). Of several pixels at the same greatest distance the first in
// raster order is taken; a component of one pixel has that pixel twice.
// Each sweep is one propagation for all components at once (every component
// is seeded), followed by one raster scan of the components' runs. A seed
// feeds its own component only, even where it lies outside the component
// next to another one; the rare components whose seed touches another
// component are propagated alone in a cut-out of their bounding box.
// Cost of a double sweep: a run labelling, two propagations (linear in the
// pixel count) and two scans; scratch: a seed image (1 byte per pixel) and a
// distance map (4 bytes per pixel).
//
// Conventions (see components/labelling.h for object pixels, numbering,
// geometry and ragged rows): components are those of LabelCC (8-connected)
// unless a function says otherwise; per-component vectors passed by
// reference are resized to N (the component count) and every entry is
// written, entry k - 1 for label k; x is the column, y the row. Marker
// images have the input's size (H rows of W), 0 everywhere except 255 at
// each point they mark; points that coincide share one marker. Without
// object pixels every per-component vector is empty and every per-component
// marker or label image is all 0.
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

// Both extreme points of every component, and the lengths between them.
// Lgeo: the geodesic distance between (X1, Y1) and (X2, Y2) in pixels (the
// chamfer length / 12.0, not truncated). Leuc: their straight-line distance.
// Tor: Lgeo / Leuc when 0 < Leuc < Lgeo, else 1.0 (so never below 1.0; a
// straight bar and a single pixel give 1.0). Returns the marker image of
// both extreme points of every component.
V2UC PointsExtremesCC(const V2UC& I, VD& Lgeo, VD& Leuc, VD& Tor);
// As above, the marker image alone.
V2UC PointsExtremesCC(const V2UC& I);
// Lgeo, Leuc and Tor of PointsExtremesCC alone.
VD LgeoCC(const V2UC& I);
VD LeucCC(const V2UC& I);
VD TorCC(const V2UC& I);

// The extreme points as coordinates, and Dist, the geodesic length in whole
// pixels (chamfer length / 12, truncated; 0 for a single pixel). Returns the
// label image of LabelCC.
V2I PointsExtremesCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2, VI& Dist);
V2I PointsExtremesCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2);

// The double sweep with 4-connected components (LabelCC4C) and the distance
// of ConstrainedDistance_Obj4C (chamfer units), whose support is I with its
// diagonal-only links cut: a pixel that the cutting removes has distance -1
// and never becomes an extreme point, except a start pixel, which keeps 0
// and, as a start pixel outside the support, still feeds its support
// neighbours, those of its own component only. Pixels of a component cut
// off from its start by the cutting are unreached (2147483647) and so are
// farthest. Returns the label image of
// LabelCC4C.
V2I PointsExtremesCC_Obj4C(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2);

// The double sweep in pixel units, and a centre half-way along: (XM, YM) is
// the truncated mean position of the pixels whose distance from (X1, Y1) is
// exactly half (integer division by 2) of the distance from (X1, Y1) to
// (X2, Y2); where no pixel lies at that distance, the midpoint ((X1 + X2) /
// 2, (Y1 + Y2) / 2), truncated. The coarse units make ties frequent; they
// fall to the first pixel in raster order as above. Returns the label image.
V2I PointsExtremesEtCentreMorphoCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2, VI& XM, VI& YM);

// Morphological centre of every component: the truncated mean position (64-bit
// sums) of its deepest pixels, the depth of a pixel being its chamfer
// distance to the nearest pixel below 255, reached through object pixels
// (positions beyond the image edge are not background). A component whose
// pixels are all below 255 (value 1, say) has depth 0 everywhere and its
// centre is the mean of all its pixels; one with no pixel below 255 within
// reach has all its pixels equally deep. The centre need not be an object
// pixel (two separate deepest groups). Returns the marker image of the
// centres.
// Cost: a run labelling, a complement, one propagation and one scan.
V2UC CentreMorphoCC(const V2UC& I, VI& XM, VI& YM);

// The double sweep in pixel units started from the morphological centre
// (CentreMorphoCC) of each component instead of its first pixel. Every
// component's first sweep measures from its own centre through its own
// pixels only: a centre inside or next to another component does not feed
// that component. A centre that is neither inside nor next to its own
// component leaves it unreached, and its first pixel in raster order
// becomes (X1, Y1). Returns the marker image of both extreme points.
// Cost: that of CentreMorphoCC and of a double sweep; a component whose
// centre is a background pixel next to it and to another component is
// propagated alone in a cut-out of its bounding box.
V2UC NEWPointsExtremesCC(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2);

// As NEWPointsExtremesCC with the squared straight-line distance
// (x - x0)^2 + (y - y0)^2 in place of the geodesic one: (X1, Y1) is the
// pixel farthest from the centre in a straight line, (X2, Y2) the pixel
// farthest from (X1, Y1); ties to the first pixel in raster order. Meant for
// convex components. Returns the marker image of both extreme points.
// Cost: that of CentreMorphoCC and two scans; no further propagation.
V2UC NEWPointsExtremesCCConvexe(const V2UC& I, VI& X1, VI& Y1, VI& X2, VI& Y2);

}  // namespace tavrel
