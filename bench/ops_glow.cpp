// ops_tool operations of the display aids: the glow tables applied to the
// input, the three byte planes (TR, TG, TB: blue, green, red) one below the
// other in one image of 3H rows (rows moved, not copied).
#include <tavrel/io/glow.h>

#include "ops.h"

namespace {

using tavrel::bench::Inputs;
using tavrel::bench::Output;

void Apply(void (*table)(tavrel::VUC&, tavrel::VUC&, tavrel::VUC&), const Inputs& in, Output& out) {
  tavrel::VUC R, G, B;
  table(R, G, B);
  tavrel::V2UC TR, TG, TB;
  tavrel::ApplyLUT(in.image, R, G, B, TR, TG, TB);
  out.bytes.clear();
  out.bytes.reserve(3 * TR.size());
  for (tavrel::V2UC* plane : {&TR, &TG, &TB})
    for (tavrel::VUC& row : *plane) out.bytes.push_back(std::move(row));
}

const tavrel::bench::RegisterOps kOps{
    {"lutglow",
     {"ApplyLUT(I, CreateLUTGlow) with TR, TG, TB stacked",
      [](const Inputs& in, Output& out) { Apply(tavrel::CreateLUTGlow, in, out); }}},
    {"lutinvglow",
     {"ApplyLUT(I, CreateLUTInvGlow) with TR, TG, TB stacked",
      [](const Inputs& in, Output& out) { Apply(tavrel::CreateLUTInvGlow, in, out); }}},
};

}  // namespace
