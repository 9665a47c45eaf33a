#include <tavrel/morphology/watershed.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tavrel {
namespace {

constexpr uint8_t F = 255;

// ---------------------------------------------------------------- the flooding, transliterated

// The flooding written out step by step, slowly and literally, on volumes
// (an image is a volume of one plane flooded with 8 neighbours): level
// numbers by an ordered set, an ordered map from level to stack, neighbours
// tested against the bounds. With the two mends: conflict resolution takes
// the last neighbour holding a basin code (a positive code), and a final
// breadth-first pass gives a basin to the pixels still without one.
struct Flooded {
  bool empty = true;  // no marker: no result
  V3UC lines;
  V3I codes;
  bool sealed = false;  // the final pass gave a basin to some pixel
};

struct P {
  int x, y, z;
};

Flooded TransliteratedFlooding(V3I G, V3I label, bool threeD) {
  const int Z = GetZ(G), H = GetH(G), W = GetW(G);
  Flooded r;
  std::vector<std::array<int, 3>> order;  // (dx, dy, dz) in the neighbourhood order
  for (int dz = threeD ? -1 : 0; dz <= (threeD ? 1 : 0); ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx || dy || dz) order.push_back({dx, dy, dz});
  auto neighbours = [&](P p) {
    std::vector<P> n;
    for (const auto& d : order) {
      const P q{p.x + d[0], p.y + d[1], p.z + d[2]};
      if (q.x >= 0 && q.y >= 0 && q.z >= 0 && q.x < W && q.y < H && q.z < Z) n.push_back(q);
    }
    return n;
  };
  auto g = [&](P p) -> int& { return G[p.z][p.y][p.x]; };
  auto lab = [&](P p) -> int& { return label[p.z][p.y][p.x]; };

  // Step 2: level numbers.
  std::set<int> values;
  for (const auto& plane : G)
    for (const auto& row : plane) values.insert(row.begin(), row.end());
  std::map<int, int> rank;
  for (int v : values) rank[v] = static_cast<int>(rank.size());
  for (auto& plane : G)
    for (auto& row : plane)
      for (int& v : row) v = rank[v];
  const int R = static_cast<int>(values.size());
  const int late = threeD ? R + 1 : R, conflict = late + 1;
  // Step 3: codes; negative labels and labels whose codes overflow are unlabelled.
  for (auto& plane : label)
    for (auto& row : plane)
      for (int& v : row) v = v > 0 && v <= 1073741823 ? 2 * v - 1 : 0;
  // Step 4.
  V3UC out = CreateV3UC(W, H, Z);
  std::map<int, std::vector<P>> fah;
  auto prochaine = [&](int N, int Nmax) {
    for (int l = N; l < Nmax; ++l)
      if (!fah[l].empty()) return l;
    return -1;
  };
  // Step 5.
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (label[z][y][x] != 0) fah[G[z][y][x]].push_back({x, y, z});
  // Step 6.
  int s = prochaine(0, conflict + 1);
  int f = s, w = 1;
  if (s == -1) return r;
  // Step 7.
  for (;;) {
    if (f >= late && fah[late].empty()) break;
    const P p = fah[s].back();
    fah[s].pop_back();
    if (lab(p) == -1) {
      g(p) = f;
    } else {
      lab(p) += 1;
      for (const P q : neighbours(p)) {
        if (lab(q) == 0) {
          lab(q) = lab(p) - 1;
          if (g(q) > f) {
            fah[g(q)].push_back(q);
          } else {
            fah[late].push_back(q);
            g(q) = late + w;
          }
        } else if (lab(q) > 0 && lab(q) % 2 == 1 && lab(q) != lab(p) - 1) {
          if (g(q) == g(p)) {
            out[q.z][q.y][q.x] = F;
          } else {
            lab(q) = -1;
            fah[conflict].push_back(q);
          }
        }
      }
      if (w > 1) g(p) = f;
    }
    if (fah[s].empty()) {
      if (s == late || fah[late].empty()) {
        f = prochaine(f, conflict + 1);
        s = f;
        w = 1;
        if (f == -1) f = late;
      } else {
        f = f + 1;
        s = late;
        w = w + 1;
      }
    }
  }
  // Step 8, mended.
  while (!fah[conflict].empty()) {
    const P p = fah[conflict].back();
    fah[conflict].pop_back();
    out[p.z][p.y][p.x] = F;
    for (const P q : neighbours(p))
      if (lab(q) > 0) lab(p) = lab(q);
  }
  // Final pass.
  std::deque<P> queue;
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (label[z][y][x] > 0) queue.push_back({x, y, z});
  while (!queue.empty()) {
    const P p = queue.front();
    queue.pop_front();
    for (const P q : neighbours(p))
      if (lab(q) == 0 || lab(q) == -1) {
        lab(q) = lab(p) % 2 ? lab(p) + 1 : lab(p);
        r.sealed = true;
        queue.push_back(q);
      }
  }
  r.empty = false;
  r.lines = out;
  r.codes = label;
  return r;
}

Flooded Transliterated(const V2I& G, const V2I& label) {
  return TransliteratedFlooding(V3I{G}, V3I{label}, false);
}

// ---------------------------------------------------------------- helpers

V2I Row(std::initializer_list<int> v) { return V2I{VI(v)}; }

V2I EndMarkers(int W) {
  V2I m = CreateV2I(W, 1);
  m[0][0] = 1;
  m[0][W - 1] = 2;
  return m;
}

VI LinePixels(const V2UC& lines) {
  VI xs;
  for (int y = 0; y < GetH(lines); ++y)
    for (int x = 0; x < GetW(lines); ++x)
      if (lines[y][x] == F) xs.push_back(y * GetW(lines) + x);
  return xs;
}

template <class T>
V2UC ToBytes(const std::vector<std::vector<T>>& im) {
  V2UC out;
  for (const auto& row : im) out.push_back(VUC(row.begin(), row.end()));
  return out;
}

// ---------------------------------------------------------------- worked examples

struct RowCase {
  std::string name;
  V2I relief;
  VI lines;   // x of the line pixels
  VI basins;  // decoded markers
  friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

class WatershedRows : public testing::TestWithParam<RowCase> {};

TEST_P(WatershedRows, DrawsTheLineAndLabelsEveryPixel) {
  const RowCase& c = GetParam();
  const int W = GetW(c.relief);
  V2I codes = EndMarkers(W);
  const V2UC lines = LPE(c.relief, codes);
  EXPECT_EQ(LinePixels(lines), c.lines);
  VI decoded;
  for (int v : codes[0]) decoded.push_back((v + 1) / 2);
  EXPECT_EQ(decoded, c.basins);
  // Every settled code is even.
  for (int v : codes[0]) EXPECT_EQ(v % 2, 0);
  // The byte overload decodes the same basins.
  V2UC bytes = ToBytes(EndMarkers(W));
  EXPECT_EQ(LPE(ToBytes(c.relief), bytes), lines);
  EXPECT_EQ(bytes, ToBytes(V2I{c.basins}));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, WatershedRows,
    testing::Values(
        RowCase{"crest between two slopes", Row({0, 1, 2, 3, 2, 1, 0}), {3}, {1, 1, 1, 2, 2, 2, 2}},
        RowCase{"crest flagged as a conflict", Row({0, 1, 2, 1, 0}), {2}, {1, 1, 2, 2, 2}},
        RowCase{"flat top of two pixels", Row({0, 1, 1, 0}), {2}, {1, 1, 2, 2}},
        RowCase{"inner hollow flooded late", Row({0, 1, 0, 0, 1, 0}), {2}, {1, 1, 1, 2, 2, 2}},
        RowCase{"flat row", Row({2, 2, 2, 2, 2}), {3}, {1, 1, 1, 2, 2}}),
    [](const testing::TestParamInfo<RowCase>& info) {
      std::string s;
      for (char ch : info.param.name) s += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return s;
    });

TEST(Watershed, SingleMarkerTakesEveryPixelWithoutLine) {
  const V2UC relief{{3, 1, 4}, {1, 5, 9}, {2, 6, 5}};
  V2UC marker = CreateV2UC(3, 3);
  marker[1][1] = 7;
  EXPECT_EQ(LPE(relief, marker), CreateV2UC(3, 3));
  EXPECT_EQ(marker, V2UC(3, VUC(3, 7)));
}

TEST(Watershed, NoMarkerGivesNoRowsAndLeavesMarkersAlone) {
  const V2UC relief{{3, 1}, {4, 1}};
  V2UC bytes = CreateV2UC(2, 2);
  EXPECT_TRUE(LPE(relief, bytes).empty());
  EXPECT_EQ(bytes, CreateV2UC(2, 2));
  // Negative markers count as unlabelled.
  V2I ints{{0, -4}, {-1, 0}};
  const V2I before = ints;
  EXPECT_TRUE(LPE(V2I{{3, 1}, {4, 1}}, ints).empty());
  EXPECT_EQ(ints, before);
  EXPECT_TRUE(LPE(relief, ints).empty());
  EXPECT_TRUE(LPE(V2D{{3, 1}, {4, 1}}, ints).empty());
  EXPECT_EQ(ints, before);
  V3I volume(2, V2I(2, VI(2, 0)));
  EXPECT_TRUE(LPE(V3I(2, V2I(2, VI(2, 5))), volume).empty());
  V3UC volumeBytes(2, V2UC(2, VUC(2, 0)));
  EXPECT_TRUE(LPE(V3UC(2, V2UC(2, VUC(2, 5))), volumeBytes).empty());
  EXPECT_TRUE(LPE(V3D(2, V2D(2, VD(2, 5))), volumeBytes).empty());
}

TEST(Watershed, MismatchedOrRaggedSizesGiveTheStatedFallbacks) {
  const V2UC relief{{3, 1, 2}, {4, 1, 2}};
  const V2UC smaller{{1, 0}, {0, 2}};
  const V2UC ragged{{1, 0, 0}, {0, 2}};
  for (const V2UC& m : {smaller, ragged, V2UC{{1, 0, 2}}}) {
    V2UC bytes = m;
    EXPECT_EQ(LPE(relief, bytes), m);
    EXPECT_EQ(bytes, m);
    EXPECT_EQ(LPE(V2I{{3, 1, 2}, {4, 1, 2}}, bytes), m);
    V2I ints(m.size());
    for (size_t y = 0; y < m.size(); ++y) ints[y] = VI(m[y].begin(), m[y].end());
    const V2I before = ints;
    EXPECT_TRUE(LPE(relief, ints).empty());
    EXPECT_TRUE(LPE(V2D{{3, 1, 2}, {4, 1, 2}}, ints).empty());
    EXPECT_TRUE(LPE(V2I{{3, 1, 2}, {4, 1, 2}}, ints).empty());
    EXPECT_EQ(ints, before);
  }
  // A ragged relief, and images without pixels.
  V2I ints{{1, 0, 0}, {0, 0, 2}};
  EXPECT_TRUE(LPE(V2I{{3, 1, 2}, {4, 1}}, ints).empty());
  V2I none;
  EXPECT_TRUE(LPE(V2I{}, none).empty());
  V2I emptyRows(3);
  EXPECT_TRUE(LPE(V2I(3), emptyRows).empty());
  // Volumes: planes, rows and widths.
  const V3UC cube(2, V2UC(2, VUC(2, 1)));
  V3UC fewerPlanes(1, V2UC(2, VUC(2, 1)));
  EXPECT_EQ(LPE(cube, fewerPlanes), fewerPlanes);
  V3UC raggedPlane{V2UC(2, VUC(2, 1)), V2UC(1, VUC(2, 1))};
  EXPECT_EQ(LPE(cube, raggedPlane), raggedPlane);
  EXPECT_TRUE(LPE(V3D(2, V2D(2, VD(2, 1))), fewerPlanes).empty());
  V3I narrow(2, V2I(2, VI(1, 1)));
  EXPECT_TRUE(LPE(V3I(2, V2I(2, VI(2, 1))), narrow).empty());
  EXPECT_EQ(narrow, V3I(2, V2I(2, VI(1, 1))));
}

TEST(Watershed, BasinLabelled255ThroughTheByteMarkerOverloads) {
  const V2UC relief{{0, 1, 2, 1, 0}};
  V2UC bytes{{255, 0, 0, 0, 3}};
  LPE(relief, bytes);
  EXPECT_EQ(bytes, (V2UC{{255, 255, 3, 3, 3}}));
  V2UC mod{{255, 0, 0, 0, 3}};
  LPE(V2I{{0, 1, 2, 1, 0}}, mod);
  EXPECT_EQ(mod, (V2UC{{0, 0, 3, 3, 3}}));
}

TEST(Watershed, NegativeReliefAndOutOfRangeMarkersStayInBounds) {
  // The levels of -7 < -1 < 0 < 2 are the same as those of 0 < 1 < 2 < 3.
  V2I a{{1, 0, 0, 0, 2}}, b = a;
  const V2UC lines = LPE(V2I{{-7, -1, 2, 0, -7}}, a);
  EXPECT_EQ(lines, LPE(V2I{{0, 1, 3, 2, 0}}, b));
  EXPECT_EQ(a, b);
  // INT_MIN, INT_MAX and labels whose codes would overflow are unlabelled.
  V2I m{{INT_MIN, 1, INT_MAX, 1073741824, 1073741823}};
  LPE(V2I{{5, 5, 5, 5, 5}}, m);
  for (int v : m[0]) EXPECT_TRUE(v == 2 || v == 2147483646) << v;
  EXPECT_EQ(m[0][4], 2147483646);
  // Double reliefs: truncated toward zero, saturated, NaN as 0.
  V2I d1{{1, 0, 0, 0, 2}}, d2 = d1;
  LPE(V2D{{-0.5, 0.9, 1e300, std::nan(""), -1e300}}, d1);
  LPE(V2I{{0, 0, INT_MAX, 0, INT_MIN}}, d2);
  EXPECT_EQ(d1, d2);
}

// Markers lying above the level at which a neighbouring basin floods are
// claimed by it as conflict pixels, which never expand. Here marker 1 is a
// ring at 5 around a hollow at 0, and basin 2 floods the outer ring at 0: the
// ring becomes a closed ring of conflict pixels that seals the hollow off.
// The flooding alone leaves the hollow untouched; conflict resolution would
// copy its label 0 into the ring pixels, whose last neighbour it is, and
// leave both without a basin. Instead the ring takes basin 2 from the outer
// ring, and the final pass gives the hollow the basin of the ring pixel that
// reaches it first. The same on one row: the claimed marker 1 seals off the
// pixel to its right.
TEST(Watershed, PixelsSealedOffByConflictPixelsGetABasin) {
  const V2I relief{
      {0, 0, 0, 0, 0}, {0, 5, 5, 5, 0}, {0, 5, 0, 5, 0}, {0, 5, 5, 5, 0}, {0, 0, 0, 0, 0},
  };
  const V2I markers{
      {2, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 0, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0},
  };
  const V2UC ring{
      {0, 0, 0, 0, 0}, {0, F, F, F, 0}, {0, F, 0, F, 0}, {0, F, F, F, 0}, {0, 0, 0, 0, 0},
  };
  V2I codes = markers;
  EXPECT_EQ(LPE(relief, codes), ring);
  EXPECT_EQ(codes, V2I(5, VI(5, 4)));
  const Flooded ref = Transliterated(relief, markers);
  EXPECT_TRUE(ref.sealed);
  EXPECT_EQ(ref.lines[0], ring);

  // In three dimensions: the 26 voxels around the centre of a 5 x 5 x 5
  // volume form the shell of marker 1.
  V3I volume(5, V2I(5, VI(5, 0))), volumeMarkers = volume;
  volumeMarkers[0][0][0] = 2;
  for (int z = 1; z <= 3; ++z)
    for (int y = 1; y <= 3; ++y)
      for (int x = 1; x <= 3; ++x)
        if (z != 2 || y != 2 || x != 2) volume[z][y][x] = 5, volumeMarkers[z][y][x] = 1;
  V3I volumeCodes = volumeMarkers;
  const V3UC shell = LPE(volume, volumeCodes);
  const Flooded volumeRef = TransliteratedFlooding(volume, volumeMarkers, true);
  EXPECT_TRUE(volumeRef.sealed);
  EXPECT_EQ(shell, volumeRef.lines);
  EXPECT_EQ(volumeCodes, V3I(5, V2I(5, VI(5, 4))));
  EXPECT_EQ(shell[2][2][2], 0);
  EXPECT_EQ(shell[1][1][1], F);

  V2UC row{{2, 1, 0}};
  EXPECT_EQ(LPE(V2UC{{0, 6, 0}}, row), (V2UC{{0, F, 0}}));
  EXPECT_EQ(row, (V2UC{{2, 2, 2}}));
}

// ---------------------------------------------------------------- the hierarchical queue

TEST(HierarchicalQueue, ServesLevelsLastInFirstOutWithinTheirLimits) {
  // Relief levels 0..2 of 2, 1 and 2 pixels, late level 3, conflict level 4.
  FAH fah({2, 1, 2}, 3, 5);
  EXPECT_EQ(ProchaineF(fah, 0, 5), -1);
  EXPECT_TRUE(fah.Push(2, 20));
  EXPECT_TRUE(fah.Push(2, 21));
  EXPECT_FALSE(fah.Push(2, 22));  // level 2 holds two positions at most
  EXPECT_TRUE(fah.Push(0, 1));
  EXPECT_TRUE(fah.Push(4, 40));
  EXPECT_FALSE(fah.Push(5, 50));
  EXPECT_FALSE(fah.Push(-1, 50));
  EXPECT_EQ(ProchaineF(fah, 0, 5), 0);
  EXPECT_EQ(ProchaineF(fah, 1, 5), 2);
  EXPECT_EQ(ProchaineF(fah, 3, 5), 4);
  EXPECT_EQ(ProchaineF(fah, 3, 4), -1);
  EXPECT_EQ(ProchaineF(fah, 4, 4), -1);
  EXPECT_EQ(ProchaineF(fah, -3, 1), 0);
  // The late level uses the room of level 0 once level 0 has room to spare:
  // level 0 holds one position of two, so one late position fits.
  EXPECT_TRUE(fah.Push(3, 30));
  EXPECT_FALSE(fah.Push(3, 31));
  EXPECT_EQ(fah.Pop(0), 1u);
  EXPECT_TRUE(fah.Push(3, 31));
  EXPECT_TRUE(fah.Push(3, 32));  // levels 0 and 1 are empty: three slots below level 2
  EXPECT_FALSE(fah.Push(3, 33));
  EXPECT_FALSE(fah.Push(1, 10));  // level 1's slot holds a late position
  EXPECT_EQ(fah.Pop(3), 32u);
  EXPECT_EQ(fah.Pop(3), 31u);
  EXPECT_EQ(fah.Pop(3), 30u);
  EXPECT_EQ(fah.Pop(3), FAH::kNone);
  EXPECT_EQ(fah.Pop(2), 21u);
  EXPECT_EQ(fah.Pop(2), 20u);
  EXPECT_EQ(fah.Pop(4), 40u);
  EXPECT_EQ(fah.Pop(1), FAH::kNone);
  EXPECT_EQ(ProchaineF(fah, 0, 5), -1);
}

// Serve is Pop and Peek in a loop: the same positions and look-aheads in the
// same order, and the same queue after it, while the visit pushes onto the
// served level and others (refused pushes included). Run on copies of one
// random queue, which also checks that a copy holds what the original holds.
TEST(HierarchicalQueue, ServeVisitsWhatPopAndPeekGive) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 300; ++round) {
    // Relief levels 0..3, late level 4, levels 5 and 6 of their own.
    std::vector<uint32_t> counts(4);
    for (uint32_t& c : counts) c = rng() % 7;
    FAH original(counts, 4, 7);
    for (int k = 0; k < 14; ++k) original.Push(static_cast<int>(rng() % 7), rng() % 1000);
    const int level = static_cast<int>(rng() % 8);  // 7 does not exist
    const uint32_t depth = rng() % 4;
    const uint32_t salt = rng();
    // Pushes decided by the position alone, so that both sides push alike.
    auto pushes = [salt](FAH& q, uint32_t p) {
      const uint32_t h = (p ^ salt) * 2654435761u;
      if (p >= 2000 || h % 3 == 0) return;
      q.Push(static_cast<int>((h >> 8) % 7), p + 1000);
    };
    FAH served = original, popped = original;
    std::vector<std::pair<uint32_t, uint32_t>> byServe, byPop;
    served.Serve(level, depth, [&](uint32_t p, uint32_t ahead) {
      byServe.emplace_back(p, ahead);
      pushes(served, p);
    });
    for (uint32_t p; (p = popped.Pop(level)) != FAH::kNone;) {
      byPop.emplace_back(p, popped.Peek(level, depth));
      pushes(popped, p);
    }
    ASSERT_EQ(byServe, byPop) << "round " << round << ", level " << level;
    for (int l = 0; l < 8; ++l)
      for (uint32_t p; (p = popped.Pop(l)) != FAH::kNone;) ASSERT_EQ(served.Pop(l), p) << "round " << round;
    for (int l = 0; l < 8; ++l) EXPECT_TRUE(served.Empty(l));
    EXPECT_TRUE(original.Empty(7));
  }
}

