// Runs one operation of the library on a PGM input, times it, measures its
// peak memory and writes its result, for the peer comparison of
// bench/peers.py.
//
//   ops_tool OP INPUT.pgm OUTPUT [--param P] [--marker MARKER.pgm] [--repeat N]
//            [--warm-malloc]
//
// Timing: the operation alone (no file I/O), run N times (default 5) in this
// process; the best and the median wall times are reported.
// Allocator: as in a user's program, with the settings that the library
// applies at start-up (TAVREL_DEFAULT_MALLOC=1 for glibc's own);
// --warm-malloc sets the warm values of bench/allocator.h explicitly (the
// same ones, also where the library's are opted out of).
// Memory: the peak resident size after the first run minus the peak after
// loading the inputs, that is what the operation adds at its high-water
// mark (its result included).
// Output file: a binary PGM for byte images, raw little-endian int32 for label
// images (H rows of W values) and for per-component vectors (the vectors one
// after the other, each of the component count). The report is one JSON object
// on standard output.
// Exit code 0 on success, 1 on a bad argument or input, 2 when the output
// cannot be written.
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <tavrel/app/lobe.h>
#include <tavrel/components/filters.h>
#include <tavrel/components/labelling.h>
#include <tavrel/components/measures.h>
#include <tavrel/containers/containers.h>
#include <tavrel/intensity/histograms.h>
#include <tavrel/morphology/erosion.h>
#include <tavrel/morphology/reconstruction.h>
#include "allocator.h"
#include "ops.h"
#include "pgm.h"

