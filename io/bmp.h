// Pictures to byte planes and back: decoding of picture files (TIFF first
// page, BMP, PNG) and in-memory bitmaps into byte images and flat arrays, and
// writing of three byte planes as an uncompressed 24-bit BMP file.
//
// Planes are named by byte position within a pixel, not by colour: the plane
// IR / TR is the first byte of each pixel (blue), IG / TG the second (green),
// IB / TB the third (red). Reading and writing use the same positions, so a
// picture read and written back keeps its colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "containers/containers.h"
#include "io/bitmap.h"

namespace tavrel {

// (declarations of this family; comments to be completed by its implementation)
bool BmpToV2UC(const Bitmap& bmp, V2UC& IM, V2UC& IR, V2UC& IG, V2UC& IB);
bool BmpToV2UC(const std::string& fnIN, V2UC& IM, V2UC& IR, V2UC& IG, V2UC& IB);
V2UC BmpToV2UC(const std::string& fnIN, int chan);
std::vector<int> BmpToI(const Bitmap& bmp, int& W, int& H);
std::vector<int> BmpToI(const std::string& fnIN, int& W, int& H);
std::vector<uint8_t> BmpToUC(const Bitmap& bmp, int& W, int& H);
std::vector<uint8_t> V2UCToUC(const V2UC& TR);
V2UC UCToV2UC(const std::vector<uint8_t>& T, int W, int H);
Bitmap V2UCToBmp(const V2UC& TR, const V2UC& TG, const V2UC& TB);
Bitmap V2UCToBmp(const V2UC& TR);
bool V2UCToBmp(const V2UC& TR, const V2UC& TG, const V2UC& TB, const std::string& fnOUT);
bool V2UCToBmp(const V2UC& TR, const std::string& fnOUT);

}  // namespace tavrel
