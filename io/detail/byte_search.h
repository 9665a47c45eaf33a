// Internal to io and its users: wide loads for the scans of text, which find
// line ends, separators and digits in a few instructions per 32, 16 or 8
// bytes instead of a branch per byte. Every function reads all the bytes it names,
// so a caller that scans up to the end of a text needs readable bytes past it:
// TextReader keeps TextReader::kPadding of them after its text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel::detail {

// Bit i set where p[i] is `a` or `b`, for i in 0..31 (reads p[0..31]).
inline uint32_t Match32(const char* p, char a, char b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const uint32_t mlo =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(lo, va), _mm_cmpeq_epi8(lo, vb))));
  const uint32_t mhi =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(hi, va), _mm_cmpeq_epi8(hi, vb))));
  return mlo | (mhi << 16);
#else
  uint32_t mask = 0;
  for (int i = 0; i < 32; ++i) mask |= static_cast<uint32_t>(p[i] == a || p[i] == b) << i;
  return mask;
#endif
}

// Bit i set where p[i] is `c`, for i in 0..31 (reads p[0..31]).
inline uint32_t Match32(const char* p, char c) {
#if defined(__SSE2__)
  const __m128i vc = _mm_set1_epi8(c);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, vc))) |
         (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, vc))) << 16);
#else
  return Match32(p, c, c);
#endif
}

// The bits 0..n-1 of a 32-bit mask (all of it from n = 32 on).
inline uint32_t First(uint32_t mask, std::size_t n) {
  return n >= 32 ? mask : mask & ((uint32_t{1} << n) - 1);
}

// Bit i set where p[i] is an ASCII digit, for i in 0..15 (reads p[0..15]).
inline uint32_t DigitMask16(const char* p) {
#if defined(__SSE2__)
  const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
#else
  uint32_t mask = 0;
  for (int i = 0; i < 16; ++i) mask |= static_cast<uint32_t>(p[i] >= '0' && p[i] <= '9') << i;
  return mask;
#endif
}

namespace byte_search {

// x^-1 modulo 2^64 for an odd x (Newton's iteration doubles the exact bits).
constexpr uint64_t InverseModulo64(uint64_t x) {
  uint64_t y = x;
  for (int i = 0; i < 6; ++i) y *= 2 - x * y;
  return y;
}

// 5^-z modulo 2^64, z = 0..16: a multiple of 5^z times this is the quotient.
struct InversePowersOf5 {
  uint64_t of[17];
  constexpr InversePowersOf5() : of{} {
    uint64_t power = 1;
    for (int z = 0; z <= 16; ++z, power *= 5) of[z] = InverseModulo64(power);
  }
};
inline constexpr InversePowersOf5 kInversePowersOf5{};

// 16 zero bytes then 16 bytes 0xFF: the 16 bytes from index 16 - k on are
// 0xFF from their index k on (k = 0..16).
alignas(32) inline constexpr unsigned char kStep[32] = {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                                        0,   0,   0,   0,   0,   255, 255, 255, 255, 255, 255,
                                                        255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

}  // namespace byte_search

// The integer whose decimal digits are p[0..k) followed by p[k+1..n) (k < n:
// the byte at k, a separator, is left out; k == n: all n), n <= 16, each of
// these bytes an ASCII digit, except p[0] when `skipFirst` (a sign, read as
// a leading zero); reads p[0..15]. The digits are packed without the
// separator, at the front, zeros after them, and combined in pairs, fours and
// eights by multiply-adds into the 16-digit integer d; d is the wanted
// integer times 10^z (z the zeros appended), and an exact division by 10^z is
// a shift and a multiplication by the inverse of 5^z.
inline uint64_t JoinedDigits16(const char* p, int k, int n, bool skipFirst) {
  const int digits = n - (k < n ? 1 : 0), z = 16 - digits;
#if defined(__SSE2__)
  __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  d = _mm_andnot_si128(_mm_cvtsi32_si128(skipFirst ? 0xFF : 0), d);
  // From index k on, each byte takes its right neighbour; from `digits` on, zeros.
  const __m128i fromK = _mm_loadu_si128(reinterpret_cast<const __m128i*>(byte_search::kStep + 16 - k));
  const __m128i fromEnd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(byte_search::kStep + 16 - digits));
  __m128i v = _mm_or_si128(_mm_andnot_si128(fromK, d), _mm_and_si128(fromK, _mm_srli_si128(d, 1)));
  v = _mm_andnot_si128(fromEnd, v);
  const __m128i zero = _mm_setzero_si128(), by10 = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
  __m128i a = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), by10),
                              _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), by10));
  a = _mm_madd_epi16(a, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  a = _mm_packs_epi32(a, a);
  a = _mm_madd_epi16(a, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
  const uint64_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(a));
  const uint64_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(a, 4)));
  return ((first * 100000000 + last) >> z) * byte_search::kInversePowersOf5.of[z];
#else
  (void)z;
  uint64_t m = 0;
  for (int i = skipFirst ? 1 : 0; i < n; ++i) {
    if (i != k) m = m * 10 + static_cast<uint64_t>(p[i] - '0');
  }
  return m;
#endif
}

// Eight bytes as a word whose lowest byte is p[0], on any byte order.
inline uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The number of ASCII digits that begin the bytes of `w` (lowest first), 0 to 8.
// A byte flags itself exactly when every byte below it is a digit, which is
// all that the count needs (digits neither carry nor borrow).
inline int LeadingDigits(uint64_t w) {
  const uint64_t nonDigit =
      ((w + 0x4646464646464646ULL) | (w - 0x3030303030303030ULL)) & 0x8080808080808080ULL;
  return nonDigit == 0 ? 8 : std::countr_zero(nonDigit) >> 3;
}

// The value of the first `n` digit bytes of `w` (n in 0..8): three multiplies
// combine the digits pairwise, then in fours, then in eights.
inline uint64_t DigitsValue(uint64_t w, int n) {
  uint64_t d = w - 0x3030303030303030ULL;
  d = n == 0 ? 0 : d << (64 - 8 * n);  // the digits to the top bytes, zeros before them
  d = d * 10 + (d >> 8);
  constexpr uint64_t kMask = 0x000000FF000000FFULL;
  constexpr uint64_t kMul1 = 100 + (1000000ULL << 32), kMul2 = 1 + (10000ULL << 32);
  return (((d & kMask) * kMul1) + (((d >> 16) & kMask) * kMul2)) >> 32;
}

}  // namespace tavrel::detail
