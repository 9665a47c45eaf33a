// Glow text: font resolution through fontconfig, layout and rasterisation
// with cairo, and the outlined composition onto the surface.
//
// Phases of one drawing:
//  1. resolve the font (fontconfig match) and make a cairo scaled font of its
//     pixel size, hinted, without anti-aliasing;
//  2. lay out the glyphs of every line relative to (cx, cy), each with a
//     conservative ink box;
//  3. rasterise the coverage of the text drawn at (cx, cy), in tiles of at
//     most kTile x kTile pixels, over the part of the ink that can reach the
//     surface (one pixel beyond its edges, for the shifted copies);
//  4. compose: every covered pixel shifted left, right, up and down is set to
//     black, then every covered pixel to the colour. The four black copies
//     are all drawn before the coloured one, so the tiles are rasterised once
//     per pass.
// The surface itself never becomes a cairo surface: the text is rasterised
// into small A8 masks, so surfaces of any size and positions far outside
// them stay within cairo's coordinate range.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "detail/utf8.h"
#include "glow.h"

namespace tavrel {

namespace {

constexpr double kDotsPerInch = 96.0;
constexpr int64_t kTile = 1024;
// Coordinates are kept far inside the range of int64 and of exact doubles.
constexpr double kCoordinateLimit = 1e15;

// Owners of fontconfig and cairo objects, released by their library's function.
template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* p) const {
    Release(p);
  }
};
template <class T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;
using Pattern = Owned<FcPattern, FcPatternDestroy>;
using ScaledFont = Owned<cairo_scaled_font_t, cairo_scaled_font_destroy>;

double PixelsPerEm(const Font& Ft) { return Ft.points * kDotsPerInch / 72.0; }

bool UsableSize(const Font& Ft) {
  const double px = PixelsPerEm(Ft);
  return std::isfinite(px) && px > 0.0 && px < kCoordinateLimit;
}

// "Arial Narrow", however spelt (fontconfig compares family names without
// case and spaces).
bool IsArialNarrow(std::string_view family) {
  std::string folded;
  for (const char c : family) {
    if (c != ' ') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded == "arialnarrow";
}

// The installed face fontconfig matches best to the font; null when no font
// is installed. Arial Narrow is asked for first and its metric-compatible
// substitute second, so that the substitute is found whatever fontconfig's
// alias rules hold.
Pattern MatchFont(const Font& Ft) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  FcPattern* p = pattern.get();
  if (!Ft.family.empty()) {
    const std::string family = detail::ValidUtf8(Ft.family);
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (IsArialNarrow(family)) {
      FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("Liberation Sans Narrow"));
    }
  }
  FcPatternAddInteger(p, FC_WEIGHT, Ft.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, Ft.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  if (UsableSize(Ft)) {
    FcPatternAddDouble(p, FC_SIZE, Ft.points);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, PixelsPerEm(Ft));
  }
  FcPatternAddDouble(p, FC_DPI, kDotsPerInch);
  if (!FcConfigSubstitute(nullptr, p, FcMatchPattern)) return nullptr;
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, p, &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  return match;
}

