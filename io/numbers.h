// Number conventions, tolerant number reading and locale-style number writing.
//
// A `NumberConventions` set holds what a regional setting says about written
// numbers: the decimal separator, the group separators, the currency symbol and
// the signs, all as UTF-8 text. Three sets are in use: the current one (read
// from the process locale, see `NumberConventions::Current`), and the fixed
// French ("fr-FR") and English ("en-EN", that is United States) tables, which do
// not depend on the locales installed.
//
// Reading forms (white space is space, tab, LF, VT, FF and CR; digits are the
// ASCII digits 0-9 only; the words for infinity and not-a-number are never
// accepted):
// - plain integer: [ws] [sign] digits [ws];
// - plain double: [ws] [sign] digits-with-groups [decimal digits] [exponent] [ws],
//   where group separators may follow any digit of the integer part (their
//   spacing is not checked), either side of the decimal separator may be empty
//   but not both, and the exponent is e or E, an optional sign and digits;
// - permissive (integers and doubles): the plain double form plus a trailing
//   sign, a negative value in parentheses and the currency symbol before or
//   after the number. For integers the value must be whole ("12.00" and "1.5e1"
//   are read, "12.5" is not).
// A value outside the range of the result type makes the reading fail; a double
// too small to be represented reads as 0.
//
// None of these functions depends on the global C or C++ locale except
// `NumberConventions::Current` (and the forms documented as using it), which
// reads the process locale set by `std::setlocale`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The number conventions of one regional setting, as UTF-8 text.
struct NumberConventions {
  std::string decimalSeparator = ".";
  // Every separator accepted between digits of the integer part when reading;
  // empty when the setting groups no digits. The writers never group digits.
  std::vector<std::string> groupSeparators;
  std::string currencySymbol;  // empty: no currency symbol is accepted
  std::string positiveSign = "+";
  std::string negativeSign = "-";

  // The conventions of the process locale (LC_NUMERIC for the separators,
  // LC_MONETARY for the currency symbol and the signs), converted to UTF-8 from
  // the locale's character set. The C locale gives "." and no group separator.
  // Empty signs in the locale stand for "+" and "-". Reads the locale at each
  // call: callers that format many numbers fetch it once and pass it on.
  static NumberConventions Current();
  // "fr-FR": decimal ",", group separator the no-break space (U+00A0 and the
  // narrow U+202F are both accepted), currency the euro sign.
  static NumberConventions French();
  // "en-EN" (English, United States): decimal ".", group ",", currency "$".
  static NumberConventions English();
};

// Which written forms a reading accepts (see the top of this header).
enum class NumberStyle { kPlain, kPermissive };

// One reading of `str` under `conventions` in the given form. Returns the value,
// or nothing when the text does not have the form or the value does not fit an
// int. Cost: linear in the length of the text.
std::optional<int> ParseInt(const std::string& str, const NumberConventions& conventions, NumberStyle style);

// One reading of `str` as a double under `conventions` in the given form; the
// nearest double to the written decimal value. Nothing when the text does not
// have the form or its magnitude exceeds the largest finite double.
std::optional<double> ParseDouble(const std::string& str, const NumberConventions& conventions,
                                  NumberStyle style);

// Tolerant reading: three attempts in order, the first that succeeds gives the
// value: (1) `current` in the plain form, (2) French in the permissive form,
// (3) English in the permissive form. 0 when all three fail (a written 0 and an
// unreadable text cannot be told apart). So with French current conventions
// "0,5" and "0.5" both give 0.5; with English ones "0,5" gives 5 and "3,25"
// gives 325; "(2.5)" gives -2.5; for integers "12.00" gives 12, "12.5" gives 0
// and "12,5" gives 125 under any current conventions.
int GetIntFromStr(const std::string& str, const NumberConventions& current);
double GetDoubleFromStr(const std::string& str, const NumberConventions& current);

// The tolerant reading of a double, telling an unreadable text apart: the
// value of the first attempt that succeeds, or nothing when all three fail
// (where GetDoubleFromStr gives 0).
std::optional<double> ParseDoubleTolerant(const std::string& str, const NumberConventions& current);

// The same with the conventions of the process locale as the first attempt.
int GetIntFromStr(const std::string& str);
double GetDoubleFromStr(const std::string& str);

// Integer in plain decimal: digits only, the negative sign of the conventions
// before a negative value, no group separators ("-2", "125").
std::string FormatInt(long long value, const NumberConventions& conventions);
std::string FormatInt(long long value);

// Double in the general form: the value rounded to 15 significant digits;
// fixed notation when its decimal exponent lies in -4..14, otherwise scientific
// notation with "E", an explicit sign and at least two exponent digits
// ("1E-05", "1.5E+20", "1E+15"); trailing zeros after the decimal separator and
// a separator left alone are dropped ("12", "-1", "0.0001", "123.456");
// no group separators. Negative zero is written "0". Not-a-number gives "NaN",
// the infinities "Infinity" and the negative sign followed by "Infinity".
std::string FormatGeneral(double value, const NumberConventions& conventions);
std::string FormatGeneral(double value);

// Double in the two-decimal form "0.00": at least one integer digit, the
// decimal separator and exactly two decimals, no group separators. Rounding:
// the value is first taken to 15 significant digits (which removes the binary
// representation error of values written with few decimals) and that decimal
// value is rounded half away from zero, so 2.675 gives "2.68", 0.125 gives
// "0.13" and -0.125 gives "-0.13". A value that rounds to zero carries no sign
// ("0.00" for -0.001). Not-a-number and the infinities as in `FormatGeneral`.
std::string FormatFixed2(double value, const NumberConventions& conventions);
std::string FormatFixed2(double value);

}  // namespace tavrel
