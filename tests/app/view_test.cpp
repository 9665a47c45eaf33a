// The annotated view of a lobe analysis, against a view built in the test
// from the known shape of the lobe: the false colours of the doubled image,
// the whole box and contour with their copies one period away, the maximum's
// crosses, and the measures drawn where the layout rule puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <tavrel/app/lobe.h>
#include <tavrel/app/view.h>
#include <tavrel/io/bmp.h>
#include <tavrel/io/glow.h>

#include "support/io_files.h"

namespace tavrel {
namespace {

constexpr int W = 160, H = 140;

// A polar image of W x H at 10 with an elliptic lobe of 200 (radii rx, ry)
// centred at column xc (taken around the turn) and row yc, its maximum 250 at
// (xm, ym).
V2UC LobeImage(int xc, int yc, int rx, int ry, int xm, int ym) {
  V2UC I = CreateV2UC(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int dx = std::min((x - xc + W) % W, (xc - x + W) % W), dy = y - yc;
      I[y][x] = double(dx) * dx / (rx * rx) + double(dy) * dy / (ry * ry) <= 1 ? 200 : 10;
    }
  I[ym][xm] = 250;
  return I;
}

// The view without its text: glow colours of the doubled image, then the box,
// the contour (of `inLobe`, pixels of the doubled image) and the crosses.
Surface ViewWithoutText(const V2UC& I, bool (*inLobe)(int, int), int xm, int ym) {
  VUC R, G, B;
  CreateLUTGlow(R, G, B);
  Surface v(2 * W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 2 * W; ++x) {
      const int g = I[y][x % W];
      v.Set(x, y, {R[g], G[g], B[g]});
    }
  if (inLobe != nullptr) {
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < 2 * W; ++x)
        if (inLobe(x, y))
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    for (const int s : {-W, 0, W})
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (x == x0 || x == x1 || y == y0 || y == y1) v.Set(x + s, y, kViewBox);
    for (const int s : {-W, 0, W})
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < 2 * W; ++x)
          if (inLobe(x, y) && !(inLobe(x - 1, y) && inLobe(x + 1, y) && inLobe(x, y - 1) && inLobe(x, y + 1)))
            v.Set(x + s, y, kViewContour);
  }
  if (xm >= 0)
    for (const int x : {xm, xm + W})
      for (int d = -kViewMaximumArm; d <= kViewMaximumArm; ++d) {
        v.Set(x + d, ym, kViewMaximum);
        v.Set(x, ym + d, kViewMaximum);
      }
  return v;
}

// The box of the pixels where two views differ.
struct Diff {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool onlyText = true;  // every differing pixel is white or black in `got`
};

Diff Compare(const Surface& got, const Surface& want) {
  Diff d;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      if (got.At(x, y) == want.At(x, y)) continue;
      d.onlyText &= got.At(x, y) == kWhite || got.At(x, y) == kBlack;
      d.x0 = std::min(d.x0, x), d.x1 = std::max(d.x1, x), d.y0 = std::min(d.y0, y), d.y1 = std::max(d.y1, y);
    }
  return d;
}

// Draws `text` into `want` where its outlined ink starts at the top-left of
// `d`, and expects the views to be equal then.
void ExpectTextAt(const Surface& got, Surface want, const Diff& d, const std::string& text) {
  const TextBox ink = MeasureText(text, LabelFont());
  AffichageLueurExterne(want, text, d.x0 + 1 - ink.x, d.y0 + 1 - ink.y);
  EXPECT_TRUE(got == want) << "the view differs from the expected one";
  EXPECT_EQ(d.x1 - d.x0 + 1, ink.width + 2);
}

// The lobe centred at column 0, crossing the left/right edge: in the doubled
// image it lies at columns W - 10 .. W + 10.
bool CrossingLobe(int x, int y) {
  const int dx = x - W, dy = y - 40;
  return x >= 0 && x < 2 * W && y >= 0 && y < H && dx * dx / 100.0 + dy * dy / 64.0 <= 1;
}

TEST(LobeView, ShowsTheWholeLobeAcrossTheEdgeWithItsMeasures) {
  const V2UC I = LobeImage(0, 40, 10, 8, 2, 40);
  const LobeResult r = AnalyseLobe(I, 0.5);
  ASSERT_EQ(r.measures.XPosition, W - 10);
  ASSERT_EQ(r.measures.RadialDeviation, 20);
  const Surface view = LobeView(I, r, NumberConventions::French());
  ASSERT_EQ(view.width(), 2 * W);
  ASSERT_EQ(view.height(), H);
  const Surface want = ViewWithoutText(I, CrossingLobe, 2, 40);
  // The whole box, also right of column W, and its copies one period away.
  EXPECT_EQ(view.At(W + 10, 32), kViewBox);
  EXPECT_EQ(view.At(W + 10 - W, 32), kViewBox);
  EXPECT_EQ(view.At(W + 10 - W, 48), kViewBox);
  EXPECT_EQ(view.At(W - 10 + W, 40), kViewContour);
  EXPECT_EQ(view.At(W + 10, 40), kViewContour);
  EXPECT_EQ(view.At(W - 10, 40), kViewContour);
  EXPECT_EQ(view.At(W + 10 - W, 40), kViewContour);
  const Diff d = Compare(view, want);
  ASSERT_TRUE(d.onlyText);
  // The text stands right of the box (X1 = W + 10), its outline's top level
  // with the box's top (row 32).
  EXPECT_GT(d.x0, W + 10 + 1);
  EXPECT_LT(d.x0, W + 10 + 10);
  EXPECT_EQ(d.y0, 32);
  ExpectTextAt(
      view, want, d,
      "Pole 1\nDistance 40,00\nRadialDeviation 20\nTangentialDeviation 16\nXPosition 150\nYPosition 32");
}

