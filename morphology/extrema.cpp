// Regional extrema and h-maxima: each one reconstruction (reconstruction.h)
// of the image lowered under the image, then linear passes over the depth.
#include "extrema.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../components/labelling.h"
#include "../containers/detail/raster.h"
#include "../containers/detail/vector_kernels.h"
#include "../intensity/transforms.h"
#include "reconstruction.h"

namespace tavrel {

namespace {

// Regional maxima of byte and int images: the pixels where the image differs
// from the reconstruction of itself lowered by 1 where it is above 0.
template <class T>
V2UC RegionalMaxima(const std::vector<std::vector<T>>& IM) {
  const auto lowered = detail::MapRaster<T>(IM, [](T v) { return v > T(0) ? T(v - 1) : v; });
  const auto R = RecMorpho(IM, lowered);
  return detail::ZipRaster<uint8_t>(IM, R, [](T a, T b) { return static_cast<uint8_t>(a != b ? 255 : 0); });
}

// lowered(x) = max(I(x) - h, 0).
TAVREL_VECTOR_KERNEL void LowerRow(const uint8_t* in, uint8_t* out, size_t n, uint8_t h) {
  for (size_t x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(in[x] > h ? in[x] - h : 0);
}

// dome(x) = 255 where I(x) > R(x), else 0.
TAVREL_VECTOR_KERNEL void DomeRow(const uint8_t* I, const uint8_t* R, uint8_t* dome, size_t n) {
  for (size_t x = 0; x < n; ++x) dome[x] = static_cast<uint8_t>(I[x] > R[x] ? 255 : 0);
}

}  // namespace

V2UC HMaxima(const V2UC& I, int h) {
  if (h < 1 || h > 254) return I;
  const int H = GetH(I), W = GetW(I);
  if (W == 0 || H == 0 || !detail::IsRectangular(I)) return I;
  const auto hb = static_cast<uint8_t>(h);
  V2UC lowered(static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) {
    lowered[y].resize(static_cast<size_t>(W));
    LowerRow(I[y].data(), lowered[y].data(), static_cast<size_t>(W), hb);
  }
  const V2UC R = RecMorpho(I, lowered);

  // Domes: the pixels below their image value after reconstruction, labelled.
  // The lowered image is no longer needed: it becomes the dome mask.
  V2UC& dome = lowered;
  for (int y = 0; y < H; ++y) DomeRow(I[y].data(), R[y].data(), dome[y].data(), static_cast<size_t>(W));
  int n = 0;
  const V2I label = LabelCC(dome, n);

  // Per dome, the sums of the positions of its pixels at depth h (raster order).
  std::vector<int64_t> sx(static_cast<size_t>(n) + 1, 0), sy(sx), count(sx);
  for (int y = 0; y < H; ++y) {
    const uint8_t* a = I[y].data();
    const uint8_t* b = R[y].data();
    const int* l = label[y].data();
    for (int x = 0; x < W; ++x) {
      if (a[x] - b[x] < h) continue;
      sx[l[x]] += x;
      sy[l[x]] += y;
      ++count[l[x]];
    }
  }
  V2UC out = CreateV2UC(W, H);
  for (int k = 1; k <= n; ++k) {
    if (count[k] == 0) continue;
    const int64_t cx = std::clamp<int64_t>(sx[k] / count[k], 0, W - 1);
    const int64_t cy = std::clamp<int64_t>(sy[k] / count[k], 0, H - 1);
    out[cy][cx] = 255;
  }
  return out;
}

V2UC HMinima(const V2UC& I, int h) { return HMaxima(Inv(I), h); }

V2UC HMaxima(const V2D& I, double h) {
  const V2D lowered = detail::MapRaster<double>(I, [h](double v) { return v - h; });
  const V2D R = RecMorpho(I, lowered);
  const double reach = h * 0.99999;
  // A NaN difference fails the comparison and gives 0.
  return detail::ZipRaster<uint8_t>(
      I, R, [reach](double a, double b) { return uint8_t(a - b >= reach ? 255 : 0); });
}

V2UC HMaximaAll(const V2UC& IM, int h) {
  if (h < 1 || h > 254) return IM;
  return RegionalMaxima(IM);
}

V2UC HMaximaAll(const V2I& IM, int h) {
  if (h <= 0) return {};
  return RegionalMaxima(IM);
}

VD HMaxima(const VD& _tab, double prec) {
  const size_t n = _tab.size();
  if (n == 0) return {};
  // Shift so that the smallest sample becomes 1 (the reconstruction floors at
  // 0); the running minimum starts at 1e9, as the contract states.
  double m = 1000000000.0;
  for (double v : _tab)
    if (v < m) m = v;
  VD C(n), M(n);
  for (size_t i = 0; i < n; ++i) {
    C[i] = _tab[i] - m + 1.0;
    M[i] = C[i] - prec;
  }
  const VD R = RecMorpho(C, M);
  const double t = prec * 9999999.0 / 10000000.0;
  VD tops;
  double sum = 0.0;
  int64_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    const double depth = C[i] - R[i];
    if (depth >= t) {
      sum += static_cast<double>(i);
      ++k;
    } else if (depth == 0.0 && k > 0) {
      tops.push_back(sum / static_cast<double>(k));
      sum = 0.0;
      k = 0;
    }
  }
  return tops;
}

VD HMinima(const VD& I, double prec) { return HMaxima(Inv(I), prec); }

VI Maxima(const VD& I) {
  VI found;
  bool stretch = false;
  for (size_t i = 1; i + 1 < I.size(); ++i) {
    const double d1 = I[i - 1] - I[i], d2 = I[i] - I[i + 1];
    if ((d1 < 0 && d2 >= 0) || (d1 > 0 && d2 == 0)) {
      found.push_back(static_cast<int>(i));
      stretch = true;
    } else if (d1 == 0 && stretch) {
      found.push_back(static_cast<int>(i));
    } else {
      stretch = false;
    }
  }
  return found;
}

VI Minima(const VD& I) { return Maxima(Inv(I)); }

}  // namespace tavrel
