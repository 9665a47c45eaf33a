// Attribute openings: one run labelling of the measured image, a keep table
// from the attribute of each component, and the kept runs copied over.
#include "openings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "../intensity/transforms.h"
#include "detail/lengths.h"
#include "detail/run_labelling.h"
#include "filters.h"

namespace tavrel {
namespace {

// The keep rule: lower <= v <= upper, or v >= lower when upper < lower.
template <class V, class B>
bool Keeps(V v, B lower, B upper) {
  return upper >= lower ? lower <= v && v <= upper : v >= lower;
}

// Keep table of N entries from a per-component predicate.
template <class Pred>
VI KeepTable(int n, Pred keeps) {
  VI keep(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) keep[k] = keeps(k) ? 1 : 0;
  return keep;
}

// The image form: the values of T on the components kept by `keep` (N
// entries), 0 elsewhere.
V2UC ApplyKeep(const V2UC& T, const detail::RunLabelling& L, const VI& keep) {
  VUC byLabel(keep.size() + 1, 0);
  for (size_t k = 0; k < keep.size(); ++k) byLabel[k + 1] = keep[k] != 0;
  return detail::CopyKeptRuns(T, L, byLabel);
}

VI SurfKeep(const detail::RunLabelling& L, int Amin, int Amax) {
  const VI area = detail::Areas(L);
  return KeepTable(L.count, [&](int k) { return Keeps(area[k], Amin, Amax); });
}

VI FerretKeep(const detail::RunLabelling& L, int dmin, int dmax) {
  const std::vector<detail::Extent> box = detail::Extents(L);
  return KeepTable(L.count, [&](int k) {
    const int dh = std::max(box[k].x2 - box[k].x1, 1), dv = std::max(box[k].y2 - box[k].y1, 1);
    return Keeps(dh, dmin, dmax) && Keeps(dv, dmin, dmax);
  });
}

// The opening by geodesic length (or, with `tortuosity`, by tortuosity):
// the keep table, and the image form in *image when asked for.
template <class B>
VI LengthOpening(const V2UC& T, bool tortuosity, B lower, B upper, V2UC* image) {
  const detail::RectangularLabelling M(T, detail::Connectivity::Eight);
  VD Lgeo, Leuc, Tor;
  detail::GeodesicLengths(M.R, M.L, Lgeo, Leuc, Tor, nullptr);
  const VD& v = tortuosity ? Tor : Lgeo;
  VI keep = KeepTable(
      M.L.count, [&](int k) { return Keeps(v[k], static_cast<double>(lower), static_cast<double>(upper)); });
  if (image) *image = ApplyKeep(M.R, M.L, keep);
  return keep;
}

// Truncation toward zero, saturating at the int range; NaN gives 0.
int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

VI OuvCritSurfTab(const V2UC& T, int Amin, int Amax) {
  return SurfKeep(detail::LabelRuns(T, detail::Connectivity::Eight), Amin, Amax);
}

V2UC OuvCritSurf(const V2UC& T, int Amin, int Amax) {
  const detail::RunLabelling L = detail::LabelRuns(T, detail::Connectivity::Eight);
  return ApplyKeep(T, L, SurfKeep(L, Amin, Amax));
}

VI OuvCritDiamFerretTab(const V2UC& T, int dmin, int dmax) {
  return FerretKeep(detail::LabelRuns(T, detail::Connectivity::Eight), dmin, dmax);
}

V2UC OuvCritDiamFerret(const V2UC& T, int dmin, int dmax) {
  const detail::RunLabelling L = detail::LabelRuns(T, detail::Connectivity::Eight);
  return ApplyKeep(T, L, FerretKeep(L, dmin, dmax));
}

VI OuvCritLgeoTab(const V2UC& T, int lgeomin, int lgeomax) {
  return LengthOpening(T, false, lgeomin, lgeomax, nullptr);
}

V2UC OuvCritLgeo(const V2UC& T, int lgeomin, int lgeomax) {
  V2UC out;
  LengthOpening(T, false, lgeomin, lgeomax, &out);
  return out;
}

VI OuvCritTorTab(const V2UC& T, double lgeomin, double lgeomax) {
  return LengthOpening(T, true, lgeomin, lgeomax, nullptr);
}

V2UC OuvCritTor(const V2UC& T, double lgeomin, double lgeomax) {
  V2UC out;
  LengthOpening(T, true, lgeomin, lgeomax, &out);
  return out;
}

V2UC OuvCritDynamique(const V2UC& T, const V2UC& Mask, int dmin, int dmax) {
  const detail::RunLabelling L = detail::LabelRuns(Mask, detail::Connectivity::Eight);
  VI imin, imax;
  detail::GreyRanges(T, L, imin, imax);
  return ApplyKeep(Mask, L, KeepTable(L.count, [&](int k) { return Keeps(imax[k] - imin[k], dmin, dmax); }));
}

V2UC FillHole(const V2UC& I, double tmin, double tmax, const std::string& Type) {
  const int H = GetH(I), W = GetW(I);
  // Inv gives H rows of W whatever the rows of I, so every image below is
  // rectangular.
  const V2UC C = Inv(I);
  // The outside: 255 where BorderKill(C) differs from C, that is on the
  // regions of C that reach the border (and on any value other than 0 and 255).
  V2UC outside = BorderKill(C);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) outside[y][x] = outside[y][x] == C[y][x] ? 0 : 255;
  }
  // The pixel count in 64 bits: W * H may pass the int range.
  if (tmax == -1.0) tmax = static_cast<double>(static_cast<int64_t>(W) * H);
  if (tmin <= 0) tmin = 1.0;
  if (tmax <= 0) tmax = 1.0;
  if (tmin > tmax) std::swap(tmin, tmax);
  V2UC R;
  if (Type == "Surface") {
    R = OuvCritSurf(C, TruncToInt(tmin), TruncToInt(tmax));
  } else if (Type == "Longueur") {
    R = OuvCritLgeo(C, TruncToInt(tmin), TruncToInt(tmax));
  } else if (Type == "Tortuosite") {
    R = OuvCritTor(C, tmin, tmax);
  } else {
    R = C;
  }
  V2UC out = Inv(R);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (outside[y][x]) out[y][x] = 0;
    }
  }
  return out;
}

}  // namespace tavrel
