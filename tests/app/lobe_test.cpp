// The in-memory lobe stage: hand-worked cases with their exact overlay pixels,
// and a randomised comparison with a naive reference (flood fills, brute-force
// erosion, box from the pixels).
#include <tavrel/app/lobe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <tavrel/containers/containers.h>

namespace tavrel {
namespace {

// Components are int, not uint8_t, so that a failed comparison prints numbers and not characters.
struct Rgb {
  int r, g, b;
};

struct Pixel {
  int x, y;
  Rgb rgb;
};

V2UC Zeros(int W, int H) { return V2UC(H, VUC(W, 0)); }

// Both ranges are inclusive, so xa == xb paints one column, and a range with its end before its
// start paints nothing. There is no bounds check, so callers keep the rectangle inside the
// picture. The picture is taken by value, so calls can be chained without changing the caller's
// copy.
V2UC Fill(V2UC im, int xa, int xb, int ya, int yb, uint8_t v) {
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x) im[y][x] = v;
  return im;
}

V2UC Set(V2UC im, int x, int y, uint8_t v) {
  im[y][x] = v;
  return im;
}

// ---------------------------------------------------------------------------
// Naive reference: every step written out the plainest way.

struct Reference {
  // Overlay planes: the picture at half brightness with the contour, the maximum and the box drawn
  // over it.
  V2UC red, green, blue;
  // In the order ExpectMeasures reads them: distance, radial deviation, tangential deviation, x
  // position, y position.
  double m[5];
  // Stays at (-1, -1) when no pixel is above zero.
  int x0 = -1, y0 = -1;
  // Empty when there is no maximum or when no lobe survives the threshold and the border clearing.
  V2UC lobe;  // the lobe within its drawn box, (dh + 1) x (dv + 1)
};

// Pixels of `mask` reached from the seeds through 8-connected object pixels.
V2UC FloodFill(const V2UC& mask, const std::vector<std::pair<int, int>>& seeds) {
  // The width comes from the first row, so the mask needs at least one row and rows of equal
  // length. The seeds are not range-checked either.
  const int H = static_cast<int>(mask.size()), W = static_cast<int>(mask[0].size());
  V2UC out = Zeros(W, H);
  std::deque<std::pair<int, int>> queue;
  // A seed on a background pixel is skipped, so the result is all zeros when no seed lies on an
  // object. NaiveLobe relies on that to notice that its first seed missed.
  for (auto [x, y] : seeds)
    if (mask[y][x] && !out[y][x]) {
      out[y][x] = 255;
      queue.push_back({x, y});
    }
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u < 0 || v < 0 || u >= W || v >= H || !mask[v][u] || out[v][u]) continue;
        // Marked when queued, not when taken out, so that no pixel enters the queue twice.
        out[v][u] = 255;
        queue.push_back({u, v});
      }
  }
  return out;
}