// ---------------------------------------------------------------- random comparisons

// A random relief of a few levels (plateaus and ties), some of them negative.
V3I RandomRelief(std::mt19937& rng, int W, int H, int Z, int levels) {
  std::uniform_int_distribution<int> pick(-1, levels - 2);
  V3I G(Z, V2I(H, VI(W)));
  for (auto& plane : G)
    for (auto& row : plane)
      for (int& v : row) v = pick(rng) * 3;
  return G;
}

// Random markers: a few pixels with labels 1..labels (repeated labels and
// touching markers included), now and then a negative one.
V3I RandomMarkers(std::mt19937& rng, int W, int H, int Z, int count, int labels) {
  V3I m(Z, V2I(H, VI(W, 0)));
  std::uniform_int_distribution<int> x(0, W - 1), y(0, H - 1), z(0, Z - 1), l(1, labels), neg(0, 9);
  for (int k = 0; k < count; ++k) m[z(rng)][y(rng)][x(rng)] = neg(rng) == 0 ? -l(rng) : l(rng);
  return m;
}

TEST(Watershed, MatchesTheTransliteratedFloodingOnRandomImages) {
  std::mt19937 rng(16041);
  int sealed = 0;
  for (int i = 0; i < 400; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 14)(rng);
    const int H = std::uniform_int_distribution<int>(1, 14)(rng);
    const V2I G = RandomRelief(rng, W, H, 1, std::uniform_int_distribution<int>(1, 6)(rng))[0];
    const int count = std::uniform_int_distribution<int>(0, 1 + W * H / 6)(rng);
    V2I M = RandomMarkers(rng, W, H, 1, count, std::uniform_int_distribution<int>(1, 5)(rng))[0];
    // Every other image with labels beyond 16383, whose codes need 4 bytes.
    if (i % 2)
      for (VI& row : M)
        for (int& v : row) v = v > 0 ? v + 1073741818 - 5 * (v % 3) * 100000000 : v;
    const Flooded ref = Transliterated(G, M);
    V2I codes = M;
    const V2UC lines = LPE(G, codes);
    if (ref.empty) {
      ASSERT_TRUE(lines.empty()) << "image " << i;
      ASSERT_EQ(codes, M) << "image " << i;
      continue;
    }
    sealed += ref.sealed;
    ASSERT_EQ(lines, ref.lines[0]) << "image " << i;
    ASSERT_EQ(codes, ref.codes[0]) << "image " << i;
  }
  EXPECT_GT(sealed, 0);  // the random images exercise the final pass too
}

