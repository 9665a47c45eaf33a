// Labelling over the run-based scan of detail/run_labelling.h, and value renumbering.
#include "labelling.h"

#include "../containers/detail/value_ranks.h"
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
  // G is the caller's value copied into the parameter, so ranks are written over it in place, row
  // by row, and the caller's image stays untouched. A row {5, -2, 5} alone becomes {1, 0, 1} with
  // nbLabel 2.
  nbLabel = detail::RankValues([&G](auto f) {
    for (VI& row : G) f(row.data(), row.size());
  });
  return G;
}

}  // namespace tavrel