// Halves the picture for the overlay, finds the maximum, thresholds two copies of the picture side
// by side, drops what touches the border and keeps the object holding the maximum. Contour,
// maximum and box are then drawn in that order, since later marks overwrite earlier ones. The
// picture must have at least one row and equal row lengths.
Reference NaiveLobe(const V2UC& I, double fs1) {
  const int H = static_cast<int>(I.size()), W = static_cast<int>(I[0].size());
  Reference ref;
  ref.red = Zeros(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ref.red[y][x] = I[y][x] / 2;
  ref.green = ref.blue = ref.red;
  // Starting from 0 with a strict comparison keeps the first of several equal maxima in row order,
  // and leaves mx at 0 for an all-black picture.
  int mx = 0, x0 = 0, y0 = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (I[y][x] > mx) mx = I[y][x], x0 = x, y0 = y;
  if (mx == 0) {
    const double s[5] = {-1, -2, -2, -2, -2};
    std::copy(s, s + 5, ref.m);
    return ref;
  }
  ref.x0 = x0;
  ref.y0 = y0;
  const double product = mx * fs1;
  // The product is truncated, so 201 * 0.5 = 100.5 selects from 100 upwards. The checks before the
  // cast keep it defined: NaN and products such as 200 * 1e300 do not fit an int. Clamping to -1
  // does the same for large negative products and still selects every pixel.
  auto selected = [&](int v) {
    if (std::isnan(product)) return true;  // counts as a threshold of 0
    if (product >= 256) return false;
    return v >= static_cast<int>(std::trunc(std::max(product, -1.0)));
  };
  // The picture wraps around in x, so a lobe cut by the left and right edges becomes one whole
  // object in the middle of the doubled mask. With W = 20, columns 17..19 and 0..2 join as 17..22.
  V2UC mask = Zeros(2 * W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 2 * W; ++x) mask[y][x] = selected(I[y][x % W]) ? 255 : 0;
  std::vector<std::pair<int, int>> border;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 2 * W; ++x)
      if (y == 0 || y == H - 1 || x == 0 || x == 2 * W - 1) border.push_back({x, y});
  // Seeding from the entire border of the doubled mask finds each object that touches it,
  // including the cut halves of a wrapped lobe at columns 0 and 2 * W - 1.
  const V2UC touching = FloodFill(mask, border);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 2 * W; ++x)
      if (touching[y][x]) mask[y][x] = 0;
  // The left copy goes first, so a lobe clear of the seam gets its position within the picture. If
  // the maximum was cleared there, its right copy is tried: with W = 20 and the maximum at column
  // 1, the lobe over 17..22 is reached from column 21.
  V2UC L = FloodFill(mask, {{x0, y0}});
  if (!L[y0][x0]) L = FloodFill(mask, {{x0 + W, y0}});

  // Brute-force erosion by the cross; positions outside the image are ignored.
  int xmin = 1 << 30, xmax = -1, ymin = 1 << 30, ymax = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 2 * W; ++x) {
      if (!L[y][x]) continue;
      xmin = std::min(xmin, x), xmax = std::max(xmax, x);
      ymin = std::min(ymin, y), ymax = std::max(ymax, y);
      int e = L[y][x];
      const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (auto& o : d) {
        const int u = x + o[0], v = y + o[1];
        if (u >= 0 && v >= 0 && u < 2 * W && v < H) e = std::min<int>(e, L[v][u]);
      }
      // A lobe pixel with a background neighbour in the cross is contour and gets its brightness
      // back: 150 was halved to 75 and returns to 150, while 201 gives 100 and then 200. Only the
      // left copy is drawn, so the part of a wrapped lobe beyond column W - 1 stays dim.
      if (e == 0 && x < W)
        for (V2UC* p : {&ref.red, &ref.green, &ref.blue})
          if ((*p)[y][x] < 128) (*p)[y][x] *= 2;
    }
  // Set after the contour, whose doubling would otherwise apply to 255, and before the return
  // below, so the maximum is marked even without a lobe.
  ref.red[y0][x0] = 255;
  if (xmax < 0) {
    const double s[5] = {static_cast<double>(y0), -1, -1, -1, -1};
    std::copy(s, s + 5, ref.m);
    return ref;
  }
  // The extents are differences of the outermost positions, not pixel counts: columns 5..7 give 2.
  // A single pixel would give 0 and is raised to 1, so its box is 2 x 2 pixels.
  const int dh = std::max(1, xmax - xmin), dv = std::max(1, ymax - ymin);
  const double s[5] = {static_cast<double>(y0), static_cast<double>(dh), static_cast<double>(dv),
                       static_cast<double>(xmin), static_cast<double>(ymin)};
  std::copy(s, s + 5, ref.m);
  ref.lobe = Zeros(dh + 1, dv + 1);
  for (int y = 0; y <= dv; ++y)
    for (int x = 0; x <= dh; ++x)
      if (ymin + y < H && xmin + x < 2 * W) ref.lobe[y][x] = L[ymin + y][xmin + x];
  // The box sides, pixel by pixel.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The box is not wrapped back into the picture: for columns 17..22 at W = 20 the left side
      // is drawn, while the right side at 22 falls outside. A box starting at column 20 leaves no
      // mark at all.
      const bool inX = x >= xmin && x <= xmin + dh, inY = y >= ymin && y <= ymin + dv;
      if ((inX && (y == ymin || y == ymin + dv)) || (inY && (x == xmin || x == xmin + dh)))
        ref.green[y][x] = 255;
    }
  return ref;
}

// Exact comparison of doubles is fine here, because the expected values are whole numbers.
void ExpectMeasures(const LobeMeasures& got, const double (&want)[5]) {
  EXPECT_EQ(got.Distance, want[0]);
  EXPECT_EQ(got.RadialDeviation, want[1]);
  EXPECT_EQ(got.TangentialDeviation, want[2]);
  EXPECT_EQ(got.XPosition, want[3]);
  EXPECT_EQ(got.YPosition, want[4]);
}

// ---------------------------------------------------------------------------
// Hand-worked cases.

