// Pictures to byte planes and back: decoding of picture files (TIFF first
// page, BMP, PNG) and in-memory bitmaps into byte images and flat arrays, and
// writing of three byte planes as an uncompressed 24-bit BMP file.
//
// Planes are named by byte position within a pixel, not by colour: the plane
// IR / TR is the first byte of each pixel (blue), IG / TG the second (green),
// IB / TB the third (red). Reading and writing use the same positions, so a
// picture read and written back keeps its colours.
//
// Conversion of a bitmap (io/bitmap.h) to planes, by layout:
//   Indexed8          IM = IR = IG = IB = the index byte (the palette is never used)
//   Bgr24, Bgra32     IR, IG, IB = first, second, third byte (a fourth is ignored),
//                     IM = (IR + IG + IB) / 3 rounded down
//   Other             all planes zero, at the picture's size
// A bitmap whose data is shorter than its size needs reads as Other; a
// negative size counts as 0, and a size beyond the picture cap below (which
// no decoder yields) as 0 x 0.
//
// Picture files are decoded in this order: TIFF (its first page), then BMP,
// then PNG, recognised by their content, not their name. Formats and layouts
// accepted: see io/detail/bmp_codec.h and io/detail/png_codec.h; TIFF pages
// as io/detail/tiff_decode.h. Pictures of more than 2^30 pixels are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../containers/containers.h"
#include "bitmap.h"

namespace tavrel {

// Bitmap to the four byte planes.
// Outputs: IM, IR, IG, IB replaced by images of the bitmap's W x H, filled as
// in the table above (previous contents are not kept). Returns true.
// Cost: one pass over the rows.
bool BmpToV2UC(const Bitmap& bmp, V2UC& IM, V2UC& IR, V2UC& IG, V2UC& IB);

// Picture file to the four byte planes.
// Returns false, with the outputs untouched, when `fnIN` is not a readable
// regular file (missing, a folder, a FIFO, no permission), when no decoder
// accepts it, for a TIFF without pages or with an undecodable first page, or
// when memory runs out; else the bitmap form's result on the decoded picture.
bool BmpToV2UC(const std::string& fnIN, V2UC& IM, V2UC& IR, V2UC& IG, V2UC& IB);

// One plane of a picture file: `chan` 0 gives IB (third byte, red), 1 gives
// IG (second byte, green), 2 gives IR (first byte, blue), any other value the
// IM plane. An empty image when the file cannot be read (as above).
// Cost: one pass over the rows, for the selected plane only.
V2UC BmpToV2UC(const std::string& fnIN, int chan);

// The IM plane of a bitmap as a flat row-major array of W x H integers (the
// value of column x, row y at y x W + x); `W` and `H` set to its size.
std::vector<int> BmpToI(const Bitmap& bmp, int& W, int& H);

// The same for a picture file; an empty array, with `W` and `H` untouched,
// when the file cannot be read (as for BmpToV2UC).
std::vector<int> BmpToI(const std::string& fnIN, int& W, int& H);

// The IM plane of a bitmap as a flat row-major array of W x H bytes; `W` and
// `H` set to its size.
std::vector<uint8_t> BmpToUC(const Bitmap& bmp, int& W, int& H);

// The pixels of an image as a flat row-major byte array, each row with the
// width of row 0. Empty when the image has no rows, its width is 0, or a row
// is shorter than row 0.
std::vector<uint8_t> V2UCToUC(const V2UC& TR);

// A W x H image filled row by row from the first W x H bytes of `T`. Empty
// when `W` or `H` is not above 0 or `T` holds fewer than W x H bytes.
V2UC UCToV2UC(const std::vector<uint8_t>& T, int W, int H);

// A Bgr24 bitmap of the planes' size with TR, TG, TB as the first, second and
// third byte of each pixel. Sizes are those of row 0 and the row counts; a
// 1 x 1 black bitmap when the three sizes differ, the size is 0, a row is
// shorter than row 0, or the picture exceeds 2^30 pixels.
// Cost: one pass over the rows.
Bitmap V2UCToBmp(const V2UC& TR, const V2UC& TG, const V2UC& TB);

// The same with TR in all three positions (a grey picture).
Bitmap V2UCToBmp(const V2UC& TR);

// Writes the planes as an uncompressed 24-bit BMP file at `fnOUT` (rows
// bottom-up, padded to 4 bytes; TR, TG, TB as the first, second, third byte
// of each pixel). An existing file is replaced only once the new one is
// complete. Returns false, writing nothing, when the sizes differ, the size
// is 0, a row is shorter than row 0 or the picture is too large for the
// format; false, leaving any old file intact, when the file cannot be
// written (for example, the folder does not exist); else true.
// Cost: one pass over the rows, written in chunks of about 1 MiB.
bool V2UCToBmp(const V2UC& TR, const V2UC& TG, const V2UC& TB, const std::string& fnOUT);

// The same with TR in all three positions (a grey picture).
bool V2UCToBmp(const V2UC& TR, const std::string& fnOUT);

}  // namespace tavrel
