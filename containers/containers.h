// Image containers: one-, two- and three-dimensional owned arrays over five
// element types, and the functions that create, size and measure them.
//
// Layout: an image is a sequence of rows indexed [y][x] (row 0 at the top,
// column 0 at the left); a volume is a sequence of planes indexed [z][y][x].
// Width W is the length of row 0, height H the number of rows, depth Z the
// number of planes. Every function that creates a container makes it
// rectangular; the measuring functions read row 0 (and plane 0) only.
//
// Byte masks: 0 is background, any non-zero value is object; masks produced
// by the library use 255 for object.
#pragma once

#include <cstdint>
#include <vector>

namespace tavrel {

// A complex number: real part, then imaginary part.
struct CompX {
  double re = 0.0;
  double im = 0.0;

  // 0 + 0i, or Re + Im i.
  CompX() = default;
  CompX(double Re, double Im) : re(Re), im(Im) {}
  // Sets the real part to a and the imaginary part to b.
  void init(double a, double b) {
    re = a;
    im = b;
  }
  // Equal when both parts are equal.
  friend bool operator==(const CompX&, const CompX&) = default;
};

using VUC = std::vector<uint8_t>;
using VI = std::vector<int>;
using VD = std::vector<double>;
using VCX = std::vector<CompX>;

using V2UC = std::vector<VUC>;
using V2I = std::vector<VI>;
using V2UI = std::vector<std::vector<uint32_t>>;
using V2D = std::vector<VD>;
using V2CX = std::vector<VCX>;

using V3UC = std::vector<V2UC>;
using V3I = std::vector<V2I>;
using V3UI = std::vector<V2UI>;
using V3D = std::vector<V2D>;
using V3CX = std::vector<V2CX>;

// Width: number of elements of a vector, length of row 0 of an image, length
// of row 0 of plane 0 of a volume; 0 when that row or plane does not exist.
template <class T>
int GetW(const std::vector<T>& v) {
  return static_cast<int>(v.size());
}
template <class T>
int GetW(const std::vector<std::vector<T>>& im) {
  return im.empty() ? 0 : static_cast<int>(im[0].size());
}
template <class T>
int GetW(const std::vector<std::vector<std::vector<T>>>& vol) {
  return vol.empty() || vol[0].empty() ? 0 : static_cast<int>(vol[0][0].size());
}

// Height: number of rows of an image, rows of plane 0 of a volume (0 without planes).
template <class T>
int GetH(const std::vector<std::vector<T>>& im) {
  return static_cast<int>(im.size());
}
template <class T>
int GetH(const std::vector<std::vector<std::vector<T>>>& vol) {
  return vol.empty() ? 0 : static_cast<int>(vol[0].size());
}

// Depth: number of planes of a volume.
template <class T>
int GetZ(const std::vector<std::vector<std::vector<T>>>& vol) {
  return static_cast<int>(vol.size());
}

// Resizing in place with growable-sequence semantics at every level: the
// overlap with the old size keeps its values, elements beyond the new size
// are dropped, new elements are zero. Throws std::length_error for a
// negative size.
void Resize(VUC& T, int W);
void Resize(VI& T, int W);
void Resize(VD& T, int W);
void Resize(VCX& T, int W);
void Resize(V2UC& T, int W, int H);
void Resize(V2I& T, int W, int H);
void Resize(V2UI& T, int W, int H);
void Resize(V2D& T, int W, int H);
void Resize(V2CX& T, int W, int H);
void Resize(V3UC& T, int W, int H, int Z);
void Resize(V3I& T, int W, int H, int Z);
void Resize(V3UI& T, int W, int H, int Z);
void Resize(V3D& T, int W, int H, int Z);
void Resize(V3CX& T, int W, int H, int Z);

// Creating: width first, then height, then depth. Zero-filled unless a fill
// value is given. Throws std::length_error for a negative size.
VUC CreateVUC(int W);
VUC CreateVUC(int W, uint8_t val);
VI CreateVI(int W);
VD CreateVD(int W);
VD CreateVD(int W, double val);
VCX CreateVCX(int W);
VCX CreateVCX(int W, double re, double im);
V2UC CreateV2UC(int W, int H);
V2I CreateV2I(int W, int H);
V2UI CreateV2UI(int W, int H);
V2D CreateV2D(int W, int H);
V2D CreateV2D(int W, int H, double val);
V2CX CreateV2CX(int W, int H);
V3UC CreateV3UC(int W, int H, int Z);
V3I CreateV3I(int W, int H, int Z);
V3UI CreateV3UI(int W, int H, int Z);
V3D CreateV3D(int W, int H, int Z);
V3D CreateV3D(int W, int H, int Z, double val);
V3CX CreateV3CX(int W, int H, int Z);

}  // namespace tavrel
