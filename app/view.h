// The annotated view of one lobe analysis: what was measured, at a glance.
// Unlike the overlay (app/output.h), which shows the input dimmed with the
// marks that fall inside it, the view shows the doubled image in which the
// lobe is measured, with the whole lobe and its whole box even where the lobe
// crosses the left/right edge of the input, and the measures written beside it.
//
// The view is a 2W x H RGB picture (W x H the input's size), drawn in this order:
//  - the input I laid twice side by side (the doubled image D of app/lobe.h),
//    each grey value in the colour of the glow table (CreateLUTGlow: red for
//    dark through yellow to white for bright);
//  - the lobe's bounding box in green (kViewBox): the sides of columns
//    XPosition .. XPosition + RadialDeviation and rows YPosition ..
//    YPosition + TangentialDeviation, as the overlay draws them, but whole;
//  - the lobe's contour in cyan (kViewContour): the pixels of the lobe that
//    its erosion by the five-pixel cross removes (a lobe pixel with a direct
//    neighbour outside the lobe), all of them;
//  - the box and the contour are drawn again W columns to the left and to the
//    right, clipped to the view: the input is periodic, so each copy of it in
//    the view shows the lobe where it lies in the input, including the part
//    beyond the edge;
//  - the maximum (x0, y0) and its copy (x0 + W, y0) as blue crosses
//    (kViewMaximum) with arms of kViewMaximumArm pixels;
//  - the six measures of the export table's row, one per line ("Pole 1",
//    "Distance 70.00", "RadialDeviation 41", ...; numbers as in the table,
//    app/output.h), in white glow text (io/glow.h, LabelFont) beside the lobe:
//    to the right of its box when the text fits in the view there, else to
//    its left, the text's top level with the box's top, and moved inside the
//    view where it would leave it (as far as it fits). Without a lobe the
//    text stands beside the maximum, without a maximum at the top-left corner.
#pragma once

#include <string>

#include "../containers/containers.h"
#include "../io/numbers.h"
#include "../io/surface.h"
#include "lobe.h"

namespace tavrel {

inline constexpr Colour kViewBox{0, 255, 0};
inline constexpr Colour kViewContour{0, 255, 255};
inline constexpr Colour kViewMaximum{0, 0, 255};
inline constexpr int kViewMaximumArm = 3;

// The annotated view of the analysis `lobe` of the image I (AnalyseLobe(I,
// fs1)), laid out as above, the measures written under `conventions`.
// Expects: I the analysed image (its size that of the result's planes).
// Returns: a 2W x H surface.
// Degenerate input: an empty result (an unusable I), an I whose size differs
// from the result's planes, or a view beyond the surface size cap (2^30
// pixels) gives the empty surface.
// Cost: one pass over the view, plus the lobe's box and the text.
Surface LobeView(const V2UC& I, const LobeResult& lobe, const NumberConventions& conventions);

// The same under the current conventions of the process locale.
Surface LobeView(const V2UC& I, const LobeResult& lobe);

// Writes LobeView(I, lobe) as a PNG file at fnPNG (SurfaceToPng: an existing
// file is replaced only once the new one is complete). Returns false, writing
// nothing, when the view is empty; false when the file cannot be written
// (empty path, missing folder, no write access); else true.
bool WriteLobeView(const V2UC& I, const LobeResult& lobe, const std::string& fnPNG);

}  // namespace tavrel
