// Internal to the library: renumbering int values to their ranks among the
// distinct values present (the smallest value present becomes 0, the next 1,
// and so on, negative values included).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrel::detail {

// Replaces every value of the rows that forEachRow visits by its rank and
// returns the number of distinct values (0 when no row holds a value).
// forEachRow(f) must call f(int* row, size_t n) for every row, and visit the
// same rows each time it is called (it is called twice or three times).
// Cost: two passes and a table over the value range when that range is at
// most tableRatio times the value count (plus 4096); otherwise a sort of a
// copy of the values and a binary search per value. Scratch: 4 bytes per
// value of the range, or per value.
template <class ForEachRow>
int RankValues(ForEachRow forEachRow, size_t tableRatio = 4) {
  size_t count = 0;
  int lo = 0, hi = 0;
  forEachRow([&](const int* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (count == 0 && i == 0) lo = hi = p[0];
      lo = std::min(lo, p[i]);
      hi = std::max(hi, p[i]);
    }
    count += n;
  });
  if (count == 0) return 0;
  const int64_t range = static_cast<int64_t>(hi) - lo + 1;
  if (range <= static_cast<int64_t>(tableRatio * count + 4096)) {
    // Dense values: mark the values present, then number them by a running count.
    std::vector<int> table(static_cast<size_t>(range), 0);
    forEachRow([&](const int* p, size_t n) {
      for (size_t i = 0; i < n; ++i) table[static_cast<size_t>(static_cast<int64_t>(p[i]) - lo)] = 1;
    });
    int c = 0;
    for (int& t : table) t = t ? c++ : 0;
    forEachRow([&](int* p, size_t n) {
      for (size_t i = 0; i < n; ++i) p[i] = table[static_cast<size_t>(static_cast<int64_t>(p[i]) - lo)];
    });
    return c;
  }
  // Sparse values over a wide range: the sorted distinct values are the table.
  std::vector<int> values;
  values.reserve(count);
  forEachRow([&](const int* p, size_t n) { values.insert(values.end(), p, p + n); });
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  forEachRow([&](int* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      p[i] = static_cast<int>(std::lower_bound(values.begin(), values.end(), p[i]) - values.begin());
  });
  return static_cast<int>(values.size());
}

}  // namespace tavrel::detail
