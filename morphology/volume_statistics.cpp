// Two-phase volume operations. The covariances and three-point probabilities
// share one counting template over a copy of the volume packed to one bit per
// voxel: a placement of a pair or triangle at distance d is a voxel x of a row
// whose partners lie d voxels further along x (the same row shifted by d
// bits), along y (the row d rows down) or along z (the row d planes on), so a
// distance costs one AND and one popcount per 64 placements.
#include "volume_statistics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../containers/detail/raster.h"
#include "../containers/detail/vector_kernels.h"

#ifdef TAVREL_AVX2_DISPATCH
#include <immintrin.h>
#endif

namespace tavrel {

namespace {

struct Size3 {
  size_t W, H, Z;
};

Size3 SizeOf(const V3UC& I) {
  return {static_cast<size_t>(GetW(I)), static_cast<size_t>(GetH(I)), static_cast<size_t>(GetZ(I))};
}

V3UC Zeros(const Size3& s) {
  return CreateV3UC(static_cast<int>(s.W), static_cast<int>(s.H), static_cast<int>(s.Z));
}

// The volume itself when it is rectangular, else a rectangular copy in which
// the voxels a short row or plane lacks are 0.
const V3UC& Rectangular(const V3UC& I, V3UC& copy) {
  if (detail::IsRectangular(I)) return I;
  copy = detail::MapRaster<uint8_t>(I, [](uint8_t v) { return v; });
  return copy;
}

// ---------------------------------------------------------------- phase count

TAVREL_VECTOR_KERNEL uint64_t CountNonZero(const uint8_t* p, size_t n) {
  uint64_t count = 0;
  // Blocks keep the running sum in 32 bits, which vectorises.
  for (size_t i = 0; i < n;) {
    const size_t end = std::min(n, i + 65536);
    uint32_t sum = 0;
    for (; i < end; ++i) sum += p[i] != 0;
    count += sum;
  }
  return count;
}

uint64_t PhaseVoxels(const V3UC& I) {
  uint64_t n = 0;
  detail::VisitRows(I, [&n](const uint8_t* p, size_t m) { n += CountNonZero(p, m); });
  return n;
}

// ---------------------------------------------------------------- bit-packed rows

// One bit per voxel, bit x % 64 of word x / 64 of its row; rows in the order
// (z, y), each of `words` words followed by zero words (at least one; for
// rows read shifted, at least W / 2 + 64 bits), and a zero row after the
// last, so that a row read from any bit below W / 2 never needs a bound test
// and never reaches the next row's bits.
struct PackedVolume {
  Size3 size{};
  size_t words = 0, stride = 0;
  std::vector<uint64_t> bits;
  const uint64_t* Row(size_t z, size_t y) const { return bits.data() + (z * size.H + y) * stride; }
};

// Bits of 8 bytes: the high bit of each byte is set when the byte is not 0
// ((b & 0x7f) + 0x7f carries into it), then the eight high bits are gathered
// into the top byte by one multiplication.
TAVREL_INLINE uint64_t NonZeroBits8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  const uint64_t high = (((v & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | v) & 0x8080808080808080ull;
  return ((high >> 7) * 0x0102040810204080ull) >> 56;
}

void PackRow(const uint8_t* p, size_t n, uint64_t* out) {
  size_t x = 0;
  for (; x + 8 <= n; x += 8) out[x / 64] |= NonZeroBits8(p + x) << (x % 64);
  for (; x < n; ++x) out[x / 64] |= static_cast<uint64_t>(p[x] != 0) << (x % 64);
}

PackedVolume Pack(const V3UC& I, bool shifted) {
  PackedVolume v;
  v.size = SizeOf(I);
  v.words = (v.size.W + 63) / 64;
  v.stride = v.words + (shifted ? (v.words + 1) / 2 : 0) + 1;
  v.bits.assign(v.stride * (v.size.H * v.size.Z + 1), 0);
  for (size_t z = 0; z < I.size(); ++z)
    for (size_t y = 0; y < std::min(I[z].size(), v.size.H); ++y)
      PackRow(I[z][y].data(), std::min(I[z][y].size(), v.size.W),
              v.bits.data() + (z * v.size.H + y) * v.stride);
  return v;
}

// Word i of a row read from bit s on: bits s + 64 i .. s + 64 i + 63.
TAVREL_INLINE uint64_t Shifted(const uint64_t* row, size_t i, unsigned s) {
  const size_t q = i + s / 64;
  const unsigned m = s % 64;
  // (w << (63 - m)) << 1 is w << (64 - m) without a shift by 64 when m = 0.
  return (row[q] >> m) | ((row[q + 1] << (63 - m)) << 1);
}

// The voxels set in all of a, b read from bit sb and c read from bit sc, over
// n words. A partner read past the end of its row meets the zero words after
// it, so placements whose partner leaves the row count nothing and need no
// mask.
TAVREL_POPCOUNT_KERNEL uint64_t CountWords(const uint64_t* a, const uint64_t* b, unsigned sb,
                                           const uint64_t* c, unsigned sc, size_t n) {
  uint64_t count = 0;
  for (size_t i = 0; i < n; ++i) count += std::popcount(a[i] & Shifted(b, i, sb) & Shifted(c, i, sc));
  return count;
}

#ifdef TAVREL_AVX2_DISPATCH
__attribute__((target("avx2"))) inline __m256i Load4(const uint64_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The same, four words at a time: uniform 64-bit lane shifts (a count of 64
// gives 0), and the population count of each byte from a 16-entry table of
// the nibble counts, summed per lane by the sum of absolute differences.
__attribute__((target("avx2"))) uint64_t CountWordsAvx2(const uint64_t* a, const uint64_t* b, unsigned sb,
                                                        const uint64_t* c, unsigned sc, size_t n) {
  const __m128i rb = _mm_cvtsi32_si128(static_cast<int>(sb % 64)),
                lb = _mm_cvtsi32_si128(64 - static_cast<int>(sb % 64));
  const __m128i rc = _mm_cvtsi32_si128(static_cast<int>(sc % 64)),
                lc = _mm_cvtsi32_si128(64 - static_cast<int>(sc % 64));
  const uint64_t* bq = b + sb / 64;
  const uint64_t* cq = c + sc / 64;
  const __m256i nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2,
                                           2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0F);
  __m256i sum = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i vb =
        _mm256_or_si256(_mm256_srl_epi64(Load4(bq + i), rb), _mm256_sll_epi64(Load4(bq + i + 1), lb));
    const __m256i vc =
        _mm256_or_si256(_mm256_srl_epi64(Load4(cq + i), rc), _mm256_sll_epi64(Load4(cq + i + 1), lc));
    const __m256i v = _mm256_and_si256(Load4(a + i), _mm256_and_si256(vb, vc));
    const __m256i bytes =
        _mm256_add_epi8(_mm256_shuffle_epi8(nibbles, _mm256_and_si256(v, low)),
                        _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi64(v, 4), low)));
    sum = _mm256_add_epi64(sum, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
  }
  uint64_t lanes[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), sum);
  uint64_t count = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; i < n; ++i)
    count += static_cast<uint64_t>(__builtin_popcountll(a[i] & Shifted(b, i, sb) & Shifted(c, i, sc)));
  return count;
}
#endif