std::string PatternString(const FcPattern* p, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// A cairo font of the face fontconfig matched, at the font's pixel size,
// with the rendering fixed whatever the user's fontconfig settings say:
// full hinting, whole-pixel metrics, no anti-aliasing.
ScaledFont MakeScaledFont(const Font& Ft) {
  if (!UsableSize(Ft)) return nullptr;
  Pattern match = MatchFont(Ft);
  if (!match) return nullptr;
  FcPattern* m = match.get();
  for (const char* object : {FC_ANTIALIAS, FC_HINTING, FC_HINT_STYLE, FC_AUTOHINT, FC_RGBA}) {
    FcPatternDel(m, object);
  }
  FcPatternAddBool(m, FC_ANTIALIAS, FcFalse);
  FcPatternAddBool(m, FC_HINTING, FcTrue);
  FcPatternAddInteger(m, FC_HINT_STYLE, FC_HINT_FULL);
  FcPatternAddBool(m, FC_AUTOHINT, FcFalse);
  FcPatternAddInteger(m, FC_RGBA, FC_RGBA_NONE);

  Owned<cairo_font_face_t, cairo_font_face_destroy> face(cairo_ft_font_face_create_for_pattern(m));
  if (!face || cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  Owned<cairo_font_options_t, cairo_font_options_destroy> options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_subpixel_order(options.get(), CAIRO_SUBPIXEL_ORDER_DEFAULT);
  const double px = PixelsPerEm(Ft);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, px, px);
  cairo_matrix_init_identity(&identity);
  ScaledFont font(cairo_scaled_font_create(face.get(), &size, &identity, options.get()));
  if (!font || cairo_scaled_font_status(font.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return font;
}

// A rectangle of whole pixels, [x0, x1) x [y0, y1), relative to (cx, cy) or
// in surface coordinates.
struct Box {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Box Intersect(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  void Add(const Box& o) {
    if (o.empty()) return;
    if (empty()) {
      *this = o;
      return;
    }
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
  }
};

// The glyphs of a text at their positions relative to (cx, cy), each with a
// conservative box of its ink (one pixel wider on each side than cairo's
// extents, which rasterisation may round outward).
struct Layout {
  ScaledFont font;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<Box> inks;
  Box ink;  // union of the glyph boxes
};

Layout LayOut(const std::string& str, const Font& Ft) {
  Layout layout;
  if (str.empty()) return layout;
  layout.font = MakeScaledFont(Ft);
  if (!layout.font) return layout;
  cairo_scaled_font_t* font = layout.font.get();
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font, &fe);
  const double ascent = std::round(fe.ascent);
  double lineHeight = std::round(fe.height);
  if (!(lineHeight > 0.0)) lineHeight = std::round(fe.ascent + fe.descent);

  const std::string text = detail::ValidUtf8(str);
  std::size_t start = 0;
  for (int line = 0; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t length = end - start;
    if (length > 0 && text[start + length - 1] == '\r') --length;
    const double baseline = ascent + line * lineHeight;
    if (length > 0 && std::abs(baseline) < kCoordinateLimit) {
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      const cairo_status_t status =
          cairo_scaled_font_text_to_glyphs(font, 0.0, baseline, text.data() + start,
                                           static_cast<int>(std::min<std::size_t>(length, INT32_MAX)),
                                           &glyphs, &count, nullptr, nullptr, nullptr);
      Owned<cairo_glyph_t, cairo_glyph_free> owned(glyphs);
      if (status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < count; ++i) {
          cairo_text_extents_t te;
          cairo_scaled_font_glyph_extents(font, &glyphs[i], 1, &te);
          if (te.width <= 0.0 || te.height <= 0.0) continue;  // spaces and empty glyphs
          const double left = glyphs[i].x + te.x_bearing, top = glyphs[i].y + te.y_bearing;
          const double right = left + te.width, bottom = top + te.height;
          if (!(std::abs(left) < kCoordinateLimit && std::abs(right) < kCoordinateLimit &&
                std::abs(top) < kCoordinateLimit && std::abs(bottom) < kCoordinateLimit)) {
            continue;
          }
          const Box box{static_cast<int64_t>(std::floor(left)) - 1, static_cast<int64_t>(std::floor(top)) - 1,
                        static_cast<int64_t>(std::ceil(right)) + 1,
                        static_cast<int64_t>(std::ceil(bottom)) + 1};
          layout.glyphs.push_back(glyphs[i]);
          layout.inks.push_back(box);
          layout.ink.Add(box);
        }
      }
    }
    start = end + 1;
  }
  return layout;
}

// The coverage of one tile: bytes 0 (not covered) or 255 (covered) of the
// pixels [origin, origin + size) relative to (cx, cy).
struct Tile {
  Box box;
  const uint8_t* data = nullptr;
  int stride = 0;
  uint8_t at(int64_t u, int64_t v) const {
    return data[static_cast<std::size_t>(v - box.y0) * static_cast<std::size_t>(stride) +
                static_cast<std::size_t>(u - box.x0)];
  }
};

// Rasterises the text over `region` (relative to (cx, cy)), tile by tile,
// handing each tile to `use`. A tile that cairo cannot make is skipped.
template <class Use>
void Rasterise(const Layout& layout, const Box& region, Use&& use) {
  if (region.empty() || layout.glyphs.empty()) return;
  std::vector<cairo_glyph_t> selected;
  for (int64_t ty = region.y0; ty < region.y1; ty += kTile) {
    for (int64_t tx = region.x0; tx < region.x1; tx += kTile) {
      const Box tile{tx, ty, std::min(tx + kTile, region.x1), std::min(ty + kTile, region.y1)};
      // The glyphs that reach the tile, moved to the tile's coordinates.
      selected.clear();
      for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
        if (layout.inks[i].Intersect(tile).empty()) continue;
        cairo_glyph_t g = layout.glyphs[i];
        g.x -= static_cast<double>(tx);
        g.y -= static_cast<double>(ty);
        selected.push_back(g);
      }
      if (selected.empty()) continue;
      Owned<cairo_surface_t, cairo_surface_destroy> mask(cairo_image_surface_create(
          CAIRO_FORMAT_A8, static_cast<int>(tile.x1 - tile.x0), static_cast<int>(tile.y1 - tile.y0)));
      if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) continue;
      Owned<cairo_t, cairo_destroy> cr(cairo_create(mask.get()));
      cairo_set_scaled_font(cr.get(), layout.font.get());
      // cairo fills huge glyphs as paths instead of glyph images: keep them
      // without anti-aliasing too.
      cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
      cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
      cairo_show_glyphs(cr.get(), selected.data(), static_cast<int>(selected.size()));
      cairo_surface_flush(mask.get());
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) continue;
      use(Tile{tile, cairo_image_surface_get_data(mask.get()), cairo_image_surface_get_stride(mask.get())});
    }
  }
}

