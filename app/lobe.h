// The lobe stage of the program: reading the polar input image, isolating its
// brightest lobe across the periodic left/right edge, measuring it, and
// preparing the three planes of the overlay picture.
//
// Geometry: the input I is W x H, indexed [y][x]; its columns run around a
// full turn, so column W - 1 is followed by column 0. The stage works on the
// doubled image D (2W x H, D[y][x] = D[y][x + W] = I[y][x]) so that a lobe
// crossing the right edge of I is whole in D when it starts in the left copy.
// Components are 8-connected throughout.
#pragma once

#include <string>

#include "../containers/containers.h"

namespace tavrel {

// The five measurements of the lobe, in pixels, in the order of the export
// table's columns after "Pole".
//   Distance             row y0 of the first maximum of I; -1 when I has no pixel above 0
//   RadialDeviation      largest minus smallest column of the lobe, at least 1
//   TangentialDeviation  largest minus smallest row of the lobe, at least 1
//   XPosition            smallest column of the lobe, counted in D (0 <= XPosition < 2W)
//   YPosition            smallest row of the lobe
// Sentinels for the four last: -2 when I has no pixel above 0, -1 when a
// maximum exists but no lobe is left after the border clearing.
struct LobeMeasures {
  double Distance = -1;
  double RadialDeviation = -2;
  double TangentialDeviation = -2;
  double XPosition = -2;
  double YPosition = -2;
};

// What the lobe stage hands to the output stage: the overlay planes named by
// colour (each W x H) and the measurements; and, for views of the analysis,
// where the maximum and the lobe lie.
struct LobeResult {
  V2UC red;
  V2UC green;
  V2UC blue;
  LobeMeasures measures;
  // The first maximum (x0, y0) of I (x0 < W); -1, -1 when I has no pixel above 0.
  int x0 = -1;
  int y0 = -1;
  // The lobe L within its box in D: lobe[y][x] is 255 where the pixel
  // (XPosition + x, YPosition + y) of D belongs to L, else 0; of
  // (RadialDeviation + 1) x (TangentialDeviation + 1) pixels, the box that the
  // overlay draws. Empty when there is no lobe.
  V2UC lobe;
};

// Isolates and measures the brightest lobe of a polar image.
//
// Definition, in the order of computation:
//  - planes: red = green = blue = I >> 1 (the input dimmed to half);
//  - maximum: the first pixel (x0, y0) of the strictly increasing raster scan
//    of I from the value 0 (first row first, then first column); m its value;
//  - m = 0: Distance -1, the four others -2, planes as above and nothing marked;
//  - threshold t = trunc(m x fs1) as an int (computed in double; values beyond
//    the int range and a NaN fs1 are clamped first: t > 255 selects no pixel,
//    t <= 0 every pixel, NaN counts as 0); mask = Thr(D, t, 0) (255 where D >= t);
//  - BorderKill of the mask (objects touching row 0, row H - 1, column 0 or
//    column 2W - 1 of D are removed);
//  - lobe L = RecMorpho(cleared mask, seed 255 at (x0, y0)); when empty, once
//    more with the seed at (x0 + W, y0) instead (a lobe that crossed the left
//    edge: its copy joined at column W lies inside D);
//  - contour: the pixels of L that Erode(L, SEDisk(1), -1, -1) removes, at
//    columns x < W only: each plane value below 128 there is doubled;
//  - box: entry 0 of DiamFerretCC(L): RadialDeviation = dh, TangentialDeviation
//    = dv, XPosition = x1, YPosition = y1; all four -1 when L is empty;
//  - marker: red at (x0, y0) = 255;
//  - box lines (only with a lobe), green = 255 on columns X0..X1 of rows Y0 and
//    Y1 and on rows Y0..Y1 of columns X0 and X1, where X0 = XPosition,
//    X1 = X0 + RadialDeviation, Y0 = YPosition, Y1 = Y0 + TangentialDeviation;
//    sides at columns W and beyond (or rows H and beyond) are not drawn and
//    nothing wraps to the left edge.
// Expects: I rectangular with W, H >= 1; any fs1.
// Returns: the three W x H planes, the measurements, the maximum (x0, y0) and
// the lobe within its box.
// Degenerate input: an I without rows, of width 0, of width above INT_MAX / 2
// (D could not be indexed) or with rows of unequal lengths gives empty planes
// and the no-maximum sentinels (-1, -2, -2, -2, -2), with no maximum and no lobe.
// Cost: a few linear passes over D (threshold, border clearing by labelling);
// the reconstruction, erosion and box only when the maximum lies in the
// cleared mask. Peak memory about 3.5 bytes per pixel of D beyond I and the
// result.
LobeResult AnalyseLobe(const V2UC& I, double fs1);

// Exit code of the program when its input image cannot be used.
constexpr int kExitInputImage = -3;

// Why the input image of the program could or could not be read.
enum class LobeInput {
  kRead,         // decoded into an image of at least 1 x 1
  kNoPath,       // the path is empty
  kMissing,      // nothing exists at the path
  kNotAFile,     // the path names a folder or another non-regular file
  kUndecodable,  // no decoder accepts the file (or it cannot be opened)
  kEmptyImage,   // the file decodes to an image without pixels
  kTooLarge,     // the picture is beyond the size limit of the picture readers
  kOutOfMemory,  // memory ran out while decoding it
};

// Reads the program's input image as one byte plane: BmpToV2UC(fnIN, 3), that
// is the mean of the three colour components rounded down (24- and 32-bit
// pictures) or the palette index (8-bit palette pictures); first page of a TIFF.
// Returns kRead and sets I on success; any other value leaves I empty.
// `readAsZeros`, when given, is set to whether the picture is in a pixel
// layout that is not converted (1-, 4- and 16-bit BMP, for one), so that I
// is all zeros whatever the file shows; false unless kRead.
// Cost: one decoding of the file.
LobeInput ReadLobeImage(const std::string& fnIN, V2UC& I, bool* readAsZeros = nullptr);

// A one-line English description of a reading outcome ("cannot decode the
// input image"), for the program's error message.
const char* LobeInputMessage(LobeInput status);

}  // namespace tavrel
