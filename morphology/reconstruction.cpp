// Geodesic reconstruction by dilation (one template over the value type) and
// singular point removal.
//
// Grey path, on flat copies padded by one pixel of 0 in both R and the mask
// (a padding pixel equals its mask, so it is never raised, and 0 is at most
// the floor of every running maximum, so it never raises anything):
//  1. forward raster scan: R = min(max(0, R over the causal half
//     neighbourhood and the pixel), T);
//  2. backward anti-raster scan, the same over the anti-causal half; while
//     it runs, a pixel that could still raise an anti-causal neighbour is
//     queued;
//  3. propagation: a queued pixel raises every neighbour below it that is
//     still below its mask, and queues it; FIFO order in general, highest
//     value first for bytes (each pixel then changes at most once).
// Byte images with 0/255 only in both mask and marker take a run-based flood
// fill instead: every maximal mask run that holds a marker pixel is filled,
// then every unfilled mask run that touches a filled run (8-connectivity:
// columns x0 - 1 .. x1 + 1 of the rows above and below).
#include "reconstruction.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "../containers/detail/raster.h"

namespace tavrel {

namespace {

template <class T>
using Image = std::vector<std::vector<T>>;

// True when every pixel is 0 or 255: (v + 1) & 0xFE is 0 exactly for those.
bool ZeroOr255(const V2UC& im) {
  for (const VUC& row : im) {
    uint8_t bad = 0;
    for (uint8_t v : row) bad |= static_cast<uint8_t>(v + 1) & 0xFE;
    if (bad) return false;
  }
  return true;
}

// Run-based flood fill of the 8-connected mask components that hold a
// non-zero marker pixel.
V2UC BinaryReconstruction(const V2UC& mask, const V2UC& marker, int W, int H) {
  V2UC R = CreateV2UC(W, H);
  struct Segment {
    int y, x0, x1;
  };
  std::vector<Segment> stack;
  // Fills the maximal mask run through (x, y), known to be unfilled (runs are
  // always filled whole, so one unfilled pixel means the whole run is).
  auto fill = [&](int y, int x) {
    const uint8_t* m = mask[y].data();
    int x0 = x, x1 = x;
    while (x0 > 0 && m[x0 - 1]) --x0;
    while (x1 + 1 < W && m[x1 + 1]) ++x1;
    std::memset(R[y].data() + x0, 255, static_cast<size_t>(x1 - x0 + 1));
    stack.push_back({y, x0, x1});
    return x1;
  };
  auto grow = [&]() {
    while (!stack.empty()) {
      const Segment s = stack.back();
      stack.pop_back();
      const int a = std::max(0, s.x0 - 1), b = std::min(W - 1, s.x1 + 1);
      for (int ny = s.y - 1; ny <= s.y + 1; ny += 2) {
        if (ny < 0 || ny >= H) continue;
        const uint8_t* m = mask[ny].data();
        const uint8_t* r = R[ny].data();
        for (int x = a; x <= b; ++x)
          if (m[x] && !r[x]) x = fill(ny, x) + 1;
      }
    }
  };
  for (int y = 0; y < H; ++y) {
    const uint8_t* m = mask[y].data();
    const uint8_t* k = marker[y].data();
    uint8_t any = 0;
    for (int x = 0; x < W; ++x) any |= m[x] & k[x];
    if (!any) continue;
    for (int x = 0; x < W; ++x) {
      if ((m[x] & k[x]) && !R[y][x]) {
        x = fill(y, x);
        grow();
      }
    }
  }
  return R;
}

// Queue of the propagation. General form: FIFO; a position may be queued
// several times, each time it is raised.
template <class T>
class PropagationQueue {
 public:
  void push(size_t p, T) { fifo_.push_back(p); }
  template <class Visit>
  void drain(Visit visit, const std::vector<T>&) {
    size_t head = 0;
    while (head < fifo_.size()) {
      visit(fifo_[head++]);
      // Drop the consumed front once it dominates, so that memory follows the
      // pixels still pending.
      if (head > (size_t{1} << 16) && 2 * head > fifo_.size()) {
        fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<ptrdiff_t>(head));
        head = 0;
      }
    }
  }

