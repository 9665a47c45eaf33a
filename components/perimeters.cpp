// Outline lengths: the solid object's outline as a flat map framed by one
// pixel of background, so that every walk step and neighbour code reads its
// eight neighbours without bounds checks; the frame is never an outline
// pixel, which is exactly the rule that positions beyond the image are
// ignored.
#include "perimeters.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "../distance/euclidean.h"
#include "detail/run_labelling.h"
#include "filters.h"

namespace tavrel {
namespace {

struct Weights {
  double a, b, c;
};

Weights StepWeights(bool correction) {
  return correction ? Weights{0.948, 1.34, 0.474} : Weights{1.0, std::sqrt(2.0), 0.5};
}

// Outline map states.
constexpr uint8_t kOff = 0, kOutline = 1, kVisited = 2;

struct Outline {
  int stride = 0;             // W + 2
  std::vector<uint8_t> map;   // (H + 2) x (W + 2), kOff on the frame
  int start = -1;             // first outline pixel in raster order, -1 without one
  std::array<int, 8> step{};  // flat offsets of the walk directions 0..7

  int X(int p) const { return p % stride - 1; }
  int Y(int p) const { return p / stride - 1; }
};

// The outline of a solid object (H rows of W, values 0 and 255): the object
// pixels that erosion by the 3 x 3 cross removes, those with a 0 among
// their edge neighbours inside the image.
Outline MakeOutline(const V2UC& solid) {
  const int H = GetH(solid), W = GetW(solid);
  Outline o;
  o.stride = W + 2;
  o.map.assign(static_cast<size_t>(H + 2) * static_cast<size_t>(o.stride), kOff);
  const int s = o.stride;
  o.step = {1 - s, 1, 1 + s, s, s - 1, -1, -1 - s, -s};
  // Rows beyond the image are read as object, so that they never make an
  // outline pixel; the first and last columns are done apart for the same
  // reason, and the columns between in one branch-free loop.
  const VUC beyond(static_cast<size_t>(W), 255);
  for (int y = 0; y < H; ++y) {
    const uint8_t* up = y > 0 ? solid[y - 1].data() : beyond.data();
    const uint8_t* row = solid[y].data();
    const uint8_t* down = y + 1 < H ? solid[y + 1].data() : beyond.data();
    uint8_t* out = o.map.data() + static_cast<size_t>(y + 1) * s + 1;
    auto edge = [&](int x) {
      const bool open =
          (x > 0 && row[x - 1] == 0) || (x + 1 < W && row[x + 1] == 0) || up[x] == 0 || down[x] == 0;
      out[x] = row[x] == 255 && open ? kOutline : kOff;
    };
    if (W > 0) edge(0);
    for (int x = 1; x < W - 1; ++x) {
      const bool open = (row[x - 1] == 0) | (row[x + 1] == 0) | (up[x] == 0) | (down[x] == 0);
      out[x] = static_cast<uint8_t>((row[x] == 255) & open);
    }
    if (W > 1) edge(W - 1);
  }
  const auto first = std::find(o.map.begin(), o.map.end(), kOutline);
  if (first != o.map.end()) o.start = static_cast<int>(first - o.map.begin());
  return o;
}

// The solid object of I: its largest component with the holes filled. Rows
// shorter than row 0 are completed with background first, so that the hole
// filling sees no missing pixel.
V2UC Solid(const V2UC& I) {
  V2UC storage;
  return BoucheTrou(OnlyTheBiggestCC(detail::Rectangular(I, storage)));
}

// The walk that always searches from direction 0: a straight or diagonal
// weight per step, and a straight weight for the final search.
double WalkLength(Outline& o, const Weights& w) {
  if (o.start < 0) return 0.0;
  double sum = 0.0;
  int p = o.start;
  for (;;) {
    int d = 0;
    while (d < 8 && o.map[p + o.step[d]] != kOutline) ++d;
    if (d == 8) return sum + w.a;
    sum += (d % 2 == 0) ? w.b : w.a;  // the even directions are diagonal
    p += o.step[d];
    o.map[p] = kVisited;
  }
}

// Values of the 256 neighbour codes (up-left 1, up 2, up-right 4, left 8,
// right 16, down-left 32, down 64, down-right 128): half the step length to
// each neighbour, summed; 0 for every code not listed.
std::array<double, 256> CodeTable(const Weights& w) {
  const double q = w.b / 2, r = q + w.c, s = w.a + w.c, t = w.a + q;
  std::array<double, 256> table{};
  auto set = [&table](std::initializer_list<int> codes, double v) {
    for (int code : codes) table[code] = v;
  };
  set({2, 8, 16, 64}, w.c);                    // one edge neighbour
  set({1, 4, 32, 128}, q);                     // one corner neighbour
  set({24, 66, 10, 18, 72, 80}, w.a);          // two edge neighbours
  set({129, 36, 5, 33, 132, 160}, w.b);        // two corner neighbours
  set({3, 6, 9, 20, 40, 96, 144, 192}, r);     // corner and edge next to it
  set({12, 17, 34, 48, 65, 68, 130, 136}, r);  // corner and edge 3/8 turn away
  set({26, 74, 82, 88}, s);                    // three edge neighbours
  set({50, 76, 81, 138}, t);                   // right angle and opposite corner
  return table;
}

double LocalLength(const Outline& o, const Weights& w) {
  if (o.start < 0) return 0.0;
  const std::array<double, 256> table = CodeTable(w);
  const int s = o.stride;
  const uint8_t* m = o.map.data();
  double sum = 0.0;
  const uint8_t* end = m + o.map.size();
  for (const uint8_t* p = m + o.start; p != nullptr && p < end;
       p = static_cast<const uint8_t*>(std::memchr(p + 1, kOutline, static_cast<size_t>(end - p - 1)))) {
    const int code = (p[-s - 1] == kOutline) | (p[-s] == kOutline) << 1 | (p[-s + 1] == kOutline) << 2 |
                     (p[-1] == kOutline) << 3 | (p[1] == kOutline) << 4 | (p[s - 1] == kOutline) << 5 |
                     (p[s] == kOutline) << 6 | (p[s + 1] == kOutline) << 7;
    sum += table[code];
  }
  return sum;
}

// The turning walk, as a point list.
V2I WalkPoints(Outline& o) {
  if (o.start < 0) return V2I{{-1, -1}};
  V2I points;
  int p = o.start;
  points.push_back({o.X(p), o.Y(p)});
  int s = 0;
  for (;;) {
    int i = 0;
    while (i < 8 && o.map[p + o.step[(s + i) & 7]] != kOutline) ++i;
    if (i == 8) {
      points.push_back({o.X(p), o.Y(p)});
      return points;
    }
    const int d = (s + i) & 7;
    p += o.step[d];
    o.map[p] = kVisited;
    points.push_back({o.X(p), o.Y(p)});
    s = (d + 5) & 7;
  }
}

// Per-component measure: each component alone in a framed cut-out of its
// bounding box, reduced to its solid object; measure(outline) gives its entry.
template <class Measure>
VD PerComponent(const V2UC& I, Measure measure) {
  const detail::RunLabelling L = detail::LabelRuns(I, detail::Connectivity::Eight);
  const std::vector<detail::Extent> box = detail::Extents(L);
  const detail::RunsByComponent byComponent(L);
  VD out(static_cast<size_t>(L.count), 0.0);
  for (int k = 0; k < L.count; ++k) {
    const detail::Extent& b = box[k];
    const int dh = b.x2 - b.x1, dv = b.y2 - b.y1;
    if (dh <= 2 || dv <= 2) continue;
    // Only the component's own pixels: pieces of other components inside the
    // box must not be measured in its place.
    V2UC cut(static_cast<size_t>(dv + 3), VUC(static_cast<size_t>(dh + 3), 0));
    bool all255 = true;
    for (int i = byComponent.first[k]; i < byComponent.first[k + 1]; ++i) {
      const detail::Run& r = L.runs[byComponent.index[i]];
      const int y = byComponent.row[i];
      const uint8_t* src = I[y].data();
      uint8_t* dst = cut[y - b.y1 + 1].data() + 1 - b.x1;
      uint8_t all = 255;  // the AND of the values: 255 exactly when all are 255
      for (int x = r.start; x < r.end; ++x) {
        dst[x] = src[x];
        all &= src[x];
      }
      all255 = all255 && all == 255;
    }
    // The cut-out holds one component, so keeping its largest is the
    // identity; the measure then reduces the filled cut-out once more, which
    // changes it only where pixels below 255 split the component.
    V2UC solid = BoucheTrou(cut);
    if (!all255) solid = BoucheTrou(OnlyTheBiggestCC(solid));
    Outline o = MakeOutline(solid);
    out[k] = measure(o);
  }
  return out;
}

}  // namespace

double PerimetreFreeman(const V2UC& I, bool correction) {
  Outline o = MakeOutline(Solid(I));
  return WalkLength(o, StepWeights(correction));
}

double Perimetre(const V2UC& I, bool correction) {
  return LocalLength(MakeOutline(Solid(I)), StepWeights(correction));
}

VD PerimetreFreemanCC(const V2UC& I, bool correction) {
  const Weights w = StepWeights(correction);
  return PerComponent(I, [&w](Outline& o) { return WalkLength(o, w); });
}

VD PerimetreCC(const V2UC& I, bool correction) {
  const Weights w = StepWeights(correction);
  return PerComponent(I, [&w](Outline& o) { return LocalLength(o, w); });
}

V2I PerimetreFreemanListePoints(const V2UC& I, bool /*correction*/) {
  Outline o = MakeOutline(Solid(I));
  return WalkPoints(o);
}

V2I PerimetreFreemanFilaireListePoints(const V2UC& _I, bool correction) {
  const int H = GetH(_I), W = GetW(_I);
  if (W > INT_MAX / 2 || H > INT_MAX / 2) return {};
  V2UC big(static_cast<size_t>(2 * H), VUC(static_cast<size_t>(2 * W), 0));
  for (int y = 0; y < H; ++y) {
    const int have = std::min(W, static_cast<int>(_I[y].size()));
    uint8_t* top = big[2 * y].data();
    for (int x = 0; x < have; ++x) top[2 * x] = top[2 * x + 1] = _I[y][x];
    big[2 * y + 1] = big[2 * y];
  }
  const V2I walk = PerimetreFreemanListePoints(big, correction);
  if (walk.empty() || walk[0].empty() || walk[0][0] == -1) return {};
  V2I out;
  VI last{-1, -1};
  for (size_t i = 0; i < walk.size(); i += 2) {
    const VI point{walk[i][0] / 2, walk[i][1] / 2};
    if (point != last) out.push_back(point);
    last = point;
  }
  return out;
}

V2D DistanceCC(const V2UC& I, const V2UC& Start) {
  const int H = GetH(I), W = GetW(I);
  V2D out(static_cast<size_t>(H), VD(static_cast<size_t>(W), 0.0));
  if (GetW(Start) != W || GetH(Start) != H) return out;
  const detail::RunLabelling L = detail::LabelRuns(I, detail::Connectivity::Eight);
  const std::vector<detail::Extent> box = detail::Extents(L);
  const detail::RunsByComponent byComponent(L);
  for (int k = 0; k < L.count; ++k) {
    const detail::Extent& b = box[k];
    const int dh = b.x2 - b.x1, dv = b.y2 - b.y1;
    if (dh <= 2 || dv <= 2) continue;
    // The seeds that lie on the component, in its bounding box. The box
    // holds the component alone: keeping its largest component is the
    // identity, and seeds on other components are cleared with them.
    V2UC seeds(static_cast<size_t>(dv + 1), VUC(static_cast<size_t>(dh + 1), 0));
    for (int i = byComponent.first[k]; i < byComponent.first[k + 1]; ++i) {
      const detail::Run& r = L.runs[byComponent.index[i]];
      const VUC& row = Start[byComponent.row[i]];
      const int end = std::min(r.end, static_cast<int>(row.size()));
      uint8_t* dst = seeds[byComponent.row[i] - b.y1].data() - b.x1;
      for (int x = r.start; x < end; ++x) dst[x] = row[x];
    }
    const V2D D = Distance(seeds);
    for (int i = byComponent.first[k]; i < byComponent.first[k + 1]; ++i) {
      const detail::Run& r = L.runs[byComponent.index[i]];
      const int y = byComponent.row[i];
      std::copy(D[y - b.y1].begin() + (r.start - b.x1), D[y - b.y1].begin() + (r.end - b.x1),
                out[y].begin() + r.start);
    }
  }
  return out;
}

}  // namespace tavrel
