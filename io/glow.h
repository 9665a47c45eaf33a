// Display aids: outlined ("glow") text drawn on a surface, readable on any
// background, and the two glow colour tables for showing byte images in false
// colour, with the function that applies a table.
//
// Fonts: a family name, a size in points at 96 dots per inch (pixels per em =
// points x 96 / 72, so 9.75 points are 13 pixels), bold and italic. The family
// is resolved through fontconfig: the installed face that fontconfig matches
// best to the family, weight and slant. "Arial Narrow" resolves to Arial
// Narrow when it is installed and else to its metric-compatible substitute
// Liberation Sans Narrow (Debian fonts-liberation); any family that is not
// installed falls back to fontconfig's best match (a regular face asked to be
// bold is emboldened). With no font installed at all nothing is drawn, and the
// drawing functions still return true.
//
// Text layout: `str` is UTF-8 (malformed sequences are drawn as U+FFFD); "\n"
// starts a new line (a "\r" before it is dropped). (cx, cy) is the top-left
// corner of the layout box: line k has its baseline at cy + ascent + k x line
// height (the font's ascent and line height, rounded to whole pixels) and
// starts at x = cx. Each character is drawn with its glyph in the resolved
// face and advanced by its hinted advance width; there is no kerning, no
// shaping of complex scripts and no fallback to other faces for characters
// the face lacks (they show as its missing-glyph box).
//
// Rendering: glyph outlines are hinted and rasterised without anti-aliasing
// (by cairo over FreeType), so a pixel is either covered by a glyph or not;
// drawing sets each covered pixel to the solid colour. Drawing is clipped to
// the surface: a text partly or wholly outside changes only the pixels it
// covers inside. Equal calls give equal pixels.
#pragma once

#include <string>

#include "../containers/containers.h"
#include "surface.h"

namespace tavrel {

// A font as asked for; see the top of this header for how it is resolved.
struct Font {
  std::string family;    // fontconfig family name; empty: fontconfig's default face
  double points = 9.75;  // em size in points at 96 dpi; not above 0 (or not finite): nothing is drawn
  bool bold = false;
  bool italic = false;
};

// The font of the short forms of AffichageLueurExterne: "Arial Narrow", bold,
// 9.75 points.
Font LabelFont();

// The face a font resolves to on this machine.
struct ResolvedFont {
  std::string family;  // e.g. "Liberation Sans Narrow"; empty when no font is installed
  std::string style;   // e.g. "Bold"
  std::string file;    // path of the font file
};

// Which installed face draws `Ft` (see the top of this header).
// Cost: one fontconfig match.
ResolvedFont ResolveFont(const Font& Ft);

// A rectangle of pixels relative to the text's position (cx, cy): columns
// cx + x .. cx + x + width - 1, rows cy + y .. cy + y + height - 1.
struct TextBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Whether the box holds no pixel.
  bool empty() const { return width <= 0 || height <= 0; }
  // Equal when position and size are.
  friend bool operator==(const TextBox&, const TextBox&) = default;
};

// The ink box of `str` in the font `Ft`: the smallest rectangle holding every
// pixel that drawing the text at (cx, cy) covers (before the outline, which
// adds one pixel on each side), relative to (cx, cy). Empty (all zero) when
// the text covers no pixel (empty text, spaces only, no usable font or size).
// Boxes beyond the int range are clamped to it.
// Cost: one layout and one rasterisation of the text.
TextBox MeasureText(const std::string& str, const Font& Ft);

// Draws `str` with a one-pixel black outline: the text in solid black at
// (cx - 1, cy), then at (cx + 1, cy), then at (cx, cy - 1), then at
// (cx, cy + 1), then in solid `col` at (cx, cy) over the four black copies.
// The outline is thus black at every pixel that the text shifted by one pixel
// left, right, up or down covers and the text itself does not.
// Positions: (cx, cy) is the top-left corner of the layout box (see above);
// any int values, also far outside the surface.
// Returns true, also when nothing is drawn (empty text, empty surface, text
// outside the surface, no usable font or size).
// Cost: one layout and one rasterisation of the part of the text that falls
// on the surface, then five passes over that part.
bool AffichageLueurExterne(Surface& g, const std::string& str, const Font& Ft, Colour col, int cx, int cy);

// The same in white.
bool AffichageLueurExterne(Surface& g, const std::string& str, const Font& Ft, int cx, int cy);

// The same in white with the font "Arial Narrow", bold, 9.75 points (LabelFont).
bool AffichageLueurExterne(Surface& g, const std::string& str, int cx, int cy);

// The glow colour table: R, G, B replaced by 256 entries each, entry i the
// colour of grey value i, in integer arithmetic with truncating division:
//   i = 0..149    R = 225,                        G = (225 x i) / 150, B = i / 2
//   i = 150..255  R = 225 + (30 x (i - 150)) / 105, G = R,            B = 75 + (180 x (i - 150)) / 105
// A ramp from red (225, 0, 0) through yellow to white (255, 255, 255), without
// a jump between 149 (225, 223, 74) and 150 (225, 225, 75); every component
// is non-decreasing in i.
void CreateLUTGlow(VUC& R, VUC& G, VUC& B);

// The reversed glow table: entry i is entry 255 - i of the glow table (entry 0
// white, entry 255 (225, 0, 0)); R, G, B replaced by 256 entries each.
void CreateLUTInvGlow(VUC& R, VUC& G, VUC& B);

// A byte image in false colour: the planes of the colour table (R, G, B)
// applied to I, by byte position as in io/bmp.h, so that V2UCToBmp(TR, TG,
// TB, fnOUT) and Surface(TR, TG, TB) show the table's colours:
//   TR[y][x] = B[I[y][x]] (blue), TG[y][x] = G[I[y][x]], TB[y][x] = R[I[y][x]] (red).
// Expects: I rectangular; R, G, B of at least 256 entries (entries beyond 255
// are not used).
// Returns: three images of I's size (previous contents replaced).
// Degenerate input: a table of fewer than 256 entries, or an I without rows,
// of width 0 or with a row shorter than row 0, gives three images without
// rows; rows longer than row 0 are read up to its width.
// Cost: one pass over I per plane.
void ApplyLUT(const V2UC& I, const VUC& R, const VUC& G, const VUC& B, V2UC& TR, V2UC& TG, V2UC& TB);

}  // namespace tavrel
