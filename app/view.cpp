// The annotated view: false-colour doubled image, periodic lobe marks,
// maximum crosses and the measures in glow text.
#include "view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../io/glow.h"
#include "output.h"

namespace tavrel {

namespace {

// Gap in pixels between the lobe's box (or the maximum) and the text.
constexpr int kTextGap = 4;

bool Rectangular(const V2UC& im, int W) {
  return std::all_of(im.begin(), im.end(), [W](const VUC& row) { return static_cast<int>(row.size()) == W; });
}

// The glow colours of I, laid twice side by side.
void PaintDoubled(const V2UC& I, int W, Surface& view) {
  VUC R, G, B;
  CreateLUTGlow(R, G, B);
  // One table of whole pixels, then each row of the left copy from it and
  // the right copy as a copy of the left one.
  uint8_t rgb[256][3];
  for (int i = 0; i < 256; ++i) rgb[i][0] = R[i], rgb[i][1] = G[i], rgb[i][2] = B[i];
  const std::size_t half = 3 * static_cast<std::size_t>(W);
  for (int y = 0; y < GetH(I); ++y) {
    const uint8_t* in = I[y].data();
    uint8_t* left = view.row(y);
    for (int x = 0; x < W; ++x) std::memcpy(left + 3 * x, rgb[in[x]], 3);
    std::memcpy(left + half, left, half);
  }
}

// Positions are taken as 64-bit integers: a lobe and its copies one period
// away reach beyond the int range on the widest views.

void SetClipped(Surface& view, int64_t x, int64_t y, Colour c) {
  if (x >= 0 && y >= 0 && x < view.width() && y < view.height())
    view.Set(static_cast<int>(x), static_cast<int>(y), c);
}

// The sides of the box [X0, X1] x [Y0, Y1], inclusive, clipped to the view.
void DrawBox(Surface& view, int64_t X0, int64_t X1, int64_t Y0, int64_t Y1, Colour c) {
  for (int64_t x = std::max<int64_t>(X0, 0); x <= X1 && x < view.width(); ++x) {
    SetClipped(view, x, Y0, c);
    SetClipped(view, x, Y1, c);
  }
  for (int64_t y = std::max<int64_t>(Y0, 0); y <= Y1 && y < view.height(); ++y) {
    SetClipped(view, X0, y, c);
    SetClipped(view, X1, y, c);
  }
}

// The contour of the lobe mask placed with its top-left pixel at (X0, Y0):
// the mask pixels with a direct neighbour outside the mask (outside the box
// is outside the lobe), clipped to the view.
void DrawContour(Surface& view, const V2UC& mask, int64_t X0, int64_t Y0, Colour c) {
  const int w = GetW(mask), h = GetH(mask);
  const auto in = [&](int u, int v) { return u >= 0 && v >= 0 && u < w && v < h && mask[v][u] != 0; };
  for (int v = 0; v < h; ++v) {
    for (int u = 0; u < w; ++u) {
      if (in(u, v) && !(in(u - 1, v) && in(u + 1, v) && in(u, v - 1) && in(u, v + 1))) {
        SetClipped(view, X0 + u, Y0 + v, c);
      }
    }
  }
}

void DrawCross(Surface& view, int64_t x, int64_t y, Colour c) {
  for (int d = -kViewMaximumArm; d <= kViewMaximumArm; ++d) {
    SetClipped(view, x + d, y, c);
    SetClipped(view, x, y + d, c);
  }
}

// Where the text goes: right of the anchor [X0, X1] x [Y0, ...] when its ink
// and outline fit in the view there, else left of it; its top level with Y0;
// then moved inside the view as far as it fits.
void PlaceText(const TextBox& ink, int64_t X0, int64_t X1, int64_t Y0, int viewW, int viewH, int& cx,
               int& cy) {
  // Ink plus the one-pixel outline, relative to (cx, cy).
  const int64_t left = int64_t{ink.x} - 1, top = int64_t{ink.y} - 1;
  const int64_t width = int64_t{ink.width} + 2, height = int64_t{ink.height} + 2;
  int64_t x = X1 + 1 + kTextGap - left;
  if (x + left + width > viewW) x = X0 - kTextGap - (left + width);
  int64_t y = Y0 - top;
  // Inside the view: the right and bottom edges first, so that a text larger
  // than the view keeps its beginning in sight.
  x = std::max(std::min(x, viewW - (left + width)), -left);
  y = std::max(std::min(y, viewH - (top + height)), -top);
  cx = static_cast<int>(x);
  cy = static_cast<int>(y);
}

std::string MeasuresText(const LobeMeasures& m, const NumberConventions& conventions) {
  const std::vector<std::string> fields = ExportFields(m, conventions);
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += '\n';
    text += kExportColumns[i];
    text += ' ';
    text += fields[i];
  }
  return text;
}

}  // namespace

