// Shape measures for bench/peers.py: attribute openings, centres of inertia,
// perimeters, extreme points and geodesic lengths.
#include <string>

#include <tavrel/components/extreme_points.h>
#include <tavrel/components/openings.h>
#include <tavrel/components/perimeters.h>
#include "ops.h"

namespace {

using tavrel::V2D;
using tavrel::VD;
using tavrel::VI;
using tavrel::bench::Inputs;
using tavrel::bench::IntParam;
using tavrel::bench::Output;

// --param "c" selects the corrected step weights.
bool Corrected(const Inputs& in) { return in.param == "c"; }

// The constant exists for its constructor, which enters these operations in the registry before
// main looks up a name. The registry's insert keeps the first entry for a name, so a repeated name
// would be ignored.
[[maybe_unused]] const tavrel::bench::RegisterOps kShapeOps{
    {"ouvcritsurf",
     {"OuvCritSurf(I, P, 0): the components of P pixels or more (default 64)",
      [](const Inputs& in, Output& out) { out.bytes = tavrel::OuvCritSurf(in.image, IntParam(in, 64), 0); }}},
    {"centreinertiecc",
     {"CentreInertieCC: raw f8 [2, N], x then y",
      [](const Inputs& in, Output& out) {
        VD x, y;
        tavrel::CentreInertieCC(in.image, x, y);
        // The outer vector gives the first dimension and x the second: three components give shape
        // [2, 3] and 48 bytes, all x before all y. SetRaw runs inside the timed call, so this copy
        // is measured too.
        out.SetRaw(V2D{x, y});
      }}},
    {"perimetrecc",
     {"PerimetreCC(I, P == \"c\"): raw f8 [N]",
      [](const Inputs& in, Output& out) { out.SetRaw(tavrel::PerimetreCC(in.image, Corrected(in))); }}},
    {"perimetrefreemancc",
     {"PerimetreFreemanCC(I, P == \"c\"): raw f8 [N]",
      [](const Inputs& in, Output& out) {
        out.SetRaw(tavrel::PerimetreFreemanCC(in.image, Corrected(in)));
      }}},
    {"lgeocc",
     {"LgeoCC: raw f8 [N]", [](const Inputs& in, Output& out) { out.SetRaw(tavrel::LgeoCC(in.image)); }}},
    {"pointsextremescc",
     {"PointsExtremesCC(I, X1, Y1, X2, Y2, Dist): the five vectors",
      [](const Inputs& in, Output& out) {
        VI X1, Y1, X2, Y2, Dist;
        tavrel::PointsExtremesCC(in.image, X1, Y1, X2, Y2, Dist);
        out.count = static_cast<long long>(X1.size());
        // The file holds the vectors in this order; with three components that is 15 int32 values,
        // 60 bytes. With none, WriteVectors leaves an empty file and the count is 0.
        out.vectors = {X1, Y1, X2, Y2, Dist};
      }}},
};

}  // namespace
