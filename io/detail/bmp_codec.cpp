// BMP decoding and encoding.
//
// File layout: a 14-byte BITMAPFILEHEADER ("BM", file size, two reserved
// words, offset of the pixel data), an information header whose first
// 32-bit word is its own size, optional colour masks and palette, then the
// pixel rows, each padded to a multiple of 4 bytes, bottom row first unless
// the height is negative.
#include "bmp_codec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "byte_source.h"
#include "replace_file.h"

namespace tavrel::detail {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

// Most picture pixels an RLE stream may claim per byte of compressed data.
constexpr int64_t kMaxRlePixelsPerByte = int64_t{1} << 12;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// What the headers say about the picture.
struct BmpHeader {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint32_t pixelOffset = 0;
};

bool IsInfoHeaderSize(uint32_t s) { return s == 40 || s == 52 || s == 56 || s == 108 || s == 124; }

// Longest stretch of headers and masks at the start of a file.
constexpr std::size_t kMaxHeadBytes = kFileHeaderSize + 124 + 16;

// Reads and checks the file and information headers from the first `size`
// bytes of a file of `fileSize` bytes; no allocation. kTooLarge when the
// headers are sound up to a size beyond the cap.
DecodeStatus ParseHeader(const uint8_t* data, std::size_t size, std::size_t fileSize, BmpHeader& h) {
  constexpr DecodeStatus kBad = DecodeStatus::kUndecodable;
  if (!IsBmp(data, size) || size < kFileHeaderSize + 4) return kBad;
  h.pixelOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  const uint8_t* ih = data + kFileHeaderSize;
  int64_t w = 0;
  int64_t hRaw = 0;
  if (headerSize == kCoreHeaderSize) {
    if (size < kFileHeaderSize + kCoreHeaderSize) return kBad;
    w = U16(ih + 4);
    hRaw = U16(ih + 6);
    h.bpp = U16(ih + 10);
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 24) return kBad;
  } else if (IsInfoHeaderSize(headerSize)) {
    if (size < kFileHeaderSize + headerSize) return kBad;
    w = static_cast<int32_t>(U32(ih + 4));
    hRaw = static_cast<int32_t>(U32(ih + 8));
    h.bpp = U16(ih + 14);
    h.compression = U32(ih + 16);
    // The masks live inside the longer headers, and right after the 40-byte one.
    std::size_t maskCount = headerSize >= 56 ? 4 : headerSize >= 52 ? 3 : 0;
    std::size_t maskPos = kFileHeaderSize + kInfoHeaderSize;
    if (headerSize == kInfoHeaderSize) {
      if (h.compression == kBiBitfields) maskCount = 3;
      if (h.compression == kBiAlphaBitfields) maskCount = 4;
      if (size < maskPos + 4 * maskCount) return kBad;
    }
    for (std::size_t k = 0; k < maskCount; ++k) h.masks[k] = U32(data + maskPos + 4 * k);
  } else {
    return kBad;
  }
  if (w <= 0 || hRaw == 0) return kBad;
  h.topDown = hRaw < 0;
  const int64_t height = h.topDown ? -hRaw : hRaw;

  switch (h.compression) {
    case kBiRgb:
      if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) return kBad;
      break;
    case kBiRle8:
    case kBiRle4:
      // Compressed rows are always stored bottom-up.
      if (h.bpp != (h.compression == kBiRle8 ? 8 : 4) || h.topDown) return kBad;
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (h.bpp != 16 && h.bpp != 32) return kBad;
      break;
    default:  // JPEG, PNG and unknown payloads
      return kBad;
  }
  if (h.pixelOffset < kFileHeaderSize + headerSize || h.pixelOffset > fileSize) return kBad;
  // The size cap last, so that only an otherwise sound header reads as too large.
  if (PictureSizeRefused(w, height)) return DecodeStatus::kTooLarge;
  h.width = static_cast<int>(w);
  h.height = static_cast<int>(height);
  return DecodeStatus::kDecoded;
}

PixelLayout LayoutOf(const BmpHeader& h) {
  if (h.bpp == 8 && (h.compression == kBiRgb || h.compression == kBiRle8)) return PixelLayout::Indexed8;
  if (h.bpp == 24) return PixelLayout::Bgr24;
  if (h.bpp == 32) {
    if (h.compression == kBiRgb) return PixelLayout::Bgra32;
    const bool usualMasks =
        h.masks[0] == 0x00FF0000u && h.masks[1] == 0x0000FF00u && h.masks[2] == 0x000000FFu;
    if (usualMasks) return PixelLayout::Bgra32;
  }
  return PixelLayout::Other;
}

