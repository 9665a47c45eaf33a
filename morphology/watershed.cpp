// Watershed by flooding: one core for two and three dimensions over flat
// working images padded by one pixel (voxel) on every side, whose padding
// holds a label code that no rule of the flooding acts on, so that the
// neighbour loops need no bounds test.
//
// Phases of the core:
//  1. level numbering of the relief (ranks of the distinct values);
//  2. label codes: marker L becomes the queued code 2L - 1;
//  3. the markers are pushed onto the stacks of their levels in raster order;
//  4. flooding from the lowest non-empty level: each popped pixel settles
//     (2L) and claims its untouched neighbours (pushed at their own level when
//     above the flood level, else at the late level with the level rewritten
//     to late + wave); a neighbour queued for another basin becomes a line
//     pixel when it stands at the same (rewritten) level, a conflict pixel
//     otherwise. When a relief level runs dry while pixels wait at the late
//     level, the late level is served with the flood level raised by one and
//     the wave counter raised by one;
//  5. conflict resolution: each conflict pixel becomes a line pixel and takes
//     the basin of its last neighbour holding a basin code;
//  6. final pass, only when some pixel still has no basin (sealed off by
//     conflict pixels): breadth-first from the pixels holding a basin code, in
//     raster order.
#include "watershed.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "../containers/detail/raster.h"
#include "../containers/detail/value_ranks.h"

namespace tavrel {

FAH::FAH(std::vector<uint32_t> counts, int late, int levels) {
  relief_ = static_cast<int>(counts.size());
  levels_ = std::max(levels, relief_);
  late_ = late >= relief_ && late < levels_ ? late : -1;
  uint64_t total = 0;
  for (uint32_t& c : counts) {
    total += c;
    if (total >= kNone) throw std::length_error("FAH: more positions than 32-bit slots can index");
    c = static_cast<uint32_t>(total);
  }
  end_ = std::move(counts);
  top_ = end_;
  slots_.resize(static_cast<size_t>(total));
  other_.resize(static_cast<size_t>(levels_ - relief_));
  low_ = relief_;
}

int ProchaineF(const FAH& FAH, int N, int Nmax) {
  const int hi = std::min(Nmax, FAH.Levels());
  for (int l = std::max(N, 0); l < hi; ++l)
    if (!FAH.Empty(l)) return l;
  return -1;
}

namespace {

constexpr int kConflict = -1;
constexpr int kOutside = -2;                 // code of the padding: no rule acts on it
constexpr int kLargestLabel = 1073741823;    // its settled code 2L is the largest even int
constexpr int64_t kLargestPadded = INT_MAX;  // positions, levels and waves stay within 32 bits

// Rows of an image or volume: f(z, y, row) for every row, z = 0 for images.
template <class C, class F>
void ForRows(C& c, F f) {
  if constexpr (detail::Depth<C>() == 3) {
    for (size_t z = 0; z < c.size(); ++z)
      for (size_t y = 0; y < c[z].size(); ++y) f(z, y, c[z][y]);
  } else {
    for (size_t y = 0; y < c.size(); ++y) f(size_t{0}, y, c[y]);
  }
}

template <int kDims>
class Flooding {
 public:
  static constexpr int kNeighbours = kDims == 3 ? 26 : 8;

  Flooding(int W, int H, int Z)
      : W_(static_cast<size_t>(W)),
        H_(static_cast<size_t>(H)),
        Z_(static_cast<size_t>(Z)),
        Wp_(W_ + 2),
        Hp_(H_ + 2),
        total_(Wp_ * Hp_ * (kDims == 3 ? Z_ + 2 : 1)) {
    // Neighbour offsets in the order of the contract: planes, then rows, then
    // columns, from -1 to +1, the pixel itself skipped.
    const ptrdiff_t plane = static_cast<ptrdiff_t>(Wp_ * Hp_), row = static_cast<ptrdiff_t>(Wp_);
    int k = 0;
    for (int dz = kDims == 3 ? -1 : 0; dz <= (kDims == 3 ? 1 : 0); ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy || dz) offsets_[k++] = dz * plane + dy * row + dx;
  }

  static bool Fits(int W, int H, int Z) {
    const int64_t planes = kDims == 3 ? int64_t{Z} + 2 : 1;
    const int64_t rows = (int64_t{H} + 2) * planes;
    return rows <= kLargestPadded / (int64_t{W} + 2);
  }

  // Position of pixel (0, y, z) in the padded buffers.
  size_t RowStart(size_t z, size_t y) const { return ((kDims == 3 ? z + 1 : 0) * Hp_ + y + 1) * Wp_ + 1; }

  // Relief values as ints, in the level buffer; conv(v) gives the int of v.
  template <class Relief, class Conv>
  void LoadRelief(const Relief& G, Conv conv) {
    level_.assign(total_, 0);
    ForRows(G, [&](size_t z, size_t y, const auto& r) {
      uint32_t* out = level_.data() + RowStart(z, y);
      for (size_t x = 0; x < W_; ++x) out[x] = static_cast<uint32_t>(conv(r[x]));
    });
  }