uint64_t CountPlacements(const uint64_t* a, const uint64_t* b, unsigned sb, const uint64_t* c, unsigned sc,
                         size_t n) {
#ifdef TAVREL_AVX2_DISPATCH
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return CountWordsAvx2(a, b, sb, c, sc, n);
#endif
  return CountWords(a, b, sb, c, sc, n);
}

enum class Axis { kX, kY, kZ };

// The statistic of the figure made of the voxel and of one partner per axis
// in `axes`, each d voxels away along its axis, for d = 0 .. n - 1 with n the
// smallest half size along those axes. Pairs list one axis; a pair's missing
// third point is the voxel itself.
template <size_t kPartners>
VD PlacementFractions(const V3UC& I, const std::array<Axis, kPartners>& axes) {
  const Size3 s = SizeOf(I);
  size_t n = SIZE_MAX;
  bool alongX = false, alongY = false, alongZ = false;
  for (Axis a : axes) {
    alongX |= a == Axis::kX, alongY |= a == Axis::kY, alongZ |= a == Axis::kZ;
    n = std::min(n, (a == Axis::kX ? s.W : a == Axis::kY ? s.H : s.Z) / 2);
  }
  if (n == 0 || n == SIZE_MAX) return {};
  const PackedVolume v = Pack(I, alongX);
  VD out(n);
  for (size_t d = 0; d < n; ++d) {
    // Row offset and bit shift of each partner.
    ptrdiff_t offset[2] = {0, 0};
    unsigned shift[2] = {0, 0};
    for (size_t k = 0; k < kPartners; ++k) {
      if (axes[k] == Axis::kX) shift[k] = static_cast<unsigned>(d);
      if (axes[k] == Axis::kY) offset[k] = static_cast<ptrdiff_t>(d * v.stride);
      if (axes[k] == Axis::kZ) offset[k] = static_cast<ptrdiff_t>(d * s.H * v.stride);
    }
    const size_t xs = s.W - (alongX ? d : 0), ys = s.H - (alongY ? d : 0), zs = s.Z - (alongZ ? d : 0);
    // The rows of the placements: ys rows of each of zs planes, which are
    // contiguous across planes when ys is the whole height.
    uint64_t hits = 0;
    const size_t runs = ys == s.H ? 1 : zs, run = (ys == s.H ? zs * s.H : ys) * v.stride;
    for (size_t z = 0; z < runs; ++z) {
      const uint64_t* a = v.Row(z, 0);
      hits += CountPlacements(a, a + offset[0], shift[0], a + offset[1], shift[1], run);
    }
    out[d] = static_cast<double>(hits) /
             (static_cast<double>(xs) * static_cast<double>(ys) * static_cast<double>(zs));
  }
  return out;
}

// ---------------------------------------------------------------- dilations

