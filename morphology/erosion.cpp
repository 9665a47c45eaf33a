// Erosion and dilation by a flat structuring element: one template over a
// min / max policy, with four computation paths that give the same result.
//
// Phases of every path:
//  1. Run decomposition of the SE (SERuns), then clipping: a run that cannot
//     reach the image from any pixel is dropped, and a run is cut to offsets
//     within +-(W - 1), which changes nothing since those positions lie
//     outside the image from every pixel.
//  2. Rows outside the image are skipped per run; columns outside the image
//     are the policy's neutral element (255 for min, 0 for max), which is the
//     same as ignoring them.
//  3. One of:
//     direct (few members): each output row is the fold of the member-shifted
//       input rows, the border columns done apart;
//     rectangle (squares, segments): the fold of the rectangle's input rows,
//       then the running extremum of its width along the row;
//     ring (disks, general SEs): for every distinct run length L, the running
//       extremum of L pixels of each padded row, built incrementally from the
//       shorter lengths (L from k in one pass when L <= 2k, doubling
//       otherwise) and kept for the SE's height in a ring of rows; each output
//       row is then the fold of one lookup row per run;
//     image (ring too large): the same with a whole padded image advanced one
//       length at a time.
//     The automatic choice takes the direct path when it does fewer row passes
//     than the ring path, the rectangle path for rectangles, and the image path
//     when the ring would exceed max(64 MiB, W x H) bytes.
//
// Every path reads its input and writes its result through row tables
// (containers/detail/rows.h), so the same code runs over the library's
// containers and over flat buffers of other owners.
#include "erosion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "../containers/detail/vector_kernels.h"
#include "detail/se_runs.h"

