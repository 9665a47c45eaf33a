// Geodesic reconstruction by dilation, and removal of isolated peaks and pits.
//
// Connectivity: 8 in two dimensions (|dx| <= 1 and |dy| <= 1), the two
// adjacent samples in one dimension.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Reconstruction by dilation of the marker M under the mask T.
// Result: the largest image R <= T reachable from M' = min(max(M, 0), T) by
// repeated geodesic dilation (R = min(dilate(R), T) until stable); the running
// maximum of every dilation step starts at 0, so marker values below 0 are
// raised to 0 where the mask allows it, and where the mask is below 0 the
// result equals the mask. For byte images, and int or double data that are
// never negative, this is the standard reconstruction of min(M, T) under T;
// on 0/255 byte images it keeps exactly the 8-connected components of T that
// a non-zero pixel of M (inside T) touches.
// Expects T and M of the same size. Returns an image of T's size.
// Border rule: positions outside the image are not neighbours.
// Fallbacks: a copy of T when the widths (row 0) or heights differ, or when
// either image is ragged (a row whose length differs from row 0).
// Cost: two raster scans plus a queue propagation over the pixels that still
// change (highest value first for bytes, so each changes at most once; FIFO
// for int and double); 0/255 byte images take a run-based flood fill from the
// marker pixels instead (one pass over the image plus the reached
// components). Scratch: two padded copies of the image and the queue (grey
// path), a stack of runs (0/255 path).
V2UC RecMorpho(const V2UC& T, const V2UC& M);
V2I RecMorpho(const V2I& T, const V2I& M);
V2D RecMorpho(const V2D& T, const V2D& M);

// One-dimensional reconstruction of the signal M under T, with the same
// floor at 0.0 and neighbours i - 1 and i + 1. The result has M's length n
// and uses the first n samples of T; a T shorter than M gives a copy of T.
VD RecMorpho(const VD& T, const VD& M);

// Removal of singular points: every pixel is clamped to the range of its
// neighbours inside the image (the pixel itself excluded). With lo the
// smallest and hi the largest neighbour (lo starts at 255, hi at 0): the
// result is lo when the input is below lo, and then hi when the input is
// above hi; otherwise the input. An isolated peak falls to its
// neighbourhood's maximum and a pit rises to its minimum. On a 1 x 1 image
// (no neighbour) 0 becomes 255 and any other value 0.
// Returns an image of I's size; a copy of I for a ragged image, an empty image
// for one without pixels. Cost: one pass.
V2UC RemovePS(const V2UC& I);

}  // namespace tavrel
