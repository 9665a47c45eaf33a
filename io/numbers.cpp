// Number conventions, tolerant reading and general / two-decimal writing.
//
// Reading scans the text once by the rules of the requested form and reduces
// it to a sign, a string of significant digits and a power of ten; integers are
// then built exactly from those digits and doubles are converted by
// std::from_chars, so neither depends on the global locale.
//
// Writing starts from the value rounded to 15 significant digits by
// std::to_chars (correctly rounded) and lays those digits out.
#include "numbers.h"

#include "detail/byte_search.h"
#include "detail/number_reading.h"
#include "detail/number_writing.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace tavrel {

namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";            // U+00A0
constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";  // U+202F

// ---------------------------------------------------------------------------
// Conventions of the process locale

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Converts a text of the locale's character set to UTF-8; empty when it cannot
// be converted (a separator that cannot be told is better dropped than wrong).
std::string LocaleTextToUtf8(const char* text, const char* codeset) {
  std::string in = text == nullptr ? "" : text;
  if (IsAscii(in) || codeset == nullptr || std::string_view(codeset) == "UTF-8") return in;
  iconv_t cd = iconv_open("UTF-8", codeset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(in.size() * 4 + 4, '\0');
  char* src = in.data();
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || srcLeft != 0) return {};
  out.resize(out.size() - dstLeft);
  return out;
}

bool IsNoBreakSpace(std::string_view s) { return s == kNoBreakSpace || s == kNarrowNoBreakSpace; }

// ---------------------------------------------------------------------------
// Reading

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes `token` at `p` when it stands there; an empty token never matches.
bool Match(std::string_view s, size_t& p, std::string_view token) {
  if (token.empty() || s.substr(p, token.size()) != token) return false;
  p += token.size();
  return true;
}

// A number reduced to sign, significant digits (no leading or trailing zeros;
// empty for zero) and a power of ten: value = digits x 10^exponent.
struct Scanned {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
};

// The scanner of both forms; `integerOnly` restricts the number part to bare
// digits (the plain integer form).
//
// Phases: leading part (white space, one sign or opening parenthesis, one
// currency symbol), digits with group and decimal separators, exponent,
// trailing part (white space, a trailing sign, the closing parenthesis, the
// currency symbol). After a sign, white space is accepted only once a currency
// symbol has been seen, so "- 5" is not a number but "$ -5" and "-$ 5" are.
std::optional<Scanned> Scan(std::string_view s, const NumberConventions& nc, NumberStyle style,
                            bool integerOnly) {
  const bool permissive = style == NumberStyle::kPermissive;
  const size_t n = s.size();
  size_t p = 0;
  Scanned out;
  bool sign = false, parens = false, currency = false;

  auto matchSign = [&](size_t& q) {
    if (Match(s, q, nc.positiveSign)) return true;
    if (Match(s, q, nc.negativeSign)) {
      out.negative = true;
      return true;
    }
    return false;
  };

  while (p < n) {
    if (IsWhite(s[p]) && (!sign || currency)) {
      ++p;
    } else if (!sign && matchSign(p)) {
      sign = true;
    } else if (permissive && !sign && s[p] == '(') {
      sign = parens = out.negative = true;
      ++p;
    } else if (permissive && !currency && Match(s, p, nc.currencySymbol)) {
      currency = true;
    } else {
      break;
    }
  }

  bool anyDigit = false, decimal = false;
  while (p < n) {
    const char c = s[p];
    if (IsDigit(c)) {
      anyDigit = true;
      if (!out.digits.empty() || c != '0') out.digits.push_back(c);
      if (decimal) --out.exponent;
      ++p;
      continue;
    }
    if (integerOnly) break;
    if (!decimal && Match(s, p, nc.decimalSeparator)) {
      decimal = true;
      continue;
    }
    if (anyDigit && !decimal) {
      bool grouped = false;
      for (const std::string& g : nc.groupSeparators) {
        if (Match(s, p, g)) {
          grouped = true;
          break;
        }
      }
      if (grouped) continue;
    }
    break;
  }
  if (!anyDigit) return std::nullopt;

  // Exponent: only consumed when digits follow; otherwise the 'e' is left and
  // fails the trailing part.
  if (!integerOnly && p < n && (s[p] == 'e' || s[p] == 'E')) {
    size_t q = p + 1;
    bool negativeExponent = false;
    if (!Match(s, q, nc.positiveSign) && Match(s, q, nc.negativeSign)) negativeExponent = true;
    if (q < n && IsDigit(s[q])) {
      long long e = 0;
      for (; q < n && IsDigit(s[q]); ++q) {
        if (e < 1000000000000LL) e = e * 10 + (s[q] - '0');  // saturates far beyond any double
      }
      out.exponent += negativeExponent ? -e : e;
      p = q;
    }
  }

  while (p < n) {
    if (IsWhite(s[p])) {
      ++p;
    } else if (permissive && !sign && matchSign(p)) {
      sign = true;
    } else if (parens && s[p] == ')') {
      parens = false;
      ++p;
    } else if (permissive && !currency && Match(s, p, nc.currencySymbol)) {
      currency = true;
    } else {
      break;
    }
  }
  if (parens || p != n) return std::nullopt;

  while (!out.digits.empty() && out.digits.back() == '0') {
    out.digits.pop_back();
    ++out.exponent;
  }
  if (out.digits.empty()) out.exponent = 0;
  return out;
}

