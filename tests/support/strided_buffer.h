// Images laid out as a flat buffer whose rows lie further apart than their
// length, the way other owners hand pixels over (a window into a wider
// image, a numpy array's rows), for testing the entry points over rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tavrel::reference {

// The pixels of im (rectangular) in a flat buffer with rows `stride`
// elements apart, every element between and after the rows set to `pad`.
template <class T>
std::vector<T> Strided(const std::vector<std::vector<T>>& im, int stride, T pad) {
  std::vector<T> flat(static_cast<std::size_t>(stride) * im.size(), pad);
  for (std::size_t y = 0; y < im.size(); ++y)
    std::copy(im[y].begin(), im[y].end(), flat.begin() + static_cast<std::ptrdiff_t>(y * stride));
  return flat;
}

}  // namespace tavrel::reference
