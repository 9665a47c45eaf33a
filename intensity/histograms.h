// Grey-level histograms and thresholds.
//
// Images are [y][x] with the width W read from row 0 and the height H the
// number of rows (a volume's W and H from its first plane). A ragged input
// (a row shorter than row 0) is never read out of bounds: histograms count
// the pixels that exist inside W x H, image results are W x H with 0 where
// the input has no pixel. An image without rows gives empty images and
// all-zero histograms.
//
// Threshold classes. A threshold list s(0) .. s(n-1) (sorted ascending by the
// operations on their own copy; duplicates allowed) splits the grey values
// into n + 1 classes: a value v is in class c(v) = the number of thresholds
// <= v, so class 0 holds v < s(0) and class n holds v >= s(n-1). Thresholds
// are compared with the byte value in their own type: an int threshold above
// 255 admits no pixel to the classes above it, one of 0 or below admits every
// pixel.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Histogram of a byte image (volume): 256 counts, entry g the number of
// pixels (voxels) of value g. Cost: one pass.
VI Histo(const V2UC& T);
VI Histo(const V3UC& T);

// Histogram of an int image over 0..65535: 65536 counts; values outside that
// range are not counted. Cost: one pass.
VI Histo16bits(const V2I& T);

// Colour histograms. The grey of a pixel is (R + G + B) / 3, truncated.
// The channels must have the same width and height (read from row 0 and the
// number of rows). The seven-argument form fills HH with the grey histogram
// and HR, HG, HB with the channel histograms, each resized to 256, and
// returns true; on a size mismatch it returns false and leaves the outputs
// untouched. The three-argument form returns the grey histogram, or an empty
// VI on a size mismatch. Cost: one pass.
bool Histo(const V2UC& R, const V2UC& G, const V2UC& B, VI& HH, VI& HR, VI& HG, VI& HB);
VI Histo(const V2UC& R, const V2UC& G, const V2UC& B);

// Multi-level threshold of a byte image: every pixel becomes the level of its
// class (see Threshold classes above). The levels, by type:
//   1: the class mean, truncated; 0 for an empty class;
//   2: the class mode, the smallest grey on ties; 0 for an empty class;
//   any other value (fixed levels): with step = 256 / n taken as a byte
//      (0 once n > 256), class 0 gives 0, class k (1 <= k < n) gives
//      k * step and class n gives 255. With one threshold t this is the
//      binary mask 255 where v >= t, 0 elsewhere.
// The list is taken by value and sorted there; the caller's list is not
// reordered. The VI form compares the int thresholds as ints (256 selects no
// pixel, 0 or below every pixel); the int form is the VI form with one
// threshold.
// Returns a W x H image; an empty list gives a copy of I.
// Cost: one pass (two for types 1 and 2) with a 256-entry level table.
V2UC Thr(const V2UC& I, VUC _s, int type);
V2UC Thr(const V2UC& I, VI _s, int type);
V2UC Thr(const V2UC& I, int _s, int type);

// Single-level threshold of a double image: val0 where v <= s, val1
// elsewhere, NaN included. Returns a W x H image. Cost: one pass.
V2D Thr(const V2D& I, double s, double val0, double val1);

// Colour rendering of a multi-level threshold into three byte planes
// resized to W x H.
// With no threshold the planes are copies of T. Otherwise, for a pixel of
// value v: the top class (v >= s(n-1)) is the light grey v / 3 + 170; class
// k + 1 for k = 0..15 (s(k) <= v < s(k+1)) is entry k of a fixed table of 16
// colours scaled by (v / 2 + 100) / 255; class 0 and the classes beyond the
// sixteenth colour are the halved grey v / 2. All arithmetic is integer,
// truncated. The thresholds are compared as ints, as in Thr.
// Cost: one pass with three 256-entry tables.
void ThrCouleur(const V2UC& T, const VI& _s, V2UC& IR, V2UC& IG, V2UC& IB);
void ThrCouleur(const V2UC& T, const VUC& _s, V2UC& IR, V2UC& IG, V2UC& IB);

}  // namespace tavrel
