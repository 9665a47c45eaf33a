// A drawing surface: an RGB picture held in memory, made from and turned back
// into the three byte planes of the picture functions (io/bmp.h), drawn on by
// the glow text (io/glow.h) and written as PNG.
//
// Planes: as in io/bmp.h they are named by byte position within a BMP pixel,
// not by colour: TR is the first byte (blue), TG the second (green), TB the
// third (red). A picture read with BmpToV2UC(fnIN, IM, IR, IG, IB), made into
// a surface with Surface(IR, IG, IB), drawn on, and turned back with
// ToPlanes(TR, TG, TB) is written with its colours by V2UCToBmp(TR, TG, TB, fnOUT).
//
// Coordinates: x from 0 (left) to width - 1, y from 0 (top) to height - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../containers/containers.h"

namespace tavrel {

// A solid colour by its red, green and blue components.
struct Colour {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  // Equal when the three components are.
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};

// An RGB picture of width x height pixels, stored row by row from the top,
// three bytes per pixel in the order red, green, blue, rows packed without
// padding (the layout of an RGB PNG row and of a numpy array of shape
// (height, width, 3)). Surfaces of more than 2^30 pixels are not made: such a
// size gives the empty surface (0 x 0), as does a size not above 0.
class Surface {
 public:
  // The empty surface, 0 x 0.
  Surface() = default;

  // A W x H surface filled with `fill` (black by default); the empty surface
  // when W or H is not above 0 or W x H exceeds 2^30.
  Surface(int W, int H, Colour fill = kBlack);

  // A surface of the planes' size with red = TB, green = TG, blue = TR (the
  // byte positions of io/bmp.h). Sizes are those of row 0 and the row counts;
  // the empty surface when the three sizes differ, the size is 0, a row is
  // shorter than row 0, or the size exceeds 2^30 pixels. Longer rows are read
  // up to the width of row 0.
  Surface(const V2UC& TR, const V2UC& TG, const V2UC& TB);

  // A grey surface: `grey` in all three components.
  explicit Surface(const V2UC& grey);

  // The size in pixels; empty: whether it has no pixel.
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0; }

  // The colour at (x, y); black outside the surface.
  Colour At(int x, int y) const;

  // Sets the pixel at (x, y); positions outside the surface are ignored.
  void Set(int x, int y, Colour c);

  // Row y: width() x 3 bytes, red, green, blue. y must lie in 0..height - 1.
  const uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }
  uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride(); }
  std::size_t stride() const { return static_cast<std::size_t>(width_) * 3; }

  // The three planes by byte position: TR = blue, TG = green, TB = red, each
  // width x height; previous contents are replaced. The empty surface gives
  // three images without rows.
  // Cost: one pass over the pixels.
  void ToPlanes(V2UC& TR, V2UC& TG, V2UC& TB) const;

  // Equal when the sizes and every pixel are.
  friend bool operator==(const Surface&, const Surface&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Writes the surface as an 8-bit RGB PNG file at `fnOUT` (non-interlaced,
// 96 dots per inch; the Sub filter and zlib level 3, chosen for speed). An existing file is replaced only
// once the new one is complete. Returns false, writing nothing, for the empty surface; false, leaving any old
// file intact, when the file cannot be written (for example, the folder does not exist); else true. Cost: one
// pass over the rows, compressed as they are written.
bool SurfaceToPng(const Surface& g, const std::string& fnOUT);

}  // namespace tavrel
