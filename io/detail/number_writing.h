// Internal: the general number form of numbers.h appended to a text, for
// writers of many numbers that build each line in one buffer.
#pragma once

#include <string>

#include "../numbers.h"

namespace tavrel::detail {

// Appends FormatGeneral(value, conventions) to `out`.
void AppendGeneral(std::string& out, double value, const NumberConventions& conventions);

}  // namespace tavrel::detail
