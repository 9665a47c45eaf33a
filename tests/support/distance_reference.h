// Slow, obviously correct references for the distance transforms: the FIFO
// propagations written step by step on nested containers with one queue per
// coordinate, exactly as their procedures read, and Dijkstra's algorithm for
// the least path sums.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <tavrel/containers/containers.h>

namespace tavrel::reference {

constexpr int kUnreached = std::numeric_limits<int>::max();

// "" when the two images (volumes) are equal, else where and how they first
// differ, so that a failing comparison of large images stays readable.
template <class T>
std::string Mismatch(const std::vector<std::vector<T>>& a, const std::vector<std::vector<T>>& b) {
  std::ostringstream out;
  if (a.size() != b.size()) return out << a.size() << " rows against " << b.size(), out.str();
  for (size_t y = 0; y < a.size(); ++y) {
    if (a[y].size() != b[y].size()) return out << "row " << y << " lengths differ", out.str();
    for (size_t x = 0; x < a[y].size(); ++x)
      if (!(a[y][x] == b[y][x]))
        return out << "(" << x << ", " << y << "): " << a[y][x] << " against " << b[y][x], out.str();
  }
  return "";
}
template <class T>
std::string Mismatch(const std::vector<std::vector<std::vector<T>>>& a,
                     const std::vector<std::vector<std::vector<T>>>& b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " planes against " + std::to_string(b.size());
  for (size_t z = 0; z < a.size(); ++z) {
    const std::string m = Mismatch(a[z], b[z]);
    if (!m.empty()) return "plane " + std::to_string(z) + " " + m;
  }
  return "";
}

// A random byte image: each pixel 0 with probability `zeros`, else a value
// drawn from 1..255 (or 255 only when `binary`).
inline V2UC RandomBytes(std::mt19937& rng, int W, int H, double zeros, bool binary = true) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> v(1, 255);
  V2UC im(H, VUC(W));
  for (VUC& row : im)
    for (uint8_t& p : row) p = u(rng) < zeros ? 0 : binary ? 255 : static_cast<uint8_t>(v(rng));
  return im;
}

inline V3UC RandomBytes(std::mt19937& rng, int W, int H, int Z, double zeros) {
  V3UC vol;
  for (int z = 0; z < Z; ++z) vol.push_back(RandomBytes(rng, W, H, zeros));
  return vol;
}

// FIFO chamfer propagation in 2-D (12/17), from the non-zero pixels of
// Start; with `support` null every pixel where Start is 0 may be entered.
// Returns D and fills X, Y.
inline V2I FifoChamfer(const V2UC* support, const V2UC& Start, V2I& X, V2I& Y, bool normalisation) {
  const V2UC& sizes = support ? *support : Start;
  const int W = GetW(sizes), H = GetH(sizes);
  V2I D = CreateV2I(W, H);
  X = CreateV2I(W, H);
  Y = CreateV2I(W, H);
  std::queue<int> qx, qy;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      D[y][x] = support && (*support)[y][x] == 0 ? -1 : kUnreached;
      X[y][x] = -1;
      Y[y][x] = -1;
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Start[y][x]) {
        D[y][x] = 0;
        X[y][x] = x;
        Y[y][x] = y;
        qx.push(x);
        qy.push(y);
      }
  while (!qx.empty()) {
    const int x = qx.front(), y = qy.front();
    qx.pop();
    qy.pop();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
        if (support ? (*support)[ny][nx] == 0 : Start[ny][nx] != 0) continue;
        const int c = (dx != 0) + (dy != 0) == 1 ? 12 : 17;
        if (D[ny][nx] == kUnreached || D[ny][nx] > D[y][x] + c) {
          D[ny][nx] = D[y][x] + c;
          X[ny][nx] = X[y][x];
          Y[ny][nx] = Y[y][x];
          qx.push(nx);
          qy.push(ny);
        }
      }
  }
  if (normalisation)
    for (VI& row : D)
      for (int& v : row) v /= 12;
  return D;
}

