// TIFF files: multi-page files as stacks of byte images, and single-page
// 16-bit integer and 32-bit floating-point grey images.
//
// Pages are numbered from 0. A page becomes byte planes (IM, IR, IG, IB of
// io/bmp.h) by its layout:
//   8-bit grey            its values in all four planes
//   8-bit palette         its palette indices in all four planes
//   16-bit grey           the high byte of each value in all four planes
//   any other layout      libtiff's RGBA decoding as 32-bit colour (straight
//                         alpha): IR blue, IG green, IB red, IM their mean
//                         rounded down; a layout that libtiff cannot decode
//                         (floating-point samples, for one) gives zero planes
// Grey pages are min-is-black or min-is-white (integer samples of the latter
// are inverted, so that 0 is black) with one sample per pixel. Any
// compression that libtiff was built with is read (none, LZW, Deflate,
// PackBits, JPEG, ...), from strips or tiles. Pages of more than 2^30 pixels
// (each row counted as 64 pixels more, for the cost of its allocation), and
// pages whose strips cannot hold the data they claim, count as unreadable.
//
// Errors: a missing file (or a folder) gives each reader's "no file" result.
// A file that exists but is not a TIFF, or whose directories or page data
// cannot be decoded, throws tavrel::FileError, and so does a write that fails.
// libtiff itself prints nothing.
//
// Writers create a temporary file beside the target and rename it over the
// target once it is complete: a failed write leaves an existing file intact.
#pragma once

#include <string>
#include <vector>

#include "../containers/containers.h"

namespace tavrel {

// Number of pages of the TIFF file `fn`.
// Returns 0 when no file exists at `fn` (or the TIFF has no page).
// Throws FileError for a file that is not a readable TIFF.
// Cost: one read of each page directory.
int TiffMPGetZ(const std::string& fn);

// Size of page 0 and number of pages of the TIFF file `fn`.
// Outputs: `W`, `H` the pixel width and height of page 0, `Z` the page count
// (all 0 for a TIFF without pages). Returns true; false with the outputs
// untouched when no file exists at `fn`.
// Throws FileError for a file that is not a readable TIFF.
// Cost: one read of each page directory.
bool TiffMPGetWHZ(const std::string& fn, int& W, int& H, int& Z);

// One page of the TIFF file `fn` as four byte planes (see the table above).
// `number` is clamped into the file (at least 0, at most the last page) and
// the clamped value written back. Outputs: `IM`, `IMR`, `IMG`, `IMB` (the IM,
// IR, IG, IB planes of io/bmp.h) replaced by images of the page's size.
// Returns the number of pages, or -10 when the page is 16-bit grey (the
// planes are filled all the same), or 0 when no file exists or the file has
// no page (outputs and `number` untouched).
// Throws FileError for a file that is not a TIFF or a page that cannot be decoded.
// Cost: one decoding of the page.
int TiffMPToV2UC(const std::string& fn, int& number, V2UC& IM, V2UC& IMR, V2UC& IMG, V2UC& IMB);

// All pages of the TIFF file `fn` as a byte volume: plane z is the IM plane
// of page z. Empty when no file exists, when the file has fewer than 2 pages,
// or when a page's size differs from page 0's.
// Throws FileError for a file that is not a TIFF or a page that cannot be decoded.
// Cost: one decoding of each page.
V3UC TiffMPToV3UC(const std::string& fn);

// All pages of the TIFF file `fn` as a flat integer stack of their IM values:
// W x H x Z integers, page after page, each row-major (column x, row y, page z
// at z x W x H + y x W + x). Outputs: `Z` the page count, `W`, `H` the size
// of page 0 (set before the pages are read, so they keep their values when a
// later page does not match). No array when no file exists (outputs
// untouched), when the file has fewer than 2 pages, or when a page's size
// differs from page 0's.
// Throws FileError for a file that is not a TIFF or a page that cannot be decoded.
// Cost: one decoding of each page; W x H x Z integers.
std::vector<int> TiffMPToI(const std::string& fn, int& W, int& H, int& Z);

// The `nbim` pages from page `nbimstart` on, as the form above. Window rules:
// when `nbimstart` + `nbim` exceeds the page count, `nbimstart` becomes
// count - `nbim`; then, when `nbimstart` is negative, it becomes 0 and `nbim`
// the page count (so 8, 4 on ten pages reads pages 6 to 9, and 0, 20 reads
// all ten). `Z` is first set to the page count, and to the number of pages
// returned once they are read. `nbim` not above 0: no array and `Z` 0.
// Cost: one decoding of each page of the window.
std::vector<int> TiffMPToI(const std::string& fn, int& W, int& H, int& Z, int nbimstart, int nbim);

// Writes the byte volume `I` as a multi-page TIFF, one uncompressed 8-bit
// grey page per plane (lossless: the values are stored as they are), 96 dpi.
// W, H and Z are read from row 0 of plane 0, the rows of plane 0 and the
// planes; a shorter row or plane reads as zeros beyond its end, a longer one
// is cut. Files over 4 GiB are written as BigTIFF.
// Returns true; false (nothing written) for a volume without planes, rows or
// columns. Throws FileError when the file cannot be written.
// Cost: one pass over the volume, written row by row.
bool V3UCToTiffMP(const V3UC& I, const std::string& fn);

// Page 0 of the TIFF file `fn` as 16-bit grey values 0..65535.
// Empty when page 0 is not 16-bit grey, when no file exists or the file has
// no page. Throws FileError for a file that is not a TIFF or a page that
// cannot be decoded.
// Cost: one decoding of page 0.
V2I TiffToV2I(const std::string& fn);

// Page 0 of the TIFF file `fn` as 32-bit floating-point grey values widened
// to double, a negative value read as 0.0 and positive infinity as
// 3.4028234663852886e+38 (the largest float); not-a-number stays so.
// Empty as TiffToV2I when page 0 is not 32-bit floating-point grey.
// Cost: one decoding of page 0.
V2D TiffToV2D(const std::string& fn);

// Writes `I` as a one-page 16-bit grey TIFF (uncompressed, 96 dpi): each value
// as its low 16 bits read as unsigned (65536 gives 0, -1 gives 65535). W and H
// are the length of row 0 and the row count; a shorter row reads as zeros.
// Returns false (nothing written) when W or H is not above 0; true once
// written. Throws FileError when the file cannot be written.
// Cost: one pass over the image, written row by row.
bool V2IToTiff16bits(const V2I& I, const std::string& fn);

}  // namespace tavrel