// A wide lobe that touches column 0 and not column W - 1 is measured in the
// right copy, at columns W .. W + 60: no room right of it, so the text goes left.
bool RightCopyLobe(int x, int y) {
  const int dx = x - (W + 30), dy = y - 50;
  return x >= 0 && x < 2 * W && y >= 0 && y < H && dx * dx / 900.0 + dy * dy / 100.0 <= 1;
}

TEST(LobeView, PutsTheTextLeftOfTheLobeWhenItDoesNotFitRight) {
  const V2UC I = LobeImage(30, 50, 30, 10, 30, 50);
  const LobeResult r = AnalyseLobe(I, 0.5);
  ASSERT_EQ(r.measures.XPosition, W);
  const Surface view = LobeView(I, r, NumberConventions::English());
  const Surface want = ViewWithoutText(I, RightCopyLobe, 30, 50);
  const Diff d = Compare(view, want);
  ASSERT_TRUE(d.onlyText);
  EXPECT_LT(d.x1, W - 1);
  EXPECT_GT(d.x1, W - 10);
  EXPECT_EQ(d.y0, 40);
  ExpectTextAt(
      view, want, d,
      "Pole 1\nDistance 50.00\nRadialDeviation 60\nTangentialDeviation 20\nXPosition 160\nYPosition 40");
}

TEST(LobeView, WithoutALobeShowsTheMaximumAndTheSentinels) {
  // The bright blob touches the top row: the border clearing removes it.
  V2UC I = LobeImage(80, 2, 6, 6, 80, 1);
  const LobeResult r = AnalyseLobe(I, 0.5);
  ASSERT_EQ(r.measures.RadialDeviation, -1);
  const Surface view = LobeView(I, r, NumberConventions::English());
  const Surface want = ViewWithoutText(I, nullptr, 80, 1);
  const Diff d = Compare(view, want);
  ASSERT_TRUE(d.onlyText);
  EXPECT_GT(d.x0, 80 + kViewMaximumArm);
  EXPECT_EQ(d.y0, 0);  // the text is kept inside the view
  ExpectTextAt(
      view, want, d,
      "Pole 1\nDistance 1.00\nRadialDeviation -1\nTangentialDeviation -1\nXPosition -1\nYPosition -1");

  // An image of zeros: no maximum, the text at the top-left corner.
  I = CreateV2UC(W, H);
  const Surface dark = LobeView(I, AnalyseLobe(I, 0.5), NumberConventions::English());
  const Diff z = Compare(dark, ViewWithoutText(I, nullptr, -1, 0));
  ASSERT_TRUE(z.onlyText);
  EXPECT_LT(z.x0, 8);
  EXPECT_LT(z.y0, 8);
  ExpectTextAt(
      dark, ViewWithoutText(I, nullptr, -1, 0), z,
      "Pole 1\nDistance -1.00\nRadialDeviation -2\nTangentialDeviation -2\nXPosition -2\nYPosition -2");
}

TEST(LobeView, ImagesThatDoNotMatchTheResultGiveNoView) {
  const V2UC I = LobeImage(0, 40, 10, 8, 2, 40);
  const LobeResult r = AnalyseLobe(I, 0.5);
  V2UC narrower = CreateV2UC(W - 1, H), ragged = I;
  ragged[7].pop_back();
  for (const V2UC& other : {narrower, CreateV2UC(W, H + 1), ragged, V2UC{}}) {
    EXPECT_TRUE(LobeView(other, r).empty());
  }
  EXPECT_TRUE(LobeView(I, LobeResult{}).empty());
  // A result whose lobe and measures were changed by hand draws what fits.
  LobeResult odd = r;
  odd.measures.XPosition = 1e300;
  odd.lobe[0].resize(3);
  odd.x0 = W;
  EXPECT_EQ(LobeView(I, odd).width(), 2 * W);
}

TEST(LobeView, WrittenAsPng) {
  test::ScratchFolder dir("tavrel_view");
  const V2UC I = LobeImage(0, 40, 10, 8, 2, 40);
  const LobeResult r = AnalyseLobe(I, 0.5);
  ASSERT_TRUE(WriteLobeView(I, r, dir / "view.png"));
  V2UC IM, IR, IG, IB;
  ASSERT_TRUE(BmpToV2UC(dir / "view.png", IM, IR, IG, IB));
  EXPECT_TRUE(Surface(IR, IG, IB) == LobeView(I, r));
  EXPECT_FALSE(WriteLobeView(I, r, dir / "missing/view.png"));
  EXPECT_FALSE(WriteLobeView(CreateV2UC(3, 3), r, dir / "other.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "other.png"));
}

}  // namespace
}  // namespace tavrel
