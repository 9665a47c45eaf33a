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
#include "detail/run_labelling.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel::detail {
namespace {

using detail::ConstRows;
using detail::Rows;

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

// Bit k of the result is set when p[k] != bg, for the 64 bytes at p.
template <uint8_t bg>
inline uint64_t ForegroundBits(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i b = _mm_set1_epi8(static_cast<char>(bg));
  uint64_t equal = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    equal |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, b))))
             << (16 * i);
  }
  return ~equal;
#else
  uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) bits |= static_cast<uint64_t>(p[k] != bg) << k;
  return bits;
#endif
}

// Cuts p[0, n) into runs: writes start, end, start, end, ... to `bounds` (room
// for n + 1 entries) and returns the number of runs. The foreground bits of
// 64 pixels at a time are compared with themselves shifted by one pixel: the
// set bits of the difference are exactly the run boundaries, found with a
// count of trailing zeros, without a branch per pixel.
template <uint8_t bg>
int CutRuns(const uint8_t* p, int n, int* bounds) {
  int count = 0;
  uint64_t carry = 0;  // foreground bit of the pixel before the block
  int x0 = 0;
  auto emit = [&](uint64_t bits) {
    uint64_t edges = bits ^ ((bits << 1) | carry);
    carry = bits >> 63;
    while (edges) {
      bounds[count++] = x0 + std::countr_zero(edges);
      edges &= edges - 1;
    }
  };
  for (; x0 <= n - 64; x0 += 64) emit(ForegroundBits<bg>(p + x0));
  if (x0 < n) {
    // The tail, padded with background so that a run reaching n ends there.
    uint8_t tail[64];
    std::memset(tail, bg, sizeof tail);
    std::memcpy(tail, p + x0, static_cast<size_t>(n - x0));
    emit(ForegroundBits<bg>(tail));
  }
  if (count & 1) bounds[count++] = n;
  return count / 2;
}

// Makes room in `v` for `more` elements of row `rowsDone` (0-based) of H,
// growing it to the size extrapolated from the rows done so far (with a
// margin of 1/16), and at least by half, so that reallocations stay few and
// the capacity stays close to what the image needs instead of its worst
// case. `worst` caps the extrapolation (the most the whole image can need).
template <class T>
void ReserveAhead(std::vector<T>& v, size_t rowsDone, size_t H, size_t more, size_t worst) {
  if (v.capacity() - v.size() >= more) return;
  size_t want = v.size() + more;
  if (rowsDone > 0) {
    const size_t rest = (v.size() / rowsDone + 1) * (H - rowsDone);
    want = std::min(want + rest + rest / 16, worst);
  }
  v.reserve(std::max({want, v.size() + more, v.capacity() + v.capacity() / 2}));
}