TEST(Watershed, VolumesMatchTheTransliteratedFlooding) {
  std::mt19937 rng(16042);
  for (int i = 0; i < 150; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 7)(rng);
    const int H = std::uniform_int_distribution<int>(1, 7)(rng);
    const int Z = std::uniform_int_distribution<int>(1, 6)(rng);
    const V3I G = RandomRelief(rng, W, H, Z, std::uniform_int_distribution<int>(1, 6)(rng));
    const int count = std::uniform_int_distribution<int>(0, 1 + W * H * Z / 8)(rng);
    V3I M = RandomMarkers(rng, W, H, Z, count, std::uniform_int_distribution<int>(1, 5)(rng));
    if (i % 2)
      for (auto& plane : M)
        for (VI& row : plane)
          for (int& v : row) v = v > 0 ? v + 20000 : v;
    const Flooded ref = TransliteratedFlooding(G, M, true);
    V3I codes = M;
    const V3UC lines = LPE(G, codes);
    if (ref.empty) {
      ASSERT_TRUE(lines.empty()) << "volume " << i;
      continue;
    }
    ASSERT_EQ(lines, ref.lines) << "volume " << i;
    ASSERT_EQ(codes, ref.codes) << "volume " << i;
  }
}

// Markers on whole regional-minimum plateaus (found by flood fill), one label
// per plateau, some plateaus left unmarked.
V3I MarkersOnMinima(std::mt19937& rng, const V3I& G, bool threeD, int labels) {
  const int Z = GetZ(G), H = GetH(G), W = GetW(G);
  V3I m(Z, V2I(H, VI(W, 0)));
  std::vector<std::vector<std::vector<bool>>> seen(Z,
                                                   std::vector<std::vector<bool>>(H, std::vector<bool>(W)));
  std::uniform_int_distribution<int> label(0, labels);
  for (int z0 = 0; z0 < Z; ++z0)
    for (int y0 = 0; y0 < H; ++y0)
      for (int x0 = 0; x0 < W; ++x0) {
        if (seen[z0][y0][x0]) continue;
        const int v = G[z0][y0][x0];
        std::vector<P> plateau{{x0, y0, z0}};
        seen[z0][y0][x0] = true;
        bool minimum = true;
        for (size_t i = 0; i < plateau.size(); ++i)
          for (int dz = threeD ? -1 : 0; dz <= (threeD ? 1 : 0); ++dz)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                const P q{plateau[i].x + dx, plateau[i].y + dy, plateau[i].z + dz};
                if (q.x < 0 || q.y < 0 || q.z < 0 || q.x >= W || q.y >= H || q.z >= Z) continue;
                if (G[q.z][q.y][q.x] < v) minimum = false;
                if (G[q.z][q.y][q.x] == v && !seen[q.z][q.y][q.x]) {
                  seen[q.z][q.y][q.x] = true;
                  plateau.push_back(q);
                }
              }
        const int l = label(rng);
        if (minimum && l > 0)
          for (const P& p : plateau) m[p.z][p.y][p.x] = l;
      }
  return m;
}