namespace {

using tavrel::V2I;
using tavrel::V2UC;
using tavrel::VI;
using tavrel::bench::ElementParam;
using tavrel::bench::Inputs;
using tavrel::bench::IntParam;
using tavrel::bench::Op;
using tavrel::bench::Output;
using tavrel::bench::ParseInt;

// An erosion or dilation by the element of --param, made outside the timed call.
Op ElementOp(const char* help, V2UC (*apply)(const V2UC&, const V2UC&, int, int)) {
  return {help, [apply](const Inputs& in, Output& out) {
            if (in.se.empty())
              throw std::invalid_argument("--param must name an element: disk5, square7, ...");
            out.bytes = apply(in.image, in.se, -1, -1);
          }};
}

Op LabelOp(const char* help, V2I (*label)(const V2UC&, int&)) {
  return {help, [label](const Inputs& in, Output& out) {
            int n = 0;
            out.labels = label(in.image, n);
            out.count = n;
          }};
}

// The operations of the landed families, by name; the other families register
// theirs from bench/ops_<family>.cpp.
[[maybe_unused]] const tavrel::bench::RegisterOps kOps{
    {"copy",
     {"copy of the input (baseline of the tool itself)",
      [](const Inputs& in, Output& out) { out.bytes = in.image; }}},
    {"thr",
     {"Thr(I, P, 0), P the threshold (default 128)",
      [](const Inputs& in, Output& out) { out.bytes = tavrel::Thr(in.image, IntParam(in, 128), 0); }}},
    {"erode",
     ElementOp("Erode(I, SE, -1, -1), P the SE: diskR, squareL, segmentL, vsegmentL", &tavrel::Erode)},
    {"dilate", ElementOp("Dilate(I, SE, -1, -1), P as for erode", &tavrel::Dilate)},
    {"rec",
     {"RecMorpho(I, marker), the marker from --marker",
      [](const Inputs& in, Output& out) { out.bytes = tavrel::RecMorpho(in.image, in.marker); }}},
    {"label8", LabelOp("LabelCC: label image, count", &tavrel::LabelCC)},
    {"label4", LabelOp("LabelCC4C: label image, count", &tavrel::LabelCC4C)},
    {"lobe",
     {"AnalyseLobe(I, fs1), P = fs1 (default 0.5): planes red, green, blue stacked, measures",
      [](const Inputs& in, Output& out) {
        double fs1 = 0.5;
        if (!in.param.empty()) fs1 = std::stod(in.param);
        tavrel::LobeResult r = tavrel::AnalyseLobe(in.image, fs1);
        out.bytes = std::move(r.red);
        out.bytes.insert(out.bytes.end(), r.green.begin(), r.green.end());
        out.bytes.insert(out.bytes.end(), r.blue.begin(), r.blue.end());
        const tavrel::LobeMeasures& m = r.measures;
        char text[200];
        std::snprintf(text, sizeof text, "\"measures\": [%.17g, %.17g, %.17g, %.17g, %.17g]", m.Distance,
                      m.RadialDeviation, m.TangentialDeviation, m.XPosition, m.YPosition);
        out.extra = text;
      }}},
    {"borderkill",
     {"BorderKill", [](const Inputs& in, Output& out) { out.bytes = tavrel::BorderKill(in.image); }}},
    {"bouchetrou",
     {"BoucheTrou", [](const Inputs& in, Output& out) { out.bytes = tavrel::BoucheTrou(in.image); }}},
    {"surface",
     {"SurfaceCC: the areas",
      [](const Inputs& in, Output& out) {
        out.vectors = {tavrel::SurfaceCC(in.image)};
        out.count = static_cast<long long>(out.vectors[0].size());
      }}},
    {"diamferret",
     {"DiamFerretCC: result, dh, dv, x1, y1",
      [](const Inputs& in, Output& out) {
        VI dh, dv, x1, y1;
        VI d = tavrel::DiamFerretCC(in.image, dh, dv, x1, y1);
        out.count = static_cast<long long>(d.size());
        out.vectors = {std::move(d), std::move(dh), std::move(dv), std::move(x1), std::move(y1)};
      }}},
};

// Peak resident size of this process image. VmHWM of /proc/self/status
// belongs to the current address space, so it starts afresh at exec; the
// maxrss of getrusage is carried over from the parent at fork and would hide
// the operation's own peak under the caller's (a Python process holding the
// images), so it serves only where /proc is missing.
long long PeakRssBytes() {
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
    std::fclose(f);
    if (kb >= 0) return kb * 1024;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;  // Linux reports kilobytes
}

bool WriteVectors(const std::string& path, const std::vector<VI>& vectors) {
  V2I rows;
  for (const VI& v : vectors)
    if (!v.empty()) rows.push_back(v);
  if (rows.empty()) {  // no component: an empty file
    std::FILE* f = std::fopen(path.c_str(), "wb");
    return f && std::fclose(f) == 0;
  }
  return tavrel::bench::WriteRawInt32(path, rows);
}

int Usage() {
  std::fprintf(stderr,
               "usage: ops_tool OP INPUT.pgm OUTPUT [--param P] [--marker MARKER.pgm] [--repeat N] "
               "[--warm-malloc]\n");
  std::fprintf(stderr, "operations:\n");
  for (const auto& [name, op] : tavrel::bench::OpRegistry())
    std::fprintf(stderr, "  %-12s %s\n", name.c_str(), op.help);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string name = argv[1], input = argv[2], output = argv[3];
  const auto found = tavrel::bench::OpRegistry().find(name);
  if (found == tavrel::bench::OpRegistry().end()) {
    std::fprintf(stderr, "ops_tool: unknown operation %s\n", name.c_str());
    return Usage();
  }
  Inputs in;
  std::string marker;
  int repeat = 5;
  bool warm_malloc = false;
  for (int i = 4; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--warm-malloc") {
      warm_malloc = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (flag == "--param") {
      in.param = argv[i + 1];
    } else if (flag == "--marker") {
      marker = argv[i + 1];
    } else if (flag == "--repeat") {
      if (!ParseInt(argv[i + 1], repeat) || repeat < 1) return Usage();
    } else {
      return Usage();
    }
  }
  if (warm_malloc) tavrel::bench::UseWarmAllocator();
  in.se = ElementParam(in.param);
  in.image = tavrel::bench::ReadPGM(input);
  if (in.image.empty()) {
    std::fprintf(stderr, "ops_tool: cannot read %s as an 8-bit binary PGM\n", input.c_str());
    return 1;
  }
  if (!marker.empty()) {
    in.marker = tavrel::bench::ReadPGM(marker);
    if (in.marker.empty()) {
      std::fprintf(stderr, "ops_tool: cannot read %s as an 8-bit binary PGM\n", marker.c_str());
      return 1;
    }
  }

  // First run: the result is kept for writing, and the memory is measured.
  const long long baseline = PeakRssBytes();
  std::vector<double> ms;
  Output result;
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  try {
    found->second.run(in, result);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ops_tool: %s failed: %s\n", name.c_str(), e.what());
    return 1;
  }
  ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  const long long peak = PeakRssBytes();
  if (result.finish) result.finish(result);
  // Further runs: each result is dropped before the next run starts.
  for (int r = 1; r < repeat; ++r) {
    Output scratch;
    t0 = Clock::now();
    found->second.run(in, scratch);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }

  bool written = false;
  if (!result.bytes.empty()) {
    written = tavrel::bench::WritePGM(output, result.bytes);
  } else if (!result.labels.empty()) {
    written = tavrel::bench::WriteRawInt32(output, result.labels);
  } else if (!result.dtype.empty()) {
    written = result.WriteRaw(output);
  } else {
    written = WriteVectors(output, result.vectors);
  }
  if (!written) {
    std::fprintf(stderr, "ops_tool: cannot write %s\n", output.c_str());
    return 2;
  }

  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  std::printf(
      "{\"op\": \"%s\", \"param\": \"%s\", \"width\": %d, \"height\": %d, \"repeats\": %d, \"best_ms\": "
      "%.4f, "
      "\"median_ms\": %.4f, \"baseline_bytes\": %lld, \"peak_extra_bytes\": %lld, \"count\": %lld%s%s%s}\n",
      name.c_str(), in.param.c_str(), tavrel::GetW(in.image), tavrel::GetH(in.image), repeat, sorted.front(),
      sorted[sorted.size() / 2], baseline, peak - baseline, result.count, result.RawJson().c_str(),
      result.extra.empty() ? "" : ", ", result.extra.c_str());
  return 0;
}
