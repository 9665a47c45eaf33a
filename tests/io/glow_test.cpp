// Glow colour tables, their application, and glow text checked by its
// properties (where its pixels lie, which colours they take, how clipping and
// repeated calls behave), not by stored bytes: glyph shapes belong to the
// installed font and FreeType.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <tavrel/io/glow.h>

#include "support/io_files.h"

namespace tavrel {
namespace {

// ---------------------------------------------------------------------------
// Colour tables

struct Entry {
  int i;
  int r, g, b;
};

void ExpectEntries(const VUC& R, const VUC& G, const VUC& B, const std::vector<Entry>& entries) {
  ASSERT_EQ(R.size(), 256u);
  ASSERT_EQ(G.size(), 256u);
  ASSERT_EQ(B.size(), 256u);
  for (const Entry& e : entries) {
    EXPECT_EQ(R[e.i], e.r) << "entry " << e.i;
    EXPECT_EQ(G[e.i], e.g) << "entry " << e.i;
    EXPECT_EQ(B[e.i], e.b) << "entry " << e.i;
  }
}

TEST(GlowTables, ListedEntries) {
  VUC R, G, B;
  CreateLUTGlow(R, G, B);
  // Worked by hand from the integer formulas; 1, 149, 151 and 200 fall where
  // rounding instead of truncating would give another value.
  ExpectEntries(R, G, B,
                {{0, 225, 0, 0},
                 {1, 225, 1, 0},
                 {100, 225, 150, 50},
                 {149, 225, 223, 74},
                 {150, 225, 225, 75},
                 {151, 225, 225, 76},
                 {200, 239, 239, 160},
                 {255, 255, 255, 255}});
  CreateLUTInvGlow(R, G, B);
  ExpectEntries(R, G, B, {{0, 255, 255, 255}, {105, 225, 225, 75}, {106, 225, 223, 74}, {255, 225, 0, 0}});
}

TEST(GlowTables, RampRisesWithoutAJump) {
  VUC R, G, B;
  CreateLUTGlow(R, G, B);
  // Every component non-decreasing, by steps of at most 2 (the steepest
  // slope is 180 / 105), across the join at 149/150 too.
  for (int i = 1; i < 256; ++i) {
    for (const VUC* c : {&R, &G, &B}) {
      EXPECT_GE((*c)[i], (*c)[i - 1]) << i;
      EXPECT_LE((*c)[i] - (*c)[i - 1], 2) << i;
    }
  }
  // Red holds at 225 through the first part; green equals red in the second.
  for (int i = 0; i < 150; ++i) EXPECT_EQ(R[i], 225) << i;
  for (int i = 150; i < 256; ++i) EXPECT_EQ(G[i], R[i]) << i;
}

TEST(GlowTables, ReversedTableMirrorsTheForwardOne) {
  VUC R, G, B, r, g, b;
  CreateLUTGlow(R, G, B);
  CreateLUTInvGlow(r, g, b);
  ASSERT_EQ(r.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(r[i], R[255 - i]) << i;
    EXPECT_EQ(g[i], G[255 - i]) << i;
    EXPECT_EQ(b[i], B[255 - i]) << i;
  }
}

TEST(GlowTables, OutputsAreReplacedByExactly256Entries) {
  VUC R0, G0, B0;
  CreateLUTGlow(R0, G0, B0);
  for (const size_t n : {size_t{0}, size_t{10}, size_t{300}}) {
    VUC R(n, 7), G(n, 7), B(n, 7);
    CreateLUTGlow(R, G, B);
    EXPECT_EQ(R, R0);
    EXPECT_EQ(G, G0);
    EXPECT_EQ(B, B0);
    VUC r(n, 7), g(n, 7), b(n, 7);
    CreateLUTInvGlow(r, g, b);
    EXPECT_EQ(r.size(), 256u);
    EXPECT_EQ(g.size(), 256u);
    EXPECT_EQ(b.size(), 256u);
    EXPECT_EQ(r[255], 225);
  }
}

TEST(ApplyLUT, PlanesCarryTheTableColoursByBytePosition) {
  VUC R(256), G(256), B(300, 0);
  for (int i = 0; i < 256; ++i) {
    R[i] = static_cast<uint8_t>(i);
    G[i] = static_cast<uint8_t>(255 - i);
    B[i] = static_cast<uint8_t>(i * 7);
  }
  const V2UC I = {{0, 1, 2, 255}, {128, 7, 7, 9}, {200, 201, 202, 203}};
  V2UC TR = {{1}}, TG, TB;
  ApplyLUT(I, R, G, B, TR, TG, TB);
  ASSERT_EQ(GetW(TR), 4);
  ASSERT_EQ(GetH(TR), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const int v = I[y][x];
      EXPECT_EQ(TR[y][x], B[v]);
      EXPECT_EQ(TG[y][x], G[v]);
      EXPECT_EQ(TB[y][x], R[v]);
    }
  // Made into a surface, each pixel shows its table colour.
  VUC r, g, b;
  CreateLUTGlow(r, g, b);
  ApplyLUT(I, r, g, b, TR, TG, TB);
  const Surface s(TR, TG, TB);
  EXPECT_EQ(s.At(0, 0), (Colour{225, 0, 0}));
  EXPECT_EQ(s.At(3, 0), kWhite);
  EXPECT_EQ(s.At(0, 2), (Colour{239, 239, 160}));
  // An output may be the input itself.
  V2UC J = I;
  ApplyLUT(J, R, G, B, J, TG, TB);
  EXPECT_EQ(J[0][3], B[255]);
  EXPECT_EQ(TB, I);  // R is the identity
}

// Widths on both sides of the eight-pixel blocks of the row loop.
TEST(ApplyLUT, MatchesTableLookupOnRandomImages) {
  std::mt19937 rng(20260113);
  for (int i = 0; i < 60; ++i) {
    const int W = 1 + static_cast<int>(rng() % 41), H = 1 + static_cast<int>(rng() % 5);
    V2UC I = CreateV2UC(W, H);
    for (VUC& row : I)
      for (uint8_t& v : row) v = static_cast<uint8_t>(rng());
    VUC R(256), G(256), B(256);
    for (VUC* t : {&R, &G, &B})
      for (uint8_t& v : *t) v = static_cast<uint8_t>(rng());
    V2UC TR, TG, TB;
    ApplyLUT(I, R, G, B, TR, TG, TB);
    ASSERT_EQ(GetW(TR), W);
    ASSERT_EQ(GetH(TB), H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        ASSERT_EQ(TR[y][x], B[I[y][x]]) << W << " wide, " << x << "," << y;
        ASSERT_EQ(TG[y][x], G[I[y][x]]) << W << " wide, " << x << "," << y;
        ASSERT_EQ(TB[y][x], R[I[y][x]]) << W << " wide, " << x << "," << y;
      }
  }
}

TEST(ApplyLUT, DegenerateInputsGiveImagesWithoutRows) {
  const VUC full(256, 1), shortTable(255, 1);
  V2UC ragged = {{1, 2, 3}, {4}};
  for (const auto& [I, R] : std::vector<std::pair<V2UC, VUC>>{
           {{{1, 2}}, shortTable}, {V2UC{}, full}, {V2UC(3), full}, {ragged, full}}) {
    V2UC TR = {{9}}, TG = {{9}}, TB = {{9}};
    ApplyLUT(I, R, full, full, TR, TG, TB);
    EXPECT_TRUE(TR.empty() && TG.empty() && TB.empty());
  }
}

// ---------------------------------------------------------------------------
// Glow text

const Colour kBackground{90, 140, 200};

Surface Background(int W, int H) { return Surface(W, H, kBackground); }

bool IsText(const Surface& s, int x, int y, Colour col) { return s.At(x, y) == col; }

// Checks the glow shape of one drawing of `str` at (cx, cy) in `col` on a
// surface that was all kBackground: every changed pixel is `col` or black and
// lies in the text's ink box grown by the one-pixel outline; the ink box is
// tight (the text touches its four sides, where they lie on the surface);
// every neighbour of the text is text or black, and every black pixel is a
// neighbour of the text. Returns the number of text pixels.
int ExpectGlowShape(const Surface& s, const std::string& str, const Font& font, Colour col, int cx, int cy) {
  const TextBox ink = MeasureText(str, font);
  const int64_t x0 = int64_t{cx} + ink.x, y0 = int64_t{cy} + ink.y;
  const int64_t x1 = x0 + ink.width, y1 = y0 + ink.height;  // exclusive
  int text = 0;
  bool left = false, right = false, top = false, bottom = false;
  const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const Colour c = s.At(x, y);
      if (c == kBackground) continue;
      EXPECT_TRUE(c == col || c == kBlack) << "pixel " << x << "," << y;
      EXPECT_TRUE(x >= x0 - 1 && x <= x1 && y >= y0 - 1 && y <= y1)
          << "pixel " << x << "," << y << " outside";
      if (c == col) {
        ++text;
        left |= x == x0, right |= x == x1 - 1, top |= y == y0, bottom |= y == y1 - 1;
        for (const auto& o : d) {
          const int u = x + o[0], v = y + o[1];
          if (u < 0 || v < 0 || u >= s.width() || v >= s.height()) continue;
          EXPECT_TRUE(IsText(s, u, v, col) || s.At(u, v) == kBlack) << "no outline at " << u << "," << v;
        }
      } else {
        bool touches = false;
        for (const auto& o : d) touches |= IsText(s, x + o[0], y + o[1], col);
        EXPECT_TRUE(touches) << "black pixel " << x << "," << y << " away from the text";
      }
    }
  EXPECT_TRUE(left || x0 < 0 || x0 >= s.width());
  EXPECT_TRUE(right || x1 - 1 < 0 || x1 - 1 >= s.width());
  EXPECT_TRUE(top || y0 < 0 || y0 >= s.height());
  EXPECT_TRUE(bottom || y1 - 1 < 0 || y1 - 1 >= s.height());
  return text;
}

struct TextCase {
  const char* name;
  std::string str;
  Font font;
  int cx, cy;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class GlowTextShape : public testing::TestWithParam<TextCase> {};

TEST_P(GlowTextShape, WhiteTextInsideItsBoxWithABlackOutline) {
  const TextCase& c = GetParam();
  Surface s = Background(220, 90);
  EXPECT_TRUE(AffichageLueurExterne(s, c.str, c.font, c.cx, c.cy));
  EXPECT_GT(ExpectGlowShape(s, c.str, c.font, kWhite, c.cx, c.cy), 10);
}

INSTANTIATE_TEST_SUITE_P(
    GlowText, GlowTextShape,
    testing::Values(TextCase{"Measure", "Distance 70.00", LabelFont(), 10, 8},
                    TextCase{"SixLines",
                             "Pole 1\nDistance 70.00\nRadialDeviation 41\nTangentialDeviation 33\n"
                             "XPosition 348\nYPosition 54",
                             LabelFont(), 3, 0},
                    TextCase{"AccentsAndDescenders", "Éàgjpqy €", LabelFont(), 20, 30},
                    TextCase{"CarriageReturnLineFeed", "a\r\nb\r\n", LabelFont(), 0, 0},
                    TextCase{"ItalicLarge", "Wolf", Font{"Liberation Serif", 30, false, true}, 40, 10},
                    TextCase{"RegularSmall", "tiny text", Font{"Liberation Sans", 6, false, false}, 1, 1}),
    testing::PrintToStringParamName());

TEST(GlowText, ColourWhereAskedOverTheSameOutline) {
  const std::string str = "Radial 41";
  Surface white = Background(120, 30), yellow = Background(120, 30), shortForm = Background(120, 30);
  AffichageLueurExterne(white, str, LabelFont(), 5, 5);
  AffichageLueurExterne(yellow, str, LabelFont(), Colour{255, 255, 0}, 5, 5);
  AffichageLueurExterne(shortForm, str, 5, 5);
  EXPECT_EQ(shortForm, white);
  ExpectGlowShape(yellow, str, LabelFont(), Colour{255, 255, 0}, 5, 5);
  // The colour changes nothing else: the same pixels, yellow for white.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool isWhite = white.At(x, y) == kWhite, isYellow = yellow.At(x, y) == Colour{255, 255, 0};
      EXPECT_EQ(isWhite, isYellow) << x << "," << y;
      if (!isWhite) {
        EXPECT_EQ(white.At(x, y), yellow.At(x, y)) << x << "," << y;
      }
    }
  // A black text is all black: its outline merges with it.
  Surface black = Background(120, 30);
  AffichageLueurExterne(black, str, LabelFont(), kBlack, 5, 5);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) EXPECT_EQ(black.At(x, y) != kBackground, white.At(x, y) != kBackground);
}