// Quick reading of the texts that files hold most: ASCII white space, an
// optional "+" or "-", digits with at most one single-byte decimal separator,
// an optional exponent, white space. Every such text has one reading in both
// forms. The digits are taken eight at a time (detail::DigitsValue); when at
// most 19 of them make an integer m <= 2^53 and the power of ten p lies in
// -22..22, m and 10^|p| are exact doubles and one multiplication or division
// rounds correctly (Clinger's fast path); other such texts go to
// std::from_chars, which rounds correctly too, and a normal result is kept.
// Any other text is left to the scanner, except one holding a byte that
// neither form can consume anywhere (not white space, a digit, an exponent
// letter, a parenthesis or a byte of a token of the conventions), which fails
// at once.
enum class Quick { kValue, kFails, kUnsure };

// The bytes past its end that the quick path reads of a text (in eight-byte
// loads), and the longest text it copies to have them where the caller does
// not vouch for them.
constexpr size_t kQuickReadAhead = 8;
constexpr size_t kQuickCopy = 56;

// The conventions whose tokens cannot be confused with the quick grammar: the
// signs are "+" and "-", the decimal separator is one byte, and no token
// begins with a byte of that grammar.
bool QuickApplies(const NumberConventions& nc, NumberStyle style) {
  if (nc.positiveSign != "+" || nc.negativeSign != "-" || nc.decimalSeparator.size() != 1) return false;
  const char d = nc.decimalSeparator[0];
  auto grammar = [d](char c) { return IsDigit(c) || c == '+' || c == '-' || c == 'e' || c == 'E' || c == d; };
  if (IsWhite(d) || IsDigit(d) || d == '+' || d == '-' || d == 'e' || d == 'E') return false;
  for (const std::string& g : nc.groupSeparators) {
    if (!g.empty() && grammar(g[0])) return false;
  }
  return style == NumberStyle::kPlain || nc.currencySymbol.empty() || !grammar(nc.currencySymbol[0]);
}

[[gnu::noinline]] bool InSomeToken(char c, const NumberConventions& nc, NumberStyle style) {
  auto in = [c](const std::string& t) { return t.find(c) != std::string::npos; };
  if (in(nc.decimalSeparator) || in(nc.positiveSign) || in(nc.negativeSign)) return true;
  for (const std::string& g : nc.groupSeparators) {
    if (in(g)) return true;
  }
  return style == NumberStyle::kPermissive && in(nc.currencySymbol);
}

// The digits from `p` on (none past `end`) appended to `m`, eight per load;
// `p` moves past them. Returns their count; `m` is exact while the digits
// appended to it number at most 19 (it wraps beyond). Reads up to 7 bytes
// past `end`.
inline ptrdiff_t DigitRun(const char*& p, const char* end, uint64_t& m) {
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  ptrdiff_t count = 0;
  for (;;) {
    const uint64_t w = detail::Load8(p);
    const int n = static_cast<int>(std::min<ptrdiff_t>(detail::LeadingDigits(w), end - p));
    m = m * kScale[n] + detail::DigitsValue(w, n);
    count += n;
    p += n;
    if (n < 8) return count;
  }
}