// Sets the surface pixels under the covered pixels of `tile` shifted by
// (cx + dx, cy + dy) to `c`, within the surface.
void Compose(Surface& g, const Tile& tile, int64_t ox, int64_t oy, Colour c) {
  const Box onSurface = Box{tile.box.x0 + ox, tile.box.y0 + oy, tile.box.x1 + ox, tile.box.y1 + oy}.Intersect(
      Box{0, 0, g.width(), g.height()});
  for (int64_t y = onSurface.y0; y < onSurface.y1; ++y) {
    uint8_t* row = g.row(static_cast<int>(y));
    for (int64_t x = onSurface.x0; x < onSurface.x1; ++x) {
      if (tile.at(x - ox, y - oy) == 0) continue;
      uint8_t* p = row + 3 * x;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}

int ClampToInt(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

Font LabelFont() { return Font{"Arial Narrow", 9.75, true, false}; }

ResolvedFont ResolveFont(const Font& Ft) {
  const Pattern match = MatchFont(Ft);
  if (!match) return {};
  return {PatternString(match.get(), FC_FAMILY), PatternString(match.get(), FC_STYLE),
          PatternString(match.get(), FC_FILE)};
}

TextBox MeasureText(const std::string& str, const Font& Ft) {
  const Layout layout = LayOut(str, Ft);
  Box ink;
  Rasterise(layout, layout.ink, [&](const Tile& tile) {
    for (int64_t v = tile.box.y0; v < tile.box.y1; ++v) {
      for (int64_t u = tile.box.x0; u < tile.box.x1; ++u) {
        if (tile.at(u, v) != 0) ink.Add(Box{u, v, u + 1, v + 1});
      }
    }
  });
  if (ink.empty()) return {};
  const int x0 = ClampToInt(ink.x0), y0 = ClampToInt(ink.y0);
  return {x0, y0, ClampToInt(ink.x1 - x0), ClampToInt(ink.y1 - y0)};
}

bool AffichageLueurExterne(Surface& g, const std::string& str, const Font& Ft, Colour col, int cx, int cy) {
  if (g.empty() || str.empty()) return true;
  const Layout layout = LayOut(str, Ft);
  // The part of the text that can reach the surface, relative to (cx, cy):
  // the surface moved by (-cx, -cy) and grown by the one-pixel outline.
  const Box reach{-int64_t{cx} - 1, -int64_t{cy} - 1, int64_t{g.width()} - cx + 1,
                  int64_t{g.height()} - cy + 1};
  const Box region = layout.ink.Intersect(reach);
  constexpr int64_t kShifts[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  Rasterise(layout, region, [&](const Tile& tile) {
    for (const auto& s : kShifts) Compose(g, tile, int64_t{cx} + s[0], int64_t{cy} + s[1], kBlack);
  });
  Rasterise(layout, region, [&](const Tile& tile) { Compose(g, tile, cx, cy, col); });
  return true;
}

bool AffichageLueurExterne(Surface& g, const std::string& str, const Font& Ft, int cx, int cy) {
  return AffichageLueurExterne(g, str, Ft, kWhite, cx, cy);
}

bool AffichageLueurExterne(Surface& g, const std::string& str, int cx, int cy) {
  return AffichageLueurExterne(g, str, LabelFont(), kWhite, cx, cy);
}

}  // namespace tavrel
