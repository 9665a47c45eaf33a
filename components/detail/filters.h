// Internals of the component filters: the entry points over rows
// (containers/detail/rows.h) that the container forms and the Python module
// share. Not part of the public API.
#pragma once

#include <cstdint>

#include "../../containers/detail/rows.h"

namespace tavrel::detail {

// BorderKill and BoucheTrou over rows: out (opened row by row, W x H like
// the input) receives what the container forms give for an image of the
// input's pixels. The container forms are these over their image's rows.
void BorderKillRows(const ConstRows<uint8_t>& T, Rows<uint8_t>& out);
void BoucheTrouRows(const ConstRows<uint8_t>& I, Rows<uint8_t>& out);

}  // namespace tavrel::detail