// The scan. Calls sink(y, begin, end) with the runs of each row, labelled
// with provisional labels, and returns the resolved table: entry l is the
// final label (1..N) of provisional label l, entry 0 is 0. N is written to
// `count`. Only the runs of two rows are held at a time.
template <Connectivity C, Foreground F, class Sink>
std::vector<int> Scan(const ConstRows<uint8_t>& T, int& count, Sink&& sink) {
  constexpr int R = kReach<C>;
  constexpr uint8_t bg = kBackground<F>;
  const int H = T.H(), W = T.W();
  count = 0;
  std::vector<int> parent{0};
  if (H == 0 || W == 0) return parent;

  // A row of W pixels holds at most (W + 1) / 2 runs, which bounds the two
  // row buffers. The label table grows with the labels actually opened
  // (ReserveAhead): its worst case, one label per run of every row, is half
  // the pixels, which a large image cannot always reserve.
  const size_t maxRuns = (static_cast<size_t>(W) + 1) / 2;
  std::vector<int> bounds(static_cast<size_t>(W) + 2);
  std::vector<Run> rowsOfRuns(2 * maxRuns);
  Run* prev = rowsOfRuns.data();
  Run* cur = prev + maxRuns;
  int nPrev = 0;

  for (int y = 0; y < H; ++y) {
    const int nCur = CutRuns<bg>(T[y], W, bounds.data());
    // A row opens at most one label per run.
    ReserveAhead(parent, static_cast<size_t>(y), static_cast<size_t>(H), static_cast<size_t>(nCur),
                 static_cast<size_t>(H) * maxRuns + 1);
    int j = 0;
    for (int i = 0; i < nCur; ++i) {
      const int s = bounds[2 * i], e = bounds[2 * i + 1];
      // Runs of the previous row wholly to the left of this one cannot touch
      // any later run of this row either. The tests subtract rather than add,
      // so that they hold for rows of up to INT_MAX pixels.
      while (j < nPrev && prev[j].end <= s - R) ++j;
      int label = 0;
      for (int k = j; k < nPrev && prev[k].start <= e - 1 + R; ++k) {
        const int r = Find(parent.data(), prev[k].label);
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
      cur[i] = {s, e, label};
    }
    sink(y, cur, cur + nCur);
    std::swap(prev, cur);
    nPrev = nCur;
  }

  // Resolution: roots numbered in increasing order, others take their parent's number.
  for (size_t i = 1; i < parent.size(); ++i) {
    parent[i] = parent[i] == static_cast<int>(i) ? ++count : parent[parent[i]];
  }
  return parent;
}

template <Connectivity C, Foreground F>
RunLabelling StoreRuns(const ConstRows<uint8_t>& T) {
  RunLabelling L;
  L.H = T.H();
  L.W = T.W();
  L.rowStart.assign(static_cast<size_t>(L.H) + 1, 0);
  // The runs grow with the image's content, row by row (their worst case is
  // half the pixels, as 12-byte runs, which is only a cap here).
  const size_t worst = static_cast<size_t>(L.H) * ((static_cast<size_t>(L.W) + 1) / 2);
  const std::vector<int> table = Scan<C, F>(T, L.count, [&L, worst](int y, const Run* b, const Run* e) {
    ReserveAhead(L.runs, static_cast<size_t>(y), static_cast<size_t>(L.H), static_cast<size_t>(e - b), worst);
    L.runs.insert(L.runs.end(), b, e);
    L.rowStart[y + 1] = static_cast<int>(L.runs.size());
  });
  for (Run& r : L.runs) r.label = table[r.label];
  return L;
}

// Opens row y of out with `background` outside the runs [b, e) and each
// run's value(run) on it: the row filled at once, then the runs (one pass
// over the gaps as well would cost more on images of many short runs).
template <class T, class Value>
void PaintRow(Rows<T>& out, int y, const Run* b, const Run* e, T background, Value value) {
  T* row = out.OpenFilled(y, background);
  for (const Run* r = b; r != e; ++r) std::fill(row + r->start, row + r->end, value(*r));
}

// The label image: provisional labels painted during the scan, then replaced
// by their final labels in one pass (background 0 maps to 0).
template <Connectivity C>
void PaintLabels(const ConstRows<uint8_t>& T, int& count, Rows<int>& out) {
  const std::vector<int> table =
      Scan<C, Foreground::NonZero>(T, count, [&out](int y, const Run* b, const Run* e) {
        PaintRow(out, y, b, e, 0, [](const Run& r) { return r.label; });
      });
  const int W = T.W(), H = T.H();
  if (W == 0) return;  // no row was scanned (nor opened)
  const int* t = table.data();
  for (int y = 0; y < H; ++y) {
    int* const row = out[y];
    for (int x = 0; x < W; ++x) row[x] = t[row[x]];
  }
}

}  // namespace

RunLabelling LabelRuns(const V2UC& T, Connectivity conn, Foreground fg) {
  // Pixels that a short row lacks are background.
  const ConstRows<uint8_t> rows(
      T, fg == Foreground::NonZero ? kBackground<Foreground::NonZero> : kBackground<Foreground::Below255>);
  return LabelRuns(rows, conn, fg);
}

