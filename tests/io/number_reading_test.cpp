// The quick paths of the number reading (short decimal texts read inline,
// plain decimal texts read by wide loads) against the full scanner alone, on
// random texts of every form the readers accept and on near-misses: each
// attempt and the whole tolerant reading must succeed on the same texts and
// give bit for bit the same value, whatever bytes follow the text in memory.
#include <tavrel/io/detail/number_reading.h>
#include <tavrel/io/text_file.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using detail::TolerantReading;

// Fixed-seed generator of texts.
class TextMaker {
 public:
  explicit TextMaker(uint64_t seed) : state_(seed) {}

  uint64_t Next(uint64_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state_ >> 33) % n;
  }
  bool OneIn(uint64_t n) { return Next(n) == 0; }

  std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + (OneIn(4) ? 0 : Next(10)));
    return s;
  }

  // A number text: mostly the forms data files hold, with every length
  // around the 8- and 16-byte loads, and sometimes the rarer forms (white
  // space, exponents, groups, currency, parentheses, trailing signs).
  std::string Number() {
    static const char* const kSpaces[] = {" ", "\t", "\r", "  "};
    static const char* const kSigns[] = {"-", "+", "(", "--", "+-"};
    static const char* const kPoints[] = {".", ",", "..", ".,"};
    static const char* const kGroups[] = {",", ".", "\xC2\xA0", "\xE2\x80\xAF", " ", "'"};
    static const char* const kCurrencies[] = {"$", "\xE2\x82\xAC", "$ ", " \xE2\x82\xAC"};
    std::string s;
    if (OneIn(10)) s += kSpaces[Next(4)];
    if (OneIn(12)) s += kCurrencies[Next(4)];
    if (OneIn(3)) s += kSigns[OneIn(6) ? Next(5) : Next(2)];
    const int whole = static_cast<int>(OneIn(8) ? Next(24) : Next(9));
    const bool grouped = OneIn(10);
    for (int i = 0; i < whole; ++i) {
      s += static_cast<char>('0' + Next(10));
      if (grouped && i + 1 < whole && (whole - 1 - i) % 3 == 0) s += kGroups[Next(6)];
    }
    if (!OneIn(4)) s += kPoints[OneIn(10) ? Next(4) : Next(2)];
    s += Digits(static_cast<int>(OneIn(8) ? Next(24) : Next(10)));
    if (OneIn(8)) {
      s += "eE"[Next(2)];
      if (!OneIn(3)) s += "+-"[Next(2)];
      s += OneIn(10) ? "" : std::to_string(OneIn(10) ? Next(100000) : Next(400));
    }
    if (OneIn(20)) s += kSigns[Next(2)];
    if (s.find('(') != std::string::npos && !OneIn(4)) s += ')';
    if (OneIn(12)) s += kCurrencies[Next(4)];
    if (OneIn(10)) s += kSpaces[Next(4)];
    if (OneIn(15)) {
      // A near-miss: one byte replaced or inserted.
      static const char kOdd[] = {'x',    'e', '.', ',', '-', '\0', '\n', '\x80',
                                  '\xFF', '9', '#', ')', ';', '\t', '/'};
      const size_t at = Next(s.size() + 1);
      const char c = kOdd[Next(sizeof kOdd)];
      if (at < s.size() && OneIn(2)) {
        s[at] = c;
      } else {
        s.insert(at, 1, c);
      }
    }
    return s;
  }

 private:
  uint64_t state_;
};

// Texts written out by hand: the limits of the quick paths and of the double range.
const std::vector<std::string>& Edges() {
  static const std::vector<std::string> edges = {"",
                                                 "-",
                                                 "+",
                                                 ".",
                                                 ",",
                                                 "-.",
                                                 "0",
                                                 "-0",
                                                 "+0",
                                                 "-0.0",
                                                 "0,000",
                                                 "00000000",
                                                 "-00000000.00000000",
                                                 "5.",
                                                 ".5",
                                                 "-,5",
                                                 "12345678",
                                                 "123456789",
                                                 "12345678.12345678",
                                                 "1234567.123456789",
                                                 "9007199254740992",
                                                 "9007199254740993",
                                                 "9007199254740991",
                                                 "900719925474099.3",
                                                 "0.9007199254740993",
                                                 "9999999999999999",
                                                 "1.000000000000000",
                                                 "0.000000000000001",
                                                 "12345678901234567890",
                                                 "1e22",
                                                 "1e23",
                                                 "1e-22",
                                                 "1e-23",
                                                 "4.9e-324",
                                                 "2.4703282292062327e-324",
                                                 "2.4703282292062328e-324",
                                                 "1e-400",
                                                 "-1e-400",
                                                 "1.7976931348623157e308",
                                                 "1.7976931348623159e308",
                                                 "1e309",
                                                 "2.2250738585072014e-308",
                                                 "2.2250738585072011e-308",
                                                 "0.1",
                                                 "0.2",
                                                 "0.3",
                                                 "1002.6313",
                                                 "12499.995",
                                                 "1E-05",
                                                 "1.5E+20",
                                                 "1e",
                                                 "1e+",
                                                 "e5",
                                                 "1 5",
                                                 " 1",
                                                 "1 ",
                                                 "\t-2,5\r",
                                                 "1,000.5",
                                                 "1.000,5",
                                                 "1,0,0",
                                                 "(2.5)",
                                                 "2.5-",
                                                 "$1.5",
                                                 "1,5 \xE2\x82\xAC",
                                                 "1\xC2\xA0"
                                                 "234,5",
                                                 "0x10",
                                                 "inf",
                                                 "NaN",
                                                 "1.2.3",
                                                 "1,2,3",
                                                 "٣"};
  return edges;
}