// The number [first, last) of the quick grammar (digits, the decimal
// separator at `point` or none, an exponent) by std::from_chars, which wants
// "." as decimal separator. Only a normal result is taken: the scanner decides
// on zeros, underflows and overflows.
[[gnu::noinline]] Quick ExactDouble(const char* first, const char* last, const char* point, bool negative,
                                    double& value) {
  char copy[kQuickCopy];
  if (point != nullptr && *point != '.') {
    const size_t n = static_cast<size_t>(last - first);
    if (n > sizeof copy) return Quick::kUnsure;
    std::memcpy(copy, first, n);
    copy[point - first] = '.';
    first = copy;
    last = copy + n;
  }
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || !std::isnormal(v)) return Quick::kUnsure;
  value = negative ? -v : v;
  return Quick::kValue;
}

// `readable`: the text's bytes are followed in memory by readable bytes up to
// there (null: none are).
Quick QuickDouble(std::string_view s, const NumberConventions& nc, NumberStyle style, double& value,
                  const char* readable) {
  if (readable == nullptr || readable - (s.data() + s.size()) < static_cast<ptrdiff_t>(kQuickReadAhead)) {
    // Short texts are copied where the loads may read ahead; long ones are
    // rare enough for the scanner.
    if (s.size() > kQuickCopy) return Quick::kUnsure;
    char copy[kQuickCopy + kQuickReadAhead] = {};
    if (!s.empty()) std::memcpy(copy, s.data(), s.size());
    return QuickDouble(std::string_view(copy, s.size()), nc, style, value, copy + sizeof copy);
  }
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char decimal = nc.decimalSeparator[0];
  const char* p = s.data();
  const char* const end = p + s.size();
  auto unexpected = [&]() {
    const char c = *p;
    const bool consumable = static_cast<unsigned char>(c) >= 0x80 || IsWhite(c) || IsDigit(c) || c == 'e' ||
                            c == 'E' || c == '(' || c == ')' || InSomeToken(c, nc, style);
    return consumable ? Quick::kUnsure : Quick::kFails;
  };
  while (p < end && IsWhite(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const first = p;
  uint64_t m = 0;
  ptrdiff_t digits = DigitRun(p, end, m);
  long long power = 0;
  const char* point = nullptr;
  if (p < end && *p == decimal) {
    point = p++;
    const ptrdiff_t fraction = DigitRun(p, end, m);
    digits += fraction;
    power = -fraction;
  }
  if (digits == 0) return p < end ? unexpected() : Quick::kFails;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    if (p == end || !IsDigit(*p)) return Quick::kUnsure;
    long long e = 0;
    for (; p < end && IsDigit(*p); ++p) {
      if (e > 10000) return Quick::kUnsure;
      e = e * 10 + (*p - '0');
    }
    power += negativeExponent ? -e : e;
  }
  const char* const last = p;
  while (p < end && IsWhite(*p)) ++p;
  if (p != end) return unexpected();
  if (digits <= 19) {
    if (m == 0) {
      value = 0.0;  // as the scanner reads it: a zero carries no sign
      return Quick::kValue;
    }
    if (m <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
      const double v =
          power < 0 ? static_cast<double>(m) / kPow10[-power] : static_cast<double>(m) * kPow10[power];
      value = negative ? -v : v;
      return Quick::kValue;
    }
  }
  return ExactDouble(first, last, point, negative, value);
}

std::optional<int> ToInt(const Scanned& num) {
  if (num.digits.empty()) return 0;
  if (num.exponent < 0) return std::nullopt;  // a non-zero fraction
  if (static_cast<long long>(num.digits.size()) + num.exponent > 10) return std::nullopt;
  long long v = 0;
  for (char c : num.digits) v = v * 10 + (c - '0');
  for (long long i = 0; i < num.exponent; ++i) v *= 10;
  if (num.negative) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<double> ToDouble(const Scanned& num) {
  if (num.digits.empty()) return 0.0;
  // The value lies in [10^(magnitude-1), 10^magnitude); far outside the double
  // range the text is not even handed to the converter.
  const long long magnitude = static_cast<long long>(num.digits.size()) + num.exponent;
  if (magnitude > 400) return std::nullopt;
  if (magnitude < -400) return 0.0;
  std::string text = num.digits;
  text += 'e';
  text += std::to_string(num.exponent);
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    if (magnitude <= 0) return 0.0;  // underflow reads as zero
    return std::nullopt;
  }
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return num.negative ? -v : v;
}

// The fixed sets, built once: the tolerant reading runs per field of large files.
const NumberConventions& FrenchSet() {
  static const NumberConventions set = NumberConventions::French();
  return set;
}

const NumberConventions& EnglishSet() {
  static const NumberConventions set = NumberConventions::English();
  return set;
}

// ---------------------------------------------------------------------------
// Writing

// The value rounded to 15 significant digits: digits d0..d14 and the decimal
// exponent of d0. `value` is finite and non-zero.
struct Rounded15 {
  bool negative = false;
  std::string digits;  // exactly 15
  int exponent = 0;
};

Rounded15 RoundTo15(double value) {
  char buf[64];
  // The shortest form that reads back as `value` is cheap to get; when it has
  // at most 15 significant digits and `value` is normal, it lies within half
  // an ulp of the value, closer than half a step of the 15-digit grid, so it
  // is the value rounded to 15 digits. Otherwise round explicitly.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const size_t shortest = static_cast<size_t>(res.ptr - buf);
  const size_t signAndPoint = (value < 0) + 1;
  if (std::fabs(value) < std::numeric_limits<double>::min() ||
      std::string_view(buf, shortest).find('e') > 15 + signAndPoint) {
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  }
  std::string_view t(buf, static_cast<size_t>(res.ptr - buf));  // "-d.ddde+XX"
  Rounded15 r;
  if (!t.empty() && t[0] == '-') {
    r.negative = true;
    t.remove_prefix(1);
  }
  const size_t e = t.find('e');
  for (size_t i = 0; i < e; ++i) {
    if (IsDigit(t[i])) r.digits.push_back(t[i]);
  }
  r.digits.resize(15, '0');
  std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), r.exponent);
  return r;
}