// The same in 3-D (29/41/50, dz outer, dx middle, dy inner).
inline V3I FifoChamfer(const V3UC* support, const V3UC& Start, V3I& PX, V3I& PY, V3I& PZ,
                       bool normalisation) {
  const V3UC& sizes = support ? *support : Start;
  const int W = GetW(sizes), H = GetH(sizes), Z = GetZ(sizes);
  V3I D = CreateV3I(W, H, Z);
  PX = PY = PZ = CreateV3I(W, H, Z);
  std::queue<int> qx, qy, qz;
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        D[z][y][x] = support && (*support)[z][y][x] == 0 ? -1 : kUnreached;
        PX[z][y][x] = PY[z][y][x] = PZ[z][y][x] = -1;
      }
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (Start[z][y][x]) {
          D[z][y][x] = 0;
          PX[z][y][x] = x;
          PY[z][y][x] = y;
          PZ[z][y][x] = z;
          qx.push(x);
          qy.push(y);
          qz.push(z);
        }
  while (!qx.empty()) {
    const int x = qx.front(), y = qy.front(), z = qz.front();
    qx.pop();
    qy.pop();
    qz.pop();
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          const int nx = x + dx, ny = y + dy, nz = z + dz;
          if (nx < 0 || ny < 0 || nz < 0 || nx >= W || ny >= H || nz >= Z) continue;
          if (support ? (*support)[nz][ny][nx] == 0 : Start[nz][ny][nx] != 0) continue;
          const int k = (dx != 0) + (dy != 0) + (dz != 0);
          const int c = k == 1 ? 29 : k == 2 ? 41 : k == 3 ? 50 : 29;
          int& dn = D[nz][ny][nx];
          if (dn == kUnreached || dn > D[z][y][x] + c) {
            dn = D[z][y][x] + c;
            PX[nz][ny][nx] = PX[z][y][x];
            PY[nz][ny][nx] = PY[z][y][x];
            PZ[nz][ny][nx] = PZ[z][y][x];
            qx.push(nx);
            qy.push(ny);
            qz.push(nz);
          }
        }
  }
  if (normalisation)
    for (V2I& plane : D)
      for (VI& row : plane)
        for (int& v : row) v /= 29;
  return D;
}

// Least path sums by Dijkstra's algorithm over the elements of a W x H x Z
// box (Z = 1: 8 neighbours), from the elements where `start` holds and
// through those where `enter` holds; cost(k) is the cost of a step that
// changes k coordinates. Unreached elements get -1.
inline std::vector<long long> Dijkstra(int W, int H, int Z, const std::function<bool(int, int, int)>& start,
                                       const std::function<bool(int, int, int)>& enter,
                                       const std::function<long long(int)>& cost) {
  const auto index = [&](int x, int y, int z) { return (static_cast<size_t>(z) * H + y) * W + x; };
  std::vector<long long> dist(static_cast<size_t>(W) * H * Z, -1);
  using Item = std::pair<long long, size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (start(x, y, z)) {
          dist[index(x, y, z)] = 0;
          heap.push({0, index(x, y, z)});
        }
  const int zr = Z > 1 ? 1 : 0;
  while (!heap.empty()) {
    const auto [d, i] = heap.top();
    heap.pop();
    if (d != dist[i]) continue;
    const int x = static_cast<int>(i % W), y = static_cast<int>(i / W % H), z = static_cast<int>(i / W / H);
    for (int dz = -zr; dz <= zr; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy, nz = z + dz, k = (dx != 0) + (dy != 0) + (dz != 0);
          if (k == 0 || nx < 0 || ny < 0 || nz < 0 || nx >= W || ny >= H || nz >= Z) continue;
          if (!enter(nx, ny, nz)) continue;
          const size_t j = index(nx, ny, nz);
          if (dist[j] < 0 || dist[j] > d + cost(k)) {
            dist[j] = d + cost(k);
            heap.push({dist[j], j});
          }
        }
  }
  return dist;
}

