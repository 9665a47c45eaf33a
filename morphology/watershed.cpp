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
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "../containers/detail/raster.h"
#include "../containers/detail/value_ranks.h"
#include "../intensity/histograms.h"

namespace tavrel {

FAH::FAH(std::vector<uint32_t> counts, int late, int levels) {
  relief_ = static_cast<int>(counts.size());
  levels_ = std::max(levels, relief_);
  late_ = late >= relief_ && late < levels_ ? late : -1;
  uint64_t total = 0;
  bound_.reserve(counts.size() + 1);
  bound_.push_back(0);
  for (uint32_t c : counts) {
    total += c;
    if (total >= kNone) throw std::length_error("FAH: more positions than 32-bit slots can index");
    bound_.push_back(static_cast<uint32_t>(total));
  }
  std::vector<uint32_t>().swap(counts);
  top_.assign(bound_.begin() + 1, bound_.end());
  top_.push_back(static_cast<uint32_t>(total));
  slots_.reset(new uint32_t[static_cast<size_t>(total)]);
  other_.resize(static_cast<size_t>(levels_ - relief_));
  low_ = relief_;
}

FAH::FAH(const FAH& other)
    : bound_(other.bound_),
      top_(other.top_),
      other_(other.other_),
      lateTop_(other.lateTop_),
      relief_(other.relief_),
      late_(other.late_),
      levels_(other.levels_),
      low_(other.low_) {
  // Only the occupied slots hold positions: the late stack and the top of
  // every relief level.
  slots_.reset(new uint32_t[top_.empty() ? 0 : top_.back()]);
  const uint32_t* from = other.slots_.get();
  std::copy(from, from + lateTop_, slots_.get());
  for (int l = 0; l < relief_; ++l) std::copy(from + top_[l], from + bound_[l + 1], slots_.get() + top_[l]);
}

FAH& FAH::operator=(const FAH& other) {
  if (this != &other) *this = FAH(other);
  return *this;
}

int ProchaineF(const FAH& FAH, int N, int Nmax) {
  const int hi = std::min(Nmax, FAH.Levels());
  for (int l = std::max(N, 0); l < hi; ++l)
    if (!FAH.Empty(l)) return l;
  return -1;
}

namespace {

// The flooding's visitor is served from three kinds of stack: inlined into
// each, it keeps the flood state in registers.
#if defined(__GNUC__)
#define TAVREL_LAMBDA_INLINE __attribute__((always_inline))
#else
#define TAVREL_LAMBDA_INLINE
#endif

// Cells of the flooding: a buffer released by std::free.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Room for n values of T, not initialised. A buffer of 2 MiB or more starts
// on a 2 MiB boundary and asks the kernel for huge pages: the flooding reads
// its cells in stack order all over the image, which with 4 KiB pages misses
// the address-translation cache at nearly every pixel. Throws std::bad_alloc
// when there is no room.
template <class T>
T* AllocateCells(size_t n) {
  constexpr size_t kHuge = size_t{2} << 20;
  const size_t bytes = n * sizeof(T);
  void* p = nullptr;
  if (bytes < kHuge) {
    p = std::malloc(bytes);
  } else {
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    p = std::aligned_alloc(kHuge, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p) madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refused, the pages stay small
#endif
  }
  if (!p) throw std::bad_alloc();
  return static_cast<T*>(p);
}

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

// Working state of one pixel: its label code and its level, side by side, so
// that the flooding reads both from one cache line. Most floodings have few
// labels and levels: their pixels take 4 bytes instead of 8, which halves the
// memory the flooding's scattered reads pass through.
struct Cell {
  int code;
  uint32_t level;
};
struct SmallCell {
  int16_t code;
  uint16_t level;
};
// SmallCell holds codes up to 2 x 16383 and levels (rewritten ones
// included, up to 2 R + 3) up to 65535.
constexpr int kSmallLargestLabel = 16383;
constexpr int kSmallLargestRank = 32765;

// The relief's level numbers, unpadded in raster order, and their count R.
// A byte relief keeps its rows and the rank of each of the 256 values instead.
struct Levels {
  std::vector<int> rank;
  std::vector<const uint8_t*> byteRows;
  std::array<int, 256> byteRank{};
  std::vector<uint32_t> byteCounts;  // pixels of every level of a byte relief
  int R = 0;
};

// Byte reliefs: the ranks of the 256 values and the pixel count of every
// level from their histogram; other reliefs: the int values, then
// detail::RankValues.
template <class Relief, class Conv>
Levels NumberLevels(const Relief& G, Conv conv, size_t W, size_t H, size_t Z) {
  Levels lv;
  using T = detail::Leaf<Relief>;
  if constexpr (std::is_same_v<T, uint8_t>) {
    ForRows(G, [&](size_t, size_t, const VUC& r) { lv.byteRows.push_back(r.data()); });
    const VI histogram = Histo(G);
    for (int g = 0; g < 256; ++g) {
      lv.byteRank[g] = histogram[g] ? lv.R++ : 0;
      if (histogram[g]) lv.byteCounts.push_back(static_cast<uint32_t>(histogram[g]));
    }
  } else {
    lv.rank.resize(W * H * Z);
    ForRows(G, [&](size_t z, size_t y, const auto& r) {
      int* out = lv.rank.data() + (z * H + y) * W;
      for (size_t x = 0; x < W; ++x) out[x] = conv(r[x]);
    });
    // A table of at most one entry per pixel keeps the numbering's scratch
    // within the flooding's.
    lv.R = detail::RankValues([&lv](auto f) { f(lv.rank.data(), lv.rank.size()); }, 1);
  }
  return lv;
}

// The largest marker label that counts (1 .. kLargestLabel), 0 when none does.
template <class Markers>
int LargestLabel(const Markers& label) {
  int largest = 0;
  ForRows(label, [&](size_t, size_t, const auto& r) {
    // A select and a maximum, without a branch: the loop vectorises.
    int rowLargest = 0;
    for (const auto L : r) {
      const int v = static_cast<int>(L);
      rowLargest = std::max(rowLargest, v <= kLargestLabel ? v : 0);
    }
    largest = std::max(largest, rowLargest);
  });
  return largest;
}

template <int kDims, class CellT>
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
    k = 0;
    for (int dz = kDims == 3 ? -1 : 0; dz <= (kDims == 3 ? 1 : 0); ++dz)
      for (int dy = -1; dy <= 1; ++dy) rows_[k++] = dz * plane + dy * row;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < 4; ++c) bitOffsets_[4 * r + c] = rows_[r] + c - 1;
  }

  // Position of pixel (0, y, z) in the padded buffers.
  size_t RowStart(size_t z, size_t y) const { return ((kDims == 3 ? z + 1 : 0) * Hp_ + y + 1) * Wp_ + 1; }

  // Phase 2 and the levels of phase 1 (released here) in one pass: codes,
  // levels, the pixel count of every level (a byte relief brings its own)
  // and the marked pixels in raster order.
  template <class Markers>
  void Load(const Markers& label, Levels& lv) {
    // The padding, then the interior row by row (one write per cell).
    // One cell beyond the padding: the classification of the neighbours
    // reads four cells of every neighbour row, the last one past the pixel's
    // right-hand neighbour.
    cells_.reset(AllocateCells<CellT>(total_ + 1));
    const CellT outside{kOutside, 0};
    size_t next = 0;
    ForInterior([&](size_t start) {
      std::fill(cells_.get() + next, cells_.get() + start, outside);
      next = start + W_;
    });
    std::fill(cells_.get() + next, cells_.get() + total_ + 1, outside);
    R_ = lv.R;
    // A byte relief's counts come from its histogram; other reliefs' are
    // counted here.
    const bool count = lv.byteCounts.empty();
    if (count)
      counts_.assign(static_cast<size_t>(R_), 0);
    else
      counts_ = std::move(lv.byteCounts);
    // Few markers are remembered; many are found again by a scan, which keeps
    // the list within a sixteenth of the queue's memory.
    const size_t markedCap = W_ * H_ * Z_ / 16 + 16;
    ForRows(label, [&](size_t z, size_t y, const auto& r) {
      const size_t start = RowStart(z, y);
      CellT* out = cells_.get() + start;
      const uint8_t* bytes = lv.rank.empty() ? lv.byteRows[z * H_ + y] : nullptr;
      const int* rank = lv.rank.empty() ? nullptr : lv.rank.data() + (z * H_ + y) * W_;
      for (size_t x = 0; x < W_; ++x) {
        const auto L = r[x];
        const bool marked = L > 0 && L <= kLargestLabel;
        out[x].code = static_cast<Code>(marked ? 2 * static_cast<int>(L) - 1 : 0);
        const int level = bytes ? lv.byteRank[bytes[x]] : rank[x];
        out[x].level = static_cast<Level>(level);
        if (count) ++counts_[static_cast<size_t>(level)];
        if (marked && marked_.size() < markedCap) marked_.push_back(static_cast<uint32_t>(start + x));
        manyMarked_ |= marked && marked_.size() == markedCap;
      }
    });
    std::vector<int>().swap(lv.rank);
  }

  // Phases 3 to 6; false (nothing changed) when no pixel is marked.
  bool Run() {
    const int late = R_ + (kDims == 3 ? 1 : 0), conflict = late + 1, levels = conflict + 1;
    size_t unresolved = 0;
    {
      FAH fah(std::move(counts_), late, levels);
      // 3. Markers in raster order.
      if (manyMarked_) {
        ForInterior([&](size_t start) {
          for (size_t p = start; p < start + W_; ++p)
            if (cells_[p].code > 0) {
              fah.Push(static_cast<int>(cells_[p].level), static_cast<uint32_t>(p));
              ++coded_;
            }
        });
      } else {
        for (uint32_t p : marked_) fah.Push(static_cast<int>(cells_[p].level), p);
        coded_ = marked_.size();
      }
      std::vector<uint32_t>().swap(marked_);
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
          const int c = cells_[p + d].code;
          if (c > 0) basin = c;
        }
        cells_[p].code = static_cast<Code>(basin);
        unresolved += basin == kConflict;
      }
    }
    // Every pixel holds a basin code unless the flooding left some untouched
    // (it codes each pixel at most once) or a conflict pixel found no basin.
    if (coded_ < W_ * H_ * Z_ || unresolved > 0) FinalPass();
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
      const CellT* in = cells_.get() + RowStart(z, y);
      for (size_t x = 0; x < W_; ++x) r[x] = decode(static_cast<int>(in[x].code));
    });
  }

 private:
  using Code = decltype(CellT::code);
  using Level = decltype(CellT::level);

  // f(start of the row in the padded buffers) for every row.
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
    CellT* __restrict cell = cells_.get();
    uint8_t* __restrict line = line_.data();
    const std::array<ptrdiff_t, 4 * kRows> bitOffsets = bitOffsets_;
    const std::array<ptrdiff_t, kRows> rows = rows_;
    size_t coded = coded_;
    for (;;) {
      if (f >= late && fah.Empty(late)) {
        coded_ = coded;
        return;
      }
      // Serve stack s until it runs dry (the end test of the flooding cannot
      // hold before: f stays below the late level while a relief level is
      // served, and the late level is not empty while it is served).
      // The levels of settled and conflict pixels are never read again (no
      // rule acts on them), so they keep whatever level they had.
      const uint32_t flood = static_cast<uint32_t>(f);
      const auto lateWave = static_cast<Level>(static_cast<uint32_t>(late) + w);
      fah.Serve(s, kPrefetchDepth, [=, &fah, &coded](uint32_t p, uint32_t ahead) TAVREL_LAMBDA_INLINE {
        // The stack order jumps across the image: fetch the neighbourhood of
        // a pixel a few pops ahead while this one is processed.
        if (ahead != FAH::kNone)
          for (ptrdiff_t row : rows) __builtin_prefetch(cell + ahead + row - 1, 1);
        const int queued = cell[p].code;
        if (queued == kConflict) return;
        // The neighbours that a rule acts on (untouched, or queued for another
        // basin), found without a branch per neighbour, before the pixel's own
        // code changes (the classification reads it too); then visited in
        // order.
        Mask act = Acting(cell + p, queued, rows);
        cell[p].code = static_cast<Code>(queued + 1);
        const Level gp = cell[p].level;
        for (; act; act &= act - 1) {
          CellT& q = cell[p + bitOffsets[std::countr_zero(act)]];
          const auto qp = static_cast<uint32_t>(&q - cell);
          const Level gq = q.level;
          if (q.code == 0) {
            // Above the flood level: its own level; else the late level, with
            // the level rewritten to late + wave.
            q.code = static_cast<Code>(queued);
            ++coded;
            const bool raise = gq > flood;
            fah.PushRaisedOrLate(static_cast<int>(gq), raise, qp);
            q.level = raise ? gq : lateWave;
          } else if (gq == gp) {
            // Queued for another basin at the same level: a line pixel.
            line[qp] = 255;
          } else {
            // Queued for another basin at another level: a conflict.
            q.code = kConflict;
            fah.Push(conflict, qp);
          }
        }
      });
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

  // Neighbour masks: bit 4 r + c stands for column c (x - 1 + c) of
  // neighbour row r (in the order of rows_), so that the neighbourhood order
  // is the order of the bits; column 3 and the pixel itself are never set.
  using Mask = std::conditional_t<kDims == 3, uint64_t, uint32_t>;
  static constexpr int kRows = kDims == 3 ? 9 : 3;
  static constexpr Mask kNeighbourBits = [] {
    Mask m = 0;
    for (int r = 0; r < kRows; ++r) m |= Mask{7} << (4 * r);
    return m & ~(Mask{1} << (4 * (kRows / 2) + 1));
  }();

  // The neighbours of the pixel at `at` that a rule acts on: untouched (code
  // 0) or queued for another basin than `queued` (positive, odd, different).
  static Mask Acting(const CellT* at, int queued, const std::array<ptrdiff_t, kRows>& rows) {
#if defined(__SSE2__)
    // Four cells of every neighbour row at once: their codes as ints,
    // classified by comparisons; an odd positive code is one whose sign and
    // lowest bits read 0 and 1.
    const __m128i q = _mm_set1_epi32(queued), one = _mm_set1_epi32(1), zero = _mm_setzero_si128();
    const __m128i signAndLow = _mm_set1_epi32(INT_MIN | 1);
    auto row = [&](int r) {
      const __m128i c = Codes(at + rows[static_cast<size_t>(std::min(r, kRows - 1))] - 1);
      const __m128i oddPositive = _mm_cmpeq_epi32(_mm_and_si128(c, signAndLow), one);
      return _mm_or_si128(_mm_cmpeq_epi32(c, zero), _mm_andnot_si128(_mm_cmpeq_epi32(c, q), oddPositive));
    };
    Mask act = 0;
    for (int r = 0; r < kRows; r += 4) {
      const __m128i bytes =
          _mm_packs_epi16(_mm_packs_epi32(row(r), row(r + 1)), _mm_packs_epi32(row(r + 2), row(r + 3)));
      act |= static_cast<Mask>(static_cast<uint32_t>(_mm_movemask_epi8(bytes))) << (4 * r);
    }
    return act & kNeighbourBits;
#else
    Mask act = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < 3; ++c) {
        const int code = at[rows[static_cast<size_t>(r)] + c - 1].code;
        act |= static_cast<Mask>((code == 0) | ((code & 1) & (code != queued) & (code > 0))) << (4 * r + c);
      }
    return act & kNeighbourBits;
#endif
  }

