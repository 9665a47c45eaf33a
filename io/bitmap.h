// An in-memory picture as a decoder delivers it: its size, its pixel layout
// and its raw pixel bytes, row by row from the top row down, rows packed
// without padding (stride = width x bytes per pixel).
#pragma once

#include <cstdint>
#include <vector>

namespace tavrel {

enum class PixelLayout {
  Indexed8,  // 1 byte per pixel: the palette index (the palette is not kept)
  Bgr24,     // 3 bytes per pixel: blue, green, red
  Bgra32,    // 4 bytes per pixel: blue, green, red, then alpha or an unused byte
  Other,     // any other layout: no bytes are kept, the picture reads as zeros
};

// A decoded picture: size, layout and pixel bytes (see above).
struct Bitmap {
  int width = 0;
  int height = 0;
  PixelLayout layout = PixelLayout::Other;
  std::vector<uint8_t> data;  // height rows of stride() bytes; empty for Other

  // Bytes per pixel of a layout: 1, 3, 4, and 0 for Other.
  static constexpr int BytesPerPixel(PixelLayout l) {
    return l == PixelLayout::Indexed8 ? 1 : l == PixelLayout::Bgr24 ? 3 : l == PixelLayout::Bgra32 ? 4 : 0;
  }
  // Bytes per pixel of this bitmap's layout.
  int bytesPerPixel() const { return BytesPerPixel(layout); }
  // Bytes per row: width x bytes per pixel (rows are packed).
  std::size_t stride() const { return static_cast<std::size_t>(width) * bytesPerPixel(); }
  // The first byte of row y (0 <= y < height; not checked).
  const uint8_t* row(int y) const { return data.data() + static_cast<std::size_t>(y) * stride(); }
  uint8_t* row(int y) { return data.data() + static_cast<std::size_t>(y) * stride(); }
};

}  // namespace tavrel