TEST(GlowText, PositionIsTheTopLeftOfTheLayoutBox) {
  const Font font = LabelFont();
  const double em = font.points * 96 / 72;  // 13 pixels
  const TextBox h = MeasureText("H", font);
  // A capital starts just right of cx and below cy, and ends on the
  // baseline, which lies within the first em below cy.
  EXPECT_GE(h.x, -1);
  EXPECT_LE(h.x, 3);
  EXPECT_GT(h.y, 0);
  EXPECT_LE(h.y + h.height, std::ceil(em));
  EXPECT_GT(h.height, 0.55 * em);
  EXPECT_LT(h.height, 0.85 * em);
  // A second line stands one line height (about 1.15 em) lower.
  const TextBox hh = MeasureText("H\nH", font);
  EXPECT_EQ(hh.x, h.x);
  EXPECT_EQ(hh.y, h.y);
  EXPECT_EQ(hh.width, h.width);
  EXPECT_GE(hh.height - h.height, std::floor(em));
  EXPECT_LE(hh.height - h.height, std::ceil(1.3 * em));
  // Longer text is wider; the same text drawn elsewhere is the same pixels moved.
  EXPECT_GT(MeasureText("HH", font).width, h.width);
  Surface a = Background(90, 40), b = Background(90, 40);
  AffichageLueurExterne(a, "Hog 7", 10, 10);
  AffichageLueurExterne(b, "Hog 7", 17, 23);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 90; ++x) {
      if (x + 7 < 90 && y + 13 < 40) {
        EXPECT_EQ(a.At(x, y), b.At(x + 7, y + 13)) << x << "," << y;
      }
    }
}

