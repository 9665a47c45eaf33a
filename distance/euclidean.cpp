// Euclidean distance by propagation of start-pixel coordinates (one template
// over images and volumes), and the chamfer nearest-point map PPVoisin.
//
// The propagation keeps, for every pixel of a padded raster, its
// displacement e = pixel - start pixel rather than the start pixel itself: a
// neighbour n = p + s of a popped pixel p is offered e(p) + s, whose squared
// length is the squared distance between n and p's start pixel, with no
// coordinate of p needed. Start pixels and the padding hold e = 0, which no
// offer undercuts (an offer of length 0 would be the start pixel itself), so
// the test that they are not entered folds into the distance test. Pixels
// not reached yet hold the largest displacement of the element type, whose
// square exceeds every squared distance in the image.
#include "euclidean.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "../containers/detail/vector_kernels.h"
#include "detail/chamfer.h"
#include "detail/grid.h"

namespace tavrel {

namespace {

using detail::PaddedGrid;

template <class C>
using IntOf = detail::Rebind<C, int>;
template <class C>
using DoubleOf = detail::Rebind<C, double>;

// Two integers below 2^51 have distinct correctly rounded square roots, so
// squared distances below it compare exactly as the distances do; beyond it
// the rounded roots themselves are compared, as they decide.
constexpr uint64_t kExactSquares = uint64_t{1} << 51;

template <int N, class Disp>
struct Displacement {
  Disp e[N];
};

template <int N, class Disp>
TAVREL_INLINE uint64_t Square(const Displacement<N, Disp>& v) {
  uint64_t s = 0;
  for (int a = 0; a < N; ++a) s += static_cast<uint64_t>(int64_t{v.e[a]} * v.e[a]);
  return s;
}

template <bool kRoots>
TAVREL_INLINE bool Shorter(uint64_t a, uint64_t b) {
  if constexpr (kRoots)
    return std::sqrt(static_cast<double>(a)) < std::sqrt(static_cast<double>(b));
  else
    return a < b;
}

// The neighbours in the order of the propagation: dy outer and dx inner in
// 2-D, dz, dy, dx in 3-D, the pixel itself left out.
template <int N>
constexpr auto kOrder = [] {
  constexpr int K = N == 3 ? 26 : 8, zr = N == 3 ? 1 : 0;
  std::array<std::array<int, 3>, K> order{};
  int k = 0;
  for (int dz = -zr; dz <= zr; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx || dy || dz) order[k++] = {dx, dy, dz};
  return order;
}();

// The element type one step wider, and whether a displacement still leaves
// room for a step in its type (the largest value is the not-reached mark).
template <class Disp>
using Wider = std::conditional_t<std::is_same_v<Disp, int8_t>, int16_t, int32_t>;

template <int N, class Disp>
TAVREL_INLINE bool Roomy(const Displacement<N, Disp>& e) {
  if constexpr (std::is_same_v<Disp, int32_t>) {
    return true;  // no coordinate difference reaches 2^31 - 2
  } else {
    constexpr int kRoom = std::numeric_limits<Disp>::max() - 2;
    bool roomy = true;
    for (int a = 0; a < N; ++a) roomy &= e.e[a] >= -kRoom && e.e[a] <= kRoom;
    return roomy;
  }
}

// FIFO propagation: pop the front pixel and offer every neighbour the
// displacement to the popped pixel's start pixel; a neighbour whose squared
// distance strictly drops takes it and is queued. The neighbour loop is
// unrolled at compile time so that each offer is a sum of two (three) of
// the precomputed squares. `first`, when set, is a popped pixel to expand
// before the queue. Returns a popped pixel whose displacement leaves no room
// for a step in Disp, not expanded yet (the caller widens the type and goes
// on from it), or nothing once the queue is empty.
template <int N, class Disp, class Index, bool kRoots>
std::optional<Index> Propagate(Displacement<N, Disp>* disp, const PaddedGrid& g, detail::Fifo<Index>& queue,
                               std::optional<Index> first) {
  constexpr int K = N == 3 ? 26 : 8, kRows = N == 3 ? 9 : 3;
  ptrdiff_t offset[K], rows[kRows];
  for (int k = 0, r = 0; k < K; ++k) {
    offset[k] = g.Offset(kOrder<N>[k][0], kOrder<N>[k][1], kOrder<N>[k][2]);
    if (kOrder<N>[k][0] == -1) rows[r++] = offset[k];
  }
  while (first || !queue.Empty()) {
    const Index p = first ? *first : queue.Pop();
    first.reset();
    // The fronts of many start pixels advance together, so consecutive pops
    // lie far apart in memory: the rows a pop a few places later reads are
    // fetched ahead.
    const Index ahead = queue.Peek(detail::kPrefetchAhead, p);
    for (int r = 0; r < kRows; ++r) __builtin_prefetch(disp + ahead + rows[r], 1);
    const Displacement<N, Disp> e = disp[p];
    if (!Roomy(e)) return p;
    // sq[a][j]: square of coordinate difference a moved by j - 1.
    uint64_t sq[N][3];
    for (int a = 0; a < N; ++a)
      for (int j = 0; j < 3; ++j) {
        const int64_t v = int64_t{e.e[a]} + j - 1;
        sq[a][j] = static_cast<uint64_t>(v * v);
      }
    [&]<size_t... I>(std::index_sequence<I...>) {
      auto visit = [&](auto k) {
        constexpr std::array<int, 3> delta = kOrder<N>[k];
        uint64_t offer = 0;
        for (int a = 0; a < N; ++a) offer += sq[a][delta[a] + 1];
        const Index q = static_cast<Index>(p + offset[k]);
        Displacement<N, Disp>& n = disp[q];
        if (Shorter<kRoots>(offer, Square(n))) {
          for (int a = 0; a < N; ++a) n.e[a] = static_cast<Disp>(e.e[a] + delta[a]);
          queue.Push(q);
        }
      };
      (visit(std::integral_constant<size_t, I>{}), ...);
    }
    (std::make_index_sequence<K>{});
  }
  return std::nullopt;
}

template <int N, class Disp>
constexpr Displacement<N, Disp> NotReached() {
  Displacement<N, Disp> v{};
  for (int a = 0; a < N; ++a) v.e[a] = std::numeric_limits<Disp>::max();
  return v;
}

// out[x] = |row[x]|. Up to 16-bit coordinates every square and sum is exact
// in double, so the row is taken in double arithmetic, which vectorises
// (this file is built without errno for sqrt); wider ones sum in 64 bits.
template <int N, class Disp>
TAVREL_VECTOR_KERNEL void Lengths(double* __restrict out, const Displacement<N, Disp>* __restrict row,
                                  int n) {
  if constexpr (sizeof(Disp) <= 2) {
    for (int x = 0; x < n; ++x) {
      double s = 0.0;
      for (int a = 0; a < N; ++a) s += static_cast<double>(row[x].e[a]) * static_cast<double>(row[x].e[a]);
      out[x] = std::sqrt(s);
    }
  } else {
    for (int x = 0; x < n; ++x) out[x] = std::sqrt(static_cast<double>(Square(row[x])));
  }
}

// The result and the maps from the displacements.
template <class C, class Disp>
DoubleOf<C> Results(const PaddedGrid& g, const std::vector<Displacement<detail::Depth<C>(), Disp>>& disp,
                    bool any, IntOf<C>* const* maps) {
  constexpr int N = detail::Depth<C>();
  // The far value of the unreached pixels (there are some only without any
  // start pixel), formed in 64 bits.
  const double unreached = static_cast<double>(static_cast<int64_t>(g.W) * g.H * g.Z);
  DoubleOf<C> D = detail::CreateBox<DoubleOf<C>>(g, any ? 0.0 : unreached);
  if (maps)
    for (int a = 0; a < N; ++a) *maps[a] = detail::CreateBox<IntOf<C>>(g, -1);
  if (!any) return D;
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    double* out = detail::RowPtr(D, y, z);
    const Displacement<N, Disp>* row = disp.data() + base;
    Lengths(out, row, g.W);
    if (!maps) return;
    const int at[3] = {0, y, z};
    for (int a = 0; a < N; ++a) {
      int* m = detail::RowPtr(*maps[a], y, z);
      if (a == 0)
        for (int x = 0; x < g.W; ++x) m[x] = x - row[x].e[0];
      else
        for (int x = 0; x < g.W; ++x) m[x] = at[a] - row[x].e[a];
    }
  });
  return D;
}