namespace tavrel {

namespace {

using detail::ConstRows;
using detail::Rows;

struct MinOp {
  static constexpr uint8_t kNeutral = 255;
  static uint8_t Apply(uint8_t a, uint8_t b) { return a < b ? a : b; }
};
struct MaxOp {
  static constexpr uint8_t kNeutral = 0;
  static uint8_t Apply(uint8_t a, uint8_t b) { return a > b ? a : b; }
};

// out[x] = op(out[x] (unless first), p[0][x], ..., p[K-1][x]) for x in [0, n).
template <class Op, int K>
TAVREL_INLINE void FoldK(uint8_t* __restrict out, const uint8_t* const* p, int n, bool first) {
  const uint8_t* __restrict q[K];
  for (int k = 0; k < K; ++k) q[k] = p[k];
  if (first) {
    for (int x = 0; x < n; ++x) {
      uint8_t v = q[0][x];
      for (int k = 1; k < K; ++k) v = Op::Apply(v, q[k][x]);
      out[x] = v;
    }
  } else {
    for (int x = 0; x < n; ++x) {
      uint8_t v = out[x];
      for (int k = 0; k < K; ++k) v = Op::Apply(v, q[k][x]);
      out[x] = v;
    }
  }
}

// Folds the m <= 8 rows of one group with the kernel for exactly m rows.
template <class Op, int K = 8>
TAVREL_INLINE void FoldGroup(uint8_t* out, const uint8_t* const* p, int m, int n, bool first) {
  if constexpr (K > 1) {
    if (m < K) return FoldGroup<Op, K - 1>(out, p, m, n, first);
  }
  FoldK<Op, K>(out, p, n, first);
}

// Folds np >= 1 rows into out, at most eight at a time.
template <class Op>
TAVREL_INLINE void FoldRows(uint8_t* out, const uint8_t* const* p, int np, int n, bool first) {
  for (int g = 0; g < np; g += 8) {
    FoldGroup<Op>(out, p + g, std::min(8, np - g), n, first);
    first = false;
  }
}

// dst[p] = op(a[p], b[p]) for p in [0, n); dst may equal a (b reads ahead).
template <class Op>
TAVREL_INLINE void Pair(uint8_t* dst, const uint8_t* a, const uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) dst[i] = Op::Apply(a[i], b[i]);
}

// The vector kernels, compiled for AVX2 as well where the compiler can pick
// the variant at load time.
template <class Op>
struct Kernels {
  TAVREL_VECTOR_KERNEL static void Fold(uint8_t* out, const uint8_t* const* p, int np, int n, bool first) {
    FoldRows<Op>(out, p, np, n, first);
  }
  TAVREL_VECTOR_KERNEL static void Step(uint8_t* dst, const uint8_t* a, const uint8_t* b, int n) {
    Pair<Op>(dst, a, b, n);
  }
};

// A run after clipping: offsets within +-(W - 1), rows within +-(H - 1).
struct Run {
  int length;
  int dy;
  int left;
  int lengthIndex;  // index into the distinct lengths (run paths)
};

struct Plan {
  std::vector<Run> runs;  // sorted by length, shortest first
  bool ownIsMember = false;
  long long members = 0;
};

Plan MakePlan(const V2UC& SE, int xc, int yc, int W, int H) {
  Plan plan;
  for (const detail::SERun& r : detail::SERuns(SE, xc, yc)) {
    long long a = r.left, b = r.left + r.length - 1;
    if (r.dy < -(H - 1) || r.dy > H - 1 || b < -(W - 1) || a > W - 1) continue;
    if (r.dy == 0 && a <= 0 && b >= 0) plan.ownIsMember = true;
    a = std::max<long long>(a, -(W - 1));
    b = std::min<long long>(b, W - 1);
    plan.runs.push_back({static_cast<int>(b - a + 1), static_cast<int>(r.dy), static_cast<int>(a), 0});
    plan.members += b - a + 1;
  }
  // Clipping can shorten runs: restore the order by length.
  std::stable_sort(plan.runs.begin(), plan.runs.end(),
                   [](const Run& u, const Run& v) { return u.length < v.length; });
  return plan;
}

constexpr long long kDirectMembers = 9;
// Largest ring (bytes) the automatic choice accepts before the image path.
constexpr size_t kRingBudget = size_t{64} << 20;

// Direct path: fold of member-shifted rows.
template <class Op>
void MorphDirect(const ConstRows<uint8_t>& I, const Plan& plan, Rows<uint8_t>& R) {
  const int W = I.W(), H = I.H();
  using K = Kernels<Op>;
  struct Offset {
    int dx, dy;
  };
  std::vector<Offset> offsets;
  int dxMin = 0, dxMax = 0;
  for (const Run& r : plan.runs)
    for (int i = 0; i < r.length; ++i) {
      offsets.push_back({r.left + i, r.dy});
      dxMin = std::min(dxMin, r.left + i);
      dxMax = std::max(dxMax, r.left + i);
    }
  // Columns [xl, xr] see every member inside the image horizontally.
  const int xl = std::min(W, -dxMin), xr = W - 1 - dxMax;
  std::vector<const uint8_t*> ptrs;
  for (int y = 0; y < H; ++y) {
    // With the origin a member, row y itself is among the folded rows and
    // the fold writes [xl, xr]; the border loop below writes the rest.
    uint8_t* const out = plan.ownIsMember ? R.Open(y) : R.OpenCopy(y, I[y]);
    ptrs.clear();
    for (const Offset& o : offsets) {
      const int yy = y + o.dy;
      if (yy >= 0 && yy < H && xl <= xr) ptrs.push_back(I[yy] + xl + o.dx);
    }
    if (xl <= xr && !ptrs.empty()) {
      K::Fold(out + xl, ptrs.data(), static_cast<int>(ptrs.size()), xr - xl + 1, plan.ownIsMember);
    }
    // Border columns: each member checked against the image.
    for (int x = 0; x < W; ++x) {
      if (x == xl && xl <= xr) x = xr + 1;
      if (x >= W) break;
      uint8_t v = plan.ownIsMember ? I[y][x] : out[x];
      for (const Offset& o : offsets) {
        const int yy = y + o.dy, xx = x + o.dx;
        if (yy >= 0 && yy < H && xx >= 0 && xx < W) v = Op::Apply(v, I[yy][xx]);
      }
      out[x] = v;
    }
  }
}

// Shared set-up of the run paths: padding and distinct lengths.
struct RunLayout {
  int padLeft = 0, padRight = 0, Wp = 0;
  std::vector<int> lengths;  // distinct, increasing
  int dyMin = 0, dyMax = 0;
};

RunLayout MakeLayout(Plan& plan, int W) {
  RunLayout lay;
  lay.dyMin = plan.runs.front().dy;
  lay.dyMax = plan.runs.front().dy;
  for (Run& r : plan.runs) {
    lay.padLeft = std::max(lay.padLeft, -r.left);
    lay.padRight = std::max(lay.padRight, r.left + r.length - 1);
    lay.dyMin = std::min(lay.dyMin, r.dy);
    lay.dyMax = std::max(lay.dyMax, r.dy);
    if (lay.lengths.empty() || lay.lengths.back() != r.length) lay.lengths.push_back(r.length);
    r.lengthIndex = static_cast<int>(lay.lengths.size()) - 1;
  }
  lay.Wp = lay.padLeft + W + lay.padRight;
  return lay;
}

template <class Op>
void PadRow(uint8_t* dst, const uint8_t* row, int W, const RunLayout& lay) {
  std::memset(dst, Op::kNeutral, static_cast<size_t>(lay.padLeft));
  std::memcpy(dst + lay.padLeft, row, static_cast<size_t>(W));
  std::memset(dst + lay.padLeft + W, Op::kNeutral, static_cast<size_t>(lay.padRight));
}

// Ring path.
template <class Op>
void MorphRing(const ConstRows<uint8_t>& I, Plan& plan, Rows<uint8_t>& R) {
  using K = Kernels<Op>;
  const int W = I.W(), H = I.H();
  const RunLayout lay = MakeLayout(plan, W);
  const int nL = static_cast<int>(lay.lengths.size());
  const int ringH = lay.dyMax - lay.dyMin + 1;
  const size_t Wp = static_cast<size_t>(lay.Wp);
  std::vector<uint8_t> ring(static_cast<size_t>(nL) * ringH * Wp);
  std::vector<uint8_t> scratch(2 * Wp);
  uint8_t* const tmpA = scratch.data();
  uint8_t* const tmpB = scratch.data() + Wp;
  auto slot = [&](int li, int yy) {
    return ring.data() + (static_cast<size_t>(li) * ringH + yy % ringH) * Wp;
  };

  // Running extrema of every length for input row yy.
  auto computeRow = [&](int yy) {
    uint8_t* cur = lay.lengths[0] == 1 ? slot(0, yy) : tmpA;
    PadRow<Op>(cur, I[yy], W, lay);
    int k = 1;
    for (int li = 0; li < nL; ++li) {
      const int L = lay.lengths[li];
      if (L == 1) continue;
      while (2LL * k < L) {
        uint8_t* next = cur == tmpA ? tmpB : tmpA;
        K::Step(next, cur, cur + k, lay.Wp - 2 * k + 1);
        cur = next;
        k *= 2;
      }
      uint8_t* dst = slot(li, yy);
      K::Step(dst, cur, cur + (L - k), lay.Wp - L + 1);
      cur = dst;
      k = L;
    }
  };

  std::vector<const uint8_t*> ptrs;
  int next = 0;
  for (int y = 0; y < H; ++y) {
    // Rows [y + dyMin, y + dyMax] must be ready; computing row `next`
    // overwrites row next - ringH < y + dyMin, which no later row needs.
    const int last = std::min(H - 1, y + lay.dyMax);
    while (next <= last) computeRow(next++);
    ptrs.clear();
    for (const Run& r : plan.runs) {
      const int yy = y + r.dy;
      if (yy >= 0 && yy < H) ptrs.push_back(slot(r.lengthIndex, yy) + r.left + lay.padLeft);
    }
    // With the origin a member, ptrs holds a run of row y and the fold writes the whole row.
    uint8_t* const out = plan.ownIsMember ? R.Open(y) : R.OpenCopy(y, I[y]);
    if (!ptrs.empty()) K::Fold(out, ptrs.data(), static_cast<int>(ptrs.size()), W, plan.ownIsMember);
  }
}

// Image path: one padded image, advanced in place from one length to the
// next; the runs of each length are folded into the result before moving on.
template <class Op>
void MorphImage(const ConstRows<uint8_t>& I, Plan& plan, Rows<uint8_t>& R) {
  using K = Kernels<Op>;
  const int W = I.W(), H = I.H();
  const RunLayout lay = MakeLayout(plan, W);
  const size_t Wp = static_cast<size_t>(lay.Wp);
  std::vector<uint8_t> buf(static_cast<size_t>(H) * Wp);
  for (int y = 0; y < H; ++y) PadRow<Op>(buf.data() + y * Wp, I[y], W, lay);
  for (int y = 0; y < H; ++y) R.OpenCopy(y, I[y]);
  // With the origin a member the own value is in some run anyway; starting
  // from the input is then the same.
  int k = 1;
  size_t ri = 0;
  const uint8_t* one[1];
  for (int L : lay.lengths) {
    // In-place advance: p ascending reads p + s before it is rewritten.
    while (k < L) {
      const int s = std::min(k, L - k);
      for (int y = 0; y < H; ++y) {
        uint8_t* row = buf.data() + y * Wp;
        K::Step(row, row, row + s, lay.Wp - (k + s) + 1);
      }
      k += s;
    }
    for (; ri < plan.runs.size() && plan.runs[ri].length == L; ++ri) {
      const Run& r = plan.runs[ri];
      for (int y = std::max(0, -r.dy); y < std::min(H, H - r.dy); ++y) {
        one[0] = buf.data() + (y + r.dy) * Wp + r.left + lay.padLeft;
        K::Fold(R[y], one, 1, W, false);
      }
    }
  }
}

// True when the clipped SE is one rectangle: every run has the same columns
// and the runs cover consecutive rows, one run per row.
bool IsRectangle(const Plan& plan) {
  const Run& r0 = plan.runs.front();
  int dyMin = r0.dy, dyMax = r0.dy;
  for (const Run& r : plan.runs) {
    if (r.length != r0.length || r.left != r0.left) return false;
    dyMin = std::min(dyMin, r.dy);
    dyMax = std::max(dyMax, r.dy);
  }
  // Runs of one SE row never share columns, so equal columns mean distinct rows.
  return static_cast<long long>(dyMax) - dyMin + 1 == static_cast<long long>(plan.runs.size());
}

// Rectangle path (separable): the extremum over the rectangle's rows, folded
// straight from the input rows into a padded row, then the running extremum
// of the rectangle's width along that row, the last step written into the
// result row.
template <class Op>
void MorphRect(const ConstRows<uint8_t>& I, const Plan& plan, Rows<uint8_t>& R) {
  using K = Kernels<Op>;
  const int W = I.W(), H = I.H();
  const int L = plan.runs.front().length, left = plan.runs.front().left;
  int dyMin = plan.runs.front().dy, dyMax = dyMin;
  for (const Run& r : plan.runs) {
    dyMin = std::min(dyMin, r.dy);
    dyMax = std::max(dyMax, r.dy);
  }
  const int padLeft = std::max(0, -left), padRight = std::max(0, left + L - 1);
  const int Wp = padLeft + W + padRight;
  std::vector<uint8_t> scratch(2 * static_cast<size_t>(Wp));
  uint8_t* const tmpA = scratch.data();
  uint8_t* const tmpB = scratch.data() + Wp;
  std::vector<const uint8_t*> ptrs;
  for (int y = 0; y < H; ++y) {
    ptrs.clear();
    for (int yy = std::max(0, y + dyMin); yy <= std::min(H - 1, y + dyMax); ++yy) ptrs.push_back(I[yy]);
    if (ptrs.empty()) {
      R.OpenCopy(y, I[y]);
      continue;
    }
    // The steps overwrite the padding of the buffer they write to: restore it.
    std::memset(tmpA, Op::kNeutral, static_cast<size_t>(padLeft));
    std::memset(tmpA + padLeft + W, Op::kNeutral, static_cast<size_t>(padRight));
    K::Fold(tmpA + padLeft, ptrs.data(), static_cast<int>(ptrs.size()), W, true);
    const uint8_t* cur = tmpA;
    int k = 1;
    while (2LL * k < L) {
      uint8_t* next = cur == tmpA ? tmpB : tmpA;
      K::Step(next, cur, cur + k, Wp - 2 * k + 1);
      cur = next;
      k *= 2;
    }
    uint8_t* const out = R.Open(y);
    const uint8_t* at = cur + left + padLeft;
    if (L == 1) {
      std::memcpy(out, at, static_cast<size_t>(W));
    } else {
      K::Step(out, at, at + (L - k), W);
    }
    if (!plan.ownIsMember) {
      const uint8_t* own[1] = {I[y]};
      K::Fold(out, own, 1, W, false);
    }
  }
}

// Row passes per output row of the ring path, for comparison with the direct
// path's one load per member: the padded copy, the running-extremum steps
// (two loads and a store each) and one lookup per run.
long long RingPassesPerRow(const Plan& plan, const RunLayout& lay) {
  long long steps = 0;
  int k = 1;
  for (int L : lay.lengths) {
    if (L == 1) continue;
    for (; 2LL * k < L; k *= 2) ++steps;
    ++steps;
    k = L;
  }
  return 1 + (3 * steps) / 2 + static_cast<long long>(plan.runs.size());
}

// The core over rows: R receives the erosion (dilation) of I, or a copy of I
// where the SE has no member that can reach the image.
template <class Op>
void MorphRows(const ConstRows<uint8_t>& I, const V2UC& SE, int xc, int yc, detail::MorphPath path,
               Rows<uint8_t>& R) {
  const int H = I.H(), W = I.W();
  Plan plan;
  if (H > 0 && W > 0 && !SE.empty()) plan = MakePlan(SE, xc, yc, W, H);
  if (plan.runs.empty()) {
    for (int y = 0; y < H; ++y) R.OpenCopy(y, I[y]);
    return;
  }
  // The padded rows of the other paths hold up to 3 W - 2 pixels; where that
  // could pass the int range only the direct path, which pads nothing, applies.
  if (3LL * W > std::numeric_limits<int>::max()) path = detail::MorphPath::kDirect;
  if (path == detail::MorphPath::kAuto) {
    RunLayout lay = MakeLayout(plan, W);
    const size_t ring = lay.lengths.size() * static_cast<size_t>(lay.dyMax - lay.dyMin + 1) * lay.Wp;
    if (plan.members <= kDirectMembers && plan.members <= RingPassesPerRow(plan, lay)) {
      path = detail::MorphPath::kDirect;
    } else if (IsRectangle(plan)) {
      path = detail::MorphPath::kRect;
    } else if (ring <= std::max(kRingBudget, static_cast<size_t>(W) * H)) {
      path = detail::MorphPath::kRing;
    } else {
      path = detail::MorphPath::kImage;
    }
  }
  switch (path) {
    case detail::MorphPath::kDirect:
      return MorphDirect<Op>(I, plan, R);
    case detail::MorphPath::kImage:
      return MorphImage<Op>(I, plan, R);
    case detail::MorphPath::kRect:
      if (IsRectangle(plan)) return MorphRect<Op>(I, plan, R);
      return MorphRing<Op>(I, plan, R);
    default:
      return MorphRing<Op>(I, plan, R);
  }
}

// The container form: the fallbacks that only containers can meet (ragged
// rows), then the core over the rows of I and of the result.
template <class Op>
V2UC Morph(const V2UC& I, const V2UC& SE, int xc, int yc, detail::MorphPath path) {
  const int H = GetH(I), W = GetW(I);
  if (H == 0 || W == 0 || SE.empty()) return I;
  for (const VUC& row : I)
    if (static_cast<int>(row.size()) != W) return I;
  V2UC R;
  const ConstRows<uint8_t> in(I);
  Rows<uint8_t> out(R, W, H);
  MorphRows<Op>(in, SE, xc, yc, path, out);
  return R;
}

template <class Op>
void LineStepLeft(V2UC& I) {
  for (VUC& row : I)
    for (size_t x = row.size(); x-- > 1;) row[x] = Op::Apply(row[x], row[x - 1]);
}

template <class Op>
void LineStepRight(V2UC& I) {
  for (VUC& row : I)
    for (size_t x = 0; x + 1 < row.size(); ++x) row[x] = Op::Apply(row[x], row[x + 1]);
}

V2UC MakeSE(int w, int h) { return V2UC(static_cast<size_t>(h), VUC(static_cast<size_t>(w), 255)); }

// Side 2 l + 1 of a maker's SE; 0 (no rows) for l <= 0 or a side beyond the int range.
int MakerSide(int l) { return l <= 0 || l > (std::numeric_limits<int>::max() - 1) / 2 ? 0 : 2 * l + 1; }

int ClampInt(long long v) {
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

namespace detail {

std::vector<SERun> SERuns(const V2UC& SE, int xc, int yc) {
  std::vector<SERun> runs;
  const int w = GetW(SE), h = GetH(SE);
  const long long cx = xc == -1 ? w / 2 : xc, cy = yc == -1 ? h / 2 : yc;
  for (int j = 0; j < h; ++j) {
    const VUC& row = SE[j];
    const int n = std::min(w, static_cast<int>(row.size()));
    for (int i = 0; i < n;) {
      if (row[i] == 0) {
        ++i;
        continue;
      }
      const int start = i;
      while (i < n && row[i] != 0) ++i;
      runs.push_back({i - start, j - cy, start - cx});
    }
  }
  std::stable_sort(runs.begin(), runs.end(),
                   [](const SERun& a, const SERun& b) { return a.length < b.length; });
  return runs;
}

bool TransformSE(const V2UC& SE, int xc, int yc, VI& ll, VI& py, VI& pxg, VI& pxd) {
  ll.clear();
  py.clear();
  pxg.clear();
  pxd.clear();
  for (const SERun& r : SERuns(SE, xc, yc)) {
    ll.push_back(r.length);
    py.push_back(ClampInt(r.dy));
    pxg.push_back(ClampInt(r.left + r.length - 1));
    pxd.push_back(ClampInt(r.left));
  }
  return true;
}

void InPlaceErodeL1g(V2UC& I) { LineStepLeft<MinOp>(I); }
void InPlaceErodeL1d(V2UC& I) { LineStepRight<MinOp>(I); }
void InPlaceDilateL1g(V2UC& I) { LineStepLeft<MaxOp>(I); }
void InPlaceDilateL1d(V2UC& I) { LineStepRight<MaxOp>(I); }

V2UC ErodeVia(const V2UC& I, const V2UC& SE, int xc, int yc, MorphPath path) {
  return Morph<MinOp>(I, SE, xc, yc, path);
}
V2UC DilateVia(const V2UC& I, const V2UC& SE, int xc, int yc, MorphPath path) {
  return Morph<MaxOp>(I, SE, xc, yc, path);
}

void ErodeRows(const ConstRows<uint8_t>& I, const V2UC& SE, int xc, int yc, Rows<uint8_t>& R,
               MorphPath path) {
  MorphRows<MinOp>(I, SE, xc, yc, path, R);
}
void DilateRows(const ConstRows<uint8_t>& I, const V2UC& SE, int xc, int yc, Rows<uint8_t>& R,
                MorphPath path) {
  MorphRows<MaxOp>(I, SE, xc, yc, path, R);
}

}  // namespace detail

V2UC SEDisk(int r) {
  const int n = MakerSide(r);
  if (n == 0) return {};
  V2UC SE = CreateV2UC(n, n);
  const double rr = static_cast<double>(r) * r;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double di = i - r, dj = j - r;
      if (di * di + dj * dj <= rr) SE[j][i] = 255;
    }
  return SE;
}

V2UC SESegment(int l) { return MakerSide(l) == 0 ? V2UC{} : MakeSE(MakerSide(l), 1); }
V2UC SESegmentVertical(int l) { return MakerSide(l) == 0 ? V2UC{} : MakeSE(1, MakerSide(l)); }
V2UC SECarre(int l) { return MakerSide(l) == 0 ? V2UC{} : MakeSE(MakerSide(l), MakerSide(l)); }

V2UC Erode(const V2UC& I, const V2UC& SE, int xcSE, int ycSE) {
  return Morph<MinOp>(I, SE, xcSE, ycSE, detail::MorphPath::kAuto);
}
V2UC Dilate(const V2UC& I, const V2UC& SE, int xcSE, int ycSE) {
  return Morph<MaxOp>(I, SE, xcSE, ycSE, detail::MorphPath::kAuto);
}

}  // namespace tavrel
