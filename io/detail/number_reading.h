// Internal: the number reading of numbers.h on string views, for readers that
// cut fields out of a line without copying them, with results through an
// output argument (a failed reading leaves it as it may have been changed),
// and the tolerant reading prepared once for the many fields of a file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../numbers.h"
#include "byte_search.h"

namespace tavrel::detail {

// One reading, as ParseInt and ParseDouble of numbers.h; false when the text
// is not a number of the form.
bool ParseInt(std::string_view str, const NumberConventions& conventions, NumberStyle style, int& value);
bool ParseDouble(std::string_view str, const NumberConventions& conventions, NumberStyle style,
                 double& value);

// The value of [p, end) when it is a short decimal text of at most 16 bytes:
// an optional "+" or "-", then digits (one at least) and at most one "." or
// ",", which goes to `separator` (0 when there is none); nothing else, and the
// digits make an integer m <= 2^53. False for any other text, which this
// neither reads nor rejects. m and 10^k (k decimals) are exact doubles, so the
// one division rounds correctly (Clinger's fast path): the value is the one
// that every conventions whose decimal separator is `separator` read from such
// a text, where their signs are "+" and "-" and no token of theirs can be
// confused with these bytes (see TolerantReading). A zero carries no sign.
//
// The sign is read as a leading zero, so that the loads do not wait for it.
// Reads up to 16 bytes past `end`; branches on no digit.
inline bool ShortDecimal(const char* p, const char* end, double& value, char& separator) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char first = *p;  // readable even past the end
  const bool sign = first == '-' || first == '+';
  const ptrdiff_t n = end - p;
  if (n > 16) return false;
  const uint32_t others = ((uint32_t{1} << n) - 1) & ~(DigitMask16(p) | static_cast<uint32_t>(sign));
  const int k = std::countr_zero(others | (uint32_t{1} << n));  // the bytes before the separator
  const int digits = static_cast<int>(n) - (others != 0);       // a sign counted as a digit
  separator = others != 0 ? p[k] : '\0';
  // At most one other byte, "." or "," (0x2E, 0x2C: equal but for bit 1).
  if ((others & (others - 1)) != 0 || digits - static_cast<int>(sign) <= 0 ||
      (others != 0 && (separator & ~2) != ','))
    return false;
  uint64_t m;
  if (digits <= 8) {
    // Eight digits at most (below 2^53): the bytes before the separator, then
    // those after it one further on, in one word.
    const uint64_t w0 =
        Load8(p) ^ (sign ? static_cast<uint64_t>(static_cast<unsigned char>(first) ^ '0') : 0);
    const uint64_t from = k >= 8 ? 0 : ~uint64_t{0} << (8 * k);
    m = DigitsValue((w0 & ~from) | (Load8(p + 1) & from), digits);
  } else {
    m = JoinedDigits16(p, k, static_cast<int>(n), sign);
    if (m > (uint64_t{1} << 53)) return false;
  }
  // Signed before the conversion, so that a zero carries no sign.
  const int64_t s = first == '-' ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  value = static_cast<double>(s) / kPow10[digits - k];
  return true;
}

// The attempts of the tolerant reading, the first that succeeds giving the
// value: `*current` in the plain form (skipped when `current` is null), then
// French and English in the permissive form. False when every attempt fails
// (GetIntFromStr and GetDoubleFromStr give 0 then). `*current` must outlive
// the object.
//
// Short decimal texts (ShortDecimal) are read inline, once, where the object
// knows which attempt would read them: for each separator (none, "." or ","),
// the first attempt that does not certainly reject such texts, when it is one
// that reads them quickly. `readable`, where given, tells that the bytes after
// `text` up to there may be read (a field of a line of TextReader, whose text
// is followed by TextReader::kPadding readable bytes), which the quick paths
// need for their wide loads; without them short texts are copied first. It
// never changes the result.
class TolerantReading {
 public:
  explicit TolerantReading(const NumberConventions* current);
  bool Double(std::string_view text, double& value, const char* readable = nullptr) const {
    const char* end = text.data() + text.size();
    char separator = '\0';
    if (readable != nullptr && readable - end >= 16 && ShortDecimal(text.data(), end, value, separator) &&
        short_[ShortIndex(separator)]) [[likely]]
      return true;
    return Attempts(text, value, readable);
  }
  bool Int(std::string_view text, int& value) const;

  // One attempt at a double; `quick` tells that the conventions allow the
  // quick path of plain decimal texts (false: the full scanner alone, which
  // gives the same result).
  static bool ReadDouble(std::string_view text, const NumberConventions& conventions, NumberStyle style,
                         bool quick, double& value, const char* readable = nullptr);
  // Whether `conventions` allow the quick paths in the form `style`.
  static bool QuickApplies(const NumberConventions& conventions, NumberStyle style);
  // The fixed French and English sets.
  static const NumberConventions& French();
  static const NumberConventions& English();

 private:
  // The three attempts, each by ReadDouble.
  bool Attempts(std::string_view text, double& value, const char* readable) const;

  // The place of a separator that ShortDecimal gives (0, "." or ",") in short_.
  static int ShortIndex(char separator) { return (separator >> 1) & 3; }

  const NumberConventions* current_;
  bool quickCurrent_, quickFrench_, quickEnglish_;  // which sets the quick path serves
  bool short_[4] = {};  // by ShortIndex: the short texts that ShortDecimal reads for the attempts
};

}  // namespace tavrel::detail