// out(x) = max of a(x), b(x), c(x).
TAVREL_VECTOR_KERNEL void Max3(uint8_t* __restrict out, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                               size_t n) {
  for (size_t x = 0; x < n; ++x) out[x] = std::max(a[x], std::max(b[x], c[x]));
}

// out(x) = max of r(x - 1), r(x), r(x + 1) inside the row.
TAVREL_INLINE void RowMax3Body(uint8_t* __restrict out, const uint8_t* r, size_t n) {
  if (n == 1) {
    out[0] = r[0];
    return;
  }
  out[0] = std::max(r[0], r[1]);
  for (size_t x = 1; x + 1 < n; ++x) out[x] = std::max(r[x - 1], std::max(r[x], r[x + 1]));
  out[n - 1] = std::max(r[n - 2], r[n - 1]);
}

TAVREL_VECTOR_KERNEL void RowMax3(uint8_t* __restrict out, const uint8_t* r, size_t n) {
  RowMax3Body(out, r, n);
}

// out(x) = max of the row's cross in x (r(x - 1), r(x), r(x + 1)) and of the
// four rows n0 .. n3 at x.
TAVREL_VECTOR_KERNEL void CrossMax(uint8_t* __restrict out, const uint8_t* r, const uint8_t* n0,
                                   const uint8_t* n1, const uint8_t* n2, const uint8_t* n3, size_t n) {
  RowMax3Body(out, r, n);
  for (size_t x = 0; x < n; ++x)
    out[x] = std::max(std::max(out[x], std::max(n0[x], n1[x])), std::max(n2[x], n3[x]));
}

}  // namespace

V3UC Complementaire(const V3UC& I) {
  return detail::MapRaster<uint8_t>(I, [](uint8_t v) { return static_cast<uint8_t>(v == 0 ? 255 : 0); });
}

int Volume(const V3UC& I) {
  const uint64_t n = PhaseVoxels(I);
  return n > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

double Vv(const V3UC& I) {
  const Size3 s = SizeOf(I);
  const double total = static_cast<double>(s.W) * static_cast<double>(s.H) * static_cast<double>(s.Z);
  return total > 0 ? static_cast<double>(PhaseVoxels(I)) / total : 0.0;
}

// A missing neighbour row is replaced by the voxel's own row, which leaves the
// maximum unchanged: only voxels inside the volume take part.
V3UC DilateV6(const V3UC& I) {
  V3UC copy;
  const V3UC& in = Rectangular(I, copy);
  const Size3 s = SizeOf(in);
  V3UC out = Zeros(s);
  if (s.W == 0) return out;
  for (size_t z = 0; z < s.Z; ++z)
    for (size_t y = 0; y < s.H; ++y) {
      const uint8_t* r = in[z][y].data();
      CrossMax(out[z][y].data(), r, y > 0 ? in[z][y - 1].data() : r, y + 1 < s.H ? in[z][y + 1].data() : r,
               z > 0 ? in[z - 1][y].data() : r, z + 1 < s.Z ? in[z + 1][y].data() : r, s.W);
    }
  return out;
}

// Separable: the maximum over x, then over y, then over z.
V3UC DilateV27(const V3UC& I) {
  V3UC copy;
  const V3UC& in = Rectangular(I, copy);
  const Size3 s = SizeOf(in);
  V3UC out = Zeros(s);
  if (s.W == 0) return out;
  for (size_t z = 0; z < s.Z; ++z)
    for (size_t y = 0; y < s.H; ++y) RowMax3(out[z][y].data(), in[z][y].data(), s.W);
  V3UC rows = Zeros(s);
  for (size_t z = 0; z < s.Z; ++z)
    for (size_t y = 0; y < s.H; ++y) {
      const uint8_t* r = out[z][y].data();
      Max3(rows[z][y].data(), y > 0 ? out[z][y - 1].data() : r, r, y + 1 < s.H ? out[z][y + 1].data() : r,
           s.W);
    }
  for (size_t z = 0; z < s.Z; ++z)
    for (size_t y = 0; y < s.H; ++y) {
      const uint8_t* r = rows[z][y].data();
      Max3(out[z][y].data(), z > 0 ? rows[z - 1][y].data() : r, r, z + 1 < s.Z ? rows[z + 1][y].data() : r,
           s.W);
    }
  return out;
}

VD CovW(const V3UC& I) { return PlacementFractions<1>(I, {Axis::kX}); }
VD CovH(const V3UC& I) { return PlacementFractions<1>(I, {Axis::kY}); }
VD CovZ(const V3UC& I) { return PlacementFractions<1>(I, {Axis::kZ}); }
VD Prob3xOy(const V3UC& I) { return PlacementFractions<2>(I, {Axis::kX, Axis::kY}); }
VD Prob3xOz(const V3UC& I) { return PlacementFractions<2>(I, {Axis::kX, Axis::kZ}); }
VD Prob3yOz(const V3UC& I) { return PlacementFractions<2>(I, {Axis::kY, Axis::kZ}); }

}  // namespace tavrel