TEST(GlowText, SameCallTwiceGivesIdenticalPixels) {
  Surface a = Background(100, 40), b = Background(100, 40);
  AffichageLueurExterne(a, "XPosition 348", 4, 4);
  AffichageLueurExterne(b, "XPosition 348", 4, 4);
  EXPECT_EQ(a, b);
  // Drawing again over the first drawing changes nothing either.
  AffichageLueurExterne(b, "XPosition 348", 4, 4);
  EXPECT_EQ(a, b);
}

// Drawing partly or wholly outside a small surface gives exactly the part of
// the same drawing on a larger surface that the small one covers.
TEST(GlowText, ClippingKeepsThePartThatFallsOnTheSurface) {
  constexpr int W = 40, H = 16, M = 200;
  const std::string str = "Tangential\nDeviation 33";
  const std::pair<int, int> positions[] = {{-5, -4}, {-30, 3}, {25, -10}, {30, 8}, {2, 12},
                                           {-70, 2}, {50, 2},  {3, -40},  {3, 17}, {-120, -60}};
  for (const auto& [cx, cy] : positions) {
    Surface small = Background(W, H), large = Background(W + 2 * M, H + 2 * M);
    EXPECT_TRUE(AffichageLueurExterne(small, str, cx, cy));
    AffichageLueurExterne(large, str, cx + M, cy + M);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(small.At(x, y), large.At(x + M, y + M)) << cx << "," << cy;
  }
  // Positions at the ends of the int range draw nothing and never fail.
  for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{
           {INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MIN}, {0, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}) {
    Surface s = Background(W, H);
    EXPECT_TRUE(AffichageLueurExterne(s, str, cx, cy));
    EXPECT_EQ(s, Background(W, H));
  }
}

