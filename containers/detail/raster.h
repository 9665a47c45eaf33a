// Internal to the library: element-wise walks over vectors, images and
// volumes of any nesting depth, written once for every dimension.
//
// Extents are read the way the containers define them: the length of the
// outer sequence, then of its first element, and so on (so a V2D has
// {H, W}, a V3D {Z, H, W}). Every walk stays inside those extents and inside
// the elements that really exist, so a ragged container (a short row, a
// plane with fewer rows) is never read out of bounds: positions missing from
// the input are skipped by the visits and come out as zero in the maps.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

#include "mapped_row.h"

namespace tavrel::detail {

template <class T>
inline constexpr bool kIsVector = false;
template <class T, class A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;

// Nesting depth: 1 for a vector, 2 for an image, 3 for a volume.
template <class C>
constexpr int Depth() {
  if constexpr (kIsVector<std::remove_cv_t<C>>)
    return 1 + Depth<typename std::remove_cv_t<C>::value_type>();
  else
    return 0;
}

// The element type at the bottom of the nesting.
template <class C>
struct LeafOf {
  using type = C;
};
template <class T, class A>
struct LeafOf<std::vector<T, A>> {
  using type = typename LeafOf<T>::type;
};
template <class C>
using Leaf = typename LeafOf<C>::type;

// The same nesting with another element type (Rebind<V2D, uint8_t> is V2UC).
template <class C, class Out>
struct RebindOf {
  using type = Out;
};
template <class T, class A, class Out>
struct RebindOf<std::vector<T, A>, Out> {
  using type = std::vector<typename RebindOf<T, Out>::type>;
};
template <class C, class Out>
using Rebind = typename RebindOf<C, Out>::type;

template <class C>
using Extents = std::array<int, Depth<C>()>;

// {outer length, length of element 0, length of element 0 of element 0, ...};
// 0 from the first level that has no element on.
template <class C>
Extents<C> ExtentsOf(const C& c) {
  Extents<C> e{};
  if constexpr (Depth<C>() > 0) {
    e[0] = static_cast<int>(c.size());
    if constexpr (Depth<C>() > 1) {
      if (!c.empty()) {
        const auto inner = ExtentsOf(c[0]);
        std::copy(inner.begin(), inner.end(), e.begin() + 1);
      }
    }
  }
  return e;
}

template <std::size_t N>
bool AnyZero(const std::array<int, N>& e) {
  return std::find(e.begin(), e.end(), 0) != e.end();
}

// True when every element at every level has the extents of element 0 (no
// short or long row, no plane with another number of rows): the container can
// be read as a dense W x H (x Z) block.
template <class C>
bool IsRectangular(const C& c, const int* ext) {
  if (c.size() != static_cast<std::size_t>(ext[0])) return false;
  if constexpr (kIsVector<typename C::value_type>) {
    for (const auto& e : c)
      if (!IsRectangular(e, ext + 1)) return false;
  }
  return true;
}
template <class C>
bool IsRectangular(const C& c) {
  const auto e = ExtentsOf(c);
  return IsRectangular(c, e.data());
}

// Calls f(row, n) for every innermost row inside the extents, in storage
// order (planes, then rows), with row pointing at its first element and n the
// number of its elements that lie inside the extents. C may be const (f reads)
// or not (f may change the elements in place).
template <class C, class F>
void VisitRows(C& c, const int* ext, F& f) {
  if constexpr (kIsVector<typename C::value_type>) {
    const std::size_t n = std::min(c.size(), static_cast<std::size_t>(ext[0]));
    for (std::size_t i = 0; i < n; ++i) VisitRows(c[i], ext + 1, f);
  } else {
    f(c.data(), std::min(c.size(), static_cast<std::size_t>(ext[0])));
  }
}
template <class C, class F>
void VisitRows(C& c, F&& f) {
  const auto e = ExtentsOf(c);
  VisitRows(c, e.data(), f);
}

// Calls f(value) for every element inside the extents, in storage order.
template <class C, class F>
void VisitRaster(C& c, F&& f) {
  VisitRows(c, [&f](auto* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) f(p[i]);
  });
}

// Smallest and largest of the elements inside the extents that `accept`
// admits; `any` tells whether one was admitted, `seen` whether the extents
// hold any element at all.
template <class T>
struct ValueRange {
  T lo{}, hi{};
  bool any = false, seen = false;
};
template <class C, class Accept>
ValueRange<Leaf<C>> FindRange(const C& c, Accept accept) {
  using T = Leaf<C>;
  T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::lowest();
  bool any = false, seen = false;
  VisitRows(c, [&](const T* p, std::size_t n) {
    seen |= n > 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!accept(p[i])) continue;
      lo = std::min(lo, p[i]);
      hi = std::max(hi, p[i]);
      any = true;
    }
  });
  ValueRange<T> r;
  if (any) r.lo = lo, r.hi = hi;
  r.any = any;
  r.seen = seen;
  return r;
}

// A new container of the given extents with out[...] = f(in[...]); positions
// that the input lacks are value-initialised (zero).
template <class Out, class C, class F>
Rebind<C, Out> MapRaster(const C& c, const int* ext, F& f) {
  const std::size_t size = static_cast<std::size_t>(ext[0]), n = std::min(c.size(), size);
  if constexpr (kIsVector<typename C::value_type>) {
    static const typename C::value_type kMissing{};
    Rebind<C, Out> r(size);
    for (std::size_t i = 0; i < size; ++i) r[i] = MapRaster<Out>(i < n ? c[i] : kMissing, ext + 1, f);
    return r;
  } else {
    Rebind<C, Out> r = MapRow<Out>(c.data(), n, f);
    r.resize(size);
    return r;
  }
}
template <class Out, class C, class F>
Rebind<C, Out> MapRaster(const C& c, F&& f) {
  const auto e = ExtentsOf(c);
  return MapRaster<Out>(c, e.data(), f);
}

// Two inputs of the same extents (those of a), combined element by element;
// an element that one input lacks is taken as zero.
template <class Out, class A, class B, class F>
Rebind<A, Out> ZipRaster(const A& a, const B& b, const int* ext, F& f) {
  Rebind<A, Out> r(static_cast<std::size_t>(ext[0]));
  if constexpr (kIsVector<typename A::value_type>) {
    static const typename A::value_type kMissingA{};
    static const typename B::value_type kMissingB{};
    for (std::size_t i = 0; i < r.size(); ++i)
      r[i] = ZipRaster<Out>(i < a.size() ? a[i] : kMissingA, i < b.size() ? b[i] : kMissingB, ext + 1, f);
  } else {
    const std::size_t n = std::min({a.size(), b.size(), r.size()});
    for (std::size_t i = 0; i < n; ++i) r[i] = f(a[i], b[i]);
    using TA = typename A::value_type;
    using TB = typename B::value_type;
    for (std::size_t i = n; i < r.size(); ++i)
      r[i] = f(i < a.size() ? a[i] : TA{}, i < b.size() ? b[i] : TB{});
  }
  return r;
}
template <class Out, class A, class B, class F>
Rebind<A, Out> ZipRaster(const A& a, const B& b, F&& f) {
  const auto e = ExtentsOf(a);
  return ZipRaster<Out>(a, b, e.data(), f);
}

}  // namespace tavrel::detail