RunLabelling LabelRuns(const ConstRows<uint8_t>& T, Connectivity conn, Foreground fg) {
  if (conn == Connectivity::Eight) {
    return fg == Foreground::NonZero ? StoreRuns<Connectivity::Eight, Foreground::NonZero>(T)
                                     : StoreRuns<Connectivity::Eight, Foreground::Below255>(T);
  }
  return fg == Foreground::NonZero ? StoreRuns<Connectivity::Four, Foreground::NonZero>(T)
                                   : StoreRuns<Connectivity::Four, Foreground::Below255>(T);
}

void LabelImage(const ConstRows<uint8_t>& T, Connectivity conn, int& count, Rows<int>& out) {
  if (conn == Connectivity::Eight) {
    PaintLabels<Connectivity::Eight>(T, count, out);
  } else {
    PaintLabels<Connectivity::Four>(T, count, out);
  }
}

V2I LabelImage(const V2UC& T, Connectivity conn, int& count) {
  const ConstRows<uint8_t> rows(T);  // pixels that a short row lacks are background
  V2I out;
  Rows<int> R(out, rows.W(), rows.H());
  LabelImage(rows, conn, count, R);
  // Rows are opened by the scan; an image of width 0 keeps its empty rows.
  return out;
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

void PaintRuns(const RunLabelling& L, const VUC& table, uint8_t background, Rows<uint8_t>& out) {
  for (int y = 0; y < L.H; ++y) {
    PaintRow<uint8_t>(out, y, L.RowBegin(y), L.RowEnd(y), background,
                      [&table](const Run& r) { return table[r.label]; });
  }
}

V2UC PaintRuns(const RunLabelling& L, const VUC& table, uint8_t background) {
  V2UC out;
  Rows<uint8_t> R(out, L.W, L.H);
  PaintRuns(L, table, background, R);
  return out;
}

V2UC CopyKeptRuns(const V2UC& T, const RunLabelling& L, const VUC& keep) {
  V2UC out(static_cast<size_t>(L.H), VUC(static_cast<size_t>(L.W), 0));
  for (int y = 0; y < L.H; ++y) {
    const VUC& in = T[y];
    const int have = static_cast<int>(in.size());
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r) {
      // Runs come from T itself, so they lie within its row; the bound only
      // guards callers that label another image of the same size.
      if (keep[r->label] && r->start < have)
        std::copy(in.begin() + r->start, in.begin() + std::min(r->end, have), out[y].begin() + r->start);
    }
  }
  return out;
}

V2I LabelImageOf(const RunLabelling& L) {
  V2I out(static_cast<size_t>(L.H), VI(static_cast<size_t>(L.W), 0));
  for (int y = 0; y < L.H; ++y) {
    int* row = out[y].data();
    for (const Run* r = L.RowBegin(y); r != L.RowEnd(y); ++r)
      std::fill(row + r->start, row + r->end, r->label);
  }
  return out;
}

const V2UC& Rectangular(const V2UC& I, V2UC& storage) {
  const size_t W = static_cast<size_t>(GetW(I));
  bool ragged = false;
  for (const VUC& row : I) ragged = ragged || row.size() != W;
  if (!ragged) return I;
  storage.assign(I.size(), VUC(W, 0));
  for (size_t y = 0; y < I.size(); ++y) std::memcpy(storage[y].data(), I[y].data(), std::min(I[y].size(), W));
  return storage;
}

RunsByComponent::RunsByComponent(const RunLabelling& L)
    : first(static_cast<size_t>(L.count) + 1, 0), index(L.runs.size()), row(L.runs.size()) {
  for (const Run& r : L.runs) ++first[r.label];
  for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
  // first[k] now ends component k; filling from the back keeps raster order.
  for (int y = L.H - 1; y >= 0; --y) {
    for (int i = L.rowStart[y + 1] - 1; i >= L.rowStart[y]; --i) {
      const int at = --first[L.runs[i].label];
      index[at] = i;
      row[at] = y;
    }
  }
  // first[k] starts component k; shift so that first[k - 1] starts component k.
  first.erase(first.begin());
  first.push_back(static_cast<int>(L.runs.size()));
}

}  // namespace tavrel::detail
