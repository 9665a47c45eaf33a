// The glow colour tables and their application to byte images.
#include "glow.h"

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
  // Blue, green and red are the first, second and third byte planes. The
  // planes are made aside, so that an output may also be the input.
  const auto apply = [&](const VUC& table) {
    V2UC plane = CreateV2UC(W, H);
    for (int y = 0; y < H; ++y) {
      const uint8_t* in = I[y].data();
      uint8_t* out = plane[y].data();
      for (int x = 0; x < W; ++x) out[x] = table[in[x]];
    }
    return plane;
  };
  V2UC blue = apply(B), green = apply(G), red = apply(R);
  TR = std::move(blue);
  TG = std::move(green);
  TB = std::move(red);
}

}  // namespace tavrel