// Run-length decoding of BI_RLE8 (8-bit indices) and BI_RLE4 (two 4-bit
// indices per byte, high nibble first). Codes, as byte pairs:
//   n > 0, v   encoded run: n pixels of v (RLE4: the two nibbles of v alternate)
//   0, 0       end of line
//   0, 1       end of bitmap
//   0, 2, dx, dy  delta: move right dx and up dy rows
//   0, n >= 3  absolute run: n pixels follow, padded to an even byte count
// Rows are counted from the bottom. Pixels that fall right of the row or
// above the picture are dropped; the cursor is clamped so it cannot grow
// without bound. With kStore false the stream is only checked.
// The stream is accepted at the end-of-bitmap code, or at the end of the data
// once every row has been reached.
template <bool kFourBit, bool kStore>
bool DecodeRle(const uint8_t* p, std::size_t n, int W, int H, uint8_t* out) {
  std::size_t i = 0;
  int x = 0;
  int y = 0;
  auto rowPtr = [&]() { return out + static_cast<std::size_t>(H - 1 - y) * W; };
  while (n - i >= 2) {
    const int c = p[i];
    const uint8_t v = p[i + 1];
    i += 2;
    if (c > 0) {
      const int count = std::min(c, W - x);
      if (kStore && y < H && count > 0) {
        uint8_t* r = rowPtr() + x;
        if (kFourBit) {
          for (int k = 0; k < count; ++k) r[k] = (k & 1) ? (v & 0x0F) : (v >> 4);
        } else {
          std::memset(r, v, count);
        }
      }
      x = std::min(x + c, W);
      continue;
    }
    if (v == 0) {
      x = 0;
      y = std::min(y + 1, H);
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      if (n - i < 2) return false;
      x = std::min(x + p[i], W);
      y = std::min(y + p[i + 1], H);
      i += 2;
    } else {
      const std::size_t bytes = kFourBit ? (v + 1u) / 2u : v;
      if (n - i < bytes) return false;
      const int count = std::min(static_cast<int>(v), W - x);
      if (kStore && y < H && count > 0) {
        uint8_t* r = rowPtr() + x;
        const uint8_t* s = p + i;
        if (kFourBit) {
          for (int k = 0; k < count; ++k) r[k] = (k & 1) ? (s[k / 2] & 0x0F) : (s[k / 2] >> 4);
        } else {
          std::memcpy(r, s, count);
        }
      }
      x = std::min(x + static_cast<int>(v), W);
      i += std::min(bytes + (bytes & 1), n - i);
    }
  }
  return y >= H || (y == H - 1 && x >= W);
}

}  // namespace