#if defined(__SSE2__)
  // The codes of the four cells from `c` on, as ints.
  static __m128i Codes(const CellT* c) {
    if constexpr (sizeof(CellT) == 4) {
      // Code in the low half of every 4-byte cell: shifted up and back, signed.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
      return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    } else {
      // Code in the first 4 bytes of every 8-byte cell: the even ints of two loads.
      const __m128 lo = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
      const __m128 hi = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2)));
      return _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    }
  }
#endif

  static constexpr uint32_t kPrefetchDepth = 20;

  // 6. Pixels still without a basin (0 or conflict) take the basin of the
  // pixel they are first reached from, breadth-first from every pixel holding
  // a basin code in raster order. Sources without such a neighbour reach
  // nothing, so only those beside one are queued.
  void FinalPass() {
    auto open = [](int c) { return c == 0 || c == kConflict; };
    std::vector<uint32_t> queue;
    ForInterior([&](size_t start) {
      for (size_t p = start; p < start + W_; ++p) {
        if (cells_[p].code <= 0) continue;
        for (ptrdiff_t d : offsets_)
          if (open(cells_[p + d].code)) {
            queue.push_back(static_cast<uint32_t>(p));
            break;
          }
      }
    });
    for (size_t head = 0; head < queue.size(); ++head) {
      const uint32_t p = queue[head];
      const auto basin =
          static_cast<Code>(cells_[p].code + (cells_[p].code & 1));  // its basin's settled code
      for (ptrdiff_t d : offsets_) {
        const uint32_t q = static_cast<uint32_t>(p + d);
        if (open(cells_[q].code)) {
          cells_[q].code = basin;
          queue.push_back(q);
        }
      }
    }
  }

  size_t W_, H_, Z_, Wp_, Hp_, total_;
  size_t coded_ = 0;              // pixels given a code: the markers, then every claimed pixel
  int R_ = 0;                     // number of relief levels
  std::vector<uint32_t> counts_;  // pixels of every relief level
  std::vector<uint32_t> marked_;  // marked pixels, raster order (the first ones only when manyMarked_)
  bool manyMarked_ = false;
  std::array<ptrdiff_t, kNeighbours> offsets_{};
  std::array<ptrdiff_t, kRows> rows_{};            // offsets of the neighbour rows
  std::array<ptrdiff_t, 4 * kRows> bitOffsets_{};  // offset of the neighbour of every mask bit
  // Codes (kOutside on the padding) and levels, rewritten by the flooding;
  // allocated without a first fill, every cell is written once on loading.
  std::unique_ptr<CellT[], FreeDeleter> cells_;
  std::vector<uint8_t> line_;  // 255 on line pixels
};

