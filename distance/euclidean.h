// Euclidean distance and nearest-point maps: every pixel (voxel) gets its
// distance to a start pixel and that start pixel's coordinates, found by
// handing start-pixel coordinates from neighbour to neighbour.
//
// Conventions (see geodesic.h for the chamfer weights):
// - Start pixels: every non-zero pixel of `Start`; they keep distance 0 and
//   their own coordinates. There is no support: every other pixel is
//   crossed. Sizes are read from `Start` (W = length of row 0, of row 0 of
//   plane 0 in 3-D; H rows; Z planes).
// - Connectivity: 8 neighbours in 2-D, 26 in 3-D; positions outside the
//   image are not neighbours.
// - Coordinate maps (Px, Py, and Pz in 3-D): resized to the size of Start
//   and overwritten; at each pixel the coordinates of the start pixel whose
//   distance it holds, -1 everywhere when Start has no non-zero pixel.
// - Order: a FIFO propagation fixes which start pixel each pixel adopts.
//   Start pixels are queued in raster order (rows from the top, in 3-D
//   planes first); the neighbours of a popped pixel p are visited in raster
//   order (dy outer, dx inner in 2-D; dz, dy, dx in 3-D) and a neighbour n
//   takes p's start pixel s when |n - s| is strictly below its current
//   distance, and is queued again. A pixel can only adopt a start pixel held
//   by one of its neighbours, so the recorded start pixel is not always the
//   nearest one and the distance then exceeds the exact Euclidean distance
//   to the start set; ties keep the start pixel that arrived first. The
//   distances and maps are this order's, on every input.
// - Degenerate input: a Start without rows, or with rows of different
//   lengths (planes of different row counts), gives an empty result and
//   empty maps.
// - Cost: each queued pixel reads its 8 (26) neighbours; a pixel is queued
//   once per start pixel it adopts, hardly more than once on average.
//   Distances are compared as integer squared distances (exactly as their
//   square roots compare), from integer coordinate differences, so no error
//   accumulates along paths. Scratch: the padded displacement from each
//   pixel to its start pixel, one byte per coordinate until one outgrows it
//   (then 2, then 4 bytes), and the queue of pending pixels; 64-bit squares.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Euclidean distance, in pixel units, from each pixel to the start pixel it
// adopts (see Order above), and the coordinate maps of that start pixel.
// Result W x H: 0.0 at start pixels; W * H (formed in 64 bits) everywhere
// when Start has no non-zero pixel, a value above every distance in the
// image.
V2D Distance(const V2UC& Start, V2I& Px, V2I& Py);

// The same distance without the maps.
V2D Distance(const V2UC& Start);

// The 3-D form: 26 neighbours, far value Z * W * H (formed in 64 bits).
V3D Distance(const V3UC& Start, V3I& Px, V3I& Py, V3I& Pz);

// The 3-D distance without the maps.
V3D Distance(const V3UC& Start);

// Nearest start pixel by the 12/17 chamfer distance of geodesic.h, every
// pixel that is not a start pixel being crossed: the result is the chamfer
// distance to the nearest start pixel divided by 12 and truncated (pixel
// units), 178956970 (2147483647 / 12) everywhere when Start has no non-zero
// pixel; Px and Py name that start pixel, chosen among equally near ones by
// the FIFO order of ConstrainedDistance (dx outer, dy inner). Degenerate
// input as above. Cost as ConstrainedDistance with origin maps.
V2I PPVoisin(const V2UC& Start, V2I& Px, V2I& Py);

}  // namespace tavrel
