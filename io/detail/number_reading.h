// Internal: the number reading of numbers.h on string views, for readers that
// cut fields out of a line without copying them, and the tolerant reading
// with its failure told apart from a written 0.
#pragma once

#include <optional>
#include <string_view>

#include "../numbers.h"

namespace tavrel::detail {

// ParseInt and ParseDouble of numbers.h.
std::optional<int> ParseInt(std::string_view str, const NumberConventions& conventions, NumberStyle style);
std::optional<double> ParseDouble(std::string_view str, const NumberConventions& conventions,
                                  NumberStyle style);

// The attempts of the tolerant reading, the first that succeeds giving the
// value: `*current` in the plain form (skipped when `current` is null), then
// French and English in the permissive form. Nothing when every attempt fails.
std::optional<int> TolerantInt(std::string_view str, const NumberConventions* current);
std::optional<double> TolerantDouble(std::string_view str, const NumberConventions* current);

}  // namespace tavrel::detail
