// Internals of the thresholds: the entry points over rows (detail/rows.h)
// that the container forms and the Python module share. Not part of the
// public API.
#pragma once

#include <cstdint>

#include "../../containers/containers.h"
#include "../../containers/detail/rows.h"

namespace tavrel::detail {

// Thr over rows: out (opened row by row, W x H like I) receives the
// multi-level threshold that Thr gives for an image of I's pixels, the class
// levels of types 1 and 2 taken from all of them; an empty list gives a
// copy of I. The VI form compares the thresholds as ints, as Thr does; Thr
// with one int threshold is the VI form with a list of one.
void ThrRows(const ConstRows<uint8_t>& I, VUC s, int type, Rows<uint8_t>& out);
void ThrRows(const ConstRows<uint8_t>& I, VI s, int type, Rows<uint8_t>& out);

}  // namespace tavrel::detail
