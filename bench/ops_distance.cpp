// The distance transforms for ops_tool (bench/peers_distance.py): the input
// image is the support or the relief and --marker the start set; the
// Euclidean distances take their start set from --marker when it is given,
// else from the input image.
//
// Volumes travel as one tall PGM: a W x (W * Z) image read as Z planes of
// W x W (UnstackPlanes; the copy is part of the timed call and takes well
// under 1 % of the transform).
#include <stdexcept>
#include <string>
#include <utility>

#include <tavrel/distance/euclidean.h>
#include <tavrel/distance/geodesic.h>
#include <tavrel/distance/grey_weighted.h>
#include "ops.h"
#include "standard_volumes.h"

namespace {

using tavrel::V2D;
using tavrel::V2I;
using tavrel::V2UC;
using tavrel::V3UC;
using tavrel::bench::Inputs;
using tavrel::bench::Output;

const V2UC& StartSet(const Inputs& in) { return in.marker.empty() ? in.image : in.marker; }

const V2UC& Marker(const Inputs& in) {
  if (in.marker.empty()) throw std::invalid_argument("--marker must give the start pixels");
  return in.marker;
}

V3UC AsVolume(const V2UC& im) {
  V3UC vol = tavrel::bench::UnstackPlanes(im, tavrel::GetW(im));
  if (vol.empty()) throw std::invalid_argument("a volume is a W x (W * Z) image");
  return vol;
}

[[maybe_unused]] const tavrel::bench::RegisterOps kOps{
    {"cdist",
     {"ConstrainedDistance(I, marker, false): chamfer distance inside I from the marker pixels",
      [](const Inputs& in, Output& out) {
        out.SetRawLater(tavrel::ConstrainedDistance(in.image, Marker(in), false));
      }}},
    {"cdistmaps",
     {"ConstrainedDistance(I, marker, X, Y, false): the distance, with the origin maps made",
      [](const Inputs& in, Output& out) {
        V2I X, Y;
        out.SetRawLater(tavrel::ConstrainedDistance(in.image, Marker(in), X, Y, false));
      }}},
    {"distance",
     {"Distance(I): Euclidean distance from the non-zero pixels of I",
      [](const Inputs& in, Output& out) { out.SetRawLater(tavrel::Distance(StartSet(in))); }}},
    {"distancemaps",
     {"Distance(I, Px, Py): the distance, with the coordinate maps made",
      [](const Inputs& in, Output& out) {
        V2I Px, Py;
        out.SetRawLater(tavrel::Distance(StartSet(in), Px, Py));
      }}},
    {"distance3d",
     {"Distance(V) of the volume V that the start image holds (W x (W * Z), planes of W rows)",
      [](const Inputs& in, Output& out) { out.SetRawLater(tavrel::Distance(AsVolume(StartSet(in)))); }}},
    {"ppvoisin",
     {"PPVoisin(I, Px, Py): chamfer nearest start pixel",
      [](const Inputs& in, Output& out) {
        V2I Px, Py;
        out.SetRawLater(tavrel::PPVoisin(StartSet(in), Px, Py));
      }}},
    {"greydist",
     {"DistanceTransformGray(I, marker, true): grey-weighted distance over I from the marker pixels",
      [](const Inputs& in, Output& out) {
        out.SetRawLater(tavrel::DistanceTransformGray(in.image, Marker(in), true));
      }}},
    {"greyminima",
     {"DistanceTransformGray(I): grey-weighted distance over I from its own minima",
      [](const Inputs& in, Output& out) { out.SetRawLater(tavrel::DistanceTransformGray(in.image)); }}},
    {"fastgrey",
     {"FastGreyDistanceTransform(I, marker, 1.0, P), P = nbit (default 2)",
      [](const Inputs& in, Output& out) {
        out.SetRawLater(
            tavrel::FastGreyDistanceTransform(in.image, Marker(in), 1.0, tavrel::bench::IntParam(in, 2)));
      }}},
};

}  // namespace
