#include <tavrel/intensity/histograms.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <new>
#include <numeric>
#include <random>

#include <tavrel/intensity/detail/thresholds.h>
#include "support/strided_buffer.h"

namespace tavrel {
namespace {

VI Counts(std::map<int, int> nonzero, int size = 256) {
  VI h(size, 0);
  for (auto [g, c] : nonzero) h[g] = c;
  return h;
}

TEST(Histo, CountsEveryPixelOfImagesAndVolumes) {
  EXPECT_EQ(Histo(V2UC{{0, 0, 255}, {7, 0, 7}}), Counts({{0, 3}, {7, 2}, {255, 1}}));
  EXPECT_EQ(Histo(V3UC{{{1, 2}}, {{2, 2}}}), Counts({{1, 1}, {2, 3}}));
  // A long run of one value goes through every sub-counter.
  EXPECT_EQ(Histo(V2UC(3, VUC(13, 9))), Counts({{9, 39}}));
}

TEST(Histo, EmptyAndRaggedImagesCountOnlyExistingPixelsInsideTheWidth) {
  EXPECT_EQ(Histo(V2UC{}), Counts({}));
  EXPECT_EQ(Histo(V3UC{}), Counts({}));
  EXPECT_EQ(Histo(V2UC{{1, 1}, {2}, {3, 3, 3}}), Counts({{1, 2}, {2, 1}, {3, 2}}));
}

TEST(Histo16bits, CountsOnlyValuesFrom0To65535) {
  EXPECT_EQ(Histo16bits(V2I{{-1, 0, 65535}, {65536, 300, 0}}), Counts({{0, 2}, {300, 1}, {65535, 1}}, 65536));
}

TEST(HistoColour, CountsTruncatedGreyAndEachChannel) {
  const V2UC R = {{255, 1}}, G = {{255, 1}}, B = {{254, 0}};
  VI HH, HR, HG, HB;
  ASSERT_TRUE(Histo(R, G, B, HH, HR, HG, HB));
  EXPECT_EQ(HH, Counts({{254, 1}, {0, 1}}));
  EXPECT_EQ(HR, Counts({{255, 1}, {1, 1}}));
  EXPECT_EQ(HG, Counts({{255, 1}, {1, 1}}));
  EXPECT_EQ(HB, Counts({{254, 1}, {0, 1}}));
  EXPECT_EQ(Histo(R, G, B), HH);
}

TEST(HistoColour, SizeMismatchGivesEmptyOrFalseAndLeavesOutputs) {
  const V2UC ok = CreateV2UC(3, 2);
  for (const V2UC& bad : {CreateV2UC(2, 2), CreateV2UC(3, 1), V2UC{}}) {
    for (int which = 0; which < 2; ++which) {
      const V2UC& G = which == 0 ? bad : ok;
      const V2UC& B = which == 0 ? ok : bad;
      EXPECT_EQ(Histo(ok, G, B), VI{});
      VI HH{1}, HR{2}, HG{3}, HB{4};
      EXPECT_FALSE(Histo(ok, G, B, HH, HR, HG, HB));
      EXPECT_EQ(HH, VI{1});
      EXPECT_EQ(HB, VI{4});
    }
  }
}

// One row of all 256 grey values, so every class boundary is visible.
const V2UC kRamp = [] {
  V2UC im(1, VUC(256));
  std::iota(im[0].begin(), im[0].end(), 0);
  return im;
}();

// Level of v in Thr(kRamp, ...) given as (first value of a run, level) pairs.
VUC Runs(std::vector<std::pair<int, int>> runs) {
  VUC r(256);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const int end = k + 1 < runs.size() ? runs[k + 1].first : 256;
    for (int v = runs[k].first; v < end; ++v) r[v] = static_cast<uint8_t>(runs[k].second);
  }
  return r;
}

struct FixedCase {
  const char* name;
  VI s;
  VUC expected;
};

TEST(Thr, FixedLevelsFollowTheClassesOfTheSortedList) {
  const std::vector<FixedCase> cases = {
      {"one threshold, at or above", {128}, Runs({{0, 0}, {128, 255}})},
      {"zero selects everything", {0}, Runs({{0, 255}})},
      {"unsorted pair", {200, 100}, Runs({{0, 0}, {100, 128}, {200, 255}})},
      {"three thresholds", {10, 20, 30}, Runs({{0, 0}, {10, 85}, {20, 170}, {30, 255}})},
      {"duplicate leaves an empty class", {100, 100}, Runs({{0, 0}, {100, 255}})},
      {"257 thresholds: middle levels 0",
       [] {
         VI s(257);
         std::iota(s.begin(), s.end(), 0);
         return s;
       }(),
       Runs({{0, 0}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Thr(kRamp, c.s, 0), V2UC{c.expected}) << c.name;
    if (std::all_of(c.s.begin(), c.s.end(), [](int t) { return t >= 0 && t <= 255; })) {
      EXPECT_EQ(Thr(kRamp, VUC(c.s.begin(), c.s.end()), 0), V2UC{c.expected}) << c.name << " (bytes)";
    }
  }
}

// Int thresholds are compared as ints: 256 does not act as 0, 300 not as 44.
TEST(Thr, IntThresholdsOutsideTheByteRangeAreNotReducedToLowBits) {
  const std::vector<FixedCase> cases = {
      {"256 selects nothing", {256}, Runs({{0, 0}})},
      {"300 selects nothing", {300}, Runs({{0, 0}})},
      {"negative selects everything", {-5}, Runs({{0, 255}})},
      {"INT_MIN selects everything", {std::numeric_limits<int>::min()}, Runs({{0, 255}})},
      {"top class unreachable", {300, 100}, Runs({{0, 0}, {100, 128}})},
      {"bottom class empty", {-10, 50}, Runs({{0, 128}, {50, 255}})},
  };
  for (const auto& c : cases) EXPECT_EQ(Thr(kRamp, c.s, 0), V2UC{c.expected}) << c.name;
  EXPECT_EQ(Thr(kRamp, 256, 0), V2UC{Runs({{0, 0}})});
  EXPECT_EQ(Thr(kRamp, 0, 0), V2UC{Runs({{0, 255}})});
  EXPECT_EQ(Thr(kRamp, 128, 0), V2UC{Runs({{0, 0}, {128, 255}})});
}

TEST(Thr, ClassMeanAndModeLevels) {
  // type 1: class {10, 11} has mean 10.5, truncated to 10.
  EXPECT_EQ(Thr(V2UC{{10, 11, 200, 221}}, VUC{100}, 1), (V2UC{{10, 10, 210, 210}}));
  // type 2: the most frequent grey, the smaller on ties, 0 for an empty class.
  const V2UC I = {{20, 10, 20, 10, 200, 201, 201}};
  EXPECT_EQ(Thr(I, VUC{100}, 2), (V2UC{{10, 10, 10, 10, 201, 201, 201}}));
  EXPECT_EQ(Thr(I, VI{50, 100}, 2), (V2UC{{10, 10, 10, 10, 201, 201, 201}}));
  EXPECT_EQ(Thr(V2UC{{10, 200}}, VUC{50, 100}, 1), (V2UC{{10, 200}}));
  EXPECT_EQ(Thr(V2UC{{10, 60}}, VUC{50, 100}, 2), (V2UC{{10, 60}}));
  EXPECT_EQ(Thr(V2UC{{10, 60}}, VUC{50, 100, 150}, 0), (V2UC{{0, 85}}));
}

TEST(Thr, EmptyListCopiesAndOddShapesStayInBounds) {
  const V2UC I = {{1, 2}, {3, 4}};
  EXPECT_EQ(Thr(I, VUC{}, 0), I);
  EXPECT_EQ(Thr(I, VI{}, 1), I);
  EXPECT_EQ(Thr(V2UC{}, 5, 0), V2UC{});
  EXPECT_EQ(Thr(V2UC{{9, 1, 9}, {9}}, VUC{5}, 0), (V2UC{{255, 0, 255}, {255, 0, 0}}));
  EXPECT_EQ(Thr(V2UC{{9, 1, 9}, {9}}, VUC{5}, 2), (V2UC{{9, 1, 9}, {9, 0, 0}}));
}

// Naive multi-level threshold: class by scanning the sorted list, levels by
// summing and counting the pixels of each class directly.
V2UC NaiveThr(const V2UC& I, VI s, int type) {
  if (s.empty()) return I;
  std::sort(s.begin(), s.end());
  const int n = static_cast<int>(s.size());
  auto cls = [&](int v) {
    int c = 0;
    for (int t : s) c += t <= v;
    return c;
  };
  std::vector<VUC> members(n + 1);
  for (const auto& row : I)
    for (uint8_t v : row) members[cls(v)].push_back(v);
  VUC L(n + 1, 0);
  for (int c = 0; c <= n; ++c) {
    const VUC& m = members[c];
    if (type == 1 && !m.empty()) {
      double sum = 0;
      for (uint8_t v : m) sum += v;
      L[c] = static_cast<uint8_t>(sum / m.size());
    } else if (type == 2 && !m.empty()) {
      int best = 0;
      for (int g = 0; g < 256; ++g) {
        const int k = static_cast<int>(std::count(m.begin(), m.end(), g));
        if (k > best) best = k, L[c] = static_cast<uint8_t>(g);
      }
    } else if (type != 1 && type != 2) {
      L[c] = c == 0 ? 0 : c == n ? 255 : static_cast<uint8_t>(c * (256 / n) % 256);
    }
  }
  V2UC r = I;
  for (auto& row : r)
    for (uint8_t& v : row) v = L[cls(v)];
  return r;
}

TEST(Thr, MatchesNaiveReferenceOnRandomImagesAndLists) {
  std::mt19937 rng(5122026);
  std::uniform_int_distribution<int> pixel(0, 255), side(1, 24), count(1, 20), type(0, 3);
  std::uniform_int_distribution<int> threshold(-20, 280);
  for (int trial = 0; trial < 400; ++trial) {
    // Some rows wide enough for the vectorised loop bodies and their tails.
    const int W = trial % 5 == 0 ? 33 + side(rng) * 7 : side(rng);
    V2UC I(side(rng), VUC(W));
    // Narrow value ranges in some images, so that classes come out empty.
    const int spread = trial % 3 == 0 ? 30 : 256;
    for (auto& row : I)
      for (uint8_t& v : row) v = static_cast<uint8_t>(pixel(rng) % spread + (trial % 3 == 0 ? 100 : 0));
    VI s(trial % 4 == 0 ? count(rng) : 1 + count(rng) % 4);
    for (int& t : s) t = threshold(rng);
    const int ty = type(rng);
    ASSERT_EQ(Thr(I, s, ty), NaiveThr(I, s, ty)) << "trial " << trial;
    VUC bytes;
    for (int t : s) bytes.push_back(static_cast<uint8_t>(std::clamp(t, 0, 255)));
    ASSERT_EQ(Thr(I, bytes, ty), NaiveThr(I, VI(bytes.begin(), bytes.end()), ty)) << "trial " << trial;
  }
}

TEST(Thr, RowEntryPointOverStridedBuffersGivesTheContainerResult) {
  // Input padding of 0 or 255 would shift the class means and modes if it
  // were counted, and its levels would show if it were mapped; the output
  // padding must stay as it was.
  std::mt19937 rng(14051);
  std::uniform_int_distribution<int> pixel(0, 255), side(1, 40), gap(1, 9), count(1, 10), type(0, 2);
  for (int trial = 0; trial < 200; ++trial) {
    const int W = trial % 4 == 0 ? 33 + side(rng) : side(rng), H = side(rng), stride = W + gap(rng);
    V2UC I(H, VUC(W));
    for (auto& row : I)
      for (uint8_t& v : row) v = static_cast<uint8_t>(60 + pixel(rng) % 120);
    VI s(trial % 3 == 0 ? 0 : count(rng));
    for (int& t : s) t = pixel(rng);
    const int ty = type(rng);
    const V2UC expected = Thr(I, s, ty);
    const VUC in = reference::Strided<uint8_t>(I, stride, trial % 2 ? 255 : 0);
    const detail::ConstRows<uint8_t> rows(in.data(), stride, W, H);
    VUC out(in.size(), 77);
    detail::Rows<uint8_t> R(out.data(), stride, W, H);
    detail::ThrRows(rows, s, ty, R);
    ASSERT_EQ(out, reference::Strided<uint8_t>(expected, stride, 77)) << "trial " << trial;
    const VUC bytes(s.begin(), s.end());
    VUC outBytes(in.size(), 77);
    detail::Rows<uint8_t> RB(outBytes.data(), stride, W, H);
    detail::ThrRows(rows, bytes, ty, RB);
    ASSERT_EQ(outBytes, reference::Strided<uint8_t>(Thr(I, bytes, ty), stride, 77)) << "trial " << trial;
  }
}

// The row kernels run as target_clones copies, through which no exception
// may pass: a failed allocation of an output row must still reach the caller
// as std::bad_alloc, not end the process. Run in a child process whose
// address space is capped just above what it holds.
TEST(Thr, OutOfMemoryReachesTheCallerAsBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const V2UC I(1, VUC(std::size_t{64} << 20, 200));  // one row of 64 MiB
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t cap = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{16} << 20);
    const rlimit limit{cap, cap};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    for (const VUC& levels : {VUC{128}, VUC{60, 120, 200}}) {
      try {
        const V2UC out = Thr(I, levels, 0);
        ::_exit(2);  // the output row fitted after all
      } catch (const std::bad_alloc&) {
      }
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ThrDouble, AtOrBelowGivesVal0AndEverythingElseVal1) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Thr(V2D{{0.5, 0.51}, {nan, -1e300}}, 0.5, 0.0, 1.0), (V2D{{0.0, 1.0}, {1.0, 0.0}}));
  EXPECT_EQ(Thr(V2D{}, 0.5, 0.0, 1.0), V2D{});
}

struct Rgb {
  int r, g, b;
};

void ExpectColours(const V2UC& T, const VI& s, const std::vector<Rgb>& expected) {
  V2UC IR{{7}}, IG, IB;
  ThrCouleur(T, s, IR, IG, IB);
  ASSERT_EQ(GetH(IR), GetH(T));
  ASSERT_EQ(GetW(IR), GetW(T));
  for (std::size_t x = 0; x < expected.size(); ++x) {
    EXPECT_EQ(IR[0][x], expected[x].r) << "x = " << x;
    EXPECT_EQ(IG[0][x], expected[x].g) << "x = " << x;
    EXPECT_EQ(IB[0][x], expected[x].b) << "x = " << x;
  }
}

TEST(ThrCouleur, HalvedGreyBelowColoursBetweenLightGreyAbove) {
  ExpectColours(V2UC{{99, 100, 255}}, {100}, {{49, 49, 49}, {203, 203, 203}, {255, 255, 255}});
  ExpectColours(V2UC{{60, 49}}, {100, 50}, {{38, 79, 105}, {24, 24, 24}});
  ExpectColours(V2UC{{0, 200}}, {}, {{0, 0, 0}, {200, 200, 200}});
  // Eighteen thresholds 0..17: class 16 (value 15) takes the sixteenth colour,
  // class 17 (value 16) has no colour and keeps the halved grey.
  VI many(18);
  std::iota(many.begin(), many.end(), 0);
  ExpectColours(V2UC{{15, 16, 17}}, many, {{7, 7, 29}, {8, 8, 8}, {175, 175, 175}});
  // Int thresholds compare as ints: 300 leaves every pixel below the top class.
  ExpectColours(V2UC{{60, 255}}, {50, 300}, {{38, 79, 105}, {(127 + 100) * 75 / 255, 137, 184}});
}

TEST(ThrCouleur, ByteListMatchesIntListAndRaggedInputStaysInBounds) {
  const V2UC T = {{0, 60, 120, 250}, {30}};
  V2UC r1, g1, b1, r2, g2, b2;
  ThrCouleur(T, VI{120, 50}, r1, g1, b1);
  ThrCouleur(T, VUC{120, 50}, r2, g2, b2);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(g1, g2);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(r1[1], (VUC{15, 0, 0, 0}));
}

}  // namespace
}  // namespace tavrel