  template <class Markers>
  void LoadMarkers(const Markers& label) {
    code_.assign(total_, kOutside);
    ForRows(label, [&](size_t z, size_t y, const auto& r) {
      int* out = code_.data() + RowStart(z, y);
      for (size_t x = 0; x < W_; ++x) {
        const auto L = r[x];
        out[x] = L > 0 && L <= kLargestLabel ? 2 * static_cast<int>(L) - 1 : 0;
      }
    });
  }

  // Phases 1 and 3 to 6; false (nothing changed) when no pixel is marked.
  bool Run() {
    // 1. Level numbering, in place: the ints held in the level buffer become
    // their ranks (a signed and an unsigned int may alias each other).
    const int R = detail::RankValues([this](auto f) {
      ForInterior([&](size_t start) { f(reinterpret_cast<int*>(level_.data() + start), W_); });
    });
    const int late = R + (kDims == 3 ? 1 : 0), conflict = late + 1, levels = conflict + 1;
    std::vector<uint32_t> counts(static_cast<size_t>(R), 0);
    ForInterior([&](size_t start) {
      for (size_t x = 0; x < W_; ++x) ++counts[level_[start + x]];
    });

    {
      FAH fah(std::move(counts), late, levels);
      // 3. Markers in raster order.
      ForInterior([&](size_t start) {
        for (size_t p = start; p < start + W_; ++p)
          if (code_[p] > 0) fah.Push(static_cast<int>(level_[p]), static_cast<uint32_t>(p));
      });
      int s = ProchaineF(fah, 0, levels);
      if (s < 0) return false;
      line_.assign(total_, 0);
      Flood(fah, s, late, conflict, levels);
      // 5. Conflict resolution: the last neighbour holding a basin code decides;
      // one without such a neighbour is left to the final pass.
      while (!fah.Empty(conflict)) {
        const uint32_t p = fah.Pop(conflict);
        line_[p] = 255;
        int basin = kConflict;
        for (ptrdiff_t d : offsets_) {
          const int c = code_[p + d];
          if (c > 0) basin = c;
        }
        code_[p] = basin;
      }
    }
    FinalPass();
    return true;
  }

  // Line image (volume) of W x H (x Z).
  template <class Out>
  Out Lines() const {
    Out out;
    if constexpr (kDims == 3)
      out = CreateV3UC(static_cast<int>(W_), static_cast<int>(H_), static_cast<int>(Z_));
    else
      out = CreateV2UC(static_cast<int>(W_), static_cast<int>(H_));
    ForRows(out, [&](size_t z, size_t y, VUC& r) {
      const uint8_t* in = line_.data() + RowStart(z, y);
      std::copy(in, in + W_, r.begin());
    });
    return out;
  }

  // Writes decode(code) into every pixel of the marker image.
  template <class Markers, class Decode>
  void StoreMarkers(Markers& label, Decode decode) const {
    ForRows(label, [&](size_t z, size_t y, auto& r) {
      const int* in = code_.data() + RowStart(z, y);
      for (size_t x = 0; x < W_; ++x) r[x] = decode(in[x]);
    });
  }

 private:
  template <class F>
  void ForInterior(F f) const {
    for (size_t z = 0; z < Z_; ++z)
      for (size_t y = 0; y < H_; ++y) f(RowStart(z, y));
  }

  // 4. Flooding. f: flood level; s: served level (f, or the late level);
  // w: wave counter.
  void Flood(FAH& fah, int s, int late, int conflict, int levels) {
    int64_t f = s;
    uint32_t w = 1;
    uint32_t* G = level_.data();
    int* label = code_.data();
    uint8_t* line = line_.data();
    for (;;) {
      if (f >= late && fah.Empty(late)) return;
      const uint32_t p = fah.Pop(s);
      if (label[p] == kConflict) {
        G[p] = static_cast<uint32_t>(f);
      } else {
        const int settled = ++label[p], queued = settled - 1;
        const uint32_t gp = G[p];
        for (ptrdiff_t d : offsets_) {
          const uint32_t q = static_cast<uint32_t>(p + d);
          const int c = label[q];
          if (c == 0) {
            label[q] = queued;
            if (G[q] > f) {
              fah.Push(static_cast<int>(G[q]), q);
            } else {
              fah.Push(late, q);
              G[q] = static_cast<uint32_t>(late) + w;
            }
          } else if (c > 0 && (c & 1) && c != queued) {
            // Queued for another basin: a line at the same level, else a conflict.
            if (G[q] == gp) {
              line[q] = 255;
            } else {
              label[q] = kConflict;
              fah.Push(conflict, q);
            }
          }
        }
        if (w > 1) G[p] = static_cast<uint32_t>(f);
      }
      if (fah.Empty(s)) {
        if (s == late || fah.Empty(late)) {
          s = ProchaineF(fah, static_cast<int>(f), levels);
          f = s;
          w = 1;
          if (s < 0) f = late;
        } else {
          // A relief level ran dry while pixels wait at the late level.
          ++f;
          s = late;
          ++w;
        }
      }
    }
  }

