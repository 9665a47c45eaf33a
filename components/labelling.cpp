// Labelling over the run-based scan of detail/run_labelling.h, and value renumbering.
#include "labelling.h"

#include <algorithm>
#include <cstdint>

#include "detail/run_labelling.h"

namespace tavrel {

V2I LabelCC(const V2UC& T, int& nblabelR) {
  return detail::LabelImage(T, detail::Connectivity::Eight, nblabelR);
}

V2I LabelCC(const V2UC& T) {
  int n = 0;
  return LabelCC(T, n);
}

V2I LabelCC4C(const V2UC& T, int& nblabelR) {
  return detail::LabelImage(T, detail::Connectivity::Four, nblabelR);
}

V2I LabelCC4C(const V2UC& T) {
  int n = 0;
  return LabelCC4C(T, n);
}

V2I LabelVal(V2I G, int& nbLabel) {
  nbLabel = 0;
  if (G.empty() || G[0].empty()) return {};
  int lo = G[0][0], hi = G[0][0];
  size_t pixels = 0;
  for (const VI& row : G) {
    for (int v : row) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    pixels += row.size();
  }
  const int64_t range = static_cast<int64_t>(hi) - lo + 1;
  if (range <= static_cast<int64_t>(4 * pixels + 4096)) {
    // Dense values: mark the values present, then number them by a running count.
    VI table(static_cast<size_t>(range), 0);
    for (const VI& row : G) {
      for (int v : row) table[static_cast<size_t>(static_cast<int64_t>(v) - lo)] = 1;
    }
    int c = 0;
    for (int& t : table) t = t ? c++ : 0;
    for (VI& row : G) {
      for (int& v : row) v = table[static_cast<size_t>(static_cast<int64_t>(v) - lo)];
    }
    nbLabel = c;
    return G;
  }
  // Sparse values over a wide range: the sorted distinct values are the table.
  VI values;
  values.reserve(pixels);
  for (const VI& row : G) values.insert(values.end(), row.begin(), row.end());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  for (VI& row : G) {
    for (int& v : row)
      v = static_cast<int>(std::lower_bound(values.begin(), values.end(), v) - values.begin());
  }
  nbLabel = static_cast<int>(values.size());
  return G;
}

}  // namespace tavrel