struct Case {
  std::string name;
  V2UC image;
  double fs1;
  // Same order as Reference::m. Without a maximum it is -1 followed by four times -2; with a
  // maximum but no lobe, the row of the maximum followed by four times -1.
  double measures[5];
  std::vector<Pixel> pixels;  // overlay pixels checked as (red, green, blue)
  bool only_listed = false;   // every pixel not listed is black
  // Printed by its name in test listings.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// A 20 x 10 image with a 3 x 3 lobe of 150 at rows 3..5 over columns
// xs (columns given modulo 20) and its maximum 200 at (xmax, 4).
V2UC WrappedLobe(std::vector<int> xs, int xmax) {
  V2UC im = Zeros(20, 10);
  for (int x : xs) im = Fill(im, x, x, 3, 5, 150);
  // The maximum goes in last, or the fill would overwrite it. At fs1 = 0.5 the threshold is 100,
  // so the surrounding 150s join it.
  return Set(im, xmax, 4, 200);
}

V2UC Plateau() {
  V2UC im = Fill(Zeros(20, 10), 3, 7, 2, 5, 199);
  im = Fill(im, 4, 6, 3, 4, 200);
  return Fill(im, 12, 13, 6, 6, 200);  // a second plateau of the maximum, met later
}

// The 99 at column 4 also cuts off the 150 at column 3, leaving the lobe at columns 5..7.
V2UC TruncatedThreshold() {
  // m = 201, fs1 = 0.5: t = 100, so the 100 joins and the 99 does not.
  V2UC im = Set(Zeros(20, 10), 5, 5, 201);
  im = Set(im, 6, 5, 150);
  im = Set(im, 7, 5, 100);
  im = Set(im, 4, 5, 99);
  return Set(im, 3, 5, 150);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// A box side over a black pixel: only green is set.
const Rgb kBox{0, 255, 0};

// Several cases end without a lobe for opposite reasons. A fraction of 0, NaN or below 0 selects
// every pixel, so the single object touches the border and is cleared; a fraction of 1.5 gives 200
// * 1.5 = 300, which no pixel reaches. In both, only the maximum shows, red 255 over the halved
// 100. A one-column picture doubles to two columns, all of them border.
std::vector<Case> Cases() {
  const V2UC single = Set(Zeros(20, 10), 5, 7, 200);
  return {
      {"Zeros", Zeros(20, 10), 0.5, {-1, -2, -2, -2, -2}, {}, true},
      {"SinglePixel",
       single,
       0.5,
       {7, 1, 1, 5, 7},
       {{5, 7, {255, 255, 200}}, {6, 7, kBox}, {5, 8, kBox}, {6, 8, kBox}},
       true},
      {"EqualMaximaFirstInRowOrder",
       Set(Set(Set(Zeros(20, 10), 9, 4, 200), 3, 4, 200), 1, 6, 200),
       0.5,
       {4, 1, 1, 3, 4},
       {{3, 4, {255, 255, 200}}, {9, 4, {100, 100, 100}}, {1, 6, {100, 100, 100}}}},
      {"ZeroFractionLeavesNoLobe", single, 0.0, {7, -1, -1, -1, -1}, {{5, 7, {255, 100, 100}}}, true},
      {"LobeOnFirstRowIsCleared", Fill(Zeros(20, 10), 5, 7, 0, 2, 200), 0.5, {0, -1, -1, -1, -1}, {}},
      {"LobeOnLastRowIsCleared", Fill(Zeros(20, 10), 5, 7, 7, 9, 200), 0.5, {7, -1, -1, -1, -1}, {}},
      {"LobeAcrossEdgesMaximumAtLeft",
       WrappedLobe({17, 18, 19, 0, 1, 2}, 1),
       0.5,
       {4, 5, 2, 17, 3},
       {{17, 3, {150, 255, 150}},
        {19, 3, {150, 255, 150}},
        {17, 4, {150, 255, 150}},
        {18, 4, {75, 75, 75}},
        {19, 4, {75, 75, 75}},
        {18, 5, {150, 255, 150}},
        {19, 5, {150, 255, 150}},
        {0, 3, {75, 75, 75}},
        {0, 4, {75, 75, 75}},
        {1, 4, {255, 100, 100}}}},
      {"LobeAcrossEdgesMaximumAtRight",
       WrappedLobe({17, 18, 19, 0, 1, 2}, 18),
       0.5,
       {4, 5, 2, 17, 3},
       {{18, 4, {255, 100, 100}}, {17, 4, {150, 255, 150}}, {1, 4, {75, 75, 75}}}},
      {"LobeAtColumnZeroFoundInRightCopy",
       WrappedLobe({0, 1, 2}, 1),
       0.5,
       {4, 2, 2, 20, 3},
       {{1, 4, {255, 100, 100}}, {0, 3, {75, 75, 75}}, {2, 5, {75, 75, 75}}, {0, 4, {75, 75, 75}}}},
      {"UnitFractionKeepsPlateauOfMaximum",
       Plateau(),
       1.0,
       {3, 2, 1, 4, 3},
       {{4, 3, {255, 255, 200}},
        {5, 3, {200, 255, 200}},
        {6, 4, {200, 255, 200}},
        {12, 6, {100, 100, 100}},
        {3, 2, {99, 99, 99}}}},
      {"ThresholdTruncatesProduct", TruncatedThreshold(), 0.5, {5, 2, 1, 5, 5}, {{3, 5, {75, 75, 75}}}},
      {"FractionAboveOneSelectsNothing", single, 1.5, {7, -1, -1, -1, -1}, {{5, 7, {255, 100, 100}}}, true},
      {"HugeFractionSelectsNothing", single, 1e300, {7, -1, -1, -1, -1}, {{5, 7, {255, 100, 100}}}, true},
      {"NegativeFractionSelectsAllAndClearsIt",
       single,
       -0.5,
       {7, -1, -1, -1, -1},
       {{5, 7, {255, 100, 100}}},
       true},
      {"HugeNegativeFraction", single, -1e300, {7, -1, -1, -1, -1}, {{5, 7, {255, 100, 100}}}, true},
      {"NaNFractionCountsAsZero", single, kNaN, {7, -1, -1, -1, -1}, {{5, 7, {255, 100, 100}}}, true},
      {"OneColumnImageHasNoInside",
       Set(Zeros(1, 5), 0, 2, 90),
       0.5,
       {2, -1, -1, -1, -1},
       {{0, 2, {255, 45, 45}}}},
  };
}

class LobeCase : public testing::TestWithParam<Case> {};

TEST_P(LobeCase, GivesMeasuresAndOverlay) {
  const Case& c = GetParam();
  const LobeResult r = AnalyseLobe(c.image, c.fs1);
  ExpectMeasures(r.measures, c.measures);
  const int W = GetW(c.image), H = GetH(c.image);
  // The sizes are asserted, not just expected, because the pixel checks below index the planes by
  // the picture's coordinates.
  ASSERT_EQ(GetW(r.red), W);
  ASSERT_EQ(GetH(r.red), H);
  ASSERT_EQ(GetW(r.green), W);
  ASSERT_EQ(GetH(r.green), H);
  ASSERT_EQ(GetW(r.blue), W);
  ASSERT_EQ(GetH(r.blue), H);
  V2UC listed = Zeros(W, H);
  for (const Pixel& p : c.pixels) {
    listed[p.y][p.x] = 1;
    EXPECT_EQ(r.red[p.y][p.x], p.rgb.r) << p.x << "," << p.y;
    EXPECT_EQ(r.green[p.y][p.x], p.rgb.g) << p.x << "," << p.y;
    EXPECT_EQ(r.blue[p.y][p.x], p.rgb.b) << p.x << "," << p.y;
  }
  // Or-ing the planes gives 0 only if all three are 0.
  if (c.only_listed)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!listed[y][x]) {
          EXPECT_EQ(r.red[y][x] | r.green[y][x] | r.blue[y][x], 0) << x << "," << y;
        }
  // The whole overlay agrees with the naive reference too.
  const Reference ref = NaiveLobe(c.image, c.fs1);
  EXPECT_EQ(r.red, ref.red);
  EXPECT_EQ(r.green, ref.green);
  EXPECT_EQ(r.blue, ref.blue);
  EXPECT_EQ(r.x0, ref.x0);
  EXPECT_EQ(r.y0, ref.y0);
  EXPECT_EQ(r.lobe, ref.lobe);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lobe, LobeCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// No rows, three empty rows and rows of unequal length. The reference is not called, as it needs a
// proper rectangle.
TEST(Lobe, DegenerateImagesGiveEmptyPlanesAndNoMaximum) {
  const V2UC ragged = {VUC(5, 9), VUC(3, 9), VUC(5, 9)};
  for (const V2UC& im : {V2UC{}, V2UC(3), ragged}) {
    const LobeResult r = AnalyseLobe(im, 0.5);
    EXPECT_TRUE(r.red.empty() && r.green.empty() && r.blue.empty() && r.lobe.empty());
    EXPECT_EQ(r.x0, -1);
    EXPECT_EQ(r.y0, -1);
    ExpectMeasures(r.measures, {-1, -2, -2, -2, -2});
  }
}

// ---------------------------------------------------------------------------
// Randomised comparison with the reference.

// Random polar images: low noise, a few bright blobs anywhere (edges included,
// wrapping around the turn), values sometimes quantised into plateaus.
V2UC RandomImage(std::mt19937& rng) {
  const int W = 1 + static_cast<int>(rng() % 40), H = 1 + static_cast<int>(rng() % 20);
  V2UC im = Zeros(W, H);
  const int noise = static_cast<int>(rng() % 40);
  // The conditional avoids a modulo by zero; noise 0 gives a black background.
  for (auto& row : im)
    for (auto& v : row) v = static_cast<uint8_t>(noise ? rng() % noise : 0);
  const int blobs = static_cast<int>(rng() % 4);
  for (int b = 0; b < blobs; ++b) {
    const int cx = static_cast<int>(rng() % W), cy = static_cast<int>(rng() % H);
    const int rx = 1 + static_cast<int>(rng() % 8), ry = 1 + static_cast<int>(rng() % 5);
    const int peak = 60 + static_cast<int>(rng() % 196);
    for (int y = std::max(0, cy - ry); y <= std::min(H - 1, cy + ry); ++y)
      for (int dx = -rx; dx <= rx; ++dx) {
        // Adding W before the second modulo turns a negative remainder into a column: with W = 20,
        // cx = 2 and dx = -5, -3 becomes 17. Rows are clipped, not wrapped.
        const int x = ((cx + dx) % W + W) % W;
        const double d = std::sqrt(double(dx) * dx / (rx * rx) + double(y - cy) * (y - cy) / (ry * ry));
        if (d > 1) continue;
        // Brightness falls from the peak at the centre to 30 % of it at the rim, so different
        // fractions cut the blob at different sizes.
        const int v = static_cast<int>(peak * (1 - 0.7 * d));
        im[y][x] = static_cast<uint8_t>(std::max<int>(im[y][x], std::min(v, 255)));
      }
  }
  // Rounding down to multiples of 32 makes equal maxima likely, such as 200 and 215 both becoming
  // 192, and tests the choice of the first one.
  if (rng() % 3 == 0)
    for (auto& row : im)
      for (auto& v : row) v = static_cast<uint8_t>(v / 32 * 32);
  return im;
}

TEST(Lobe, MatchesNaiveReferenceOnRandomImages) {
  // A fixed seed makes each image number in a failure message reproducible, as long as the order
  // of the draws stays the same.
  std::mt19937 rng(20261222);
  const double fractions[] = {0.0, 0.3, 0.5, 0.7, 0.9, 1.0, 1.2, -0.1};
  int found = 0, wrapped = 0;
  for (int i = 0; i < 600; ++i) {
    const V2UC im = RandomImage(rng);
    // Every third image takes a fraction from 0 to just under 1.25; the others use the fixed list,
    // which hits exactly 0, 1 and a negative value.
    const double fs1 = (i % 3 == 0) ? (rng() % 1000) / 800.0 : fractions[rng() % 8];
    const LobeResult r = AnalyseLobe(im, fs1);
    const Reference ref = NaiveLobe(im, fs1);
    SCOPED_TRACE("image " + std::to_string(i) + ", fs1 " + std::to_string(fs1));
    ExpectMeasures(r.measures, ref.m);
    ASSERT_EQ(r.red, ref.red);
    ASSERT_EQ(r.green, ref.green);
    ASSERT_EQ(r.blue, ref.blue);
    ASSERT_EQ(r.x0, ref.x0);
    ASSERT_EQ(r.y0, ref.y0);
    ASSERT_EQ(r.lobe, ref.lobe);
    // A found lobe has an extent of at least 1, whereas the markers for no lobe are negative.
    found += ref.m[1] > 0;
    // Counts boxes whose right side lies past the last column, including lobes found only in the
    // right copy.
    wrapped += ref.m[1] > 0 && ref.m[3] + ref.m[1] >= GetW(im);
  }
  // The images exercise both the plain and the wrapped lobes.
  EXPECT_GT(found, 100);
  EXPECT_GT(wrapped, 20);
}

}  // namespace
}  // namespace tavrel
