// Internal to io: the libtiff layer shared by the page decoder and the TIFF
// functions. Opening silences libtiff (nothing reaches standard error), pages
// are classified by their pixel layout, and grey and colour samples are read
// straight from strips or tiles after the page's claims were checked against
// the file.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../bitmap.h"
#include "tiff_decode.h"

namespace tavrel::detail {

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

enum class TiffSignature {
  Unreadable,  // not a regular file, or it cannot be opened or read
  NotTiff,     // its first bytes are no TIFF or BigTIFF header
  Empty,       // a TIFF header whose first directory offset is 0: no page
  Tiff,
};

// Tells a TIFF by its first four bytes: "II*\0", "MM\0*", or BigTIFF's
// "II+\0" and "MM\0+"; a header too short to hold the first directory
// offset counts as a TIFF (libtiff then refuses it as corrupt).
TiffSignature ProbeTiffSignature(const std::string& path);

// Opens `path` with libtiff in `mode` ("r" or "w"), with error and warning
// handlers that print nothing. Null when libtiff refuses the file.
TiffHandle OpenTiff(const std::string& path, const char* mode);

// Pixel layouts that the readers tell apart. Grey means one sample per pixel,
// min-is-black or min-is-white, no extra samples.
enum class PageKind {
  Grey8,      // 8-bit unsigned grey
  Palette8,   // 8-bit palette indices
  Grey16,     // 16-bit unsigned grey
  GreyFloat,  // 32-bit IEEE floating-point grey
  Colour,     // 8 or 16-bit unsigned RGB, or grey with one extra sample, with
              // at most one extra sample: read from the samples
  Other,      // anything else: decoded through libtiff's RGBA interface
};

// What the first extra sample of a colour page holds.
enum class AlphaKind {
  None,        // no extra sample, or one of unspecified meaning
  Straight,    // unassociated alpha: the colour is stored as it is
  Associated,  // premultiplied alpha: the colour is stored times alpha / max
};

// Samples per pixel that the sample readers handle (RGB and one extra).
inline constexpr int kMaxDirectSamples = 4;

struct PageInfo {
  int width = 0;
  int height = 0;
  PageKind kind = PageKind::Other;
  int samples = 1;          // samples per pixel
  int bits = 8;             // bits per sample
  bool separate = false;    // one plane per sample rather than interleaved samples
  bool minIsWhite = false;  // grey samples count from white
  int colours = 1;          // colour samples of a Colour page: 3 (RGB) or 1 (grey)
  AlphaKind alpha = AlphaKind::None;
};

// Size and layout of the current page; false when the page has no sane size
// (not above 0, or more than kMaxPixels pixels once each row is counted as
// 64 pixels more, for the cost of its allocation).
bool ReadPageInfo(TIFF* tif, PageInfo& info);

// True when the current page claims a size above 0 that is beyond the cap,
// which is one of the reasons ReadPageInfo refuses it.
bool PageTooLarge(TIFF* tif);

// The bytes of compressed data that the current page's strips (or tiles)
// claim, added up; UINT64_MAX when a count is unreadable or beyond the file.
// Pages of a genuine file do not share data, so over the pages of one file
// the sum never exceeds its size.
uint64_t PageDataBytes(TIFF* tif);

// Decodes the current page into `bmp` (layouts as DecodeTiffPage; Colour
// pages as Bgr24, or Bgra32 with their extra sample as the fourth byte). Failed
// when its data cannot be decoded or its strips cannot hold what it claims.
TiffDecodeResult DecodeCurrentPage(TIFF* tif, const PageInfo& info, Bitmap& bmp);

// Reads the samples of the current grey page, row-major, into `out`; T has the
// page's sample size (uint8_t, uint16_t or float). Min-is-white pages are
// inverted for integer samples. False when the data cannot be decoded.
bool ReadGreySamples(TIFF* tif, const PageInfo& info, std::vector<uint8_t>& out);
bool ReadGreySamples(TIFF* tif, const PageInfo& info, std::vector<uint16_t>& out);
bool ReadGreySamples(TIFF* tif, const PageInfo& info, std::vector<float>& out);

}  // namespace tavrel::detail
