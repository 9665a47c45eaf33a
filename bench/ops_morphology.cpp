// Operations of the extrema, watershed, gradient and volume statistics
// families for ops_tool (bench/peers_morphology.py).
//
// Volumes travel as their planes stacked into one image (standard_volumes.h)
// of planes W x W. Int labels travel as two byte planes stacked: the marker
// image has twice the rows of the input, low bytes first, then high bytes.
// Inputs rebuilt from those forms are made once, at the first run, and kept;
// what an operation rewrites (the markers of LPE) is copied from them at
// every run, as the peers copy their markers.
#include <map>
#include <stdexcept>
#include <utility>

#include <tavrel/morphology/extrema.h>
#include <tavrel/morphology/gradient.h>
#include <tavrel/morphology/volume_statistics.h>
#include <tavrel/morphology/watershed.h>
#include "ops.h"
#include "standard_volumes.h"

namespace {

using tavrel::V2I;
using tavrel::V2UC;
using tavrel::V3UC;
using tavrel::VD;
using tavrel::bench::Inputs;
using tavrel::bench::IntParam;
using tavrel::bench::Op;
using tavrel::bench::Output;

// A value derived from an input, made on first use and kept for the process.
template <class T, class Make>
const T& Kept(const void* key, Make make) {
  static std::map<const void*, T> kept;
  auto it = kept.find(key);
  if (it == kept.end()) it = kept.emplace(key, make()).first;
  return it->second;
}

const V3UC& VolumeOf(const V2UC& stacked) {
  return Kept<V3UC>(&stacked, [&] {
    V3UC v = tavrel::bench::UnstackPlanes(stacked, tavrel::GetW(stacked));
    if (v.empty()) throw std::invalid_argument("the input must stack planes of W x W");
    return v;
  });
}

const V2I& LabelsOf(const Inputs& in) {
  return Kept<V2I>(&in.marker, [&] {
    const int H = tavrel::GetH(in.image), W = tavrel::GetW(in.image);
    if (tavrel::GetH(in.marker) != 2 * H || tavrel::GetW(in.marker) != W)
      throw std::invalid_argument("--marker must hold the low and the high label bytes, 2 H rows of W");
    V2I labels = tavrel::CreateV2I(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) labels[y][x] = in.marker[y][x] | in.marker[H + y][x] << 8;
    return labels;
  });
}

Op VolumeStatistic(const char* help, VD (*stat)(const V3UC&)) {
  return {help, [stat](const Inputs& in, Output& out) { out.SetRaw(stat(VolumeOf(in.image))); }};
}

Op VolumeMap(const char* help, V3UC (*map)(const V3UC&)) {
  return {help, [map](const Inputs& in, Output& out) {
            out.bytes = tavrel::bench::StackPlanes(map(VolumeOf(in.image)));
          }};
}

[[maybe_unused]] const tavrel::bench::RegisterOps kOps{
    {"hmaxima",
     {"HMaxima(I, P), P = h (default 10)",
      [](const Inputs& in, Output& out) { out.bytes = tavrel::HMaxima(in.image, IntParam(in, 10)); }}},
    {"hminima",
     {"HMinima(I, P), P = h (default 10)",
      [](const Inputs& in, Output& out) { out.bytes = tavrel::HMinima(in.image, IntParam(in, 10)); }}},
    {"hmaximaall",
     {"HMaximaAll(I, 1)",
      [](const Inputs& in, Output& out) { out.bytes = tavrel::HMaximaAll(in.image, 1); }}},
    {"gradmorpho",
     {"GradMorpho(I, P), P = disk radius (default 1)",
      [](const Inputs& in, Output& out) { out.bytes = tavrel::GradMorpho(in.image, IntParam(in, 1)); }}},
    {"lpe",
     {"LPE(I, labels): byte relief, int labels from --marker (low bytes, then high bytes); the lines",
      [](const Inputs& in, Output& out) {
        V2I labels = LabelsOf(in);
        out.bytes = tavrel::LPE(in.image, labels);
      }}},
    {"lpe3d",
     {"LPE(V, markers) on a stacked byte volume and a stacked byte marker volume; the lines, stacked",
      [](const Inputs& in, Output& out) {
        V3UC markers = VolumeOf(in.marker);
        out.bytes = tavrel::bench::StackPlanes(tavrel::LPE(VolumeOf(in.image), markers));
      }}},
    {"covw", VolumeStatistic("CovW of a stacked volume", &tavrel::CovW)},
    {"covh", VolumeStatistic("CovH of a stacked volume", &tavrel::CovH)},
    {"covz", VolumeStatistic("CovZ of a stacked volume", &tavrel::CovZ)},
    {"prob3xoy", VolumeStatistic("Prob3xOy of a stacked volume", &tavrel::Prob3xOy)},
    {"prob3xoz", VolumeStatistic("Prob3xOz of a stacked volume", &tavrel::Prob3xOz)},
    {"prob3yoz", VolumeStatistic("Prob3yOz of a stacked volume", &tavrel::Prob3yOz)},
    {"dilatev6", VolumeMap("DilateV6 of a stacked volume", &tavrel::DilateV6)},
    {"dilatev27", VolumeMap("DilateV27 of a stacked volume", &tavrel::DilateV27)},
    {"complementaire", VolumeMap("Complementaire of a stacked volume", &tavrel::Complementaire)},
    {"vv",
     {"Vv and Volume of a stacked volume",
      [](const Inputs& in, Output& out) {
        const V3UC& v = VolumeOf(in.image);
        out.SetRaw(VD{tavrel::Vv(v), static_cast<double>(tavrel::Volume(v))});
      }}},
};

}  // namespace