 private:
  std::vector<size_t> fifo_;
};

// Bytes: a hierarchical queue, one FIFO per value, served from 255 down.
// A pixel served at value v is final (no later pixel is above v), and a pixel
// raised while v is served gets min(v, mask), which no later pixel can
// exceed: each pixel is raised at most once. An entry whose pixel has been
// raised since it was queued is stale and skipped.
template <>
class PropagationQueue<uint8_t> {
 public:
  void push(size_t p, uint8_t v) { levels_[v].push_back(p); }
  template <class Visit>
  void drain(Visit visit, const std::vector<uint8_t>& r) {
    for (int v = 255; v >= 0; --v) {
      std::vector<size_t>& level = levels_[v];
      for (size_t i = 0; i < level.size(); ++i)
        if (r[level[i]] == v) visit(level[i]);
      std::vector<size_t>().swap(level);
    }
  }

 private:
  std::vector<size_t> levels_[256];
};

// One raster scan over the padded buffers: kDir = -1 is the forward scan
// (rows top down, x left to right), +1 the backward one. Each pixel takes
// min(max(0, itself, its four neighbours already visited), mask): those at
// offsets kDir (Wp + 1), kDir Wp, kDir (Wp - 1) and kDir. The backward scan
// also queues every pixel that can still raise one of those neighbours.
template <class T, int kDir>
void Scan(std::vector<T>& r, const std::vector<T>& m, int W, int H, ptrdiff_t Wp,
          PropagationQueue<T>& queue) {
  const ptrdiff_t a = kDir * (Wp + 1), b = kDir * Wp, c = kDir * (Wp - 1);
  auto raise = [](T& v, T u) {
    if (u > v) v = u;
  };
  auto below = [](T u, T v, T mu) { return u < (mu < v ? mu : v); };
  for (int row = 0; row < H; ++row) {
    const ptrdiff_t y = kDir < 0 ? row + 1 : H - row;
    T* rp = r.data() + y * Wp;
    const T* mp = m.data() + y * Wp;
    // The neighbour at offset kDir, just written (the padding to begin with).
    T prev = rp[kDir < 0 ? 0 : W + 1];
    for (int k = 0; k < W; ++k) {
      const ptrdiff_t x = kDir < 0 ? k + 1 : W - k;
      T v = T(0);
      raise(v, rp[x + a]);
      raise(v, rp[x + b]);
      raise(v, rp[x + c]);
      raise(v, prev);
      raise(v, rp[x]);
      if (mp[x] < v) v = mp[x];
      rp[x] = v;
      if constexpr (kDir > 0) {
        // Branch-free: the four tests are combined as integers, not short-circuited.
        const bool seed = (int{below(rp[x + a], v, mp[x + a])} | int{below(rp[x + b], v, mp[x + b])} |
                           int{below(rp[x + c], v, mp[x + c])} | int{below(prev, v, mp[x + kDir])}) != 0;
        if (seed) queue.push(static_cast<size_t>(y * Wp + x), v);
      }
      prev = v;
    }
  }
}

template <class T>
Image<T> Reconstruct(const Image<T>& mask, const Image<T>& marker) {
  const int H = GetH(mask), W = GetW(mask);
  if (GetH(marker) != H || GetW(marker) != W || !detail::IsRectangular(mask) ||
      !detail::IsRectangular(marker))
    return mask;
  if (W == 0 || H == 0) return mask;
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (ZeroOr255(mask) && ZeroOr255(marker)) return BinaryReconstruction(mask, marker, W, H);
  }