// Runs the propagation in Disp and, when a displacement outgrows it, copies
// the displacements into the next wider type and goes on from the pixel
// where it stopped: most images never need more than a byte per coordinate,
// which halves the memory the propagation walks through.
template <class C, class Disp, class Index, bool kRoots>
DoubleOf<C> Continue(const PaddedGrid& g, std::vector<Displacement<detail::Depth<C>(), Disp>>& disp,
                     detail::Fifo<Index>& queue, std::optional<Index> first, bool any,
                     IntOf<C>* const* maps) {
  constexpr int N = detail::Depth<C>();
  const std::optional<Index> stopped = Propagate<N, Disp, Index, kRoots>(disp.data(), g, queue, first);
  if constexpr (!std::is_same_v<Disp, int32_t>) {
    if (stopped) {
      using Next = Wider<Disp>;
      std::vector<Displacement<N, Next>> wide(disp.size());
      constexpr auto from = NotReached<N, Disp>();
      constexpr auto to = NotReached<N, Next>();
      for (size_t i = 0; i < disp.size(); ++i) {
        if (disp[i].e[0] == from.e[0]) {
          wide[i] = to;  // not reached: every coordinate holds the mark
        } else {
          for (int a = 0; a < N; ++a) wide[i].e[a] = disp[i].e[a];
        }
      }
      std::vector<Displacement<N, Disp>>().swap(disp);
      return Continue<C, Next, Index, kRoots>(g, wide, queue, stopped, any, maps);
    }
  }
  return Results<C, Disp>(g, disp, any, maps);
}

