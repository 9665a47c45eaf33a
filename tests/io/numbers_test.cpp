// Tolerant number reading under explicit conventions, the real French and US
// locales, and the general and two-decimal writers.
#include <tavrel/io/numbers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace tavrel {
namespace {

// C-like conventions: "." and no grouping, as the C locale gives.
NumberConventions CLike() { return NumberConventions{".", {}, "", "+", "-"}; }

// UTF-8 bytes of U+00A0, and of U+202F below: two no-break spaces read as French group separators.
// They stay separate strings joined with + because a hex escape takes in as many hex digits as
// follow it, so a "234" written straight after the last byte would become part of the escape.
const std::string kNbsp = "\xC2\xA0";
const std::string kNnbsp = "\xE2\x80\xAF";

// One text, the conventions passed as the current ones, and the results expected from the double
// and int readers. An expected 0 may mean a written zero or a failed reading, since the Get
// functions give 0 for both.
struct ReadCase {
  const char* name;
  std::string text;
  NumberConventions current;
  double asDouble;
  int asInt;
  // Printed by its name in test listings.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class TolerantReading : public ::testing::TestWithParam<ReadCase> {};

// Attempts run in a fixed order: the plain form under the current conventions, then French
// permissive, then English permissive; the first success decides. "3,25" under C-like conventions
// fails the first. As a double, French then gives 3.25. As an int that is not whole, so the
// reading moves on to English, where the comma groups digits, and gives 325.
TEST_P(TolerantReading, GivesTheValueOfTheFirstSuccessfulAttempt) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(GetDoubleFromStr(c.text, c.current), c.asDouble) << "text [" << c.text << "]";
  EXPECT_EQ(GetIntFromStr(c.text, c.current), c.asInt) << "text [" << c.text << "]";
  EXPECT_EQ(ParseDoubleTolerant(c.text, c.current).value_or(0.0), c.asDouble) << "text [" << c.text << "]";
}

const NumberConventions kFr = NumberConventions::French();
const NumberConventions kEn = NumberConventions::English();
const NumberConventions kC = CLike();

// Where the int result is 0 beside a non-zero double, no attempt found a whole number in range. "1
// 234,5" with a no-break space is not whole in French, and English does not group by that space.
// ",5" is 0.5 through French; English refuses a group separator with no digit before it, otherwise
// the int would be 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TolerantReading,
    ::testing::Values(
        // Decimal comma and point under French settings: attempt 1 and attempt 3.
        ReadCase{"FrComma", "0,5", kFr, 0.5, 5}, ReadCase{"FrPoint", "0.5", kFr, 0.5, 0},
        ReadCase{"FrCommaBlanks", "  0,5 \t", kFr, 0.5, 5}, ReadCase{"FrPointBlanks", " 0.5 ", kFr, 0.5, 0},
        ReadCase{"Fr325", "3,25", kFr, 3.25, 325},
        // Under English settings the comma is a group separator.
        ReadCase{"EnComma", "0,5", kEn, 5.0, 5}, ReadCase{"En325", "3,25", kEn, 325.0, 325},
        ReadCase{"EnPoint", "3.25", kEn, 3.25, 0},
        // C-like settings: the comma is first read by French permissive.
        ReadCase{"CComma", "3,25", kC, 3.25, 325}, ReadCase{"CPoint", "3.25", kC, 3.25, 0},
        // Exponents, parentheses, trailing sign, currency (attempts 2 and 3).
        ReadCase{"Exponent", "1e3", kC, 1000.0, 1000}, ReadCase{"ExponentNeg", "2.5E-1", kFr, 0.25, 0},
        ReadCase{"WholeByExponent", "1.5e1", kC, 15.0, 15}, ReadCase{"Parens", "(2.5)", kC, -2.5, 0},
        ReadCase{"ParensInt", "(7)", kFr, -7.0, -7}, ReadCase{"TrailingSign", "4-", kC, -4.0, -4},
        ReadCase{"Dollar", "$1,234.5", kFr, 1234.5, 0}, ReadCase{"Euro", "12,5 \xE2\x82\xAC", kC, 12.5, 0},
        ReadCase{"FrGroupNbsp", "1" + kNbsp + "234,5", kC, 1234.5, 0},
        ReadCase{"FrGroupNarrow", "1" + kNnbsp + "234", kEn, 1234.0, 1234},
        // Integers: only whole values, fractional zeros allowed in attempts 2 and 3.
        ReadCase{"IntSeven", "7", kFr, 7.0, 7}, ReadCase{"Int1200", "12.00", kFr, 12.0, 12},
        ReadCase{"Int125", "12.5", kEn, 12.5, 0}, ReadCase{"IntComma", "12,5", kEn, 125.0, 125},
        ReadCase{"IntCommaFr", "12,5", kFr, 12.5, 125}, ReadCase{"IntCommaC", "12,5", kC, 12.5, 125},
        ReadCase{"Signs", "-42", kC, -42.0, -42}, ReadCase{"PlusSign", "+42", kC, 42.0, 42},
        // Not numbers.
        ReadCase{"Abc", "abc", kFr, 0.0, 0}, ReadCase{"Empty", "", kEn, 0.0, 0},
        ReadCase{"Blank", "   ", kEn, 0.0, 0}, ReadCase{"SignOnly", "-", kC, 0.0, 0},
        ReadCase{"SpaceAfterSign", "- 5", kC, 0.0, 0}, ReadCase{"InnerSpace", "1 5", kC, 0.0, 0},
        ReadCase{"TwoPoints", "1.2.3", kEn, 0.0, 0}, ReadCase{"TrailingText", "5x", kEn, 0.0, 0},
        ReadCase{"BareExponent", "1e", kEn, 0.0, 0}, ReadCase{"BarePoint", ".", kEn, 0.0, 0},
        ReadCase{"UnclosedParen", "(5", kEn, 0.0, 0}, ReadCase{"SignAndParens", "(-5)", kEn, 0.0, 0},
        ReadCase{"Infinity", "Infinity", kEn, 0.0, 0}, ReadCase{"Inf", "inf", kC, 0.0, 0},
        ReadCase{"NaN", "NaN", kC, 0.0, 0}, ReadCase{"Hex", "0x10", kC, 0.0, 0},
        ReadCase{"LeadingComma", ",5", kEn, 0.5, 0},
        // Range: the int attempts fail beyond 32 bits, the double ones beyond the double range.
        ReadCase{"IntMax", "2147483647", kC, 2147483647.0, 2147483647},
        ReadCase{"IntMin", "-2147483648", kC, -2147483648.0, std::numeric_limits<int>::min()},
        ReadCase{"IntOver", "2147483648", kC, 2147483648.0, 0},
        ReadCase{"IntOverByExponent", "3e9", kC, 3e9, 0}, ReadCase{"DoubleOver", "1e400", kC, 0.0, 0},
        ReadCase{"DoubleUnder", "1e-400", kC, 0.0, 0},
        ReadCase{"LongZeros", "0.000000000000000000001e21", kC, 1.0, 1},
        ReadCase{"HugeExponent", "1e99999999999999999999", kC, 0.0, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(TolerantReading, TellsAWrittenZeroFromAnUnreadableText) {
  // An empty optional never equals a value, so these checks fail if a zero is reported as
  // unreadable. " -0,0 " is a zero both ways: with a decimal comma in French, and as the digits 00
  // in English.
  for (const char* zero : {"0", " -0,0 ", "0e5", "(0)"}) {
    EXPECT_EQ(ParseDoubleTolerant(zero, kFr), 0.0) << zero;
    EXPECT_EQ(ParseDoubleTolerant(zero, kEn), 0.0) << zero;
  }
  for (const char* text : {"", "  ", "abc", "0,5x", "NaN"}) {
    EXPECT_EQ(ParseDoubleTolerant(text, kFr), std::nullopt) << text;
    EXPECT_EQ(ParseDoubleTolerant(text, kEn), std::nullopt) << text;
  }
}

TEST(NumberForms, PlainFormsRejectWhatOnlyThePermissiveFormAccepts) {
  const NumberConventions en = NumberConventions::English();
  for (const char* text : {"(2.5)", "2.5-", "$2.5", "2.5$"}) {
    EXPECT_FALSE(ParseDouble(text, en, NumberStyle::kPlain)) << text;
    EXPECT_TRUE(ParseDouble(text, en, NumberStyle::kPermissive)) << text;
  }
  // The plain integer form takes neither separators nor exponents.
  for (const char* text : {"1,000", "12.0", "1e3"})
    EXPECT_FALSE(ParseInt(text, en, NumberStyle::kPlain)) << text;
  EXPECT_EQ(ParseDouble("1,000.5", en, NumberStyle::kPlain), 1000.5);
  EXPECT_EQ(ParseDouble("1,0,0,0", en, NumberStyle::kPlain), 1000.0);  // spacing is not checked
  EXPECT_FALSE(ParseDouble("1.000,5", en, NumberStyle::kPlain));       // no group after the decimal
}

TEST(NumberForms, DoubleReadingIsCorrectlyRounded) {
  const NumberConventions c = CLike();
  EXPECT_EQ(ParseDouble("0.1", c, NumberStyle::kPlain), 0.1);
  EXPECT_EQ(ParseDouble("1.7976931348623157e308", c, NumberStyle::kPlain),
            std::numeric_limits<double>::max());
  // The smallest subnormal is about 4.94e-324. The text is much nearer to it than to zero, so it
  // must not be flushed to 0.
  EXPECT_EQ(ParseDouble("4.9e-324", c, NumberStyle::kPlain), std::numeric_limits<double>::denorm_min());
  // The largest double is about 1.797e308; a text beyond it is refused rather than read as
  // infinity.
  EXPECT_FALSE(ParseDouble("1.8e308", c, NumberStyle::kPlain));
}

// Conventions with multi-byte separators and signs, as some locales have.
TEST(NumberForms, MultiByteSeparatorsAndSigns) {
  const std::string minus = "\xE2\x88\x92";  // U+2212
  // Both separators start with the byte \xD9 and differ in the second, so comparing first bytes
  // alone would take the group separator for the decimal one. Signs and separators have to be
  // matched as whole byte sequences.
  const NumberConventions odd{"\xD9\xAB", {"\xD9\xAC"}, "", "+", minus};
  EXPECT_EQ(ParseDouble(minus + "1\xD9\xAC"
                                "000\xD9\xAB"
                                "5",
                        odd, NumberStyle::kPlain),
            -1000.5);
  EXPECT_EQ(FormatGeneral(-2.5, odd), minus +
                                          "2\xD9\xAB"
                                          "5");
  EXPECT_EQ(FormatFixed2(-1.0, odd), minus +
                                         "1\xD9\xAB"
                                         "00");
}

// The process locale as the first attempt; restored afterwards.
class RealLocale : public ::testing::Test {
 protected:
  // setlocale changes the whole process, and tests below assert that LC_NUMERIC is "C" before they
  // compare with strtod and snprintf. TearDown also runs after a skip or a failed ASSERT, so those
  // paths restore the locale too.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
  bool Use(const char* name) { return std::setlocale(LC_ALL, name) != nullptr; }
};

TEST_F(RealLocale, FrenchLocaleReadsCommaAndPointAndWritesComma) {
  if (!Use("fr_FR.UTF-8")) GTEST_SKIP() << "fr_FR.UTF-8 not installed";
  const NumberConventions cur = NumberConventions::Current();
  EXPECT_EQ(cur.decimalSeparator, ",");
  EXPECT_EQ(cur.currencySymbol, "\xE2\x82\xAC");
  EXPECT_EQ(GetDoubleFromStr("0,5"), 0.5);
  EXPECT_EQ(GetDoubleFromStr(" 0.5 "), 0.5);
  // glibc's French separator is U+202F; the U+00A0 form is read as well.
  EXPECT_EQ(GetDoubleFromStr("1" + kNnbsp + "000,25"), 1000.25);
  // The plain form under cur leaves out the French permissive fallback, so the conventions
  // themselves have to carry U+00A0 beside the separator the locale reports.
  EXPECT_EQ(ParseDouble("1" + kNbsp + "000,25", cur, NumberStyle::kPlain), 1000.25);
  EXPECT_EQ(GetIntFromStr("12,5"), 125);
  EXPECT_EQ(FormatFixed2(7.0), "7,00");
  EXPECT_EQ(FormatGeneral(-1.5), "-1,5");
}

TEST_F(RealLocale, UsLocaleReadsCommaAsGroupSeparator) {
  if (!Use("en_US.UTF-8")) GTEST_SKIP() << "en_US.UTF-8 not installed";
  EXPECT_EQ(GetDoubleFromStr("0,5"), 5.0);
  EXPECT_EQ(GetDoubleFromStr("3,25"), 325.0);
  EXPECT_EQ(GetDoubleFromStr("3.25"), 3.25);
  EXPECT_EQ(FormatFixed2(7.0), "7.00");
}

TEST_F(RealLocale, LegacyCharsetSeparatorIsConvertedToUtf8) {
  if (!Use("fr_FR.ISO-8859-1")) GTEST_SKIP() << "fr_FR.ISO-8859-1 not installed";
  const NumberConventions cur = NumberConventions::Current();
  ASSERT_FALSE(cur.groupSeparators.empty());
  // In ISO-8859-1 this separator is the single byte A0, which is not valid UTF-8 by itself.
  // Unconverted, it would not match the two-byte form in the text read below.
  EXPECT_EQ(cur.groupSeparators[0], kNbsp);
  EXPECT_EQ(GetDoubleFromStr("1" + kNbsp + "000,5"), 1000.5);
}

TEST_F(RealLocale, CLocaleHasPointAndNoGrouping) {
  ASSERT_TRUE(Use("C"));
  const NumberConventions cur = NumberConventions::Current();
  EXPECT_EQ(cur.decimalSeparator, ".");
  EXPECT_TRUE(cur.groupSeparators.empty());
  // The C locale defines its negative sign as an empty string, so this "-" has to be a default
  // filled in by Current(). The writers take their sign from the conventions.
  EXPECT_EQ(cur.negativeSign, "-");
}

struct WriteCase {
  double value;
  const char* general;
  const char* fixed2;
};

TEST(NumberWriting, GeneralAndTwoDecimalForms) {
  const NumberConventions en = NumberConventions::English();
  // The general form keeps 15 significant digits and drops trailing zeros. 1e14 has 15 digits and
  // is written out, while 1e15 would need 16 and takes an exponent; on the small side the change
  // comes between 0.0001 and 0.00001. Two-decimal rounding starts from those 15 digits: 1.005 is
  // stored slightly below 1.005, yet gives 1.01. A result that rounds to zero loses its sign, as
  // -0.001 shows.
  const WriteCase cases[] = {
      {0.0, "0", "0.00"},
      {-0.0, "0", "0.00"},
      {12.0, "12", "12.00"},
      {-1.0, "-1", "-1.00"},
      {-2.0, "-2", "-2.00"},
      {7.0, "7", "7.00"},
      {123.456, "123.456", "123.46"},
      {0.0001, "0.0001", "0.00"},
      {0.00001, "1E-05", "0.00"},
      {0.000123, "0.000123", "0.00"},
      {1e14, "100000000000000", "100000000000000.00"},
      {1e15, "1E+15", "1000000000000000.00"},
      {1.5e20, "1.5E+20", "150000000000000000000.00"},
      {-1.5e-7, "-1.5E-07", "0.00"},
      {1e100, "1E+100", nullptr},
      {0.1 + 0.2, "0.3", "0.30"},
      {1.0 / 3.0, "0.333333333333333", "0.33"},
      {123456789012345678.0, "1.23456789012346E+17", nullptr},
      {99999999999999.95, "100000000000000", nullptr},
      // Two decimals, half away from zero on the 15-digit decimal value.
      {0.125, "0.125", "0.13"},
      {-0.125, "-0.125", "-0.13"},
      {2.675, "2.675", "2.68"},
      {1.005, "1.005", "1.01"},
      {0.005, "0.005", "0.01"},
      {0.004999, "0.004999", "0.00"},
      {-0.001, "-0.001", "0.00"},
      {9.995, "9.995", "10.00"},
      {0.994, "0.994", "0.99"},
      {2.5, "2.5", "2.50"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(FormatGeneral(c.value, en), c.general) << c.value;
    if (c.fixed2) {
      EXPECT_EQ(FormatFixed2(c.value, en), c.fixed2) << c.value;
    }
  }
  // These words do not read back: the reading table above expects "NaN" and "Infinity" to be
  // refused.
  EXPECT_EQ(FormatGeneral(std::nan(""), en), "NaN");
  EXPECT_EQ(FormatGeneral(-std::numeric_limits<double>::infinity(), en), "-Infinity");
  EXPECT_EQ(FormatFixed2(std::numeric_limits<double>::infinity(), en), "Infinity");
}

TEST(NumberWriting, UsesTheDecimalSeparatorAndSignOfTheConventions) {
  const NumberConventions fr = NumberConventions::French();
  EXPECT_EQ(FormatGeneral(1.5e20, fr), "1,5E+20");
  EXPECT_EQ(FormatGeneral(-0.25, fr), "-0,25");
  EXPECT_EQ(FormatFixed2(7.0, fr), "7,00");
  EXPECT_EQ(FormatFixed2(-1.0, fr), "-1,00");
  EXPECT_EQ(FormatInt(-2, fr), "-2");
  EXPECT_EQ(FormatInt(1234567, fr), "1234567");  // no grouping
  // The magnitude 9223372036854775808 does not fit in a long long, so negating the value before
  // writing its digits would overflow.
  EXPECT_EQ(FormatInt(std::numeric_limits<long long>::min(), fr), "-9223372036854775808");
}

// Every value written in the general form reads back to the same 15 digits.
TEST(NumberWriting, GeneralFormReadsBack) {
  uint64_t state = 20261222;  // fixed seed
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    double v;
    const uint64_t bits = state;
    // Random bits taken as a double cover both signs, the whole exponent range and subnormals.
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    for (const NumberConventions& nc : {NumberConventions::English(), NumberConventions::French()}) {
      const std::string text = FormatGeneral(v, nc);
      const auto back = ParseDouble(text, nc, NumberStyle::kPlain);
      ASSERT_TRUE(back) << text;
      EXPECT_EQ(FormatGeneral(*back, nc), text);
      // Rounding to 15 digits moves a value by at most half a unit in the last digit, a relative
      // 5e-15 when the number starts with 1, so 1e-14 leaves a margin.
      EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << text;
    }
  }
}

// Plain decimal texts (the bulk of data files) against the C library's
// correctly rounded strtod, with every digit count, decimal position and
// exponent around the limits of exact conversion; a zero reads without sign.
TEST(NumberReading, DecimalTextsReadCorrectlyRounded) {
  // strtod takes its decimal point from LC_NUMERIC. Under a comma locale it would stop at the "."
  // and the expected values would be cut short.
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  uint64_t state = 20240612;  // fixed seed
  auto next = [&](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat with short periods, so the top 31 bits are used. n
    // must not be 0.
    return (state >> 33) % n;
  };
  const NumberConventions en = NumberConventions::English(), fr = NumberConventions::French();
  for (int i = 0; i < 20000; ++i) {
    std::string text = next(4) == 0 ? " " : "";
    text += "+- "[next(3)];
    // A blank picked from the three characters means no sign and is taken off again; a leading
    // blank added before it stays.
    if (text.back() == ' ') text.pop_back();
    const int digits = 1 + static_cast<int>(next(22));
    // Ranges from -1 to digits. 0 puts the point before the first digit; digits puts it after the
    // last one, a position the loop does not reach and the check after it handles.
    const int point = static_cast<int>(next(static_cast<uint64_t>(digits) + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + (d == 0 && next(3) == 0 ? 0 : next(10)));
    }
    if (point == digits) text += '.';
    if (next(3) == 0) text += (next(2) ? "e" : "E-") + std::to_string(next(40));
    if (next(4) == 0) text += "\t";
    double expected = std::strtod(text.c_str(), nullptr);
    // This changes a value: -0.0 compares equal to 0.0, so a negative zero from strtod becomes a
    // positive one. The memcmp checks below would otherwise see the sign bit.
    if (expected == 0.0) expected = 0.0;
    std::string comma = text;
    std::replace(comma.begin(), comma.end(), '.', ',');
    for (auto style : {NumberStyle::kPlain, NumberStyle::kPermissive}) {
      const auto a = ParseDouble(text, en, style), b = ParseDouble(comma, fr, style);
      ASSERT_TRUE(a && b) << text;
      EXPECT_EQ(std::memcmp(&*a, &expected, sizeof expected), 0) << text << " gave " << *a;
      EXPECT_EQ(std::memcmp(&*b, &expected, sizeof expected), 0) << comma << " gave " << *b;
    }
    EXPECT_FALSE(ParseDouble(text + "#", en, NumberStyle::kPermissive)) << text;
    if (text.find('.') != std::string::npos) {
      // A point is neither the decimal nor a group separator in French, so the plain form refuses
      // it. The tolerant reader gets such texts through its English attempt.
      EXPECT_FALSE(ParseDouble(text, fr, NumberStyle::kPlain)) << text;
    }
  }
}

// The general form is the C library's "%.15G" in the C locale for every
// finite non-zero value: short decimals (read as data files hold them),
// arbitrary bit patterns and subnormals.
TEST(NumberWriting, GeneralFormMatchesTheCLibrary) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  uint64_t state = 20240613;  // fixed seed
  auto next = [&]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state;
  };
  const NumberConventions en = NumberConventions::English();
  for (int i = 0; i < 30000; ++i) {
    double v = 0;
    if (i % 3 == 0) {
      const uint64_t bits = next();
      std::memcpy(&v, &bits, sizeof v);
    } else if (i % 3 == 1) {
      char text[64];
      // The shift is 20 to 63, which leaves an integer below 2^44, so at most 14 digits. With an
      // exponent from -30 to 29 this gives decimals that 15 digits can show in full.
      std::snprintf(text, sizeof text, "%llde%d", static_cast<long long>(next() >> (20 + next() % 44)),
                    static_cast<int>(next() % 60) - 30);
      v = std::strtod(text, nullptr);
    } else {
      // A 53-bit integer scaled by 2^-1127 up to 2^-1048 stays below 2^-995. That gives
      // subnormals, which ldexp may have to round, and small normal numbers just above them.
      v = std::ldexp(static_cast<double>(next() >> 11), -1074 - 53 + static_cast<int>(next() % 80));
    }
    // Skipped because the C library writes these differently: "-0" for a negative zero where the
    // general form gives "0", and "INF" where it gives "Infinity".
    if (!std::isfinite(v) || v == 0.0) continue;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15G", v);
    ASSERT_EQ(FormatGeneral(v, en), expected) << std::hexfloat << v;
  }
}

}  // namespace
}  // namespace tavrel
