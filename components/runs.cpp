// Run-based two-pass labelling with a union-find equivalence table.
//
// Scan: each row is cut into runs; a run is compared with the runs of the
// previous row it can touch (a two-pointer sweep, both lists being sorted by
// position). It takes the root of the first touching run and merges the roots
// of the others; a run touching none opens a new provisional label.
// Provisional labels are opened in raster order, and a merge always keeps the
// smaller root, so every root is the smallest provisional label of its set,
// which is the label opened at the component's first run.
// Resolution: one increasing pass over the table numbers the roots 1..N in
// that order (so by first pixel in raster order) and gives every other label
// the number of its parent, which is smaller and therefore already final.
#include "components/detail/runs.h"

#include <algorithm>
#include <cstring>

namespace tavrel::detail {
namespace {

// Reach of a run along the row when it is compared with the previous row:
// 8-connected runs also touch diagonally, one column beyond either end.
template <Connectivity C>
constexpr int kReach = C == Connectivity::Eight ? 1 : 0;

// The background byte of each foreground rule.
template <Foreground F>
constexpr uint8_t kBackground = F == Foreground::NonZero ? 0 : 255;

// Root of x with path halving; every entry points at a smaller or equal label.
inline int Find(int* parent, int x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// First position in [x, n) whose byte differs from `bg`, or n. Background
// stretches are skipped eight bytes at a time.
template <uint8_t bg>
inline int SkipBackground(const uint8_t* p, int x, int n) {
  constexpr uint64_t kWord = 0x0101010101010101ull * bg;
  while (x + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + x, 8);
    if (w != kWord) break;
    x += 8;
  }
  while (x < n && p[x] == bg) ++x;
  return x;
}

// First position in [x, n) whose byte equals `bg`, or n. Short runs, the
// common case of noisy images, end within the inline probe.
template <uint8_t bg>
inline int SkipForeground(const uint8_t* p, int x, int n) {
  const int probe = std::min(n, x + 8);
  while (x < probe && p[x] != bg) ++x;
  if (x < probe || x == n) return x;
  const void* hit = std::memchr(p + x, bg, static_cast<size_t>(n - x));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - p) : n;
}

template <Connectivity C, Foreground F>
RunLabelling Label(const V2UC& T) {
  constexpr int R = kReach<C>;
  constexpr uint8_t bg = kBackground<F>;
  RunLabelling L;
  L.H = GetH(T);
  L.W = GetW(T);
  L.rowStart.assign(static_cast<size_t>(L.H) + 1, 0);
  if (L.H == 0 || L.W == 0) return L;

  // A row of W pixels holds at most (W + 1) / 2 runs. Reserving that bound
  // costs address space only: untouched pages are never mapped in.
  const size_t maxRuns = static_cast<size_t>(L.H) * ((static_cast<size_t>(L.W) + 1) / 2);
  std::vector<Run>& runs = L.runs;
  runs.reserve(maxRuns);
  std::vector<int> parent;
  parent.reserve(maxRuns + 1);
  parent.push_back(0);

  int prevBegin = 0, prevEnd = 0;
  for (int y = 0; y < L.H; ++y) {
    const VUC& row = T[y];
    const int n = std::min(L.W, static_cast<int>(row.size()));
    const uint8_t* p = row.data();
    int j = prevBegin;
    int x = 0;
    while (true) {
      const int s = SkipBackground<bg>(p, x, n);
      if (s >= n) break;
      const int e = SkipForeground<bg>(p, s + 1, n);
      x = e;
      // Runs of the previous row wholly to the left of this one cannot touch
      // any later run of this row either.
      while (j < prevEnd && runs[j].end + R <= s) ++j;
      int label = 0;
      for (int k = j; k < prevEnd && runs[k].start < e + R; ++k) {
        const int r = Find(parent.data(), runs[k].label);
        if (label == 0) {
          label = r;
        } else if (r < label) {
          parent[label] = r;
          label = r;
        } else if (r > label) {
          parent[r] = label;
        }
      }
      if (label == 0) {
        label = static_cast<int>(parent.size());
        parent.push_back(label);
      }
      runs.push_back({s, e, label});
    }
    prevBegin = prevEnd;
    prevEnd = static_cast<int>(runs.size());
    L.rowStart[y + 1] = prevEnd;
  }

  // Resolution: roots numbered in increasing order, others take their parent's number.
  int c = 0;
  for (size_t i = 1; i < parent.size(); ++i) {
    parent[i] = parent[i] == static_cast<int>(i) ? ++c : parent[parent[i]];
  }
  for (Run& r : runs) r.label = parent[r.label];
  L.count = c;
  return L;
}

}  // namespace

RunLabelling LabelRuns(const V2UC& T, Connectivity conn, Foreground fg) {
  if (conn == Connectivity::Eight) {
    return fg == Foreground::NonZero ? Label<Connectivity::Eight, Foreground::NonZero>(T)
                                     : Label<Connectivity::Eight, Foreground::Below255>(T);
  }
  return fg == Foreground::NonZero ? Label<Connectivity::Four, Foreground::NonZero>(T)
                                   : Label<Connectivity::Four, Foreground::Below255>(T);
}

VUC TouchesBorder(const RunLabelling& L) {
  VUC touches(static_cast<size_t>(L.count) + 1, 0);
  if (L.H == 0) return touches;
  // First and last rows: every run; rows between: runs at either end.
  for (int y : {0, L.H - 1}) {
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) touches[r->label] = 1;
  }
  for (int y = 1; y < L.H - 1; ++y) {
    const Run* b = L.RowBegin(y);
    const Run* e = L.RowEnd(y);
    if (b == e) continue;
    if (b->start == 0) touches[b->label] = 1;
    if ((e - 1)->end == L.W) touches[(e - 1)->label] = 1;
  }
  touches[0] = 0;
  return touches;
}

VI Areas(const RunLabelling& L) {
  VI area(static_cast<size_t>(L.count), 0);
  for (const Run& r : L.runs) area[r.label - 1] += r.end - r.start;
  return area;
}

V2UC PaintRuns(const RunLabelling& L, const VUC& table, uint8_t background) {
  V2UC out(static_cast<size_t>(L.H), VUC(static_cast<size_t>(L.W), background));
  for (int y = 0; y < L.H; ++y) {
    uint8_t* row = out[y].data();
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      std::memset(row + r->start, table[r->label], static_cast<size_t>(r->end - r->start));
    }
  }
  return out;
}

}  // namespace tavrel::detail