  const ptrdiff_t Wp = ptrdiff_t{W} + 2;
  const size_t total = static_cast<size_t>(Wp) * (static_cast<size_t>(H) + 2);
  std::vector<T> r(total, T(0)), m(total, T(0));
  for (int y = 0; y < H; ++y) {
    std::copy(marker[y].begin(), marker[y].end(), r.begin() + (y + 1) * Wp + 1);
    std::copy(mask[y].begin(), mask[y].end(), m.begin() + (y + 1) * Wp + 1);
  }
  // Forward raster scan, then backward anti-raster scan.
  PropagationQueue<T> queue;
  Scan<T, -1>(r, m, W, H, Wp, queue);
  Scan<T, +1>(r, m, W, H, Wp, queue);

  // Propagation.
  const ptrdiff_t offsets[8] = {-Wp - 1, -Wp, -Wp + 1, -1, 1, Wp - 1, Wp, Wp + 1};
  queue.drain(
      [&](size_t p) {
        const T v = r[p];
        for (ptrdiff_t d : offsets) {
          // r <= m holds after the scans, so r(q) < min(v, m(q)) means that q
          // is below v and still below its mask.
          const size_t q = p + d;
          const T w = m[q] < v ? m[q] : v;
          if (r[q] < w) {
            r[q] = w;
            queue.push(q, w);
          }
        }
      },
      r);

  Image<T> R(static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) {
    const T* rp = r.data() + (y + 1) * Wp + 1;
    R[y].assign(rp, rp + W);
  }
  return R;
}

}  // namespace

V2UC RecMorpho(const V2UC& T, const V2UC& M) { return Reconstruct(T, M); }
V2I RecMorpho(const V2I& T, const V2I& M) { return Reconstruct(T, M); }
V2D RecMorpho(const V2D& T, const V2D& M) { return Reconstruct(T, M); }

// A signal is a one-row image: its neighbours inside the image are exactly
// samples i - 1 and i + 1.
VD RecMorpho(const VD& T, const VD& M) {
  if (T.size() < M.size()) return T;
  if (M.empty()) return {};
  const V2D mask{VD(T.begin(), T.begin() + static_cast<ptrdiff_t>(M.size()))};
  const V2D marker{M};
  return Reconstruct(mask, marker)[0];
}

V2UC RemovePS(const V2UC& I) {
  const int H = GetH(I), W = GetW(I);
  if (W == 0 || H == 0 || !detail::IsRectangular(I)) return I;
  V2UC R = CreateV2UC(W, H);
  auto clampTo = [](uint8_t v, uint8_t lo, uint8_t hi) {
    uint8_t r = v < lo ? lo : v;
    return v > hi ? hi : r;
  };
  // Pixels with a neighbour outside the image: neighbours checked one by one.
  auto border = [&](int x, int y) {
    uint8_t lo = 255, hi = 0;
    for (int yy = std::max(0, y - 1); yy <= std::min(H - 1, y + 1); ++yy)
      for (int xx = std::max(0, x - 1); xx <= std::min(W - 1, x + 1); ++xx) {
        if (xx == x && yy == y) continue;
        lo = std::min(lo, I[yy][xx]);
        hi = std::max(hi, I[yy][xx]);
      }
    R[y][x] = clampTo(I[y][x], lo, hi);
  };
  for (int y = 0; y < H; ++y) {
    if (y == 0 || y == H - 1 || W < 3) {
      for (int x = 0; x < W; ++x) border(x, y);
      continue;
    }
    border(0, y);
    const uint8_t* up = I[y - 1].data();
    const uint8_t* mid = I[y].data();
    const uint8_t* down = I[y + 1].data();
    uint8_t* out = R[y].data();
    for (int x = 1; x < W - 1; ++x) {
      const uint8_t lo =
          std::min({up[x - 1], up[x], up[x + 1], mid[x - 1], mid[x + 1], down[x - 1], down[x], down[x + 1]});
      const uint8_t hi =
          std::max({up[x - 1], up[x], up[x + 1], mid[x - 1], mid[x + 1], down[x - 1], down[x], down[x + 1]});
      out[x] = clampTo(mid[x], lo, hi);
    }
    border(W - 1, y);
  }
  return R;
}

}  // namespace tavrel