bool IsBmp(const uint8_t* data, std::size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

namespace {

DecodeStatus DecodeBmpPixels(const ByteSource& src, Bitmap& bmp) {
  constexpr DecodeStatus kBad = DecodeStatus::kUndecodable;
  std::vector<uint8_t> scratch;
  const std::size_t headBytes = std::min(src.size(), kMaxHeadBytes);
  const uint8_t* head = src.View(0, headBytes, scratch);
  if (head == nullptr) return kBad;
  BmpHeader h;
  const DecodeStatus header = ParseHeader(head, headBytes, src.size(), h);
  if (header != DecodeStatus::kDecoded) return header;
  const std::size_t available = src.size() - h.pixelOffset;
  const int64_t pixelCount = int64_t{h.width} * h.height;

  Bitmap out;
  out.width = h.width;
  out.height = h.height;
  out.layout = LayoutOf(h);
  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  if (rle) {
    if (pixelCount > static_cast<int64_t>(available) * kMaxRlePixelsPerByte) return kBad;
    // No valid stream needs more than a few bytes per pixel before its end
    // code; whatever follows is never read.
    const auto plausible = static_cast<std::size_t>(4 * pixelCount + 4 * int64_t{h.height} + 4096);
    const std::size_t n = std::min(available, plausible);
    const uint8_t* stream = src.View(h.pixelOffset, n, scratch);
    if (stream == nullptr) return kBad;
    bool good;
    if (h.compression == kBiRle8) {
      out.data.resize(static_cast<std::size_t>(pixelCount));
      good = DecodeRle<false, true>(stream, n, h.width, h.height, out.data.data());
    } else {
      good = DecodeRle<true, false>(stream, n, h.width, h.height, nullptr);
    }
    if (!good) return kBad;
  } else {
    const std::size_t stride = static_cast<std::size_t>((int64_t{h.width} * h.bpp + 31) / 32 * 4);
    if (static_cast<uint64_t>(stride) * static_cast<uint64_t>(h.height) > available) return kBad;
    if (out.layout != PixelLayout::Other) {
      // Row copy in file order, in blocks of about 1 MiB, flipping
      // bottom-up files to top-down order.
      const std::size_t packed = out.stride();
      out.data.resize(packed * static_cast<std::size_t>(h.height));
      const int rowsPerBlock =
          static_cast<int>(std::clamp<std::size_t>((std::size_t{1} << 20) / stride, 1, h.height));
      for (int first = 0; first < h.height; first += rowsPerBlock) {
        const int count = std::min(rowsPerBlock, h.height - first);
        const uint8_t* block = src.View(h.pixelOffset + stride * static_cast<std::size_t>(first),
                                        stride * static_cast<std::size_t>(count), scratch);
        if (block == nullptr) return kBad;
        for (int k = 0; k < count; ++k) {
          const int fileRow = first + k;
          const int y = h.topDown ? fileRow : h.height - 1 - fileRow;
          std::memcpy(out.row(y), block + stride * static_cast<std::size_t>(k), packed);
        }
      }
    }
  }
  bmp = std::move(out);
  return DecodeStatus::kDecoded;
}

}  // namespace

DecodeStatus DecodeBmp(const ByteSource& src, Bitmap& bmp) {
  try {
    return DecodeBmpPixels(src, bmp);
  } catch (const std::bad_alloc&) {
    return DecodeStatus::kOutOfMemory;
  }
}

DecodeStatus DecodeBmp(const uint8_t* data, std::size_t size, Bitmap& bmp) {
  return DecodeBmp(MemorySource(data, size), bmp);
}

bool WriteBmp24(const std::string& path, int W, int H, const BmpRowSource& fillRow) {
  if (W <= 0 || H <= 0 || int64_t{W} * H > kMaxPixels) return false;
  const std::size_t stride = (static_cast<std::size_t>(W) * 3 + 3) & ~std::size_t{3};
  const uint64_t imageSize = static_cast<uint64_t>(stride) * static_cast<uint64_t>(H);
  const uint64_t headersSize = kFileHeaderSize + kInfoHeaderSize;
  if (headersSize + imageSize > 0xFFFFFFFFu) return false;

  FileReplacement file(path);
  if (!file.ok()) return false;

  uint8_t header[headersSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<uint32_t>(headersSize + imageSize));
  Put32(header + 10, static_cast<uint32_t>(headersSize));
  uint8_t* ih = header + kFileHeaderSize;
  Put32(ih, kInfoHeaderSize);
  Put32(ih + 4, static_cast<uint32_t>(W));
  Put32(ih + 8, static_cast<uint32_t>(H));
  Put16(ih + 12, 1);   // planes
  Put16(ih + 14, 24);  // bits per pixel
  Put32(ih + 16, kBiRgb);
  Put32(ih + 20, static_cast<uint32_t>(imageSize));
  Put32(ih + 24, 3780);  // 96 dots per inch, in pixels per metre
  Put32(ih + 28, 3780);
  if (!file.Write(header, sizeof header)) return false;

  // Rows bottom-up, gathered into chunks of about 1 MiB per write. The chunk
  // is zeroed once, so the padding bytes stay 0.
  const int rowsPerChunk = static_cast<int>(std::clamp<std::size_t>((std::size_t{1} << 20) / stride, 1, H));
  std::vector<uint8_t> chunk(stride * static_cast<std::size_t>(rowsPerChunk), 0);
  for (int y = H - 1; y >= 0;) {
    int k = 0;
    for (; k < rowsPerChunk && y >= 0; ++k, --y)
      fillRow(y, chunk.data() + stride * static_cast<std::size_t>(k));
    if (!file.Write(chunk.data(), stride * static_cast<std::size_t>(k))) return false;
  }
  return file.Commit();
}

}  // namespace tavrel::detail
