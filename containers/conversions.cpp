#include "conversions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "detail/complex.h"
#include "detail/raster.h"

namespace tavrel {
namespace {

using detail::Leaf;
using detail::MapRaster;
using detail::Rebind;

// Exact element-wise conversion; empty when any extent is 0.
template <class Out, class C, class F>
Rebind<C, Out> Exact(const C& I, F f) {
  const auto e = detail::ExtentsOf(I);
  if (detail::AnyZero(e)) return {};
  return MapRaster<Out>(I, e.data(), f);
}
template <class Out, class C>
Rebind<C, Out> Exact(const C& I) {
  return Exact<Out>(I, [](Leaf<C> v) { return static_cast<Out>(v); });
}

// Complex from a real and an imaginary part of the same extents; empty when
// they differ or any extent is 0.
template <class C>
Rebind<C, CompX> ToComplex(const C& Ir, const C& Ii) {
  const auto e = detail::ExtentsOf(Ir);
  if (detail::AnyZero(e) || e != detail::ExtentsOf(Ii)) return {};
  using T = Leaf<C>;
  auto f = [](T re, T im) { return CompX(re, im); };
  return detail::ZipRaster<CompX>(Ir, Ii, e.data(), f);
}
template <class C>
Rebind<C, CompX> ToComplex(const C& I) {
  return Exact<CompX>(I, [](Leaf<C> v) { return CompX(static_cast<double>(v), 0.0); });
}

// The parts of a complex number taken by GetRe, GetIm and GetMod.
constexpr auto RealPart = [](const CompX& c) { return c.re; };
constexpr auto ImaginaryPart = [](const CompX& c) { return c.im; };
constexpr auto Modulus = [](const CompX& c) { return detail::mod(c); };

uint8_t ClampToByte(double q) {
  if (!(q > 0.0)) return 0;  // negative, zero or NaN
  if (q >= 255.0) return 255;
  return static_cast<uint8_t>(q);
}

// Real stretch of the finite range onto 0..255. A constant range (or none)
// gives zeros of the input's size, or an empty result when requested.
template <class C>
Rebind<C, uint8_t> RealStretch(const C& I, bool emptyWhenConstant) {
  const auto r = detail::FindRange(I, [](double v) { return std::isfinite(v); });
  if (!r.any || r.hi == r.lo) {
    if (emptyWhenConstant) return {};
    return MapRaster<uint8_t>(I, [](double) { return uint8_t{0}; });
  }
  const double lo = r.lo, hi = r.hi, range = r.hi - r.lo;
  // (v - lo) * 255 overflows when the range itself exceeds DBL_MAX / 255;
  // halving every term keeps such ranges finite.
  // The maximum is set to 255 apart: (range * 255.0) / range rounds to just
  // below 255 for many ranges (1.1 among them), which truncation makes 254.
  if (range <= std::numeric_limits<double>::max() / 255.0)
    return MapRaster<uint8_t>(
        I, [=](double v) { return v == hi ? uint8_t{255} : ClampToByte((v - lo) * 255.0 / range); });
  const double halfRange = r.hi * 0.5 - lo * 0.5;
  return MapRaster<uint8_t>(I,
                            [=](double v) { return ClampToByte((v * 0.5 - lo * 0.5) / halfRange * 255.0); });
}

// Integer stretch of [lo, hi] onto 0..255 in 64-bit arithmetic, clamped (the
// clamp matters only for values outside [lo, hi]); hi == lo gives zeros.
template <class C>
Rebind<C, uint8_t> IntegerStretch(const C& I, int64_t lo, int64_t hi) {
  using T = Leaf<C>;
  const int64_t range = hi - lo;
  if (range <= 0) return MapRaster<uint8_t>(I, [](T) { return uint8_t{0}; });
  return MapRaster<uint8_t>(I, [=](T v) {
    const int64_t q = (static_cast<int64_t>(v) - lo) * 255 / range;
    return static_cast<uint8_t>(std::clamp<int64_t>(q, 0, 255));
  });
}
template <class C>
Rebind<C, uint8_t> IntegerStretch(const C& I) {
  const auto r = detail::FindRange(I, [](Leaf<C>) { return true; });
  return IntegerStretch(I, r.lo, r.hi);
}

}  // namespace

VD ToVD(const VI& I) { return Exact<double>(I); }
VD ToVD(const VUC& I) { return Exact<double>(I); }
VCX ToVCX(const VD& Ir) { return ToComplex(Ir); }
VCX ToVCX(const VD& Ir, const VD& Ii) { return ToComplex(Ir, Ii); }
V2D ToV2D(const V2UC& I) { return Exact<double>(I); }
V2D ToV2D(const V2I& I) { return Exact<double>(I); }
V2I ToV2I(const V2UC& I) { return Exact<int>(I); }
V2CX ToV2CX(const V2UC& I) { return ToComplex(I); }
V2CX ToV2CX(const V2D& I) { return ToComplex(I); }
V2CX ToV2CX(const V2UC& Ir, const V2UC& Ii) { return ToComplex(Ir, Ii); }
V2CX ToV2CX(const V2D& Ir, const V2D& Ii) { return ToComplex(Ir, Ii); }
V3D ToV3D(const V3UC& I) { return Exact<double>(I); }
V3I ToV3I(const V3UC& I) { return Exact<int>(I); }
V3CX ToV3CX(const V3UC& I) { return ToComplex(I); }
V3CX ToV3CX(const V3D& I) { return ToComplex(I); }

VD GetRe(const VCX& I) { return Exact<double>(I, RealPart); }
VD GetIm(const VCX& I) { return Exact<double>(I, ImaginaryPart); }
VD GetMod(const VCX& I) { return Exact<double>(I, Modulus); }
V2D GetRe(const V2CX& I) { return Exact<double>(I, RealPart); }
V2D GetIm(const V2CX& I) { return Exact<double>(I, ImaginaryPart); }
V2D GetMod(const V2CX& I) { return Exact<double>(I, Modulus); }

V2UC ToV2UC_no_normalization(const V2D& I) { return MapRaster<uint8_t>(I, ClampToByte); }

VUC ToVUC(const VD& I) { return RealStretch(I, false); }
V2UC ToV2UC(const V2D& I) { return RealStretch(I, false); }
V3UC ToV3UC(const V3D& I) {
  if (detail::AnyZero(detail::ExtentsOf(I))) return {};
  return RealStretch(I, true);
}

V2UC ToV2UC(const V2I& I) { return IntegerStretch(I); }
V3UC ToV3UC(const V3I& I) { return IntegerStretch(I); }
V2UC Rescale(const V2UC& I) { return IntegerStretch(I); }
V3UC Rescale(const V3UC& I) { return IntegerStretch(I); }

V2UC ToV2UCwithMask(const V2I& I, const V2UC& Mask) {
  // Range of the masked pixels; positions that Mask does not cover are unmasked.
  const std::size_t W = static_cast<std::size_t>(GetW(I));
  int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
  bool any = false;
  for (std::size_t y = 0; y < std::min(I.size(), Mask.size()); ++y) {
    const std::size_t n = std::min({W, I[y].size(), Mask[y].size()});
    const int* v = I[y].data();
    const uint8_t* m = Mask[y].data();
    for (std::size_t x = 0; x < n; ++x)
      if (m[x] != 0) {
        lo = std::min(lo, v[x]);
        hi = std::max(hi, v[x]);
        any = true;
      }
  }
  if (!any) return IntegerStretch(I, 0, 0);
  return IntegerStretch(I, lo, hi);
}

VD operator-(const VD& A, const VD& B) {
  if (A.empty() || B.empty() || A.size() != B.size()) return A;
  VD r(A.size());
  for (std::size_t i = 0; i < A.size(); ++i) r[i] = A[i] - B[i];
  return r;
}

std::vector<double> ToCLIArray(const VD& I) { return std::vector<double>(I.begin(), I.end()); }
std::list<double> ToList(const VD& I) { return std::list<double>(I.begin(), I.end()); }

}  // namespace tavrel
