// Connected-component labelling and value renumbering.
//
// Conventions of every operation in components/:
// - Object pixels: in a byte mask any non-zero value is object, 0 is
//   background; the object value plays no further role.
// - Connectivity: 8-connected (the pixels with |dx| <= 1 and |dy| <= 1),
//   except the operations whose name ends in 4C, which are 4-connected
//   (the pixels at (x +- 1, y) and (x, y +- 1)).
// - Numbering: a label image is a V2I of the input's size holding 0 on the
//   background and 1..N on the components, numbered in the order in which
//   each component's first pixel is met scanning rows from the top, each row
//   from the left. Per-component vectors hold N entries, entry k - 1 for
//   label k.
// - Geometry: W is the length of row 0 and H the number of rows; results are
//   H rows of W. Pixels that a shorter row lacks are read as 0 (background in
//   a mask), pixels beyond W in a longer row are ignored.
// - Border: only pixels inside the image are neighbours; positions outside
//   are neither object nor background.
// - Cost: labelling is one scan of the input that cuts each row into runs
//   (64 pixels at a time) and unites the runs that touch runs of the row
//   above (union-find with path halving), writing provisional labels into the
//   result, then one pass that replaces them by the final labels. Besides
//   the result (4 bytes per pixel) the scratch is 4 bytes per provisional
//   label (at most one per run) and the runs of two rows, allocated once per
//   call. The filters and measures keep every run instead (12 bytes per run)
//   and never form a label image.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Labels the 8-connected components of the non-zero pixels of T.
// Returns the label image (labels 1..N in raster order of first pixels, 0 on
// the background) and writes N to nblabelR. An image with no rows gives an
// image with no rows and N = 0; an image without object pixels gives zeros
// and N = 0.
V2I LabelCC(const V2UC& T, int& nblabelR);
// As above, without the count.
V2I LabelCC(const V2UC& T);

// The same with 4-connectivity: pixels that touch only at a corner belong to
// different components.
V2I LabelCC4C(const V2UC& T, int& nblabelR);
V2I LabelCC4C(const V2UC& T);

// Renumbers the values of G to consecutive integers from 0.
// Each pixel value v becomes its ordinal position among the distinct values
// of the image in increasing order: the smallest value present becomes 0
// whatever it is (negative values included), the next 1, and so on. Writes
// the number of distinct values (the largest output value plus one) to
// nbLabel. Connectivity plays no role. All pixels of every row count, rows
// keep their lengths. G with no rows or an empty row 0 gives an image with
// no rows and nbLabel = 0.
// Cost: two passes when the value range is at most a few times the pixel
// count (a lookup table over the range); otherwise a sort of the values and
// a binary search per pixel.
V2I LabelVal(V2I G, int& nbLabel);

}  // namespace tavrel
