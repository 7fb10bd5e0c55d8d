/*
 * Draws text on white pictures and judges the result by the box around its ink, or by the widths
 * and metrics handed back. Expected sizes come from Qt's own metrics for the same native font, so
 * the tests do not depend on fixed glyph sizes; small tolerances cover side bearings and
 * smoothing. The drawing object must be gone before its picture is read, which the canvas helper
 * sees to. Fonts are also checked alone: how a face name is resolved, and what remains when it is
 * not found.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <memory>

#include "view/graphics/CTKFont.h"
#include "view/graphics/CTKGdiPlusDraw.h"
#include "view/graphics/TKBMContext.h"

namespace {

const QColor kQWhite(255, 255, 255);

class TextCanvas {
 public:
  // The picture turns white before drawing begins, so whatever is not white afterwards counts as
  // ink.
  TextCanvas(int w, int h) {
    ctx.Create(w, h);
    ctx.Image().fill(Qt::white);
    g = std::make_unique<CTKGdiPlusDraw>(ctx);
  }
  // Ends the drawing before handing out the picture. No more can be drawn through g afterwards,
  // and the reference is good only as long as the canvas lives.
  const QImage& Done() {
    g.reset();
    return ctx.Image();
  }
  // Declared before g, so it is destroyed after the drawing object that was made on it.
  TKBMContext ctx;
  std::unique_ptr<CTKGdiPlusDraw> g;
};

// Bounding box of every non-white pixel; empty when nothing was drawn.
QRect Ink(const QImage& img) {
  // Starts as a null rectangle, which gives way to the first pixel joined to it. Since right() and
  // bottom() of a QRect are inclusive, they name the last inked column and row.
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != kQWhite) box |= QRect(x, y, 1, 1);
  return box;
}

const CTKBrush kBlack(TKBrushSolid, TK_COLOR(0xFF000000u), TK_COLOR());

// World units keep the size in pixels whatever the resolution of the picture.
CTKFont Font(double pixels, int style = 0) {
  return CTKFont(u"DejaVu Sans", pixels, style, TKUnitWorld);
}

TEST(CTKFontTest, ValidityAndDescription) {
  const CTKFont f(u"DejaVu Sans", 12, TKFontBold | TKFontItalic, TKUnitPoint);
  ASSERT_TRUE(f.IsValid());
  TKLogFont lf;
  ASSERT_TRUE(f.GetLogFont(lf));
  EXPECT_EQ(lf.faceName, u"DejaVu Sans");
  EXPECT_EQ(lf.height, -16);  // 12 points at 96 dots per inch
  EXPECT_EQ(lf.weight, 700);
  EXPECT_TRUE(lf.italic);
  EXPECT_FALSE(lf.underline);

  // Unknown faces make no font; Windows faces find their Debian counterparts.
  const CTKFont unknown(u"No Such Face 123", 12, 0, TKUnitPoint);
  EXPECT_FALSE(unknown.IsValid());
  EXPECT_FALSE(unknown.GetLogFont(lf));
  const CTKFont arial(u"Arial", 10, TKFontUnderline | TKFontStrikeout, TKUnitWorld);
  ASSERT_TRUE(arial.IsValid());
  // The native font has the substitute family, while the description below still gives the name
  // that was asked for.
  EXPECT_EQ(arial.NativeFont(96).family(), "Liberation Sans");
  ASSERT_TRUE(arial.GetLogFont(lf));
  EXPECT_EQ(lf.faceName, u"Arial");
  EXPECT_EQ(lf.height, -10);
  EXPECT_TRUE(lf.underline && lf.strikeOut);

  CTKFont later;
  EXPECT_FALSE(later.IsValid());
  later.SetFont(u"dejavu serif", 9, 0, TKUnitPoint);
  EXPECT_TRUE(later.IsValid());
  // A failed change does not fall back to the face set before; the font becomes invalid.
  later.SetFont(u"Nowhere", 9, 0, TKUnitPoint);
  EXPECT_FALSE(later.IsValid());
}

TEST(TextDrawingTest, TextAtPointDrawsOneLineAndMeasures) {
  const CTKFont font = Font(20);
  TextCanvas c(300, 60);
  // A value no measurement can give, so a width that was never written would show.
  double width = -1.0;
  c.g->DrawTextAt(10, 10, u"Hello", -1, font, &kBlack, &width);
  const QRect ink = Ink(c.Done());
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 10);
  EXPECT_LE(ink.left(), 13);
  EXPECT_GE(ink.top(), 10);
  EXPECT_LE(ink.bottom(), 10 + 24);
  // The last inked column is inclusive, hence the + 1; taking off the starting x of 10 leaves a
  // width to compare with the advance.
  EXPECT_NEAR(ink.right() + 1 - 10, width, 3.0);
  const QFontMetricsF fm(font.NativeFont(96));
  EXPECT_NEAR(width, fm.horizontalAdvance("Hello"), 0.5);

  // Measuring alone draws nothing; a length cuts the text.
  TextCanvas m(300, 60);
  double part = 0.0;
  // Without a brush the call only measures, and the length of 2 takes just "He".
  m.g->DrawTextAt(0, 0, u"Hello", 2, font, nullptr, &part);
  EXPECT_TRUE(Ink(m.Done()).isEmpty());
  EXPECT_NEAR(part, fm.horizontalAdvance("He"), 0.5);

  // Trailing spaces take no room; a brush that fills nothing neither draws nor measures.
  double spaced = 0.0;
  // Done has already ended the canvas's own drawing object, so the context can be made anew and
  // given another one.
  m.ctx.Create(10, 10);
  CTKGdiPlusDraw g(m.ctx);
  g.DrawTextAt(0, 0, u"Hello   ", -1, font, nullptr, &spaced);
  EXPECT_NEAR(spaced, width, 1e-6);
  double untouched = -5.0;
  const CTKBrush none(TKBrushNone, TK_COLOR(), TK_COLOR());
  g.DrawTextAt(0, 0, u"Hello", -1, font, &none, &untouched);
  EXPECT_EQ(untouched, -5.0);
}

TEST(TextDrawingTest, UnknownFaceDrawsNothing) {
  const CTKFont font(u"No Such Face 123", 20, 0, TKUnitWorld);
  TextCanvas c(200, 60);
  double width = -1.0;
  c.g->DrawTextAt(0, 0, u"Hello", -1, font, &kBlack, &width);
  c.g->DrawText(0, 0, 200, 60, u"Hello", -1, font, kBlack, 0);
  EXPECT_TRUE(Ink(c.Done()).isEmpty());
  // An unknown face still writes a width, zero, whereas a brush that fills nothing leaves the
  // caller's value alone.
  EXPECT_EQ(width, 0.0);
}

TEST(TextDrawingTest, WrapsWithinTheBoxAndKeepsWholeLines) {
  const CTKFont font = Font(16);
  // The unit for counting lines below: ink that ends between n and n + 1 spacings means n + 1
  // lines were drawn.
  const double line = QFontMetricsF(font.NativeFont(96)).lineSpacing();
  const char16_t* text = u"alpha beta gamma delta";

  TextCanvas wide(400, 100);
  wide.g->DrawText(0, 0, 400, 100, text, -1, font, kBlack, 0);
  const QRect one = Ink(wide.Done());
  EXPECT_LT(one.bottom(), line);

  TextCanvas narrow(400, 200);
  narrow.g->DrawText(0, 0, 70, 200, text, -1, font, kBlack, 0);
  const QRect many = Ink(narrow.Done());
  EXPECT_LE(many.right(), 70);
  // Ink below three spacings means that a fourth line was started.
  EXPECT_GT(many.bottom(), 3 * line);

  // Only lines that fit whole are drawn.
  TextCanvas limited(400, 200);
  // A height of 2.5 lines has room for two whole ones, so the ink must end inside the second.
  limited.g->DrawText(0, 0, 70, line * 2.5, text, -1, font, kBlack, 0);
  const QRect two = Ink(limited.Done());
  EXPECT_GT(two.bottom(), line);
  EXPECT_LT(two.bottom(), 2 * line);

  // No wrapping when asked.
  TextCanvas nowrap(400, 200);
  nowrap.g->DrawText(0, 0, 70, 200, text, -1, font, kBlack, TKFormatNoWrap);
  const QRect flat = Ink(nowrap.Done());
  EXPECT_LT(flat.bottom(), line);
  // The line runs on past the box's right edge at 70, so it is neither wrapped nor clipped there.
  EXPECT_GT(flat.right(), 150);

  // Line breaks in the text start new lines.
  TextCanvas breaks(400, 200);
  // The pair \r\n must count as one break; as two it would add an empty line and push the ink
  // below three spacings.
  breaks.g->DrawText(0, 0, 400, 200, u"one\r\ntwo\nthree", -1, font, kBlack, 0);
  const QRect three = Ink(breaks.Done());
  EXPECT_GT(three.bottom(), 2 * line);
  EXPECT_LT(three.bottom(), 3 * line);
}

TEST(TextDrawingTest, GrowHeightMakesRoomForWrappedLines) {
  const CTKFont font = Font(16);
  const char16_t* text = u"alpha beta gamma delta";
  TextCanvas plain(400, 200);
  // A box 4 high cannot hold even one whole line, so nothing appears.
  plain.g->DrawText(0, 0, 70, 4, text, -1, font, kBlack, 0);
  EXPECT_TRUE(Ink(plain.Done()).isEmpty());

  TextCanvas grown(400, 200);
  // The same box with the flag: the width of 70 still wraps the text, but the height no longer
  // holds lines back.
  grown.g->DrawText(0, 0, 70, 4, text, -1, font, kBlack, kTKTextGrowHeight);
  const QRect ink = Ink(grown.Done());
  ASSERT_FALSE(ink.isEmpty());
  const double line = QFontMetricsF(font.NativeFont(96)).lineSpacing();
  EXPECT_GT(ink.bottom(), line);
}

TEST(TextDrawingTest, AlignmentsPlaceTheLines) {
  const CTKFont font = Font(16);
  auto inkFor = [&](int32_t flags) {
    TextCanvas c(300, 100);
    c.g->DrawText(0, 0, 300, 100, u"Mid", -1, font, kBlack, flags);
    return Ink(c.Done());
  };
  const QRect nearInk = inkFor(0);
  // Each direction has its own field in the flags: 0 is near, 1 centre and 2 far, shifted to its
  // place.
  const QRect centre = inkFor(1 << kTKTextAlignShift | 1 << kTKTextLineAlignShift);
  const QRect farInk = inkFor(2 << kTKTextAlignShift | 2 << kTKTextLineAlignShift);
  EXPECT_LT(nearInk.left(), 5);
  EXPECT_NEAR(centre.center().x(), 150, 4);
  EXPECT_NEAR(centre.center().y(), 50, 6);
  EXPECT_GT(farInk.right(), 292);
  EXPECT_GT(farInk.bottom(), 85);
}

TEST(TextDrawingTest, CharacterWidthsAndMetrics) {
  const CTKFont font = Font(20);
  TKBMContext ctx;
  ctx.Create(10, 10);
  CTKGdiPlusDraw g(ctx);
  double widths[3] = {0, 0, 0};
  // Three characters with room for two: the count stops at the room, and the third width keeps its
  // zero.
  EXPECT_EQ(g.GetCharWidths(u"a b", -1, font, widths, 2), 2);
  EXPECT_EQ(widths[2], 0.0);
  const QFontMetricsF fm(font.NativeFont(96));
  EXPECT_NEAR(widths[0], fm.horizontalAdvance("a"), 0.5);
  // The space is measured as the difference between two texts, so it counts with its full advance
  // although trailing spaces take no room in a drawn line.
  EXPECT_NEAR(widths[1], fm.horizontalAdvance(" A") - fm.horizontalAdvance("A"), 0.5);
  EXPECT_GT(widths[1], 0.0);
  EXPECT_EQ(g.GetCharWidths(u"a b", 3, font, nullptr, 3), 0);
  EXPECT_EQ(g.GetCharWidths(nullptr, 3, font, widths, 3), 0);
  EXPECT_EQ(g.GetCharWidths(u"abc", 3, font, widths, 3), 3);
  // No room, or a negative one, takes nothing and writes nothing.
  for (const int capacity : {0, -1, -40}) {
    // Set again for each capacity, so a stray write in any round would show.
    widths[0] = -7.0;
    EXPECT_EQ(g.GetCharWidths(u"abc", 3, font, widths, capacity), 0) << capacity;
    EXPECT_EQ(widths[0], -7.0) << capacity;
  }

  TK_FONTMETRICS m;
  g.GetFontMetrics(font, m);
  EXPECT_NEAR(m.ascent, fm.ascent(), 1.0);
  EXPECT_NEAR(m.descent, fm.descent(), 1.0);
  // Offsets count down from the top of the line: the underline lies between the baseline and the
  // bottom, the strikeout above the baseline.
  EXPECT_GE(m.underlineOffset, m.ascent);
  EXPECT_LE(m.underlineOffset, m.ascent + m.descent);
  EXPECT_LT(m.strikeoutOffset, m.ascent);
  EXPECT_GT(m.strikeoutOffset, 0);
  EXPECT_GE(m.underlineThickness, 1);

  TK_FONTMETRICS untouched;
  // A marker that must survive, since an invalid font leaves the whole answer unwritten.
  untouched.ascent = 77;
  g.GetFontMetrics(CTKFont(u"No Such Face 123", 10, 0, TKUnitPoint), untouched);
  EXPECT_EQ(untouched.ascent, 77);
}

TEST(TextDrawingTest, PointSizesFollowTheDevice) {
  // 15 points are 20 pixels on a 96-dpi picture and 40 on a 192-dpi one; world units stay 20.
  const CTKFont points(u"DejaVu Sans", 15, 0, TKUnitPoint);
  const CTKFont world(u"DejaVu Sans", 20, 0, TKUnitWorld);
  auto width = [](const CTKFont& f, int dotsPerMeter) {
    TKBMContext ctx;
    ctx.Create(10, 10);
    // The resolution is set before the drawing object is made on the picture. Qt counts dots per
    // metre: 3780 * 0.0254 is about 96 dots per inch, and 7559 about 192.
    ctx.Image().setDotsPerMeterX(dotsPerMeter);
    ctx.Image().setDotsPerMeterY(dotsPerMeter);
    CTKGdiPlusDraw g(ctx);
    double w = 0.0;
    g.DrawTextAt(0, 0, u"MMMM", -1, f, nullptr, &w);
    return w;
  };
  EXPECT_NEAR(width(points, 3780), width(world, 3780), 0.01);
  EXPECT_NEAR(width(points, 7559), 2 * width(world, 3780), 0.2);
  EXPECT_NEAR(width(world, 7559), width(world, 3780), 0.2);
}

}  // namespace