// Propagation of start-pixel coordinates in 2-D (neighbours ny outer, nx
// inner), with the far value W * H and the squared differences in 64 bits.
inline V2D FifoEuclidean(const V2UC& Start, V2I& Px, V2I& Py) {
  const int W = GetW(Start), H = GetH(Start);
  V2D D = CreateV2D(W, H);
  Px = CreateV2I(W, H);
  Py = CreateV2I(W, H);
  std::queue<int> qx, qy;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (Start[y][x]) {
        D[y][x] = 0.0;
        Px[y][x] = x;
        Py[y][x] = y;
        qx.push(x);
        qy.push(y);
      } else {
        D[y][x] = static_cast<double>(static_cast<long long>(W) * H);
        Px[y][x] = Py[y][x] = -1;
      }
    }
  while (!qx.empty()) {
    const int x = qx.front(), y = qy.front();
    qx.pop();
    qy.pop();
    for (int ny = y - 1; ny <= y + 1; ++ny)
      for (int nx = x - 1; nx <= x + 1; ++nx) {
        if (nx < 0 || ny < 0 || nx >= W || ny >= H || Start[ny][nx]) continue;
        const long long ex = nx - Px[y][x], ey = ny - Py[y][x];
        const double d = std::sqrt(static_cast<double>(ex * ex + ey * ey));
        if (D[ny][nx] > d) {
          qx.push(nx);
          qy.push(ny);
          Px[ny][nx] = Px[y][x];
          Py[ny][nx] = Py[y][x];
          D[ny][nx] = d;
        }
      }
  }
  return D;
}

// The same in 3-D (nz outer, ny middle, nx inner; far value Z * W * H).
inline V3D FifoEuclidean(const V3UC& Start, V3I& Px, V3I& Py, V3I& Pz) {
  const int W = GetW(Start), H = GetH(Start), Z = GetZ(Start);
  V3D D = CreateV3D(W, H, Z);
  Px = Py = Pz = CreateV3I(W, H, Z);
  std::queue<int> qx, qy, qz;
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (Start[z][y][x]) {
          D[z][y][x] = 0.0;
          Px[z][y][x] = x;
          Py[z][y][x] = y;
          Pz[z][y][x] = z;
          qx.push(x);
          qy.push(y);
          qz.push(z);
        } else {
          D[z][y][x] = static_cast<double>(static_cast<long long>(Z) * W * H);
          Px[z][y][x] = Py[z][y][x] = Pz[z][y][x] = -1;
        }
      }
  while (!qx.empty()) {
    const int x = qx.front(), y = qy.front(), z = qz.front();
    qx.pop();
    qy.pop();
    qz.pop();
    for (int nz = z - 1; nz <= z + 1; ++nz)
      for (int ny = y - 1; ny <= y + 1; ++ny)
        for (int nx = x - 1; nx <= x + 1; ++nx) {
          if (nx < 0 || ny < 0 || nz < 0 || nx >= W || ny >= H || nz >= Z || Start[nz][ny][nx]) continue;
          const long long ex = nx - Px[z][y][x], ey = ny - Py[z][y][x], ez = nz - Pz[z][y][x];
          const double d = std::sqrt(static_cast<double>(ex * ex + ey * ey + ez * ez));
          if (D[nz][ny][nx] > d) {
            qx.push(nx);
            qy.push(ny);
            qz.push(nz);
            Px[nz][ny][nx] = Px[z][y][x];
            Py[nz][ny][nx] = Py[z][y][x];
            Pz[nz][ny][nx] = Pz[z][y][x];
            D[nz][ny][nx] = d;
          }
        }
  }
  return D;
}

// The FIFO propagation of the grey-weighted distance as it reads, with two
// coordinate queues.
template <class S>
V2D FifoGrey(const V2UC& Support, const std::vector<std::vector<S>>& Start, bool binaire) {
  const int W = GetW(Support), H = GetH(Support);
  V2D D = CreateV2D(W, H);
  std::queue<int> qx, qy;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) D[y][x] = Support[y][x] == 0 ? -1.0 : DBL_MAX;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Start[y][x]) {
        D[y][x] = binaire ? 0.0 : static_cast<double>(Start[y][x]) - 1.0;
        qx.push(x);
        qy.push(y);
      }
  while (!qx.empty()) {
    const int x = qx.front(), y = qy.front();
    qx.pop();
    qy.pop();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= W || ny >= H || Support[ny][nx] == 0) continue;
        const double g = static_cast<double>(Support[y][x]) - Support[ny][nx];
        const double c = D[y][x] + std::sqrt(g * g + ((dx != 0) + (dy != 0) == 1 ? 1.0 : 2.0));
        if (D[ny][nx] == DBL_MAX || D[ny][nx] > c) {
          D[ny][nx] = c;
          qx.push(nx);
          qy.push(ny);
        }
      }
  }
  return D;
}

}  // namespace tavrel::reference
