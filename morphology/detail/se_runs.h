// Internals of erosion and dilation: the run decomposition of a structuring
// element, the one-pixel line steps, entry points that force one of the
// computation paths (so that tests can hold each path to the definition),
// and the entry points over rows (detail/rows.h) that the container forms
// and the Python module share. Not part of the public API.
#pragma once

#include <cstdint>
#include <vector>

#include "../../containers/containers.h"
#include "../../containers/detail/rows.h"

namespace tavrel::detail {

// One horizontal run of consecutive SE members: `length` members of SE row j
// starting at column i_start; dy = j - yc, left = i_start - xc. Offsets are
// 64-bit so that no origin value can overflow them.
struct SERun {
  int length;
  long long dy;
  long long left;
};

// The runs of SE with origin (xc, yc) (-1 = centre along that axis), in order
// of length, shortest first; equal lengths keep their order of discovery (row
// by row from the top, left to right). Pixels of a row beyond the length of
// row 0 are ignored.
std::vector<SERun> SERuns(const V2UC& SE, int xc, int yc);

// The same run list as four parallel lists, replaced: ll (run length), py
// (dy), pxg (offset of the rightmost member), pxd (offset of the leftmost
// member). Offsets beyond the int range are clamped to it. Always true.
bool TransformSE(const V2UC& SE, int xc, int yc, VI& ll, VI& py, VI& pxg, VI& pxd);

// One-pixel line steps, each row on its own, in place. The "g" steps look
// left: I(x) = op(I(x), I(x-1)) for x from W-1 down to 1 (column 0 kept); the
// "d" steps look right: I(x) = op(I(x), I(x+1)) for x from 0 to W-2 (last
// column kept). Every step reads the neighbour's value from before the call.
void InPlaceErodeL1g(V2UC& I);
void InPlaceErodeL1d(V2UC& I);
void InPlaceDilateL1g(V2UC& I);
void InPlaceDilateL1d(V2UC& I);

// The computation paths of Erode and Dilate. kAuto chooses as the public
// functions do; the others force a path (all give the same result):
//   kDirect: one fused pass per output row over every member (small SEs);
//   kRing:   running extrema per run length over a ring of rows of SE height;
//   kImage:  running extrema per run length over a whole padded image, one
//            length at a time (bounded memory for very large SEs);
//   kRect:   separable, for an SE that is one rectangle (squares, segments):
//            extremum over its rows, then running extremum along the row;
//            other SEs take the ring path.
enum class MorphPath { kAuto, kDirect, kRing, kImage, kRect };
V2UC ErodeVia(const V2UC& I, const V2UC& SE, int xc, int yc, MorphPath path);
V2UC DilateVia(const V2UC& I, const V2UC& SE, int xc, int yc, MorphPath path);

// Erode and Dilate over rows: R (opened row by row, W x H like I) receives
// the result the container forms give for an image of I's pixels, a copy of
// I for an SE with no rows or none of whose members can reach the image.
// I and R must not overlap. Erode and Dilate are these over the rows of
// their containers.
void ErodeRows(const ConstRows<uint8_t>& I, const V2UC& SE, int xc, int yc, Rows<uint8_t>& R,
               MorphPath path = MorphPath::kAuto);
void DilateRows(const ConstRows<uint8_t>& I, const V2UC& SE, int xc, int yc, Rows<uint8_t>& R,
                MorphPath path = MorphPath::kAuto);

}  // namespace tavrel::detail
