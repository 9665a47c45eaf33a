// Internal: the number reading of numbers.h on string views, for readers that
// cut fields out of a line without copying them, with results through an
// output argument (a failed reading leaves it as it may have been changed),
// and the tolerant reading prepared once for the many fields of a file.
#pragma once

#include <string_view>

#include "../numbers.h"

namespace tavrel::detail {

// One reading, as ParseInt and ParseDouble of numbers.h; false when the text
// is not a number of the form.
bool ParseInt(std::string_view str, const NumberConventions& conventions, NumberStyle style, int& value);
bool ParseDouble(std::string_view str, const NumberConventions& conventions, NumberStyle style,
                 double& value);

// The attempts of the tolerant reading, the first that succeeds giving the
// value: `*current` in the plain form (skipped when `current` is null), then
// French and English in the permissive form. False when every attempt fails
// (GetIntFromStr and GetDoubleFromStr give 0 then). `*current` must outlive
// the object.
class TolerantReading {
 public:
  explicit TolerantReading(const NumberConventions* current);
  bool Double(std::string_view text, double& value) const {
    return (current_ != nullptr && ReadDouble(text, *current_, NumberStyle::kPlain, quickCurrent_, value)) ||
           ReadDouble(text, French(), NumberStyle::kPermissive, quickFrench_, value) ||
           ReadDouble(text, English(), NumberStyle::kPermissive, quickEnglish_, value);
  }
  bool Int(std::string_view text, int& value) const;

  // One attempt at a double; `quick` tells that the conventions allow the
  // quick path of plain decimal texts.
  static bool ReadDouble(std::string_view text, const NumberConventions& conventions, NumberStyle style,
                         bool quick, double& value);
  // The fixed French and English sets.
  static const NumberConventions& French();
  static const NumberConventions& English();

 private:
  const NumberConventions* current_;
  bool quickCurrent_, quickFrench_, quickEnglish_;  // which sets the quick path serves
};

}  // namespace tavrel::detail
