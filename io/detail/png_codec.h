// Internal to io: PNG decoding into an in-memory bitmap (libpng).
#pragma once

#include <cstddef>
#include <cstdint>

#include "../bitmap.h"
#include "decode_status.h"

namespace tavrel::detail {

class ByteSource;

// True when `data` starts with the 8-byte PNG signature.
bool IsPng(const uint8_t* data, std::size_t size);

// Decodes the PNG file of `src` (or of the `size` bytes at `data`) into `bmp`, in the layouts of
// io/bitmap.h: grey and grey + alpha as Indexed8 grey values (alpha dropped;
// 1, 2 and 4-bit grey scaled to 0..255), palette pictures as Indexed8 palette
// indices (1, 2 and 4-bit indices unpacked to one byte each, the palette and
// any transparency ignored), RGB as Bgr24 and RGBA as Bgra32. 16-bit samples
// are read by their high byte. Interlaced files are accepted; no gamma or
// colour correction is applied.
// Returns kDecoded; otherwise `bmp` is left untouched: kTooLarge when the
// picture exceeds kMaxPixels (PictureSizeRefused), kOutOfMemory when its
// rows cannot be allocated, kUndecodable when the data is not a valid PNG,
// is truncated or fails a checksum, or when its uncompressed size is more
// than the deflate format can expand the file to (checked before
// allocating). Never throws; libpng's warnings and errors are not printed.
// Cost: one pass over the rows (seven for interlaced files).
DecodeStatus DecodePng(const ByteSource& src, Bitmap& bmp);
DecodeStatus DecodePng(const uint8_t* data, std::size_t size, Bitmap& bmp);

}  // namespace tavrel::detail
