// Value range and point transforms: extreme values, complement, contrast
// stretch, alignment of byte profiles, sliding-window maxima.
//
// Images are [y][x] with the width read from row 0 and the height the number
// of rows (a volume's from plane 0). Inputs are taken by const reference and
// left unchanged, except by DynamiqueCorrection. A ragged input (a row shorter
// than row 0) is never read out of bounds: its missing pixels are ignored by
// the extreme values and come out as 0 in image results.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Largest / smallest pixel value.
// Expects an image with at least one pixel; gives 0 for an image without
// pixels. The double forms skip NaN values (a NaN never becomes the result
// while any pixel is a number) and give NaN only when every pixel is NaN.
// Cost: one pass.
int ValMax(const V2UC& I);
int ValMax(const V2I& I);
double ValMax(const V2D& I);
int ValMin(const V2UC& I);
int ValMin(const V2I& I);
double ValMin(const V2D& I);

// Complement.
// Bytes (image or volume): 255 - v. Integers and doubles: ValMax(I) - v, so
// the largest value becomes 0 and the result is not negative; an int result
// beyond the int range (value range wider than 2^31 - 1) saturates at
// 2147483647, which keeps the order of the values. NaN stays NaN.
// Returns an image (volume) of the input's size; empty for an input without
// rows. Cost: one pass (two for the int and double forms).
V2UC Inv(const V2UC& I);
V3UC Inv(const V3UC& I);
V2I Inv(const V2I& I);
V2D Inv(const V2D& I);

// Negated signal, -v for every sample; a signal of fewer than two samples is
// returned unchanged.
VD Inv(const VD& I);

// Contrast stretch of a byte image to 0..255, in place.
// Every pixel v of I becomes trunc((v - smallest) * 255.0 / (largest -
// smallest)): the smallest value becomes 0, the largest 255.
// Returns a copy of the stretched I (equal to I on return). A constant or
// empty image is left unchanged and returned as it is.
// Cost: two passes.
V2UC DynamiqueCorrection(V2UC& I);

// Alignment of the profile A on the profile ref by the shift of least mean
// absolute difference.
// Every shift s from -(n / 2) to n / 2 - 1 is tried (n the common length);
// the mean of |ref(i) - A(i + s)| is taken over the positions i with
// 0 < i + s < n (position 0 of A is never used). The shift with the smallest
// mean wins, the most negative one on ties; a shift without any such position
// does not compete.
// Returns result(i) = A(i + best) where 0 < i + best < n, 0 elsewhere, and
// leaves in score the mean of the best shift (0.0 when no shift has a term,
// which happens for n < 2). Profiles of different lengths: A is returned and
// score is not touched.
// Cost: O(n^2).
VUC MiseEnCorrespondanceL1(const VUC& ref, const VUC& A, double& score);
VUC MiseEnCorrespondanceL1(const VUC& ref, const VUC& A);

// Sliding-window maxima.
// Entry k, for k = 0 .. n - w, is the largest of a(k) .. a(k + w - 1); the
// last w - 1 entries keep the input values. A signal of at most one sample,
// or a window length outside 1..n, gives a copy of a.
// Cost: O(n) whatever w (monotone queue: each index enters and leaves once).
VD StreamMax(const VD& a, int w);

}  // namespace tavrel