// NaN and the infinities, written the same way by both double forms.
std::optional<std::string> NonFinite(double value, const NumberConventions& nc) {
  if (std::isnan(value)) return std::string("NaN");
  if (std::isinf(value)) return value > 0 ? std::string("Infinity") : nc.negativeSign + "Infinity";
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------

NumberConventions NumberConventions::Current() {
  const lconv* lc = std::localeconv();
  const char* codeset = nl_langinfo(CODESET);
  std::string decimal = LocaleTextToUtf8(lc->decimal_point, codeset);
  const std::string group = LocaleTextToUtf8(lc->thousands_sep, codeset);
  std::vector<std::string> groups;
  if (IsNoBreakSpace(group)) {
    groups = {std::string(kNoBreakSpace), std::string(kNarrowNoBreakSpace)};
  } else if (!group.empty() && group != decimal) {
    groups = {group};
  }
  std::string positive = LocaleTextToUtf8(lc->positive_sign, codeset);
  std::string negative = LocaleTextToUtf8(lc->negative_sign, codeset);
  // Constructed in one go rather than assigned member by member: GCC 12 warns
  // falsely (-Wrestrict) on assigning short literals to std::string.
  return NumberConventions{decimal.empty() ? std::string(".") : std::move(decimal), std::move(groups),
                           LocaleTextToUtf8(lc->currency_symbol, codeset),
                           positive.empty() ? std::string("+") : std::move(positive),
                           negative.empty() ? std::string("-") : std::move(negative)};
}

NumberConventions NumberConventions::French() {
  return NumberConventions{",",
                           {std::string(kNoBreakSpace), std::string(kNarrowNoBreakSpace)},
                           "\xE2\x82\xAC" /* U+20AC euro sign */,
                           "+",
                           "-"};
}

NumberConventions NumberConventions::English() { return NumberConventions{".", {","}, "$", "+", "-"}; }

namespace detail {

bool ParseInt(std::string_view str, const NumberConventions& conventions, NumberStyle style, int& value) {
  const auto num = Scan(str, conventions, style, style == NumberStyle::kPlain);
  if (!num) return false;
  const auto v = ToInt(*num);
  if (v) value = *v;
  return v.has_value();
}

namespace {

// The scanner's reading of a double, apart from the quick path so that the
// latter stays small.
[[gnu::noinline]] bool ScanDouble(std::string_view str, const NumberConventions& conventions,
                                  NumberStyle style, double& value) {
  const auto num = Scan(str, conventions, style, false);
  if (!num) return false;
  const auto v = ToDouble(*num);
  if (v) value = *v;
  return v.has_value();
}

}  // namespace

bool TolerantReading::ReadDouble(std::string_view str, const NumberConventions& conventions,
                                 NumberStyle style, bool quick, double& value, const char* readable) {
  if (quick) {
    switch (QuickDouble(str, conventions, style, value, readable)) {
      case Quick::kValue:
        return true;
      case Quick::kFails:
        return false;
      case Quick::kUnsure:
        break;
    }
  }
  return ScanDouble(str, conventions, style, value);
}

bool ParseDouble(std::string_view str, const NumberConventions& conventions, NumberStyle style,
                 double& value) {
  return TolerantReading::ReadDouble(str, conventions, style, QuickApplies(conventions, style), value);
}

bool TolerantReading::QuickApplies(const NumberConventions& conventions, NumberStyle style) {
  return tavrel::QuickApplies(conventions, style);
}

const NumberConventions& TolerantReading::French() { return FrenchSet(); }
const NumberConventions& TolerantReading::English() { return EnglishSet(); }

namespace {

// Whether the attempts (conventions and forms in order, `count` of them) give
// a short decimal text with separator `separator` (0: none) the value that
// ShortDecimal gives: the first attempt that does not certainly reject such a
// text must read it quickly. A quick attempt reads every digit string, and
// the separator when it is its decimal separator; one whose tokens do not
// hold the separator rejects it at once (as QuickDouble does).
bool ReadsShortDecimals(const NumberConventions* const* sets, const NumberStyle* styles, int count,
                        char separator) {
  for (int i = 0; i < count; ++i) {
    if (!QuickApplies(*sets[i], styles[i])) return false;
    if (separator == '\0' || sets[i]->decimalSeparator[0] == separator) return true;
    if (InSomeToken(separator, *sets[i], styles[i])) return false;
  }
  return false;
}

}  // namespace

TolerantReading::TolerantReading(const NumberConventions* current)
    : current_(current),
      quickCurrent_(current != nullptr && QuickApplies(*current, NumberStyle::kPlain)),
      quickFrench_(QuickApplies(FrenchSet(), NumberStyle::kPermissive)),
      quickEnglish_(QuickApplies(EnglishSet(), NumberStyle::kPermissive)) {
  const NumberConventions* sets[] = {current, &FrenchSet(), &EnglishSet()};
  const NumberStyle styles[] = {NumberStyle::kPlain, NumberStyle::kPermissive, NumberStyle::kPermissive};
  const int first = current != nullptr ? 0 : 1;
  for (char separator : {'\0', '.', ','})
    short_[ShortIndex(separator)] = ReadsShortDecimals(sets + first, styles + first, 3 - first, separator);
}

bool TolerantReading::Attempts(std::string_view text, double& value, const char* readable) const {
  return (current_ != nullptr &&
          ReadDouble(text, *current_, NumberStyle::kPlain, quickCurrent_, value, readable)) ||
         ReadDouble(text, FrenchSet(), NumberStyle::kPermissive, quickFrench_, value, readable) ||
         ReadDouble(text, EnglishSet(), NumberStyle::kPermissive, quickEnglish_, value, readable);
}

bool TolerantReading::Int(std::string_view text, int& value) const {
  return (current_ != nullptr && ParseInt(text, *current_, NumberStyle::kPlain, value)) ||
         ParseInt(text, FrenchSet(), NumberStyle::kPermissive, value) ||
         ParseInt(text, EnglishSet(), NumberStyle::kPermissive, value);
}

}  // namespace detail

std::optional<int> ParseInt(const std::string& str, const NumberConventions& conventions, NumberStyle style) {
  int v = 0;
  if (!detail::ParseInt(str, conventions, style, v)) return std::nullopt;
  return v;
}

std::optional<double> ParseDouble(const std::string& str, const NumberConventions& conventions,
                                  NumberStyle style) {
  double v = 0.0;
  if (!detail::ParseDouble(str, conventions, style, v)) return std::nullopt;
  return v;
}

int GetIntFromStr(const std::string& str, const NumberConventions& current) {
  int v = 0;
  return detail::TolerantReading(&current).Int(str, v) ? v : 0;
}

std::optional<double> ParseDoubleTolerant(const std::string& str, const NumberConventions& current) {
  double v = 0.0;
  if (detail::TolerantReading(&current).Double(str, v)) return v;
  return std::nullopt;
}

double GetDoubleFromStr(const std::string& str, const NumberConventions& current) {
  return ParseDoubleTolerant(str, current).value_or(0.0);
}

int GetIntFromStr(const std::string& str) { return GetIntFromStr(str, NumberConventions::Current()); }

double GetDoubleFromStr(const std::string& str) {
  return GetDoubleFromStr(str, NumberConventions::Current());
}

std::string FormatInt(long long value, const NumberConventions& conventions) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string_view t(buf, static_cast<size_t>(res.ptr - buf));
  if (value < 0) return conventions.negativeSign + std::string(t.substr(1));
  return std::string(t);
}

