// Regional extrema and h-maxima of images and signals.
//
// The h-maxima compare an image I with its reconstruction R of I - h under I
// (RecMorpho, reconstruction.h, whose running maximum starts at 0): the depth
// D = I - R lies between 0 and h; D = h on the tops of the maxima that rise at
// least h above everything they connect to (for the highest maximum, above
// 0), D > 0 on a dome around every maximum, D = 0 elsewhere. The minima forms
// invert the data (Inv, intensity/transforms.h) and call the maxima forms.
//
// Connectivity: 8 in two dimensions (|dx| <= 1 and |dy| <= 1), the two
// adjacent samples in one dimension. Border rule: only positions inside the
// image are neighbours. Marker results are byte images of the input's size
// holding 255 on marked pixels and 0 elsewhere. Inputs are not modified.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// One marker pixel per significant maximum of a byte image.
// Result: for every 8-connected dome (pixels with D > 0) that holds at least one
// pixel at depth h, one 255 pixel at the truncated mean position of those
// pixels (x = sum of x / count, y = sum of y / count, integer division); the
// marker need not lie on the top when the top is not convex. Domes of maxima
// lower than h give no marker.
// Expects h in 1 .. 254. Returns a W x H image.
// Fallbacks: a copy of I when h is outside 1 .. 254, or when I has no pixel
// or is ragged (a row whose length differs from row 0).
// Cost: one reconstruction, one labelling (components/labelling.h) of the
// domes and three linear passes; 64-bit position sums.
V2UC HMaxima(const V2UC& I, int h);

// One marker pixel per significant minimum: HMaxima(Inv(I), h), with Inv the
// byte complement 255 - v. Fallbacks as HMaxima's (a copy of Inv(I)).
V2UC HMinima(const V2UC& I, int h);

// Tops of the maxima of a double image that rise at least h.
// Result: 255 where I - R >= h * 0.99999 with R the reconstruction of I - h
// (not clamped) under I, 0 elsewhere (a difference that is not a number gives
// 0). Any h is accepted: h <= 0 marks every pixel where I - R is at least
// h * 0.99999, which is every pixel whose value is a number.
// Returns a W x H image; an image with no rows for an input with no rows.
// Cost: one reconstruction and one linear pass.
V2UC HMaxima(const V2D& I, double h);

// Regional maxima: 255 on the pixels of the maximal 8-connected plateaus with
// no neighbour above them, at values above 0; 0 elsewhere (a plateau at 0 or
// below is never marked). Computed as the pixels where IM differs from the
// reconstruction of IM - 1 (where IM > 0; IM elsewhere) under IM. h only gates
// the operation: the result is the same for every h that passes.
// Returns a W x H image.
// Fallbacks: bytes: a copy of IM when h is outside 1 .. 254; ints: an image
// with no rows when h <= 0. A ragged input gives no marker (its
// reconstruction is a copy of it).
// Cost: one reconstruction and two linear passes.
V2UC HMaximaAll(const V2UC& IM, int h);
V2UC HMaximaAll(const V2I& IM, int h);

// Positions of the significant maxima of a signal, as fractional indices.
// With m = min(1000000000.0, smallest sample) (NaN samples skipped), C = _tab
// - m + 1.0 and R the reconstruction of C - prec under C: a run of samples
// with depth C - R >= prec * 0.9999999 opens at its first such sample, takes
// in those samples (samples of intermediate depth neither join nor close
// it), and closes at the next sample of depth exactly 0, which appends the
// mean index of the run's deep samples. A run still open at the end of the
// signal is not reported.
// Returns the positions in increasing order; empty for an empty signal.
// Cost: one reconstruction and two linear passes.
VD HMaxima(const VD& _tab, double prec);

// Positions of the significant minima: HMaxima(Inv(I), prec), with Inv the
// negated signal (a signal of fewer than two samples is taken unchanged).
VD HMinima(const VD& I, double prec);

// Maxima of a signal: with d1 = I(i - 1) - I(i) and d2 = I(i) - I(i + 1) for
// i from 1 to n - 2, sample i is reported when d1 < 0 and d2 >= 0 (a rise
// into i, then no rise) or d1 > 0 and d2 = 0 (a fall into i, then flat),
// which starts a stretch; while the stretch stays flat (d1 = 0) every further
// sample is reported; any other sample ends the stretch. A plateau is thus
// reported in full from its first sample on, and so is a flat stretch
// entered by a fall. The first and last samples are never reported.
// Returns the indices in increasing order; empty for fewer than three
// samples. Cost: one pass.
VI Maxima(const VD& I);

// Minima of a signal: Maxima(Inv(I)), with Inv the negated signal.
VI Minima(const VD& I);

}  // namespace tavrel
