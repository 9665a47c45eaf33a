// Geodesic chamfer distance inside a support, with the maps of the start
// pixel each distance comes from.
//
// Conventions of the chamfer distances of distance/ (these functions and
// PPVoisin of euclidean.h):
// - Start pixels: every non-zero pixel (voxel) of `Start` is a source of
//   distance 0, whether it lies inside the support or not; a start pixel
//   outside the support feeds its support neighbours but is never entered.
// - Support: a pixel is inside when its value is non-zero. Paths step from
//   a start pixel through support pixels only.
// - Connectivity and weights (chamfer distance): in 2-D a step to one of the
//   8 neighbours costs 12 when one coordinate changes (edge neighbour) and
//   17 when both change (corner neighbour); in 3-D a step to one of the 26
//   neighbours costs 29, 41 or 50 when one, two or three coordinates change.
//   The distance of a pixel is the least sum of step costs over the paths
//   that reach it.
// - Border: positions outside the image are not neighbours.
// - Values of the int distance maps: 0 at start pixels; the path length in
//   chamfer units at a reached support pixel; 2147483647 at a support pixel
//   that no start pixel reaches; -1 outside the support (a start pixel
//   there excepted). With `normalisation` every value v becomes v / 12 in
//   2-D, v / 29 in 3-D, truncated: pixel units, 0 outside the support,
//   178956970 (2-D) or 74051160 (3-D) where nothing reaches.
// - Range: path lengths are summed with saturation at 2147483583, so a
//   distance reads exactly up to 2147483582 (about 178 million edge steps in
//   2-D, 74 million face steps in 3-D) and as 2147483583 beyond; it never
//   wraps to a negative value nor reads as unreachable.
// - Origin maps (X, Y in 2-D; PX, PY, PZ in 3-D): at a start pixel its own
//   coordinates; at a reached support pixel the coordinates of the start
//   pixel its distance comes from; -1 everywhere else. Of several start
//   pixels at the same distance the maps name the one found first by a FIFO
//   propagation: start pixels queued in raster order (rows from the top, in
//   3-D planes first), neighbours of a pixel visited with dx outer and dy
//   inner (2-D) or dz outer, dx middle, dy inner (3-D), each -1, 0, +1, and a
//   pixel taking a new distance and origin only when the distance strictly
//   decreases. The maps are part of the result: they are this order's, on
//   every input.
// - Byte results: the normalised distance modulo 255 (a distance of 255
//   reads 0, 256 reads 1); 0 outside the support; 10 (2-D) or 180 (3-D)
//   where nothing reaches.
// - Sizes: W, H (and Z) are read from `Support`; `Start` must have the same
//   sizes and both must be rectangular (every row W long, every plane H
//   rows), else the result is empty (no rows) and the origin maps are left
//   untouched. Images whose rows are empty give H empty rows.
// - Cost: the int distance alone (and its byte form) takes a forward and a
//   backward raster scan, then a FIFO propagation from the pixels where
//   shortest paths turn against the scans: a few operations per pixel for
//   most supports. With origin maps the FIFO propagation above runs from the
//   start pixels as it stands, a pixel being re-queued each time its
//   distance drops: 8 (26) neighbour reads per queued pixel, a small multiple
//   of the support size. Scratch: a padded int copy of the distances (4
//   bytes per pixel), with maps a padded copy of the origins (4 bytes per
//   pixel below 2^32 padded pixels, 8 above), and the queue of pending pixels.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Chamfer distance (12/17) inside Support from the non-zero pixels of Start.
// Returns a W x H map as described above (pixel units with normalisation).
V2I ConstrainedDistance(const V2UC& Support, const V2UC& Start, bool normalisation);

// The same, and the origin maps: X and Y are resized to W x H and receive the
// coordinates of the start pixel of each reached pixel, -1 elsewhere.
V2I ConstrainedDistance(const V2UC& Support, const V2UC& Start, V2I& X, V2I& Y, bool normalisation);

// The normalised distance as bytes, modulo 255 (see Byte results).
V2UC ConstrainedDistance(const V2UC& Support, const V2UC& Start);

// The normalised distance as bytes, and the origin maps.
V2UC ConstrainedDistance(const V2UC& Support, const V2UC& Start, V2I& X, V2I& Y);

// The chamfer distance where the object is followed as a 4-connected set:
// first every diagonal-only link of a private copy of Support is cut, then
// the distance is that of ConstrainedDistance on the copy (8 neighbours,
// 12/17). Cutting scans the copy in raster order; a support pixel p = (x, y)
// is cleared when, in the copy as cleared so far, one of its diagonal
// neighbours (x+1, y+1), (x-1, y+1), (x-1, y-1), (x+1, y-1) is inside the
// image and non-zero while the two pixels that share an edge with both,
// respectively (x+1, y) and (x, y+1), (x-1, y) and (x, y+1), (x, y-1) and
// (x-1, y), (x, y-1) and (x+1, y), are both 0. Of two pixels linked only
// through a corner the one met first is cleared; a pixel edge-linked to its
// object is cleared too when it also has such a corner link. A cleared pixel
// is outside the support (-1, or 0 as a start pixel). The caller's Support
// is not changed. Sizes and fallbacks as above; the cutting is one pass.
V2I ConstrainedDistance_Obj4C(V2UC Support, const V2UC& Start, bool normalisation);

// Chamfer distance (29/41/50, 26 neighbours) inside a support volume.
V3I ConstrainedDistance(const V3UC& Support, const V3UC& Start, bool normalisation);

// The same, and the origin maps PX, PY, PZ, resized to W x H x Z.
V3I ConstrainedDistance(const V3UC& Support, const V3UC& Start, V3I& PX, V3I& PY, V3I& PZ,
                        bool normalisation);

// Chamfer distance (29/41/50) from the non-zero voxels of Start through the
// voxels where Start is 0: every voxel is a start voxel (0) or reached, and
// all read 2147483647 (74051160 normalised) when Start has no non-zero
// voxel; no value is -1. Sizes from Start; a ragged volume gives an empty one.
V3I ConstrainedDistance(const V3UC& Start, bool normalisation);

// The normalised 3-D distance inside Support as bytes, modulo 255.
V3UC ConstrainedDistance(const V3UC& Support, const V3UC& Start);

// The normalised 3-D distance through the zero voxels of Start as bytes,
// modulo 255.
V3UC ConstrainedDistance(const V3UC& Start);

}  // namespace tavrel
