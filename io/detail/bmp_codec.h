// Internal to io: the BMP decoder and encoder, and the picture size cap shared
// by the picture decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "../bitmap.h"
#include "decode_status.h"
#include "limits.h"

namespace tavrel::detail {

class ByteSource;

// True when `data` starts with the BMP file signature "BM".
bool IsBmp(const uint8_t* data, std::size_t size);

// Decodes the BMP file of `src` (or of the `size` bytes at `data`) into `bmp`.
// Accepted headers: BITMAPCOREHEADER (12 bytes) and BITMAPINFOHEADER and its
// extensions (40, 52, 56, 108 and 124 bytes); rows bottom-up or top-down;
// 1, 4, 8, 16, 24 and 32 bits per pixel with BI_RGB, BI_BITFIELDS,
// BI_ALPHABITFIELDS, BI_RLE8 and BI_RLE4.
// Layouts: 8 bits (BI_RGB or BI_RLE8) give Indexed8 with the palette indices,
// whatever the palette; 24 bits give Bgr24; 32 bits (BI_RGB, or bit fields
// with the masks 0xFF0000, 0xFF00, 0xFF) give Bgra32; every other layout
// (1 and 4 bits, RLE4, 16 bits, other masks) gives Other at the picture's
// size, its data checked but not kept. RLE pixels that no code sets are 0.
// Returns kDecoded; otherwise `bmp` is left untouched: kTooLarge when the picture exceeds kMaxPixels
// (PictureSizeRefused), kOutOfMemory when its pixel buffer cannot be allocated, kUndecodable when the
// header is inconsistent or unsupported (JPEG or PNG payloads), when the uncompressed rows (padded to 4
// bytes) do not fit in the file, or when an RLE stream is broken or ends before the end-of-bitmap code with
// rows still missing. An RLE picture may also claim at most 4096 pixels per byte of its compressed data
// (encoders that write runs stay below 128; only long delta skips could go beyond). Every check on the
// headers comes before a pixel buffer is allocated. Never throws. Reads the headers, then the pixel rows in
// blocks of about 1 MiB. Cost: one pass over the pixel data.
DecodeStatus DecodeBmp(const ByteSource& src, Bitmap& bmp);
DecodeStatus DecodeBmp(const uint8_t* data, std::size_t size, Bitmap& bmp);

// Fills `row` (3 x W bytes: first, second, third byte of each pixel) with row
// `y` of the picture, rows numbered from the top.
using BmpRowSource = std::function<void(int y, uint8_t* row)>;

// Writes a W x H picture as an uncompressed 24-bit BMP file (BITMAPFILEHEADER,
// BITMAPINFOHEADER, BI_RGB, 96 dots per inch, rows bottom-up padded to 4
// bytes) at `path`. The file is written to a temporary file in the same
// folder and renamed over `path` only once complete, so a failure leaves any
// previous file untouched and no temporary file behind; a replaced file keeps
// its permission bits.
// Returns false when W or H is not above 0, when the picture exceeds
// kMaxPixels or the 4 GiB size limit of the format, or when the file
// cannot be written.
bool WriteBmp24(const std::string& path, int W, int H, const BmpRowSource& fillRow);

}  // namespace tavrel::detail
