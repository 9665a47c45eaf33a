/*
 * Sizes and creates the nested vectors through one template per nesting depth, with the public
 * overloads as thin wrappers that fix the element type. The zero-filled creators start from an
 * empty container and go through Resize, while those with a fill value use the vector
 * constructors. Both routes pass every size through CheckedSize.
 */
#include "containers.h"

#include <stdexcept>

namespace tavrel {
namespace {

std::size_t CheckedSize(int n) {
  // Tested before the cast, which would turn -1 into the largest size_t.
  if (n < 0) throw std::length_error("tavrel: negative container size");
  return static_cast<std::size_t>(n);
}

// One resize per level, outermost first, so that every level keeps its
// overlap and new elements start as zero.
template <class E>
void Resize1(std::vector<E>& v, int W) {
  v.resize(CheckedSize(W));
}
template <class E>
void Resize2(std::vector<std::vector<E>>& im, int W, int H) {
  // W is converted before im changes, so a negative W throws with im intact, and also when H is 0
  // and the loop has no rows.
  const std::size_t w = CheckedSize(W);
  im.resize(CheckedSize(H));
  // Old rows are resized too, so a ragged image comes out rectangular.
  for (auto& row : im) row.resize(w);
}
template <class E>
void Resize3(std::vector<std::vector<std::vector<E>>>& vol, int W, int H, int Z) {
  // Checked here although Resize2 checks again: with Z = 0 no plane would reach it, and otherwise
  // vol would already be resized when it threw.
  CheckedSize(W);
  CheckedSize(H);
  vol.resize(CheckedSize(Z));
  for (auto& plane : vol) Resize2(plane, W, H);
}

template <class C, class... Sizes>
C Created(Sizes... sizes) {
  C c;
  // The type of c and the number of sizes select the overload.
  Resize(c, sizes...);
  return c;
}

}  // namespace

void Resize(VUC& T, int W) { Resize1(T, W); }
void Resize(VI& T, int W) { Resize1(T, W); }
void Resize(VD& T, int W) { Resize1(T, W); }
void Resize(VCX& T, int W) { Resize1(T, W); }
void Resize(V2UC& T, int W, int H) { Resize2(T, W, H); }
void Resize(V2I& T, int W, int H) { Resize2(T, W, H); }
void Resize(V2UI& T, int W, int H) { Resize2(T, W, H); }
void Resize(V2D& T, int W, int H) { Resize2(T, W, H); }
void Resize(V2CX& T, int W, int H) { Resize2(T, W, H); }
void Resize(V3UC& T, int W, int H, int Z) { Resize3(T, W, H, Z); }
void Resize(V3I& T, int W, int H, int Z) { Resize3(T, W, H, Z); }
void Resize(V3UI& T, int W, int H, int Z) { Resize3(T, W, H, Z); }
void Resize(V3D& T, int W, int H, int Z) { Resize3(T, W, H, Z); }
void Resize(V3CX& T, int W, int H, int Z) { Resize3(T, W, H, Z); }

VUC CreateVUC(int W) { return Created<VUC>(W); }
VUC CreateVUC(int W, uint8_t val) { return VUC(CheckedSize(W), val); }
VI CreateVI(int W) { return Created<VI>(W); }
VD CreateVD(int W) { return Created<VD>(W); }
VD CreateVD(int W, double val) { return VD(CheckedSize(W), val); }
VCX CreateVCX(int W) { return Created<VCX>(W); }
VCX CreateVCX(int W, double re, double im) { return VCX(CheckedSize(W), CompX(re, im)); }
V2UC CreateV2UC(int W, int H) { return Created<V2UC>(W, H); }
V2I CreateV2I(int W, int H) { return Created<V2I>(W, H); }
V2UI CreateV2UI(int W, int H) { return Created<V2UI>(W, H); }
V2D CreateV2D(int W, int H) { return Created<V2D>(W, H); }
V2D CreateV2D(int W, int H, double val) {
  CheckedSize(H);
  return V2D(static_cast<std::size_t>(H), CreateVD(W, val));
}
V2CX CreateV2CX(int W, int H) { return Created<V2CX>(W, H); }
V3UC CreateV3UC(int W, int H, int Z) { return Created<V3UC>(W, H, Z); }
V3I CreateV3I(int W, int H, int Z) { return Created<V3I>(W, H, Z); }
V3UI CreateV3UI(int W, int H, int Z) { return Created<V3UI>(W, H, Z); }
V3D CreateV3D(int W, int H, int Z) { return Created<V3D>(W, H, Z); }
V3D CreateV3D(int W, int H, int Z, double val) {
  // Rejects a negative Z before the W x H model plane is built; that plane is then copied Z times,
  // so Z + 1 planes exist for a moment.
  CheckedSize(Z);
  return V3D(static_cast<std::size_t>(Z), CreateV2D(W, H, val));
}
V3CX CreateV3CX(int W, int H, int Z) { return Created<V3CX>(W, H, Z); }

}  // namespace tavrel
