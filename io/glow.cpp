// The glow colour tables and their application to byte images.
#include "glow.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "detail/planes.h"

namespace tavrel {

void CreateLUTGlow(VUC& R, VUC& G, VUC& B) {
  R.assign(256, 0);
  G.assign(256, 0);
  B.assign(256, 0);
  // Red held at 225 while green rises to meet it at 150; then all three
  // climb together to white.
  for (int i = 0; i < 150; ++i) {
    R[i] = 225;
    G[i] = static_cast<uint8_t>((225 * i) / 150);
    B[i] = static_cast<uint8_t>(i / 2);
  }
  for (int i = 150; i < 256; ++i) {
    R[i] = G[i] = static_cast<uint8_t>(225 + (30 * (i - 150)) / 105);
    B[i] = static_cast<uint8_t>(75 + (180 * (i - 150)) / 105);
  }
}

void CreateLUTInvGlow(VUC& R, VUC& G, VUC& B) {
  VUC r, g, b;
  CreateLUTGlow(r, g, b);
  R.assign(r.rbegin(), r.rend());
  G.assign(g.rbegin(), g.rend());
  B.assign(b.rbegin(), b.rend());
}

void ApplyLUT(const V2UC& I, const VUC& R, const VUC& G, const VUC& B, V2UC& TR, V2UC& TG, V2UC& TB) {
  const int W = GetW(I);
  const int H = GetH(I);
  if (R.size() < 256 || G.size() < 256 || B.size() < 256 || W == 0 || detail::HasShortRow(I, W)) {
    TR.clear();
    TG.clear();
    TB.clear();
    return;
  }
  // Blue, green and red are the first, second and third byte planes. One
  // pass per row reads each grey value once and writes the three planes; the
  // tables are read through plain pointers (stores through the output's byte
  // pointers could otherwise alias the vectors and reload them every pixel).
  // The planes are made aside, so that an output may also be the input.
  const uint8_t* tb = B.data();
  const uint8_t* tg = G.data();
  const uint8_t* tr = R.data();
  V2UC blue(H), green(H), red(H);
  for (int y = 0; y < H; ++y) {
    const uint8_t* in = I[y].data();
    blue[y].resize(W);
    green[y].resize(W);
    red[y].resize(W);
    uint8_t* ob = blue[y].data();
    uint8_t* og = green[y].data();
    uint8_t* orr = red[y].data();
    // Eight pixels at a time: one load of their grey values, and one store
    // of their eight table entries per plane.
    int x = 0;
    for (; x + 8 <= W; x += 8) {
      uint64_t v, b = 0, g = 0, r = 0;
      std::memcpy(&v, in + x, 8);
      for (int k = 0; k < 8; ++k) {
        const unsigned i = static_cast<unsigned>(v >> (8 * k)) & 0xFF;
        b |= uint64_t{tb[i]} << (8 * k);
        g |= uint64_t{tg[i]} << (8 * k);
        r |= uint64_t{tr[i]} << (8 * k);
      }
      std::memcpy(ob + x, &b, 8);
      std::memcpy(og + x, &g, 8);
      std::memcpy(orr + x, &r, 8);
    }
    for (; x < W; ++x) {
      const uint8_t v = in[x];
      ob[x] = tb[v];
      og[x] = tg[v];
      orr[x] = tr[v];
    }
  }
  TR = std::move(blue);
  TG = std::move(green);
  TB = std::move(red);
}

}  // namespace tavrel