TEST(GlowText, NothingToDrawChangesNothing) {
  const Surface before = Background(50, 20);
  const std::pair<std::string, Font> cases[] = {
      {"", LabelFont()},
      {"   \n  \n", LabelFont()},
      {"text", Font{"Liberation Sans", 0}},
      {"text", Font{"Liberation Sans", -4}},
      {"text", Font{"Liberation Sans", std::numeric_limits<double>::quiet_NaN()}},
      {"text", Font{"Liberation Sans", std::numeric_limits<double>::infinity()}},
  };
  for (const auto& [str, font] : cases) {
    Surface s = before;
    EXPECT_TRUE(AffichageLueurExterne(s, str, font, 5, 5));
    EXPECT_EQ(s, before);
    EXPECT_TRUE(MeasureText(str, font).empty());
  }
  Surface empty;
  EXPECT_TRUE(AffichageLueurExterne(empty, "text", 0, 0));
  EXPECT_TRUE(empty.empty());
}

TEST(GlowText, MalformedUtf8IsDrawnAsReplacementCharacters) {
  Surface bad = Background(80, 20), replaced = Background(80, 20);
  AffichageLueurExterne(bad,
                        std::string("A\xFF"
                                    "B\xE2\x82",
                                    5),
                        2, 2);
  AffichageLueurExterne(replaced,
                        "A\xEF\xBF\xBD"
                        "B\xEF\xBF\xBD",
                        2, 2);
  EXPECT_EQ(bad, replaced);
  EXPECT_GT(MeasureText("A\xFF"
                        "B",
                        LabelFont())
                .width,
            MeasureText("A", LabelFont()).width);
}

