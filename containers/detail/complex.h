// Internal to the containers: the modulus of a complex number.
#pragma once

#include <cmath>

#include "../containers.h"

namespace tavrel::detail {

// sqrt(re^2 + im^2) in double precision.
inline double mod(const CompX& c) { return std::sqrt(c.re * c.re + c.im * c.im); }

}  // namespace tavrel::detail