std::string FormatInt(long long value) { return FormatInt(value, NumberConventions::Current()); }

namespace detail {

void AppendGeneral(std::string& out, double value, const NumberConventions& conventions) {
  // Quick path: a normal value of decimal exponent -4 to 14 whose shortest
  // fixed form has at most 15 significant digits is that form (the shortest
  // form is then the value rounded to 15 digits, see RoundTo15).
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < 1e15) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    int significant = 0;
    for (const char* p = buf; p < res.ptr; ++p) {
      if (IsDigit(*p) && (significant > 0 || *p != '0')) ++significant;
    }
    if (res.ec == std::errc() && significant <= 15) {
      for (const char* p = buf; p < res.ptr; ++p) {
        if (*p == '-') {
          out += conventions.negativeSign;
        } else if (*p == '.') {
          out += conventions.decimalSeparator;
        } else {
          out += *p;
        }
      }
      return;
    }
  }
  if (auto s = NonFinite(value, conventions)) {
    out += *s;
    return;
  }
  if (value == 0.0) {
    out += '0';
    return;
  }
  Rounded15 r = RoundTo15(value);
  while (r.digits.size() > 1 && r.digits.back() == '0') r.digits.pop_back();
  const int k = static_cast<int>(r.digits.size());
  if (r.negative) out += conventions.negativeSign;
  if (r.exponent >= -4 && r.exponent <= 14) {
    if (r.exponent >= 0) {
      const int intDigits = r.exponent + 1;
      if (k <= intDigits) {
        out += r.digits;
        out.append(static_cast<size_t>(intDigits - k), '0');
      } else {
        out.append(r.digits, 0, static_cast<size_t>(intDigits));
        out += conventions.decimalSeparator;
        out.append(r.digits, static_cast<size_t>(intDigits));
      }
    } else {
      out += '0';
      out += conventions.decimalSeparator;
      out.append(static_cast<size_t>(-r.exponent - 1), '0');
      out += r.digits;
    }
    return;
  }
  out += r.digits[0];
  if (k > 1) {
    out += conventions.decimalSeparator;
    out.append(r.digits, 1);
  }
  out += 'E';
  out += r.exponent < 0 ? conventions.negativeSign : conventions.positiveSign;
  const int e = r.exponent < 0 ? -r.exponent : r.exponent;
  if (e < 10) out += '0';
  out += std::to_string(e);
}

}  // namespace detail