TEST(Watershed, MarkersOnRegionalMinimaKeepTheirBasinsAndLinesSeparateBasins) {
  std::mt19937 rng(16044);
  for (int i = 0; i < 300; ++i) {
    const bool threeD = i % 3 == 2;
    const int W = std::uniform_int_distribution<int>(1, threeD ? 7 : 16)(rng);
    const int H = std::uniform_int_distribution<int>(1, threeD ? 7 : 16)(rng);
    const int Z = threeD ? std::uniform_int_distribution<int>(1, 6)(rng) : 1;
    const V3I G = RandomRelief(rng, W, H, Z, std::uniform_int_distribution<int>(2, 8)(rng));
    const V3I M = MarkersOnMinima(rng, G, threeD, 4);
    V3I codes = M;
    V3UC lines;
    if (threeD) {
      lines = LPE(G, codes);
    } else {
      lines = {LPE(G[0], codes[0])};
      if (lines[0].empty()) lines.clear();
    }
    if (lines.empty()) continue;  // no plateau drew a label
    for (int z = 0; z < Z; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const int c = codes[z][y][x];
          ASSERT_TRUE(c > 0 && c % 2 == 0) << "every pixel carries a basin, image " << i;
          if (M[z][y][x] > 0) {
            ASSERT_EQ(c, 2 * M[z][y][x]) << "a marker keeps its basin, image " << i;
          }
          if (lines[z][y][x] != F) continue;
          std::set<int> basins;
          for (int dz = threeD ? -1 : 0; dz <= (threeD ? 1 : 0); ++dz)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy, zz = z + dz;
                if ((dx || dy || dz) && xx >= 0 && yy >= 0 && zz >= 0 && xx < W && yy < H && zz < Z)
                  basins.insert(codes[zz][yy][xx]);
              }
          ASSERT_GE(basins.size(), 2u) << "a line pixel separates basins, image " << i;
        }
  }
}