  // 6. Pixels still without a basin (0 or conflict) take the basin of the
  // pixel they are first reached from, breadth-first from every pixel holding
  // a basin code in raster order. Sources without such a neighbour reach
  // nothing, so only those beside one are queued.
  void FinalPass() {
    auto open = [](int c) { return c == 0 || c == kConflict; };
    std::vector<uint32_t> queue;
    ForInterior([&](size_t start) {
      for (size_t p = start; p < start + W_; ++p) {
        if (code_[p] <= 0) continue;
        for (ptrdiff_t d : offsets_)
          if (open(code_[p + d])) {
            queue.push_back(static_cast<uint32_t>(p));
            break;
          }
      }
    });
    for (size_t head = 0; head < queue.size(); ++head) {
      const uint32_t p = queue[head];
      const int basin = code_[p] + (code_[p] & 1);  // the settled code of its basin
      for (ptrdiff_t d : offsets_) {
        const uint32_t q = static_cast<uint32_t>(p + d);
        if (open(code_[q])) {
          code_[q] = basin;
          queue.push_back(q);
        }
      }
    }
  }

  size_t W_, H_, Z_, Wp_, Hp_, total_;
  std::array<ptrdiff_t, kNeighbours> offsets_{};
  std::vector<uint32_t> level_;  // relief levels, rewritten by the flooding
  std::vector<int> code_;        // label codes; kOutside on the padding
  std::vector<uint8_t> line_;    // 255 on line pixels
};

// Same extents at every level and no ragged row or plane.
template <class A, class B>
bool SameShape(const A& a, const B& b) {
  return detail::ExtentsOf(a) == detail::ExtentsOf(b) && detail::IsRectangular(a) && detail::IsRectangular(b);
}

// The core on an already checked pair; an empty image (volume) when there is
// no pixel, the padded image is too large, or no pixel is marked.
template <int kDims, class Relief, class Markers, class Conv, class Decode>
detail::Rebind<Relief, uint8_t> Watershed(const Relief& G, Markers& label, Conv conv, Decode decode) {
  const auto e = detail::ExtentsOf(G);
  const int W = e[kDims - 1], H = e[kDims - 2], Z = kDims == 3 ? e[0] : 1;
  if (W <= 0 || H <= 0 || Z <= 0 || !Flooding<kDims>::Fits(W, H, Z)) return {};
  Flooding<kDims> flooding(W, H, Z);
  flooding.LoadRelief(G, conv);
  flooding.LoadMarkers(label);
  if (!flooding.Run()) return {};
  flooding.StoreMarkers(label, decode);
  return flooding.template Lines<detail::Rebind<Relief, uint8_t>>();
}

auto Widen = [](auto v) { return static_cast<int>(v); };

// Truncation toward zero, saturating beyond the int range; NaN gives 0.
auto Truncate = [](double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
};

auto Codes = [](int code) { return code; };
auto Basin = [](int code) { return static_cast<uint8_t>((code + 1) / 2); };
auto BasinMod255 = [](int code) { return static_cast<uint8_t>(((code + 1) / 2) % 255); };

}  // namespace

V2UC LPE(V2I G, V2I& label) {
  if (!SameShape(G, label)) return {};
  return Watershed<2>(G, label, Widen, Codes);
}

V2UC LPE(const V2UC& _G, V2UC& _label) {
  if (!SameShape(_G, _label)) return _label;
  return Watershed<2>(_G, _label, Widen, Basin);
}

V2UC LPE(const V2I& G, V2UC& _label) {
  if (!SameShape(G, _label)) return _label;
  return Watershed<2>(G, _label, Widen, BasinMod255);
}

V2UC LPE(const V2UC& _G, V2I& _label) {
  if (!SameShape(_G, _label)) return {};
  return Watershed<2>(_G, _label, Widen, Codes);
}

V2UC LPE(const V2D& _G, V2I& _label) {
  if (!SameShape(_G, _label)) return {};
  return Watershed<2>(_G, _label, Truncate, Codes);
}

V3UC LPE(V3I G, V3I& label) {
  if (!SameShape(G, label)) return {};
  return Watershed<3>(G, label, Widen, Codes);
}

V3UC LPE(const V3UC& _G, V3UC& _label) {
  if (!SameShape(_G, _label)) return _label;
  return Watershed<3>(_G, _label, Widen, Basin);
}

V3UC LPE(const V3D& _G, V3UC& _label) {
  if (!SameShape(_G, _label)) return {};
  return Watershed<3>(_G, _label, Truncate, Basin);
}

}  // namespace tavrel