std::string FormatGeneral(double value, const NumberConventions& conventions) {
  std::string out;
  detail::AppendGeneral(out, value, conventions);
  return out;
}

std::string FormatGeneral(double value) { return FormatGeneral(value, NumberConventions::Current()); }

std::string FormatFixed2(double value, const NumberConventions& conventions) {
  if (auto s = NonFinite(value, conventions)) return *s;
  // hundredths = round(|value| x 100) as a decimal string, from the 15 digits
  // d0..d14 whose last one weighs 10^(exponent - 14).
  std::string hundredths;
  bool negative = false;
  if (value != 0.0) {
    const Rounded15 r = RoundTo15(value);
    negative = r.negative;
    const int shift = r.exponent + 2 - 14;
    if (shift >= 0) {
      hundredths = r.digits;
      hundredths.append(static_cast<size_t>(shift), '0');
    } else if (-shift <= 15) {
      const size_t keep = static_cast<size_t>(15 + shift);
      hundredths = r.digits.substr(0, keep);
      if (r.digits[keep] >= '5') {  // half away from zero on the magnitude
        size_t i = hundredths.size();
        while (i > 0 && hundredths[i - 1] == '9') hundredths[--i] = '0';
        if (i == 0) {
          hundredths.insert(hundredths.begin(), '1');
        } else {
          ++hundredths[i - 1];
        }
      }
    }
  }
  const size_t firstNonZero = hundredths.find_first_not_of('0');
  if (firstNonZero == std::string::npos) {
    hundredths = "000";
    negative = false;
  } else {
    hundredths.erase(0, firstNonZero);
    if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
  }
  std::string out = negative ? conventions.negativeSign : std::string();
  out.append(hundredths, 0, hundredths.size() - 2);
  out += conventions.decimalSeparator;
  out.append(hundredths, hundredths.size() - 2);
  return out;
}

std::string FormatFixed2(double value) { return FormatFixed2(value, NumberConventions::Current()); }

}  // namespace tavrel
