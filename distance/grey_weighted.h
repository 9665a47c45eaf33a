// Grey-weighted distances: distances over a grey image taken as a relief,
// where a step between neighbouring pixels costs the length of the segment
// joining them on the surface whose height is the grey value, so that paths
// across strong grey-level changes are long and paths along flat regions
// short.
//
// Conventions:
// - Border: positions outside the image are not neighbours.
// - Start pixels: every non-zero pixel of `Start`.
// - Sizes: W and H are read from the first argument; `Start` must have the
//   same sizes and both must be rectangular, else the result is empty (no
//   rows). Images whose rows are empty give H empty rows.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Exact grey-weighted distance inside the non-zero pixels of Support, from
// the start pixels.
// Definition: Support values g > 0 are inside and are the grey heights; 0 is
// outside. A step from p to one of its 8 neighbours n inside the support
// costs sqrt((g_p - g_n)^2 + 1) to an edge neighbour and sqrt((g_p - g_n)^2
// + 2) to a corner neighbour (in double precision). A start pixel starts at
// 0.0 when `binaire` is true, else at its Start value minus 1 (1 gives 0.0,
// 200 gives 199.0). The result at a pixel is the least, over the paths that
// reach it from a start pixel through support pixels, of the start value
// plus the step costs, summed along the path from the start (the double
// sums, rounding included): a start pixel inside the support may so drop
// below its own start value; a start pixel outside keeps it and feeds its
// support neighbours.
// Returns W x H doubles: those values; 1.7976931348623157e+308 (the largest
// finite double) at support pixels that no start reaches; -1.0 outside the
// support except at start pixels. A flat support behaves as the chamfer
// distance with costs 1 and sqrt(2).
// Cost: a bucket queue by the integer part of the distance, served a window
// of keys at a time tile by tile (every step costs at least 1, so a pixel
// served from the lowest bucket is final, and each pixel is expanded about
// once): 8 neighbour reads per expansion, plus a sort of the start values
// that lie more than 511 above the lowest one. Scratch: padded copies of the
// distances (8 bytes per pixel) and of the support (1), and the buckets.
V2D DistanceTransformGray(const V2UC& Support, const V2UC& Start, bool binaire);

// The same with an int Start, whose start values may exceed 254 or be
// negative; Start minus 1 is formed in double (INT_MIN gives -2147483649.0).
V2D DistanceTransformGray(const V2UC& Support, const V2I& Start, bool binaire);

// Exact grey-weighted distance from start pixels chosen on the support
// itself, inside its non-zero pixels (as the two-argument forms):
// 1. M: one marker per significant minimum of Support, HMinima(Support, 1)
//    (morphology/extrema.h);
// 2. B: the watershed lines (morphology/watershed.h, LPE on ints) of the
//    Euclidean distance map Distance(M) (euclidean.h), truncated to ints,
//    flooded from the markers labelled by LabelCC (components/labelling.h);
//    none when there is no marker or when the watershed gives no line image;
// 3. T: DistanceTransformGray(Support, B', false), B' holding the Support
//    value on the line pixels (each starts at its grey value minus 1);
// 4. the markers whose Support value exceeds T there are dropped, the others
//    take their Support value;
// 5. the result: DistanceTransformGray(Support, markers, false), each kept
//    marker starting at its grey value minus 1.
// Returns W x H doubles with the conventions of the two-argument forms; a
// support without any minimum marker (one grey level everywhere, say) gives
// -1.0 outside the support and 1.7976931348623157e+308 inside. A ragged
// Support or one without rows gives an empty result; rows without pixels, as
// many empty rows.
// Cost: the h-minima, a Euclidean distance, a labelling, a watershed and two
// grey-weighted transforms, each linear in the pixels or close to it.
V2D DistanceTransformGray(const V2UC& Support);

// Approximate grey-weighted distance by a fixed number of raster sweeps.
// Every pixel of I is crossed (0 is an ordinary grey level). A step between
// edge neighbours a and b costs sqrt((d * s) * d + 1), d = I_a - I_b as a
// double, with the products in that order; where that is not a number
// (s < 0) the step never lowers anything. D starts at 0.0 on the start
// pixels and 1.7976931348623157e+308 elsewhere; then nbit times (not at all
// when nbit <= 0) four sweeps in this order, each pixel p taking D[q] +
// cost(p, q) from one neighbour q when that is smaller, in place (a value is
// carried along the sweep direction within a sweep): left neighbour, rows
// from the top, columns left to right; the neighbour above, rows from the
// top; the right neighbour, columns right to left; the neighbour below,
// rows from the bottom. Paths that need more turns than 4 * nbit sweeps can
// follow are not found. A constant image gives the city-block distance
// after one iteration.
// Returns W x H doubles. Cost: 4 passes over the image per iteration, at
// most nbit iterations (they stop after one that lowers nothing, which
// changes no value), no scratch beyond the result.
V2D FastGreyDistanceTransform(const V2UC& I, const V2UC& Start, double s, int nbit);

}  // namespace tavrel