// Same extents at every level and no ragged row or plane.
template <class A, class B>
bool SameShape(const A& a, const B& b) {
  return detail::ExtentsOf(a) == detail::ExtentsOf(b) && detail::IsRectangular(a) && detail::IsRectangular(b);
}

// Padded sizes whose positions, levels and waves stay within 32 bits.
template <int kDims>
bool Fits(int W, int H, int Z) {
  const int64_t planes = kDims == 3 ? int64_t{Z} + 2 : 1;
  const int64_t rows = (int64_t{H} + 2) * planes;
  return rows <= kLargestPadded / (int64_t{W} + 2);
}

template <int kDims, class CellT, class Markers, class Decode>
bool FloodWith(Levels& lv, Markers& label, Decode decode, int W, int H, int Z, V2UC* lines2, V3UC* lines3) {
  Flooding<kDims, CellT> flooding(W, H, Z);
  flooding.Load(label, lv);
  if (!flooding.Run()) return false;
  flooding.StoreMarkers(label, decode);
  if constexpr (kDims == 3)
    *lines3 = flooding.template Lines<V3UC>();
  else
    *lines2 = flooding.template Lines<V2UC>();
  return true;
}

// The core on an already checked pair; an empty image (volume) when there is
// no pixel, the padded image is too large, or no pixel is marked.
template <int kDims, class Relief, class Markers, class Conv, class Decode>
detail::Rebind<Relief, uint8_t> Watershed(const Relief& G, Markers& label, Conv conv, Decode decode) {
  const auto e = detail::ExtentsOf(G);
  const int W = e[kDims - 1], H = e[kDims - 2], Z = kDims == 3 ? e[0] : 1;
  if (W <= 0 || H <= 0 || Z <= 0 || !Fits<kDims>(W, H, Z)) return {};
  const int largest = LargestLabel(label);
  if (largest == 0) return {};
  // 1. Level numbering.
  Levels lv = NumberLevels(G, conv, static_cast<size_t>(W), static_cast<size_t>(H), static_cast<size_t>(Z));
  V2UC lines2;
  V3UC lines3;
  if (largest <= kSmallLargestLabel && lv.R <= kSmallLargestRank)
    FloodWith<kDims, SmallCell>(lv, label, decode, W, H, Z, &lines2, &lines3);
  else
    FloodWith<kDims, Cell>(lv, label, decode, W, H, Z, &lines2, &lines3);
  if constexpr (kDims == 3)
    return lines3;
  else
    return lines2;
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

V2UC LPE(const V2UC& G, V2UC& label) {
  if (!SameShape(G, label)) return label;
  return Watershed<2>(G, label, Widen, Basin);
}

V2UC LPE(const V2I& G, V2UC& label) {
  if (!SameShape(G, label)) return label;
  return Watershed<2>(G, label, Widen, BasinMod255);
}

V2UC LPE(const V2UC& G, V2I& label) {
  if (!SameShape(G, label)) return {};
  return Watershed<2>(G, label, Widen, Codes);
}

V2UC LPE(const V2D& G, V2I& label) {
  if (!SameShape(G, label)) return {};
  return Watershed<2>(G, label, Truncate, Codes);
}

V3UC LPE(V3I G, V3I& label) {
  if (!SameShape(G, label)) return {};
  return Watershed<3>(G, label, Widen, Codes);
}

V3UC LPE(const V3UC& G, V3UC& label) {
  if (!SameShape(G, label)) return label;
  return Watershed<3>(G, label, Widen, Basin);
}

V3UC LPE(const V3D& G, V3UC& label) {
  if (!SameShape(G, label)) return {};
  return Watershed<3>(G, label, Truncate, Basin);
}

}  // namespace tavrel
