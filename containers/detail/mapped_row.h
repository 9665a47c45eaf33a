// Internal to the library: a row built from mapped values in one pass.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <iterator>
#include <type_traits>
#include <vector>

namespace tavrel::detail {

// Random-access iterator over p[i] that yields f(p[i]). It lets a standard
// container's range constructor size its allocation once and fill it with
// the mapped values in one (vectorisable) pass, instead of zero-filling the
// allocation and then overwriting it. Dereferencing gives a value, not a
// reference; the constructors only copy *it, which is all they need.
template <class T, class F>
class MappedIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::remove_cvref_t<std::invoke_result_t<const F&, const T&>>;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = value_type;

  MappedIterator(const T* p, const F* f) : p_(p), f_(f) {}
  reference operator*() const { return (*f_)(*p_); }
  reference operator[](difference_type d) const { return (*f_)(p_[d]); }
  MappedIterator& operator++() { return ++p_, *this; }
  MappedIterator operator++(int) { return MappedIterator(p_++, f_); }
  MappedIterator& operator--() { return --p_, *this; }
  MappedIterator operator--(int) { return MappedIterator(p_--, f_); }
  MappedIterator& operator+=(difference_type d) { return p_ += d, *this; }
  MappedIterator& operator-=(difference_type d) { return p_ -= d, *this; }
  friend MappedIterator operator+(MappedIterator a, difference_type d) { return a += d; }
  friend MappedIterator operator+(difference_type d, MappedIterator a) { return a += d; }
  friend MappedIterator operator-(MappedIterator a, difference_type d) { return a -= d; }
  friend difference_type operator-(const MappedIterator& a, const MappedIterator& b) { return a.p_ - b.p_; }
  friend bool operator==(const MappedIterator& a, const MappedIterator& b) { return a.p_ == b.p_; }
  friend auto operator<=>(const MappedIterator& a, const MappedIterator& b) { return a.p_ <=> b.p_; }

 private:
  const T* p_;
  const F* f_;
};

// A vector of f(p[0]) .. f(p[n - 1]) built directly in its own allocation.
template <class Out, class T, class F>
std::vector<Out> MapRow(const T* p, std::size_t n, const F& f) {
  return std::vector<Out>(MappedIterator<T, F>(p, &f), MappedIterator<T, F>(p + n, &f));
}

}  // namespace tavrel::detail
