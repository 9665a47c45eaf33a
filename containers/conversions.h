// Conversions between container element types: exact conversions, complex
// parts, stretches to bytes, the difference of two double vectors, and copies
// of a double vector into standard array and list types.
//
// Every function takes its input by const reference, leaves it unchanged and
// returns a new container, of the input's size unless an empty result is
// stated. Sizes are read from row 0 (and plane 0) as in containers.h. A
// ragged input (a row shorter than row 0, a plane with fewer rows than plane
// 0) is never read out of bounds: the missing positions come out as 0 and
// take no part in a stretch's range.
//
// Stretches to bytes.
//   Real stretch: byte = trunc((v - min) * 255.0 / (max - min)) in double
//     precision, min and max taken over the finite values; NaN gives 0,
//     +infinity 255 and -infinity 0. A range too wide for the product to be
//     finite is computed on halved values instead of overflowing.
//   Integer stretch: byte = ((v - min) * 255) / (max - min) with truncating
//     division, computed in 64 bits so that no int range overflows.
//
// Cost: one pass over the input; two for the stretches (range, then map).
#pragma once

#include <list>
#include <vector>

#include "containers.h"

namespace tavrel {

// Exact conversions: integers and bytes become doubles or ints exactly;
// complex results get imaginary part 0.0 unless a second input gives it.
// Empty result when the input has no element (a vector) or a width, height
// or depth of 0, and for the two-input forms also when the second input's
// size (length; width and height) differs from the first's.
VD ToVD(const VI& I);
VD ToVD(const VUC& I);
VCX ToVCX(const VD& Ir);
VCX ToVCX(const VD& Ir, const VD& Ii);
V2D ToV2D(const V2UC& I);
V2D ToV2D(const V2I& I);
V2I ToV2I(const V2UC& I);
V2CX ToV2CX(const V2UC& I);
V2CX ToV2CX(const V2D& I);
V2CX ToV2CX(const V2UC& Ir, const V2UC& Ii);
V2CX ToV2CX(const V2D& Ir, const V2D& Ii);
V3D ToV3D(const V3UC& I);
V3I ToV3I(const V3UC& I);
V3CX ToV3CX(const V3UC& I);
V3CX ToV3CX(const V3D& I);

// Real part, imaginary part and modulus sqrt(re^2 + im^2) of complex
// containers; empty result under the same rule as the exact conversions.
VD GetRe(const VCX& I);
VD GetIm(const VCX& I);
VD GetMod(const VCX& I);
V2D GetRe(const V2CX& I);
V2D GetIm(const V2CX& I);
V2D GetMod(const V2CX& I);

// Doubles to bytes without stretch: above 255.0 gives 255, below 0.0 gives 0,
// anything else is truncated (254.9 gives 254); NaN gives 0. Input's size.
V2UC ToV2UC_no_normalization(const V2D& I);

// Real stretch to bytes (see above): the minimum becomes 0, the maximum 255.
// A constant input (or one without a finite value) gives zeros of the
// input's size, except for the volume, which then gives an empty volume (as
// it does for a width, height or depth of 0).
VUC ToVUC(const VD& I);
V2UC ToV2UC(const V2D& I);
V3UC ToV3UC(const V3D& I);

// Integer stretch to bytes (see above); a constant input gives zeros of the
// input's size.
V2UC ToV2UC(const V2I& I);
V3UC ToV3UC(const V3I& I);
V2UC Rescale(const V2UC& I);
V3UC Rescale(const V3UC& I);

// Integer stretch over the range of the masked pixels (Mask not 0) only,
// applied to every pixel of I and clamped to 0..255: pixels outside the mask
// below the masked minimum give 0, above the masked maximum 255.
// Mask is expected to have the size of I; a pixel of I that Mask does not
// cover counts as unmasked. A mask that selects no pixel, or a constant
// masked range, gives zeros of I's size.
V2UC ToV2UCwithMask(const V2I& I, const V2UC& Mask);

// Element-wise difference A[i] - B[i] when both are non-empty and of the same
// length; otherwise a copy of A.
// VD is std::vector<double>, so argument-dependent lookup searches namespace
// std, not tavrel: call it from inside namespace tavrel or after
// `using tavrel::operator-;`.
VD operator-(const VD& A, const VD& B);

// Copies of a double vector, order kept; empty for an empty input.
// ToCLIArray gives a contiguous array that owns its doubles and knows its
// length (std::vector: usable with .data() and .size() for C interfaces and
// with every standard algorithm); ToList gives a std::list.
std::vector<double> ToCLIArray(const VD& I);
std::list<double> ToList(const VD& I);

}  // namespace tavrel