// More distinct levels than 2-byte levels hold: every pixel its own value.
TEST(Watershed, ManyLevelsMatchTheTransliteratedFlooding) {
  std::mt19937 rng(16045);
  const int W = 200, H = 180;
  V2I G(H, VI(W));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      G[y][x] = static_cast<int>((static_cast<long long>(y * W + x) * 7919) % 100003) - 50000;
  const V2I M = RandomMarkers(rng, W, H, 1, 60, 9)[0];
  V2I codes = M;
  const V2UC lines = LPE(G, codes);
  const Flooded ref = Transliterated(G, M);
  ASSERT_FALSE(ref.empty);
  EXPECT_EQ(lines, ref.lines[0]);
  EXPECT_EQ(codes, ref.codes[0]);
}

// The overloads only convert: bytes, doubles and decoded markers give what
// the int cores give.
TEST(Watershed, OverloadsAgreeWithTheIntCores) {
  std::mt19937 rng(16043);
  for (int i = 0; i < 100; ++i) {
    const int W = std::uniform_int_distribution<int>(1, 9)(rng);
    const int H = std::uniform_int_distribution<int>(1, 9)(rng);
    const int Z = std::uniform_int_distribution<int>(1, 4)(rng);
    V3I G = RandomRelief(rng, W, H, Z, 5);
    for (auto& plane : G)
      for (auto& row : plane)
        for (int& v : row) v += 3;  // 0 .. 12, bytes
    V3I M = RandomMarkers(rng, W, H, Z, 1 + W * H * Z / 8, 300);
    for (auto& plane : M)
      for (auto& row : plane)
        for (int& v : row) v = std::abs(v) % 256;
    // Two dimensions, plane 0.
    V2I codes = M[0];
    const V2UC lines = LPE(G[0], codes);
    auto decoded = [&](int mod) {
      V2UC d;
      for (const VI& row : codes) {
        d.push_back({});
        for (int c : row) d.back().push_back(static_cast<uint8_t>(((c + 1) / 2) % mod));
      }
      return d;
    };
    V2UC bytes = ToBytes(M[0]);
    ASSERT_EQ(LPE(ToBytes(G[0]), bytes), lines) << i;
    if (!lines.empty()) {
      ASSERT_EQ(bytes, decoded(256)) << i;
    }
    V2UC mod = ToBytes(M[0]);
    ASSERT_EQ(LPE(G[0], mod), lines) << i;
    if (!lines.empty()) {
      ASSERT_EQ(mod, decoded(255)) << i;
    }
    V2I fromBytes = M[0], fromDoubles = M[0];
    ASSERT_EQ(LPE(ToBytes(G[0]), fromBytes), lines) << i;
    V2D real;
    for (const VI& row : G[0]) {
      real.push_back({});
      for (int v : row) real.back().push_back(v + (v % 2 ? 0.75 : 0.25));
    }
    ASSERT_EQ(LPE(real, fromDoubles), lines) << i;
    if (!lines.empty()) {
      ASSERT_EQ(fromBytes, codes) << i;
      ASSERT_EQ(fromDoubles, codes) << i;
    }
    // Three dimensions.
    V3I vcodes = M;
    const V3UC vlines = LPE(G, vcodes);
    V3UC vbytes, vrelief;
    V3D vreal;
    for (int z = 0; z < Z; ++z) {
      vbytes.push_back(ToBytes(M[z]));
      vrelief.push_back(ToBytes(G[z]));
      vreal.push_back({});
      for (const VI& row : G[z]) vreal.back().push_back(VD(row.begin(), row.end()));
    }
    V3UC vbytes2 = vbytes;
    ASSERT_EQ(LPE(vrelief, vbytes), vlines) << i;
    ASSERT_EQ(LPE(vreal, vbytes2), vlines) << i;
    if (!vlines.empty()) {
      for (int z = 0; z < Z; ++z)
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) ASSERT_EQ(vbytes[z][y][x], (vcodes[z][y][x] + 1) / 2 % 256) << i;
      ASSERT_EQ(vbytes2, vbytes) << i;
    }
  }
}

}  // namespace
}  // namespace tavrel
