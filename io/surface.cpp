// The RGB drawing surface: construction, pixel access, conversion to and
// from byte planes, PNG output.
#include "surface.h"

#include "detail/limits.h"
#include "detail/planes.h"
#include "detail/png_codec.h"

namespace tavrel {

namespace {

// The product is taken in 64 bits because two valid ints can overflow 32: 65536 x 65536 is 2^32.
// Testing the signs first keeps two negative sizes from passing as a positive product.
bool SizeAllowed(int W, int H) { return W > 0 && H > 0 && int64_t{W} * H <= detail::kMaxPixels; }

}  // namespace

Surface::Surface(int W, int H, Colour fill) {
  if (!SizeAllowed(W, H)) return;
  width_ = W;
  height_ = H;
  // stride() is computed from width_, so width_ must be set before this line. The new bytes are
  // zero, which already makes every pixel black.
  pixels_.resize(stride() * static_cast<std::size_t>(H));
  if (fill == kBlack) return;
  for (std::size_t i = 0; i < pixels_.size(); i += 3) {
    pixels_[i] = fill.r;
    pixels_[i + 1] = fill.g;
    pixels_[i + 2] = fill.b;
  }
}

Surface::Surface(const V2UC& TR, const V2UC& TG, const V2UC& TB) {
  int W = 0, H = 0;
  // CommonSize fills W and H, so it has to run before SizeAllowed; returning here leaves the
  // members at 0 x 0.
  if (!detail::CommonSize(TR, TG, TB, W, H) || !SizeAllowed(W, H)) return;
  width_ = W;
  height_ = H;
  pixels_.resize(stride() * static_cast<std::size_t>(H));
  // Red, green, blue in memory are the third, second and first byte planes.
  for (int y = 0; y < H; ++y) detail::InterleaveRow(TB, TG, TR, y, W, row(y));
}

Surface::Surface(const V2UC& grey) : Surface(grey, grey, grey) {}

Colour Surface::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  // Widened before multiplying: in a one-row surface x can reach 2^30 - 1, and three times that
  // overflows int.
  const uint8_t* p = row(y) + 3 * static_cast<std::size_t>(x);
  return {p[0], p[1], p[2]};
}

void Surface::Set(int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = row(y) + 3 * static_cast<std::size_t>(x);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

void Surface::ToPlanes(V2UC& TR, V2UC& TG, V2UC& TB) const {
  TR = CreateV2UC(width_, height_);
  TG = CreateV2UC(width_, height_);
  TB = CreateV2UC(width_, height_);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* p = row(y);
    uint8_t* blue = TR[y].data();
    uint8_t* green = TG[y].data();
    uint8_t* red = TB[y].data();
    for (int x = 0; x < width_; ++x, p += 3) {
      red[x] = p[0];
      green[x] = p[1];
      blue[x] = p[2];
    }
  }
}

bool SurfaceToPng(const Surface& g, const std::string& fnOUT) {
  if (g.empty()) return false;
  // Rows are packed without gaps, so row y starts y x stride() bytes after row 0.
  return detail::WritePngRgb(fnOUT, g.width(), g.height(), g.row(0), g.stride());
}

}  // namespace tavrel