// A large font and a long text on a surface larger than one rasterisation tile.
TEST(GlowText, LargeTextAcrossTilesKeepsItsShape) {
  const Font big{"Liberation Sans", 700, true, false};
  Surface s = Background(2600, 1200);
  EXPECT_TRUE(AffichageLueurExterne(s, "Lobe", big, kWhite, 40, 30));
  EXPECT_GT(ExpectGlowShape(s, "Lobe", big, kWhite, 40, 30), 100000);
}

// ---------------------------------------------------------------------------
// Fonts

TEST(Fonts, ArialNarrowResolvesToAMetricCompatibleNarrowBoldFace) {
  const ResolvedFont f = ResolveFont(LabelFont());
  // Arial Narrow itself where it is installed; else the face that Debian's
  // fonts-liberation provides (installed by scripts/install-deps.sh).
  EXPECT_TRUE(f.family == "Arial Narrow" || f.family == "Liberation Sans Narrow") << f.family;
  EXPECT_EQ(f.style, "Bold");
  EXPECT_TRUE(std::filesystem::exists(f.file)) << f.file;
  // The same family however spelt, and regular without bold.
  EXPECT_EQ(ResolveFont(Font{"arial  NARROW", 9.75, true}).file, f.file);
  const ResolvedFont regular = ResolveFont(Font{"Arial Narrow", 9.75, false});
  EXPECT_EQ(regular.family, f.family);
  EXPECT_EQ(regular.style, "Regular");
  // Bold is wider than regular; the narrow face narrower than the plain one.
  EXPECT_GT(MeasureText("Distance", LabelFont()).width, MeasureText("Distance", Font{"Arial Narrow"}).width);
  EXPECT_LT(MeasureText("Distance", LabelFont()).width,
            MeasureText("Distance", Font{"Liberation Sans", 9.75, true}).width);
}

TEST(Fonts, MissingFamilyFallsBackToTheBestMatch) {
  const Font missing{"No Such Family Tavrel", 12, true};
  const ResolvedFont f = ResolveFont(missing);
  EXPECT_FALSE(f.family.empty());
  EXPECT_NE(f.family, missing.family);
  Surface s = Background(100, 30);
  EXPECT_TRUE(AffichageLueurExterne(s, "fallback", missing, 3, 3));
  EXPECT_GT(ExpectGlowShape(s, "fallback", missing, kWhite, 3, 3), 10);
}

// Replaces the process's fontconfig configuration by one that knows only the
// fonts of `dirs` (no alias rules; its cache in a scratch folder), for the
// life of the object.
class FontConfigOnly {
 public:
  explicit FontConfigOnly(const std::vector<std::string>& dirs)
      : cache_("tavrel_fontconfig"), saved_(FcConfigReference(nullptr)) {
    std::string xml = "<?xml version=\"1.0\"?><fontconfig>";
    for (const std::string& dir : dirs) xml += "<dir>" + dir + "</dir>";
    xml += "<cachedir>" + cache_.path().string() + "</cachedir></fontconfig>";
    FcConfig* config = FcConfigCreate();
    ok_ = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) &&
          FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration holds it now
  }
  ~FontConfigOnly() {
    FcConfigSetCurrent(saved_);
    FcConfigDestroy(saved_);
  }
  bool ok() const { return ok_; }

 private:
  test::ScratchFolder cache_;
  FcConfig* saved_;
  bool ok_ = false;
};

TEST(Fonts, WithoutTheNarrowFaceTheTextIsStillDrawn) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
  if (!std::filesystem::is_directory(dejavu)) GTEST_SKIP() << "no " << dejavu;
  FontConfigOnly only({dejavu});
  ASSERT_TRUE(only.ok());
  const ResolvedFont f = ResolveFont(LabelFont());
  EXPECT_NE(f.family.find("DejaVu"), std::string::npos) << f.family;
  Surface s = Background(120, 30);
  EXPECT_TRUE(AffichageLueurExterne(s, "Distance 70.00", 3, 3));
  EXPECT_GT(ExpectGlowShape(s, "Distance 70.00", LabelFont(), kWhite, 3, 3), 10);
}

TEST(Fonts, WithNoFontInstalledNothingIsDrawnAndNothingFails) {
  {
    FontConfigOnly none({});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(ResolveFont(LabelFont()).family.empty());
    EXPECT_TRUE(MeasureText("Distance", LabelFont()).empty());
    Surface s = Background(60, 20);
    EXPECT_TRUE(AffichageLueurExterne(s, "Distance", 3, 3));
    EXPECT_EQ(s, Background(60, 20));
  }
  // The configuration is back.
  EXPECT_FALSE(ResolveFont(LabelFont()).family.empty());
}

}  // namespace
}  // namespace tavrel