// The conventions the readers meet: the C locale, French and English ones
// (current and fixed), a locale grouping with "." and one grouping with a
// plain space, and one whose signs and separators are unusual.
std::vector<NumberConventions> Sets() {
  return {NumberConventions{".", {}, "", "+", "-"},
          NumberConventions::French(),
          NumberConventions::English(),
          NumberConventions{",", {"."}, "\xE2\x82\xAC", "+", "-"},
          NumberConventions{",", {" "}, "kr", "+", "-"},
          NumberConventions{"'", {"\xE2\x80\x99"}, "", "+", "\xE2\x88\x92"}};
}

// The tolerant reading with the scanner alone.
bool Reference(std::string_view text, const NumberConventions* current, double& value) {
  return (current != nullptr &&
          TolerantReading::ReadDouble(text, *current, NumberStyle::kPlain, false, value)) ||
         TolerantReading::ReadDouble(text, TolerantReading::French(), NumberStyle::kPermissive, false,
                                     value) ||
         TolerantReading::ReadDouble(text, TolerantReading::English(), NumberStyle::kPermissive, false,
                                     value);
}

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// `text` at the start of a buffer, followed by `after` and padding, as a line
// of a file lies in the reader's memory; the end of the readable bytes.
struct Placed {
  Placed(const std::string& text, const std::string& after)
      : bytes(text + after + std::string(TextReader::kPadding, '7')) {}
  std::string_view Text(size_t n) const { return std::string_view(bytes.data(), n); }
  const char* Readable() const { return bytes.data() + bytes.size(); }
  std::string bytes;
};

// Compares one text under one set: each attempt quick against scanner, and
// the whole tolerant reading with and without read-ahead.
void Compare(const std::string& text, const NumberConventions& set, const std::string& after) {
  const Placed placed(text, after);
  const std::string_view view = placed.Text(text.size());
  const struct {
    const NumberConventions& conventions;
    NumberStyle style;
  } attempts[] = {{set, NumberStyle::kPlain},
                  {set, NumberStyle::kPermissive},
                  {TolerantReading::French(), NumberStyle::kPermissive},
                  {TolerantReading::English(), NumberStyle::kPermissive}};
  for (const auto& a : attempts) {
    if (!TolerantReading::QuickApplies(a.conventions, a.style)) continue;
    double full = -1.0, quick = -2.0, copied = -3.0;
    const bool fullRead = TolerantReading::ReadDouble(view, a.conventions, a.style, false, full);
    const bool quickRead =
        TolerantReading::ReadDouble(view, a.conventions, a.style, true, quick, placed.Readable());
    const bool copiedRead = TolerantReading::ReadDouble(view, a.conventions, a.style, true, copied);
    ASSERT_EQ(quickRead, fullRead) << "[" << text << "] decimal " << a.conventions.decimalSeparator;
    ASSERT_EQ(copiedRead, fullRead) << "[" << text << "]";
    if (fullRead) {
      ASSERT_EQ(Bits(quick), Bits(full)) << "[" << text << "] " << quick << " != " << full;
      ASSERT_EQ(Bits(copied), Bits(full)) << "[" << text << "]";
    }
  }
  for (const NumberConventions* current : {&set, static_cast<const NumberConventions*>(nullptr)}) {
    const TolerantReading reading(current);
    double full = -1.0, ahead = -2.0, alone = -3.0;
    const bool fullRead = Reference(view, current, full);
    ASSERT_EQ(reading.Double(view, ahead, placed.Readable()), fullRead) << "[" << text << "]";
    ASSERT_EQ(reading.Double(view, alone), fullRead) << "[" << text << "]";
    if (fullRead) {
      ASSERT_EQ(Bits(ahead), Bits(full)) << "[" << text << "] " << ahead << " != " << full;
      ASSERT_EQ(Bits(alone), Bits(full)) << "[" << text << "]";
    }
  }
}

TEST(QuickNumberReading, GivesTheScannersResultOnEdgeTexts) {
  for (const NumberConventions& set : Sets()) {
    for (const std::string& text : Edges()) {
      for (const char* after : {"", ";", "5", "12345678901234567890", ".5e5"}) {
        Compare(text, set, after);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(QuickNumberReading, GivesTheScannersResultOnRandomTexts) {
  TextMaker maker(20261222);  // fixed seed
  const std::vector<NumberConventions> sets = Sets();
  static const char* const kAfter[] = {"", ";", " ", "0", "12345678901234567", "\r\n", ".", ","};
  for (int i = 0; i < 60000; ++i) {
    const std::string text = maker.Number();
    const std::string after = kAfter[maker.Next(8)];
    Compare(text, sets[maker.Next(sets.size())], after);
    if (HasFatalFailure()) return;
  }
}

// Short decimal texts of every digit count and separator position, from 1 to
// 16 digits, and values near 2^53, each under the sets that read them.
TEST(QuickNumberReading, GivesTheScannersResultOnEveryShortShape) {
  TextMaker maker(20240101);  // fixed seed
  const std::vector<NumberConventions> sets = Sets();
  for (int digits = 1; digits <= 17; ++digits) {
    for (int point = -1; point <= digits; ++point) {
      for (int round = 0; round < 30; ++round) {
        std::string text = round % 3 == 0 ? "-" : "";
        const std::string d =
            round == 0 ? std::string(static_cast<size_t>(digits), '9') : maker.Digits(digits);
        for (int i = 0; i < digits; ++i) {
          if (i == point) text += round % 2 ? ',' : '.';
          text += d[static_cast<size_t>(i)];
        }
        if (point == digits) text += '.';
        Compare(text, sets[static_cast<size_t>(round) % sets.size()], round % 4 ? "" : "9");
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace tavrel
