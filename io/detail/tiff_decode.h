// Internal to io: decoding one TIFF page into an in-memory bitmap, shared by
// the picture reader (which tries TIFF first) and the TIFF functions.
#pragma once

#include <string>

#include "../bitmap.h"

namespace tavrel::detail {

enum class TiffDecodeResult {
  NotTiff,      // the file is not a TIFF (the caller may try other formats)
  NoPage,       // a TIFF without the requested page (or without any page)
  Decoded,      // `bmp` holds the page
  Failed,       // a TIFF whose page cannot be decoded (corrupt, I/O error)
  TooLarge,     // a page beyond the picture size cap (limits.h)
  OutOfMemory,  // memory ran out while decoding the page
};

// Decodes page `page` (0-based) of the file at `path` into `bmp`, in the
// layouts of io/bitmap.h: 8-bit grey pages as Indexed8 values, palette pages
// as Indexed8 indices, 16-bit grey pages by their high byte as Indexed8, 8 and
// 16-bit RGB pages (strips or tiles, interleaved or planar samples) from their
// samples as Bgr24, or Bgra32 with straight alpha as stored and associated
// alpha divided out, 16-bit samples by their high byte; every other page
// through libtiff's RGBA decoding as Bgra32. Never throws; libtiff
// prints nothing.
TiffDecodeResult DecodeTiffPage(const std::string& path, int page, Bitmap& bmp);

}  // namespace tavrel::detail
