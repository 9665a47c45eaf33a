#include "histograms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "../containers/detail/raster.h"
#include "../containers/detail/rows.h"
#include "../containers/detail/vector_kernels.h"
#include "detail/thresholds.h"

namespace tavrel {
namespace {

using detail::ConstRows;
using detail::Rows;
using detail::VisitRows;

using Table = std::array<uint8_t, 256>;

// Byte histogram of the rows that visit(f) hands to f(p, n) (n pixels at p).
// Four interleaved sub-histograms break the store-to-load dependency that
// runs of equal values cause on a single counter array.
template <class Visit>
VI CountBytes(Visit&& visit) {
  std::vector<std::array<uint32_t, 4>> sub(256, {0, 0, 0, 0});
  visit([&sub](const uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      ++sub[p[i]][0];
      ++sub[p[i + 1]][1];
      ++sub[p[i + 2]][2];
      ++sub[p[i + 3]][3];
    }
    for (; i < n; ++i) ++sub[p[i]][0];
  });
  VI h(256);
  for (int g = 0; g < 256; ++g) h[g] = static_cast<int>(sub[g][0] + sub[g][1] + sub[g][2] + sub[g][3]);
  return h;
}

// Byte histogram of every pixel inside the extents of an image or volume.
template <class Image>
VI ByteHistogram(const Image& T) {
  return CountBytes([&T](auto&& f) { VisitRows(T, f); });
}

// Byte histogram of every pixel of the rows.
VI ByteHistogram(const ConstRows<uint8_t>& I) {
  return CountBytes([&I](auto&& f) {
    for (int y = 0; y < I.H(); ++y) f(I[y], static_cast<std::size_t>(I.W()));
  });
}

// Row kernels of LevelTable (TAVREL_VECTOR_KERNEL: AVX2 and baseline copies).

// Opens row y of out as src[i] >= c ? hi : lo, built in one pass (in its own
// allocation for a container); the binary mask (0, 255) has a shorter form.
// False when the allocation fails: no exception may leave a kernel (see
// vector_kernels.h).
TAVREL_VECTOR_KERNEL bool SelectAtOrAbove(const uint8_t* src, int y, uint8_t c, uint8_t lo, uint8_t hi,
                                          Rows<uint8_t>& out) noexcept {
  try {
    if (lo == 0 && hi == 255) {
      out.OpenMapped(y, src, [c](uint8_t v) -> uint8_t { return v >= c ? 255 : 0; });
    } else {
      out.OpenMapped(y, src, [c, lo, hi](uint8_t v) { return v >= c ? hi : lo; });
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// dst[i] = hi where src[i] >= c, unchanged elsewhere.
TAVREL_VECTOR_KERNEL void RaiseAtOrAbove(const uint8_t* src, uint8_t* dst, std::size_t n, uint8_t c,
                                         uint8_t hi) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = src[i] >= c ? hi : dst[i];
}

// A 256-entry table applied to byte images: out[y][x] = t[in[y][x]].
// A threshold table is piecewise constant with few pieces, so it is applied
// as a chain of compare-and-select passes over each row (the first builds the
// row, each further cut raises the values at or above it, on a row that stays
// in the cache); a table with many pieces falls back to the plain lookup.
class LevelTable {
 public:
  explicit LevelTable(const Table& t) : table_(t) {
    for (int v = 1; v < 256; ++v)
      if (t[v] != t[v - 1]) cuts_.push_back({static_cast<uint8_t>(v), t[v]});
  }

  // Every row of out (W x H, as I) from the same row of I. The input two rows
  // ahead is prefetched, since the hardware prefetcher stops at the end of
  // each row's allocation.
  void Map(const ConstRows<uint8_t>& I, Rows<uint8_t>& out) const {
    const std::size_t W = static_cast<std::size_t>(I.W());
    for (int y = 0; y < I.H(); ++y) {
      if (y + 2 < I.H()) {
        const uint8_t* next = I[y + 2];
        for (std::size_t k = 0; k < W; k += 64) __builtin_prefetch(next + k);
      }
      Row(I[y], y, out);
    }
  }

 private:
  void Row(const uint8_t* src, int y, Rows<uint8_t>& out) const {
    if (cuts_.size() > kMaxCuts) {
      out.OpenMapped(y, src, [this](uint8_t v) { return table_[v]; });
      return;
    }
    if (cuts_.empty()) {
      out.OpenFilled(y, table_[0]);
      return;
    }
    if (!SelectAtOrAbove(src, y, cuts_[0].at, table_[0], cuts_[0].level, out)) throw std::bad_alloc();
    for (std::size_t k = 1; k < cuts_.size(); ++k)
      RaiseAtOrAbove(src, out[y], static_cast<std::size_t>(out.W()), cuts_[k].at, cuts_[k].level);
  }

  static constexpr std::size_t kMaxCuts = 8;
  struct Cut {
    uint8_t at, level;
  };
  Table table_;
  std::vector<Cut> cuts_;
};

// Class of every byte value under a sorted threshold list: the number of
// thresholds <= v, compared in the thresholds' own type.
template <class S>
std::array<int, 256> ClassOfValue(const std::vector<S>& sorted) {
  std::array<int, 256> cls{};
  for (int v = 0; v < 256; ++v)
    cls[v] = static_cast<int>(std::upper_bound(sorted.begin(), sorted.end(), v,
                                               [](int a, S b) { return a < static_cast<int>(b); }) -
                              sorted.begin());
  return cls;
}

// Levels of the n + 1 classes (see Thr in the header for the three rules);
// histogram() gives the image's byte histogram, which types 1 and 2 need.
template <class Histogram>
VUC ClassLevels(const Histogram& histogram, const std::array<int, 256>& cls, int n, int type) {
  VUC L(static_cast<std::size_t>(n) + 1, 0);
  if (type == 1 || type == 2) {
    const VI h = histogram();
    std::vector<double> sum(L.size(), 0.0);
    std::vector<int64_t> count(L.size(), 0);  // pixel count for the mean, best count for the mode
    for (int g = 0; g < 256; ++g) {
      const int c = cls[g];
      if (type == 1) {
        sum[c] += static_cast<double>(g) * h[g];
        count[c] += h[g];
      } else if (h[g] > count[c]) {
        L[c] = static_cast<uint8_t>(g);
        count[c] = h[g];
      }
    }
    if (type == 1)
      for (std::size_t c = 0; c < L.size(); ++c)
        if (count[c] > 0) L[c] = static_cast<uint8_t>(sum[c] / static_cast<double>(count[c]));
  } else {
    const uint8_t step = static_cast<uint8_t>(256 / n);
    for (int k = 1; k < n; ++k) L[k] = static_cast<uint8_t>(k * step);
    L[n] = 255;
  }
  return L;
}

// Multi-level threshold over rows, written once for byte and int threshold
// lists: the level of every byte value, applied to the rows of I. The
// histogram of the levels comes from histogram() (the pixels that exist).
template <class S, class Histogram>
void MultiThreshold(const ConstRows<uint8_t>& I, std::vector<S> s, int type, const Histogram& histogram,
                    Rows<uint8_t>& out) {
  if (s.empty()) {
    for (int y = 0; y < I.H(); ++y) out.OpenCopy(y, I[y]);
    return;
  }
  std::sort(s.begin(), s.end());
  const int n = static_cast<int>(s.size());
  const auto cls = ClassOfValue(s);
  const VUC L = ClassLevels(histogram, cls, n, type);
  Table t;
  for (int v = 0; v < 256; ++v) t[v] = L[cls[v]];
  LevelTable(t).Map(I, out);
}

// Sets r to 0 where the image I, of which r is the W x H result, has no pixel.
void ZeroMissing(const V2UC& I, V2UC& r) {
  for (std::size_t y = 0; y < I.size(); ++y) {
    if (I[y].size() < r[y].size())
      std::fill(r[y].begin() + static_cast<std::ptrdiff_t>(I[y].size()), r[y].end(), 0);
  }
}

// The same over an image container: a ragged image (a row shorter than row
// 0) is read as its existing pixels, and its result is 0 where it has none.
template <class S>
V2UC MultiThreshold(const V2UC& I, std::vector<S> s, int type) {
  if (s.empty()) return I;
  V2UC r;
  const ConstRows<uint8_t> in(I);
  Rows<uint8_t> out(r, in.W(), in.H());
  MultiThreshold(
      in, std::move(s), type, [&I] { return ByteHistogram(I); }, out);
  ZeroMissing(I, r);
  return r;
}

// One table applied to an image container (ThrCouleur's planes), with the
// same rule for ragged images.
V2UC MapLevels(const LevelTable& t, const V2UC& I) {
  V2UC r;
  const ConstRows<uint8_t> in(I);
  Rows<uint8_t> out(r, in.W(), in.H());
  t.Map(in, out);
  ZeroMissing(I, r);
  return r;
}

// Factors (red, green, blue) of the colour of class k + 1 in ThrCouleur.
constexpr std::array<std::array<int, 3>, 16> kColours = {{{75, 155, 207},
                                                          {128, 40, 144},
                                                          {246, 139, 50},
                                                          {185, 218, 157},
                                                          {217, 82, 70},
                                                          {151, 197, 211},
                                                          {255, 0, 0},
                                                          {0, 0, 255},
                                                          {230, 126, 48},
                                                          {86, 130, 3},
                                                          {102, 0, 153},
                                                          {255, 94, 77},
                                                          {255, 255, 0},
                                                          {255, 192, 203},
                                                          {0, 80, 0},
                                                          {19, 19, 70}}};

}  // namespace

VI Histo(const V2UC& T) { return ByteHistogram(T); }
VI Histo(const V3UC& T) { return ByteHistogram(T); }

VI Histo16bits(const V2I& T) {
  VI h(65536, 0);
  detail::VisitRaster(T, [&h](int v) {
    if (v >= 0 && v <= 65535) ++h[v];
  });
  return h;
}

bool Histo(const V2UC& R, const V2UC& G, const V2UC& B, VI& HH, VI& HR, VI& HG, VI& HB) {
  if (GetW(R) != GetW(G) || GetW(R) != GetW(B) || GetH(R) != GetH(G) || GetH(R) != GetH(B)) return false;
  const std::size_t W = static_cast<std::size_t>(GetW(R));
  VI hh(256, 0), hr(256, 0), hg(256, 0), hb(256, 0);
  for (std::size_t y = 0; y < R.size(); ++y) {
    const uint8_t *r = R[y].data(), *g = G[y].data(), *b = B[y].data();
    const std::size_t n = std::min({W, R[y].size(), G[y].size(), B[y].size()});
    for (std::size_t x = 0; x < n; ++x) {
      ++hh[(r[x] + g[x] + b[x]) / 3];
      ++hr[r[x]];
      ++hg[g[x]];
      ++hb[b[x]];
    }
  }
  HH = std::move(hh);
  HR = std::move(hr);
  HG = std::move(hg);
  HB = std::move(hb);
  return true;
}

VI Histo(const V2UC& R, const V2UC& G, const V2UC& B) {
  VI hh, hr, hg, hb;
  Histo(R, G, B, hh, hr, hg, hb);
  return hh;
}

V2UC Thr(const V2UC& I, VUC _s, int type) { return MultiThreshold(I, std::move(_s), type); }
V2UC Thr(const V2UC& I, VI _s, int type) { return MultiThreshold(I, std::move(_s), type); }
V2UC Thr(const V2UC& I, int _s, int type) { return Thr(I, VI{_s}, type); }

namespace detail {

void ThrRows(const ConstRows<uint8_t>& I, VUC s, int type, Rows<uint8_t>& out) {
  MultiThreshold(
      I, std::move(s), type, [&I] { return ByteHistogram(I); }, out);
}
void ThrRows(const ConstRows<uint8_t>& I, VI s, int type, Rows<uint8_t>& out) {
  MultiThreshold(
      I, std::move(s), type, [&I] { return ByteHistogram(I); }, out);
}

}  // namespace detail

V2D Thr(const V2D& I, double s, double val0, double val1) {
  return detail::MapRaster<double>(I, [=](double v) { return v <= s ? val0 : val1; });
}

void ThrCouleur(const V2UC& T, const VI& _s, V2UC& IR, V2UC& IG, V2UC& IB) {
  VI s = _s;
  std::sort(s.begin(), s.end());
  const int n = static_cast<int>(s.size());
  const auto cls = ClassOfValue(s);
  // The rendering of each byte value, one table per plane.
  std::array<Table, 3> t;
  for (int v = 0; v < 256; ++v) {
    std::array<int, 3> rgb;
    rgb.fill(n >= 1 ? v / 2 : v);
    if (n >= 1 && v >= s[n - 1]) {
      rgb.fill(v / 3 + 170);
    } else if (cls[v] >= 1 && cls[v] - 1 <= 15) {
      const auto& f = kColours[cls[v] - 1];
      for (int p = 0; p < 3; ++p) rgb[p] = (v / 2 + 100) * f[p] / 255;
    }
    for (int p = 0; p < 3; ++p) t[p][v] = static_cast<uint8_t>(rgb[p]);
  }
  IR = MapLevels(LevelTable(t[0]), T);
  IG = MapLevels(LevelTable(t[1]), T);
  IB = MapLevels(LevelTable(t[2]), T);
}

void ThrCouleur(const V2UC& T, const VUC& _s, V2UC& IR, V2UC& IG, V2UC& IB) {
  ThrCouleur(T, VI(_s.begin(), _s.end()), IR, IG, IB);
}

}  // namespace tavrel