Surface LobeView(const V2UC& I, const LobeResult& lobe, const NumberConventions& conventions) {
  const int W = GetW(lobe.red), H = GetH(lobe.red);
  if (W == 0 || H == 0 || GetW(I) != W || GetH(I) != H || !Rectangular(I, W)) return {};
  if (W > std::numeric_limits<int>::max() / 2) return {};
  Surface view(2 * W, H);
  if (view.empty()) return view;
  PaintDoubled(I, W, view);

  // The lobe and the maximum are drawn when the result holds them, placed
  // in the view (a result made by hand may hold anything).
  const LobeMeasures& m = lobe.measures;
  const auto within = [](double v, int limit) { return v >= 0 && v < limit && v == std::floor(v); };
  const bool found = !lobe.lobe.empty() && Rectangular(lobe.lobe, GetW(lobe.lobe)) &&
                     within(m.XPosition, 2 * W) && within(m.YPosition, H) &&
                     within(m.RadialDeviation, 2 * W) && within(m.TangentialDeviation, H);
  const bool hasMaximum = lobe.x0 >= 0 && lobe.x0 < W && lobe.y0 >= 0 && lobe.y0 < H;
  int64_t X0 = 0, X1 = 0, Y0 = 0;
  if (found) {
    X0 = static_cast<int64_t>(m.XPosition);
    X1 = X0 + static_cast<int64_t>(m.RadialDeviation);
    Y0 = static_cast<int64_t>(m.YPosition);
    const int64_t Y1 = Y0 + static_cast<int64_t>(m.TangentialDeviation);
    // The lobe where it was measured, and its copies one period away.
    for (const int64_t shift : {-int64_t{W}, int64_t{0}, int64_t{W}}) {
      DrawBox(view, X0 + shift, X1 + shift, Y0, Y1, kViewBox);
    }
    for (const int64_t shift : {-int64_t{W}, int64_t{0}, int64_t{W}}) {
      DrawContour(view, lobe.lobe, X0 + shift, Y0, kViewContour);
    }
  } else if (hasMaximum) {
    X0 = lobe.x0 - kViewMaximumArm;
    X1 = lobe.x0 + kViewMaximumArm;
    Y0 = lobe.y0 - kViewMaximumArm;
  }
  if (hasMaximum) {
    DrawCross(view, lobe.x0, lobe.y0, kViewMaximum);
    DrawCross(view, int64_t{lobe.x0} + W, lobe.y0, kViewMaximum);
  }

  const std::string text = MeasuresText(m, conventions);
  const Font font = LabelFont();
  int cx = 0, cy = 0;
  PlaceText(MeasureText(text, font), X0, X1, Y0, view.width(), view.height(), cx, cy);
  AffichageLueurExterne(view, text, font, kWhite, cx, cy);
  return view;
}

Surface LobeView(const V2UC& I, const LobeResult& lobe) {
  return LobeView(I, lobe, NumberConventions::Current());
}

bool WriteLobeView(const V2UC& I, const LobeResult& lobe, const std::string& fnPNG) {
  const Surface view = LobeView(I, lobe);
  return !view.empty() && SurfaceToPng(view, fnPNG);
}

}  // namespace tavrel