template <class C, class Index, bool kRoots>
DoubleOf<C> Run(const PaddedGrid& g, const C& start, IntOf<C>* const* maps) {
  constexpr int N = detail::Depth<C>();
  using Vec = Displacement<N, int8_t>;
  constexpr Vec far = NotReached<N, int8_t>();
  const Vec zero{};

  std::vector<Vec> disp(g.size, zero);
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    const uint8_t* t = detail::RowPtr(start, y, z);
    Vec* row = disp.data() + base;
    for (int x = 0; x < g.W; ++x) row[x] = t[x] ? zero : far;
  });
  constexpr int K = N == 3 ? 26 : 8;
  ptrdiff_t offset[K];
  for (int k = 0; k < K; ++k) offset[k] = g.Offset(kOrder<N>[k][0], kOrder<N>[k][1], kOrder<N>[k][2]);
  // Start pixels in raster order; one whose neighbours are all start pixels
  // (or the padding) can change nothing and stays out of the queue.
  detail::Fifo<Index> queue;
  bool any = false;
  detail::ForEachRow(g, [&](int z, int y, size_t base) {
    const uint8_t* t = detail::RowPtr(start, y, z);
    for (int x = 0; x < g.W; ++x) {
      if (!t[x]) continue;
      any = true;
      const Vec* p = disp.data() + base + x;
      bool open = false;
      for (int k = 0; k < K; ++k) open |= p[offset[k]].e[0] != 0;
      if (open) queue.Push(static_cast<Index>(base + x));
    }
  });
  return Continue<C, int8_t, Index, kRoots>(g, disp, queue, std::nullopt, any, maps);
}

template <class C>
DoubleOf<C> Euclidean(const C& start, IntOf<C>* const* maps) {
  constexpr int N = detail::Depth<C>();
  const PaddedGrid g = detail::GridOf(start);
  if (!detail::IsBox(start, g.W, g.H, g.Z)) {
    if (maps)
      for (int a = 0; a < N; ++a) maps[a]->clear();
    return {};
  }
  const bool small = g.size < std::numeric_limits<uint32_t>::max();
  const uint64_t w = static_cast<uint64_t>(g.W) - 1, h = static_cast<uint64_t>(g.H) - 1,
                 z = static_cast<uint64_t>(g.Z) - 1;
  if (w * w + h * h + z * z >= kExactSquares)
    return small ? Run<C, uint32_t, true>(g, start, maps) : Run<C, uint64_t, true>(g, start, maps);
  return small ? Run<C, uint32_t, false>(g, start, maps) : Run<C, uint64_t, false>(g, start, maps);
}

}  // namespace

V2D Distance(const V2UC& Start, V2I& Px, V2I& Py) {
  V2I* maps[] = {&Px, &Py};
  return Euclidean(Start, maps);
}

V2D Distance(const V2UC& Start) { return Euclidean(Start, static_cast<V2I* const*>(nullptr)); }

V3D Distance(const V3UC& Start, V3I& Px, V3I& Py, V3I& Pz) {
  V3I* maps[] = {&Px, &Py, &Pz};
  return Euclidean(Start, maps);
}

V3D Distance(const V3UC& Start) { return Euclidean(Start, static_cast<V3I* const*>(nullptr)); }

V2I PPVoisin(const V2UC& Start, V2I& Px, V2I& Py) {
  V2I D = detail::ChamferDistance(nullptr, Start, &Px, &Py, true);
  if (D.empty()) {
    Px.clear();
    Py.clear();
  }
  return D;
}

}  // namespace tavrel
