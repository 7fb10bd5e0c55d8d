/*
 * Checks the values that drawing code is fed, namely colours, brushes, pens, line-end shapes and
 * rectangles, without reading a single pixel. Brush and pen tests pass a numbered style to
 * MakeHatchOrGradientBrush or MakeDashedPen and compare the fields that come back. The fill sample
 * and the line ends draw into a RecordingGraphics instead, and the tests compare the calls,
 * arguments, pens and brushes it logged. For filled shapes, PolygonOf turns the logged lines into
 * vertices and ExpectPoints compares them within a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/view/graphics/RecordingGraphics.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/TKColor.h"
#include "view/graphics/TKPen.h"

namespace {

TEST(TKColorTest, ConstructionFromWindowsColours) {
  const TK_COLOR def;
  EXPECT_EQ(def.kind, TKColorRGB);
  EXPECT_EQ(def.value, (std::array<uint8_t, 4>{0, 0, 0, 0}));

  // Red in the low byte, alpha in the top byte.
  const TK_COLOR c(0x80336699u);
  EXPECT_EQ(c.kind, TKColorRGB);
  // The bytes are held as alpha, red, green, blue, the reverse of the packed number's colour
  // order: 0x80336699 has 0x99 in its low byte, so red 0x99 comes second and blue 0x33 last.
  EXPECT_EQ(c.value, (std::array<uint8_t, 4>{0x80, 0x99, 0x66, 0x33}));
  EXPECT_EQ(c.reserved, (std::array<uint8_t, 3>{0, 0, 0}));

  const TK_COLOR m = MakeColorFromRGB(0x40102030u);
  EXPECT_EQ(m.kind, TKColorARGB);
  EXPECT_EQ(m.value, (std::array<uint8_t, 4>{0x40, 0x30, 0x20, 0x10}));
  // An explicit second argument replaces the alpha packed in the number, here 0x40.
  EXPECT_EQ(MakeColorFromRGB(0x40102030u, 0xFF).Alpha(), 0xFF);
}

TEST(TKColorTest, EqualityFollowsTheKind) {
  // Reserved bytes take no part.
  TK_COLOR a(0xFF112233u);
  TK_COLOR b(0xFF112233u);
  b.reserved = {1, 2, 3};
  EXPECT_EQ(a, b);
  // Same bytes of another kind differ.
  TK_COLOR argb = a;
  argb.kind = TKColorARGB;
  EXPECT_NE(a, argb);
  EXPECT_EQ(TK_COLOR::FromIndex(7), TK_COLOR::FromIndex(7));
  EXPECT_NE(TK_COLOR::FromIndex(7), TK_COLOR::FromIndex(8));
  // The index is signed, so a negative one must survive being stored and read back.
  EXPECT_EQ(TK_COLOR::FromIndex(-3).Index(), -3);
  EXPECT_EQ(TK_COLOR::FromCMYK(1, 2, 3, 4), TK_COLOR::FromCMYK(1, 2, 3, 4));
  EXPECT_NE(TK_COLOR::FromCMYK(1, 2, 3, 4), TK_COLOR::FromCMYK(1, 2, 3, 5));
  // Colours of an unknown kind carry no colour and are never equal, not even to themselves.
  TK_COLOR odd = a;
  odd.kind = 7;
  const TK_COLOR copy = odd;
  EXPECT_NE(odd, copy);
  EXPECT_FALSE(odd == odd);
}

// Each channel is 255 less its ink less black: red 255 - 10 - 100 = 145, blue 255 - 0 - 100 = 155.
// Green would be 255 - 200 - 100 = -45 and has to stop at 0 rather than wrap round in a byte.
TEST(TKColorTest, CmykToRgbClampsAtZero) {
  const TKRgb rgb = CmykToRgb(10, 200, 0, 100);
  EXPECT_EQ(rgb.red, 145);
  EXPECT_EQ(rgb.green, 0);
  EXPECT_EQ(rgb.blue, 155);
}

TEST(FillStyleTest, NumberedStylesMakeTheirBrushes) {
  const TK_COLOR fg(0xFF0000FFu);
  const TK_COLOR bg(0xFF00FF00u);
  const SXRectD rect(0, 0, 100, 50);
  CTKBrush b;

  // One brush is reused for the whole test, so every call must overwrite what the style before it
  // left. A negative style gives the default brush and ignores both colours passed in.
  MakeHatchOrGradientBrush(b, -1, fg, bg, &rect);
  EXPECT_EQ(b.kind, TKBrushSolid);
  EXPECT_EQ(b.foreground, TK_COLOR());
  EXPECT_EQ(b.background, TK_COLOR::FromARGB(0, 255, 255, 255, TKColorRGB));

  // Style 0 means no fill and is distinct from the default brush: its kind is TKBrushNone, not a
  // solid brush with an empty colour.
  MakeHatchOrGradientBrush(b, 0, fg, bg, &rect);
  EXPECT_EQ(b.kind, TKBrushNone);
  EXPECT_EQ(b.foreground, TK_COLOR(0u));

  MakeHatchOrGradientBrush(b, 1, fg, bg, &rect);
  EXPECT_EQ(b.kind, TKBrushSolid);
  EXPECT_EQ(b.foreground, fg);

  // Styles 2 to 38 map to pattern rows 0 to 36, so index 37 is the first without a pattern and
  // yields null. Patterns need no rectangle, unlike the gradients below.
  for (int style = 2; style <= 38; ++style) {
    MakeHatchOrGradientBrush(b, style, fg, bg, nullptr);
    EXPECT_EQ(b.kind, TKBrushPattern) << style;
    EXPECT_EQ(b.pattern, TKPatternRows(style - 2)) << style;
    EXPECT_EQ(b.patternWidth, 8.0);
    EXPECT_EQ(b.patternHeight, 8.0);
  }
  // Row bytes are widened into the low byte of 32-bit rows.
  EXPECT_EQ(TKPatternRows(0)[3], 0x00u);
  // A row byte with its top bit set must not be sign-extended, which would give 0xFFFFFFFF here.
  EXPECT_EQ(TKPatternRows(0)[0], 0xFFu);
  EXPECT_EQ(TKPatternRows(36)[1], 0xFFu);
  EXPECT_EQ(TKPatternRows(37), nullptr);

  struct Gradient {
    int style;
    double sx, sy, ex, ey;
  };
  // Gradients run along a centre line of the 100 by 50 rectangle: 39 and 40 at y = 25, rightwards
  // and leftwards, 41 and 42 at x = 50, downwards and upwards. The direction lies in the end
  // points alone; the colours are never swapped.
  for (const Gradient& g : {Gradient{39, 0, 25, 100, 25}, Gradient{40, 100, 25, 0, 25},
                            Gradient{41, 50, 0, 50, 50}, Gradient{42, 50, 50, 50, 0}}) {
    MakeHatchOrGradientBrush(b, g.style, fg, bg, &rect);
    EXPECT_EQ(b.kind, TKBrushLinearGradient) << g.style;
    EXPECT_EQ(b.startX, g.sx) << g.style;
    EXPECT_EQ(b.startY, g.sy) << g.style;
    EXPECT_EQ(b.endX, g.ex) << g.style;
    EXPECT_EQ(b.endY, g.ey) << g.style;
    EXPECT_EQ(b.foreground, fg);
    EXPECT_EQ(b.background, bg);
    // Without a rectangle a gradient falls back to the default brush.
    MakeHatchOrGradientBrush(b, g.style, fg, bg, nullptr);
    EXPECT_EQ(b.kind, TKBrushSolid);
    EXPECT_EQ(b.foreground, TK_COLOR());
  }
  // 43 is the first number past the gradients, so it falls back to the default brush even with a
  // rectangle.
  MakeHatchOrGradientBrush(b, 43, fg, bg, &rect);
  EXPECT_EQ(b.kind, TKBrushSolid);
  EXPECT_EQ(b.foreground, TK_COLOR());
}

TEST(FillStyleTest, BrushesCopyEveryField) {
  CTKBrush a({1, 2}, {3, 4}, TK_COLOR(0xFF010203u), TK_COLOR(0xFF040506u));
  a.hatchIndex = 9;
  CTKBrush b;
  b = a;
  EXPECT_EQ(b.kind, TKBrushLinearGradient);
  EXPECT_EQ(b.hatchIndex, 9);
  EXPECT_EQ(b.startX, 1);
  EXPECT_EQ(b.endY, 4);
  EXPECT_EQ(b.background, TK_COLOR(0xFF040506u));
  // Plain 32-bit numbers convert to TK_COLOR with the RGB kind, so callers can pass packed colours
  // directly.
  const CTKBrush c(TKBrushHatch, 0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(c.hatchIndex, 0);
  EXPECT_EQ(c.foreground.kind, TKColorRGB);
  EXPECT_EQ(c.foreground.Alpha(), 0xFF);
}

TEST(FillStyleTest, FillSampleClipsFillsAndUnclips) {
  RecordingGraphics g;
  DrawFillSample(g, SXRectD(10, 20, 50, 60), 1, 0xFF0000FFu, 0xFFFFFFFFu);
  EXPECT_EQ(g.Ops(), (std::vector<std::string>{"PushClipRect", "BeginPath", "AddRectangle",
                                               "FillPath", "PopClip"}));
  // The clip takes left, top, width and height, while SXRectD holds edges: 50 - 10 and 60 - 20
  // both give 40.
  EXPECT_EQ(g.calls[0].args, (std::vector<double>{10, 20, 40, 40}));
  EXPECT_EQ(g.brushes[0].foreground, TK_COLOR(0xFF0000FFu));
}

TEST(LineStyleTest, DashTableRowsScaledOnce) {
  const double expected[15][12] = {
      {80, 30, 80, 30, 80, 30, 80, 30, 80, 30, 80, 30},
      {40, 30, 10, 30, 40, 30, 10, 30, 40, 30, 10, 30},
      {40, 10, 10, 10, 10, 10, 40, 10, 10, 10, 10, 10},
      {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
      {40, 10, 40, 10, 10, 10, 40, 10, 40, 10, 10, 10},
      {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
      {5, 20, 5, 20, 5, 20, 5, 20, 5, 20, 5, 20},
      {100, 20, 20, 20, 20, 20, 100, 20, 20, 20, 20, 20},
      {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
      {30, 20, 30, 20, 30, 20, 30, 20, 30, 20, 30, 20},
      {50, 20, 5, 20, 50, 20, 5, 20, 50, 20, 5, 20},
      {50, 10, 5, 10, 5, 10, 50, 10, 5, 10, 5, 10},
      {100, 10, 100, 10, 100, 10, 100, 10, 100, 10, 100, 10},
      {5, 40, 5, 40, 5, 40, 5, 40, 5, 40, 5, 40},
      {100, 20, 5, 20, 100, 20, 5, 20, 100, 20, 5, 20},
  };
  const TK_COLOR c(0xFF112233u);
  // Repeated rounds catch a table that is scaled in place: 80 becomes 30.24 once, but a second
  // scaling would turn it into 11.43.
  for (int round = 0; round < 3; ++round) {
    for (int style = 2; style <= 16; ++style) {
      TK_PEN pen;
      // The expected dashes leave out the width of 2.5, because they are stored as multiples of
      // the pen width and grow with it only when drawn.
      MakeDashedPen(pen, style, c, 2.5);
      EXPECT_EQ(pen.style, TKPenCustom);
      EXPECT_EQ(pen.width, 2.5);
      EXPECT_EQ(pen.color, c);
      ASSERT_EQ(pen.dashes.size(), 12u);
      for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(pen.dashes[i], expected[style - 2][i] * 0.3779527559055118)
            << "style " << style << " value " << i;
    }
  }
  TK_PEN two;
  MakeDashedPen(two, 2, c, 1.0);
  for (int i = 0; i < 12; i += 2) {
    EXPECT_DOUBLE_EQ(two.dashes[i], 30.236220472440944);
    EXPECT_DOUBLE_EQ(two.dashes[i + 1], 11.338582677165354);
  }
}

TEST(LineStyleTest, NoLineSolidAndOutOfTable) {
  const TK_COLOR c(0xFF445566u);
  TK_PEN pen;
  // A pen has no separate "no line" style; zero or a negative number is expressed as width 0 on a
  // solid pen.
  MakeDashedPen(pen, 0, c, 3.0);
  EXPECT_EQ(pen.width, 0.0);
  EXPECT_EQ(pen.style, TKPenSolid);
  MakeDashedPen(pen, -4, c, 3.0);
  EXPECT_EQ(pen.width, 0.0);
  MakeDashedPen(pen, 1, c, 3.0);
  EXPECT_EQ(pen.style, TKPenSolid);
  EXPECT_EQ(pen.width, 3.0);
  EXPECT_TRUE(pen.dashes.empty());
  // Styles past the dash table draw solid instead of reading beyond it.
  for (int style : {17, 100, 1 << 30}) {
    TK_PEN p;
    MakeDashedPen(p, style, c, 2.0);
    EXPECT_EQ(p.style, TKPenSolid) << style;
    EXPECT_EQ(p.width, 2.0);
    EXPECT_TRUE(p.dashes.empty());
  }
}

TEST(LineStyleTest, PenInitialisersAndCopies) {
  TK_PEN p;
  EXPECT_EQ(p.style, TKPenSolid);
  EXPECT_EQ(p.width, 1.0);
  const double d[] = {1, 2, 3};
  p.InitDashed(d, 3, TK_COLOR(0xFF000001u), 4.0);
  EXPECT_EQ(p.style, TKPenCustom);
  TK_PEN q = p;
  // Shortening the dashes of p must leave q at three values, so a copied pen owns its own list.
  p.SetDashes(d, 1);
  EXPECT_EQ(q.dashes, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(p.dashes, (std::vector<double>{1}));
  // InitWith has to drop the dashes left by the earlier calls, or a reused pen would carry a stale
  // pattern.
  p.InitWith(TK_COLOR(), 2.0, TKPenDot);
  EXPECT_TRUE(p.dashes.empty());
  EXPECT_EQ(p.style, TKPenDot);
}

// Fill-polygon vertices from the recorded lines, first point of each then the last end.
std::vector<SXPointD> PolygonOf(const RecordingGraphics& g) {
  // Only the start of each line is taken, so the lines must join end to end; a gap between them
  // would go unnoticed. The closing edge is not a recorded line, so a triangle gives two lines and
  // three points.
  std::vector<SXPointD> pts;
  const auto lines = g.Named("AddLine");
  for (const auto& l : lines) pts.push_back({l.args[0], l.args[1]});
  if (!lines.empty()) pts.push_back({lines.back().args[2], lines.back().args[3]});
  return pts;
}

// The size check returns from this helper alone, before the loop can index past the shorter list;
// the calling test carries on. The tolerance of 0.005 fits expected values written to two
// decimals, such as 9.06 for 9.0566.
void ExpectPoints(const std::vector<SXPointD>& got, const std::vector<SXPointD>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 0.005) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 0.005) << i;
  }
}

TEST(LineEndTest, TriangleTurnsWithTheAngle) {
  const TK_COLOR fill(0xFF0000FFu);
  TK_PEN pen;
  {
    RecordingGraphics g;
    DrawLineEndShape(g, 100, 100, TKLineEndTriangle, 0, fill, pen);
    ExpectPoints(PolygonOf(g), {{100, 100}, {109.06, 109.06}, {109.06, 90.94}});
    EXPECT_EQ(g.Ops().back(), "FillPath");
    EXPECT_EQ(g.brushes[0].kind, TKBrushSolid);
    EXPECT_EQ(g.brushes[0].foreground, fill);
    EXPECT_TRUE(g.Named("StrokePath").empty());
  }
  {
    RecordingGraphics g;
    DrawLineEndShape(g, 100, 100, TKLineEndTriangle, 90, fill, pen);
    // A quarter turn about the tip takes an offset (x, y) to (-y, x): (9.06, 9.06) becomes (-9.06,
    // 9.06), which lands on (90.94, 109.06).
    ExpectPoints(PolygonOf(g), {{100, 100}, {90.94, 109.06}, {109.06, 109.06}});
  }
}

TEST(LineEndTest, OtherShapes) {
  const TK_COLOR fill(0xFF00FF00u);
  TK_PEN pen;
  pen.width = 3.0;
  pen.style = TKPenDash;
  // Scale from the shapes' own units to drawing units, about 0.302, so a length of 50 comes out
  // near 15.09.
  const double k = 16.0 / 53.0;
  {
    RecordingGraphics g;
    DrawLineEndShape(g, 10, 20, TKLineEndCircle, 0, fill, pen);
    const auto e = g.Named("AddEllipse");
    ASSERT_EQ(e.size(), 1u);
    const double r = 25 * k;
    // The circle touches the tip with its left edge instead of being centred on it. Its height is
    // negative: from y = 20 + r it runs up to 20 - r, so it is still centred on the line.
    EXPECT_NEAR(e[0].args[0], 10 + r - r, 1e-9);
    EXPECT_NEAR(e[0].args[1], 20 + r, 1e-9);
    EXPECT_NEAR(e[0].args[2], 2 * r, 1e-9);
    EXPECT_NEAR(e[0].args[3], -2 * r, 1e-9);
    EXPECT_EQ(g.Ops().back(), "FillPath");
  }
  {
    RecordingGraphics g;
    DrawLineEndShape(g, 0, 0, TKLineEndDiamond, 0, fill, pen);
    ExpectPoints(PolygonOf(g), {{0, 0}, {22 * k, 22 * k}, {34 * k, 10 * k}, {22 * k, -22 * k}});
  }
  {
    // Spokes: two separate segments from the tip, stroked in the fill colour with the pen's width.
    RecordingGraphics g;
    DrawLineEndShape(g, 0, 0, TKLineEndOpenArrow, 0, fill, pen);
    const auto lines = g.Named("AddLine");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].args[2], 50 * k, 1e-9);
    EXPECT_NEAR(lines[0].args[3], 30 * k, 1e-9);
    EXPECT_NEAR(lines[1].args[3], -30 * k, 1e-9);
    ASSERT_EQ(g.pens.size(), 2u);
    EXPECT_EQ(g.pens[0].color, fill);
    EXPECT_EQ(g.pens[0].width, 3.0);
    // The dash style is carried over along with the width; only the colour is replaced.
    EXPECT_EQ(g.pens[0].style, TKPenDash);
    EXPECT_TRUE(g.Named("FillPath").empty());
  }
  {
    RecordingGraphics g;
    DrawLineEndShape(g, 0, 0, TKLineEndBarbedArrow, 180, fill, pen);
    // The half turn negates both offsets. The notch sits 45 units from the tip and the barbs 50,
    // which cuts the back edge inwards.
    ExpectPoints(PolygonOf(g), {{0, 0}, {-50 * k, -30 * k}, {-45 * k, 0}, {-50 * k, 30 * k}});
  }
  // Numbers outside the known shapes must record nothing at all, not even an empty path.
  for (int type : {0, 6, -1}) {
    RecordingGraphics g;
    DrawLineEndShape(g, 0, 0, type, 0, fill, pen);
    EXPECT_TRUE(g.calls.empty()) << type;
  }
}

TEST(GeometryTest, RectangleOperations) {
  SXRectD r(10, 20, 0, 5);
  // Each axis is sorted on its own: 10 and 0 swap as left and right, 20 and 5 as top and bottom.
  r.Normalize();
  EXPECT_EQ(r, SXRectD(0, 5, 10, 20));
  EXPECT_EQ(r.CenterPoint(), SXPointD(5, 12.5));
  // Edges count as inside, with a slack somewhere between 1e-9 and 1e-7 to absorb rounding errors.
  EXPECT_TRUE(r.ContainsPoint(10 + 1e-9, 5));
  EXPECT_FALSE(r.ContainsPoint(10 + 1e-7, 5));
  EXPECT_TRUE(r.ContainsPoint(0 - 1e-9, 20 + 1e-9));
  // Conversion cuts towards zero, so -1.7 gives -1 where rounding down would give -2, and 2.9
  // gives 2. The edges are not sorted: top 2 stays above bottom 0 in value.
  const TSXRect<int> w = SXRectD(-1.7, 2.9, 3.5, -0.2).ToRECT();
  EXPECT_EQ(w, (TSXRect<int>(-1, 2, 3, 0)));
  EXPECT_EQ(SXRectD::From(TSXRect<int>(1, 2, 3, 4)), SXRectD(1, 2, 3, 4));
  // Two points are taken as given corners, without sorting, so a caller needing ordered edges must
  // call Normalize.
  EXPECT_EQ(SXRectD(SXPointD(5, 6), SXPointD(1, 2)), SXRectD(5, 6, 1, 2));
}

}  // namespace
