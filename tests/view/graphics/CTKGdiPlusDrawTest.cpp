#include "view/graphics/CTKGdiPlusDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <QPicture>
#include <QPrinter>
#include <filesystem>
#include <numbers>

#include "view/graphics/TKBMContext.h"
#include "tests/support/TestSupport.h"
#include "view/graphics/TKOutline.h"
#include "view/graphics/TKPathTrim.h"

namespace {

const TK_COLOR kRed = TK_COLOR(0xFF0000FFu);
const TK_COLOR kBlue = TK_COLOR(0xFFFF0000u);
const QColor kQRed(255, 0, 0);
const QColor kQBlue(0, 0, 255);
const QColor kQWhite(255, 255, 255);

// A white picture with a drawing interface over it; the interface ends before pixels are read.
class Canvas {
 public:
  explicit Canvas(int w = 100, int h = 100) {
    ctx.Create(w, h);
    ctx.Image().fill(Qt::white);
    g = std::make_unique<CTKGdiPlusDraw>(ctx);
  }
  CTKGdiPlusDraw& G() { return *g; }
  const QImage& Done() {
    g.reset();
    return ctx.Image();
  }
  TKBMContext ctx;
  std::unique_ptr<CTKGdiPlusDraw> g;
};

TK_PEN Pen(double width, const TK_COLOR& c = kRed, int style = TKPenSolid) {
  TK_PEN p;
  p.InitWith(c, width, style);
  return p;
}

CTKBrush Solid(const TK_COLOR& c = kRed) {
  return CTKBrush(TKBrushSolid, c, TK_COLOR());
}

bool Is(const QImage& img, int x, int y, const QColor& c) {
  return img.pixelColor(x, y) == c;
}

int CountNotWhite(const QImage& img, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (img.pixelColor(x, y) != kQWhite) ++n;
  return n;
}

TEST(CTKGdiPlusDrawPathTest, RectangleFilledAndStroked) {
  Canvas c;
  c.G().BeginPath();
  c.G().AddRectangle(20, 20, 40, 30);
  c.G().FillStrokePath(Pen(4, kBlue), Solid(kRed));
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 40, 35, kQRed));
  EXPECT_TRUE(Is(img, 20, 35, kQBlue));
  EXPECT_TRUE(Is(img, 40, 50, kQBlue));
  EXPECT_TRUE(Is(img, 10, 10, kQWhite));
  EXPECT_TRUE(Is(img, 70, 35, kQWhite));
}

TEST(CTKGdiPlusDrawPathTest, PenOfWidthZeroPaintsNothing) {
  Canvas c;
  c.G().BeginPath();
  c.G().AddEllipse(10, 10, 80, 80);
  c.G().StrokePath(Pen(0.0));
  c.G().FillStrokePath(Pen(0.0), Solid());
  EXPECT_EQ(CountNotWhite(c.Done(), QRect(0, 0, 100, 100)), 0);

  Canvas d;
  d.G().BeginPath();
  d.G().AddEllipse(10, 10, 80, 80);
  d.G().FillPath(Solid());
  const QImage& img = d.Done();
  EXPECT_TRUE(Is(img, 50, 50, kQRed));
  EXPECT_TRUE(Is(img, 12, 12, kQWhite));
}

TEST(CTKGdiPlusDrawPathTest, NothingHappensBeforeBeginPath) {
  Canvas c;
  SXRectD r;
  EXPECT_FALSE(c.G().IsPathStarted());
  EXPECT_FALSE(c.G().GetPathBounds(r));
  c.G().AddRectangle(0, 0, 50, 50);
  c.G().FillPath(Solid());
  c.G().NewFigure(true);
  EXPECT_EQ(CountNotWhite(c.Done(), QRect(0, 0, 100, 100)), 0);
}

TEST(CTKGdiPlusDrawPathTest, AddsJoinTheOpenFigure) {
  // A line added to an open figure is joined to it from the figure's last point.
  Canvas c;
  c.G().BeginPath();
  c.G().AddLine(10, 10, 50, 10);
  c.G().AddLine(50, 60, 10, 60);
  c.G().StrokePath(Pen(2));
  EXPECT_TRUE(Is(c.Done(), 50, 35, kQRed));

  // A new figure is not joined.
  Canvas d;
  d.G().BeginPath();
  d.G().AddLine(10, 10, 50, 10);
  d.G().NewFigure(false);
  d.G().AddLine(50, 60, 10, 60);
  d.G().StrokePath(Pen(2));
  const QImage& img = d.Done();
  EXPECT_TRUE(Is(img, 50, 35, kQWhite));
  EXPECT_TRUE(Is(img, 30, 60, kQRed));

  // Closing draws the line back to the figure's first point; a rectangle is its own figure.
  Canvas e;
  e.G().BeginPath();
  e.G().AddLine(10, 10, 90, 10);
  e.G().AddLine(90, 10, 90, 90);
  e.G().NewFigure(true);
  e.G().AddRectangle(70, 40, 10, 10);
  e.G().AddLine(20, 80, 30, 80);
  e.G().StrokePath(Pen(2));
  const QImage& closed = e.Done();
  EXPECT_TRUE(Is(closed, 50, 50, kQRed));    // the closing diagonal
  EXPECT_TRUE(Is(closed, 45, 65, kQWhite));  // no join from the rectangle to the next line
  EXPECT_TRUE(Is(closed, 25, 80, kQRed));
}

TEST(CTKGdiPlusDrawPathTest, ArcsTurnClockwiseOnScreen) {
  const double pi = std::numbers::pi;
  Canvas c;
  c.G().BeginPath();
  c.G().AddArc(10, 10, 80, 80, 0.0, pi / 2);
  SXPointD last;
  c.G().GetLastPoint(last);
  EXPECT_NEAR(last.x, 50, 0.01);
  EXPECT_NEAR(last.y, 90, 0.01);
  c.G().StrokePath(Pen(3));
  const QImage& img = c.Done();
  const int d = static_cast<int>(std::lround(40 * std::cos(pi / 4)));
  EXPECT_TRUE(Is(img, 50 + d, 50 + d, kQRed));    // lower right
  EXPECT_TRUE(Is(img, 50 + d, 50 - d, kQWhite));  // upper right stays empty
  EXPECT_TRUE(Is(img, 50 - d, 50 + d, kQWhite));

  // On an ellipse the angle is the one seen on the page: the end lies on the 45-degree ray.
  Canvas e(220, 120);
  e.G().BeginPath();
  e.G().AddArc(0, 0, 200, 100, 0.0, pi / 4);
  e.G().GetLastPoint(last);
  const double t = std::sqrt(2000.0);
  EXPECT_NEAR(last.x, 100 + t, 0.05);
  EXPECT_NEAR(last.y, 50 + t, 0.05);

  // The rectangle form takes left, top, right, bottom.
  Canvas f;
  f.G().BeginPath();
  f.G().AddArc(SXRectD(10, 10, 90, 90), pi, pi / 2);
  f.G().GetLastPoint(last);
  EXPECT_NEAR(last.x, 50, 0.01);
  EXPECT_NEAR(last.y, 10, 0.01);
}

TEST(CTKGdiPlusDrawPathTest, BezierEllipseAndBounds) {
  Canvas c;
  c.G().BeginPath();
  c.G().AddBezier(10, 60, 10, 20, 90, 20, 90, 60);
  SXPointD last;
  c.G().GetLastPoint(last);
  EXPECT_EQ(last, SXPointD(90, 60));
  SXRectD b;
  ASSERT_TRUE(c.G().GetPathBounds(b));
  EXPECT_NEAR(b.left, 10, 1e-4);
  EXPECT_NEAR(b.right, 90, 1e-4);
  EXPECT_NEAR(b.top, 30, 0.01);  // the curve's peak, not the control points
  EXPECT_NEAR(b.bottom, 60, 1e-4);
  c.G().StrokePath(Pen(2));
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 50, 30, kQRed));
  EXPECT_TRUE(Is(img, 50, 22, kQWhite));
  EXPECT_TRUE(Is(img, 50, 60, kQWhite));

  Canvas e;
  e.G().BeginPath();
  SXRectD flipped(80, 70, 20, 30);
  e.G().AddRectangle(flipped);
  EXPECT_EQ(flipped, SXRectD(20, 30, 80, 70));
  e.G().AddEllipse(0, 0, 10, 20);
  e.G().GetLastPoint(last);
  EXPECT_EQ(last, SXPointD(10, 10));
  ASSERT_TRUE(e.G().GetPathBounds(b));
  EXPECT_EQ(b, SXRectD(0, 0, 80, 70));
}

TEST(CTKGdiPlusDrawPathTest, EllipseAndPolylineFilled) {
  Canvas c;
  c.G().BeginPath();
  c.G().AddEllipse(10, 10, 80, 40);
  c.G().FillPath(Solid(kBlue));
  c.G().BeginPath();
  const SXPointD tri[] = {{10, 60}, {90, 60}, {50, 95}};
  c.G().AddPolyline(tri, 3);
  c.G().FillPath(Solid(kRed));
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 50, 30, kQBlue));
  EXPECT_TRUE(Is(img, 12, 12, kQWhite));
  EXPECT_TRUE(Is(img, 50, 70, kQRed));
  EXPECT_TRUE(Is(img, 15, 90, kQWhite));
}

TEST(CTKGdiPlusDrawPathTest, CapsAreFlatAndDashesFollowTheStyles) {
  // Flat ends: nothing before the start point, even with a wide pen.
  Canvas c;
  c.G().BeginPath();
  c.G().AddLine(20, 50, 80, 50);
  c.G().StrokePath(Pen(10));
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 21, 50, kQRed));
  EXPECT_TRUE(Is(img, 17, 50, kQWhite));
  EXPECT_TRUE(Is(img, 83, 50, kQWhite));

  // Line style 2 of width 1: a dash of 30.24 units, then a gap of 11.34.
  Canvas d(200, 20);
  TK_PEN dashed;
  MakeDashedPen(dashed, 2, kRed, 1.0);
  d.G().BeginPath();
  d.G().AddLine(0, 10.5, 200, 10.5);
  d.G().StrokePath(dashed);
  const QImage& line = d.Done();
  EXPECT_TRUE(Is(line, 15, 10, kQRed));
  EXPECT_TRUE(Is(line, 36, 10, kQWhite));
  EXPECT_TRUE(Is(line, 45, 10, kQRed));
  EXPECT_TRUE(Is(line, 77, 10, kQWhite));

  // The dash lengths scale with the width.
  Canvas e(200, 20);
  MakeDashedPen(dashed, 2, kRed, 2.0);
  e.G().BeginPath();
  e.G().AddLine(0, 10, 200, 10);
  e.G().StrokePath(dashed);
  const QImage& wide = e.Done();
  EXPECT_TRUE(Is(wide, 55, 10, kQRed));
  EXPECT_TRUE(Is(wide, 70, 10, kQWhite));

  // Dash style 1: three widths on, one off.
  Canvas f(100, 20);
  f.G().BeginPath();
  f.G().AddLine(0, 10, 100, 10);
  f.G().StrokePath(Pen(4, kRed, TKPenDash));
  const QImage& dash = f.Done();
  EXPECT_TRUE(Is(dash, 6, 10, kQRed));
  EXPECT_TRUE(Is(dash, 14, 10, kQWhite));
  EXPECT_TRUE(Is(dash, 22, 10, kQRed));

  // Pen styles outside the native dash styles draw solid.
  Canvas s(100, 20);
  s.G().BeginPath();
  s.G().AddLine(0, 10, 100, 10);
  s.G().StrokePath(Pen(2, kRed, 99));
  EXPECT_EQ(CountNotWhite(s.Done(), QRect(0, 9, 100, 2)), 200);
}

// Figures far larger than the window, as a parent's branches to its farthest children are.
struct SFarFigure {
  const char* name;
  std::function<void(ITKGraphics&)> add;
  int style;
  double width;
};

// The pixels of two pictures of one size that differ by more than a shade.
int CountApart(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                    std::abs(p.blue() - q.blue())}) > 8)
        ++n;
    }
  return n;
}

TEST(CTKGdiPlusDrawPathTest, StrokesFarOutsideTheWindowPaintWhatTheWholeFigurePaints) {
  const std::vector<SFarFigure> figures = {
      {"curve down a tall column",
       [](ITKGraphics& g) { g.AddBezier(40, 50, 3000, 50, 3000, 90000, 6000, 90000); }, TKPenSolid,
       2},
      {"curve up from below",
       [](ITKGraphics& g) { g.AddBezier(-500, 70000, -200, 70000, 60, 30, 120, 30); }, TKPenSolid,
       3},
      {"curve crossing the window",
       [](ITKGraphics& g) { g.AddBezier(-40000, -40000, 60, -30000, 60, 30000, 40120, 40100); },
       TKPenSolid, 1.5},
      {"flat curve from far left to far right",
       [](ITKGraphics& g) { g.AddBezier(-60000, 50, -20000, 50, 20000, 50, 60000, 50); },
       TKPenSolid, 4},
      {"elbow of lines",
       [](ITKGraphics& g) {
         g.AddLine(30, -80000, 30, 70);
         g.AddLine(30, 70, 90000, 70);
       },
       TKPenSolid, 5},
      {"two figures",
       [](ITKGraphics& g) {
         g.AddBezier(10, 10, 10, 40000, 50, 40000, 50, 80000);
         g.NewFigure(false);
         g.AddLine(-70000, 95, 70000, 5);
       },
       TKPenSolid, 2},
      {"dashed curve",
       [](ITKGraphics& g) { g.AddBezier(40, 50, 3000, 50, 3000, 90000, 6000, 90000); }, TKPenDash,
       2},
  };
  for (const SFarFigure& f : figures) {
    SCOPED_TRACE(f.name);
    Canvas drawn(120, 100);
    drawn.G().BeginPath();
    f.add(drawn.G());
    drawn.G().StrokePath(Pen(f.width, kRed, f.style));
    // The same figure recorded as a picture, which keeps the whole path, played back on a
    // picture painted by Qt alone.
    QPicture recorded;
    {
      CTKGdiPlusDraw g(&recorded);
      g.BeginPath();
      f.add(g);
      g.StrokePath(Pen(f.width, kRed, f.style));
    }
    QImage expected(120, 100, drawn.ctx.Image().format());
    expected.fill(Qt::white);
    {
      QPainter p(&expected);
      recorded.play(&p);
    }
    const QImage& got = drawn.Done();
    // A curve cut into pieces is flattened at other points: a pixel or two on its edge may
    // turn, where a missing piece would leave a whole stretch white.
    EXPECT_GT(CountNotWhite(got, got.rect()), 100);
    EXPECT_LE(CountApart(got, expected), 3);
  }
}

TEST(CTKGdiPlusDrawPathTest, TrimmedPathKeepsThePiecesNearTheArea) {
  const QRectF area(0, 0, 100, 100);
  QPainterPath tall;
  tall.moveTo(40, 50);
  tall.cubicTo(3000, 50, 3000, 90000, 6000, 90000);
  const QPainterPath part = TKTrimPathToArea(tall, area, 4);
  // Starts where the whole starts, stays a curve, and reaches only a little beyond the area.
  EXPECT_EQ(part.elementAt(0), tall.elementAt(0));
  EXPECT_EQ(part.elementAt(1).type, QPainterPath::CurveToElement);
  EXPECT_LT(part.controlPointRect().bottom(), 1000);
  EXPECT_LT(part.controlPointRect().right(), 1000);
  // Every point of the whole inside the area lies on the part.
  for (int i = 0; i <= 20000; ++i) {
    const QPointF at = tall.pointAtPercent(i / 20000.0);
    if (!area.contains(at)) continue;
    QPainterPathStroker thin;
    thin.setWidth(0.05);
    ASSERT_TRUE(thin.createStroke(part).contains(at)) << at.x() << "," << at.y();
  }

  // Left as they are: a path inside the area, a closed figure, an empty path.
  QPainterPath inside;
  inside.moveTo(10, 10);
  inside.cubicTo(20, 90, 80, 90, 90, 10);
  EXPECT_EQ(TKTrimPathToArea(inside, area, 4), inside);
  QPainterPath closed;
  closed.moveTo(-50000, 50);
  closed.lineTo(50000, 50);
  closed.lineTo(0, 90000);
  closed.lineTo(-50000, 50);
  EXPECT_EQ(TKTrimPathToArea(closed, area, 4), closed);
  EXPECT_TRUE(TKTrimPathToArea(QPainterPath(), area, 4).isEmpty());
  // Nothing near the area: nothing left.
  QPainterPath away;
  away.moveTo(5000, 5000);
  away.lineTo(9000, 9000);
  EXPECT_TRUE(TKTrimPathToArea(away, area, 4).isEmpty());
}

TEST(CTKGdiPlusDrawTransformTest, TransformsPrependAndPop) {
  Canvas c;
  c.G().PushTransform();
  c.G().Translate(20, 30);
  c.G().Scale(2, 2);
  c.G().BeginPath();
  c.G().AddRectangle(0, 0, 10, 5);  // (20,30)-(40,40) on the page
  c.G().FillPath(Solid());
  c.G().PopTransform();
  c.G().PopTransform();  // empty: nothing
  c.G().BeginPath();
  c.G().AddRectangle(0, 0, 5, 5);
  c.G().FillPath(Solid(kBlue));
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 38, 38, kQRed));
  EXPECT_TRUE(Is(img, 42, 38, kQWhite));
  EXPECT_TRUE(Is(img, 2, 2, kQBlue));
}

TEST(CTKGdiPlusDrawTransformTest, RotateAtTurnsAboutThePoint) {
  // 90 degrees about (10, 10) takes (20, 10) to (10, 20).
  Canvas c;
  c.G().RotateAt(90, 10, 10);
  c.G().BeginPath();
  c.G().AddRectangle(18, 8, 4, 4);
  c.G().FillPath(Solid());
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 10, 20, kQRed));
  EXPECT_TRUE(Is(img, 20, 10, kQWhite));

  Canvas d;
  d.G().Rotate(90);  // clockwise on screen: +x goes to +y
  d.G().BeginPath();
  d.G().AddRectangle(40, -12, 4, 4);
  d.G().FillPath(Solid());
  EXPECT_TRUE(Is(d.Done(), 10, 42, kQRed));
}

TEST(CTKGdiPlusDrawClipTest, ClipStackIntersectsAndRestores) {
  Canvas c;
  auto fillAll = [&](const TK_COLOR& col) {
    c.G().BeginPath();
    c.G().AddRectangle(0, 0, 100, 100);
    c.G().FillPath(Solid(col));
  };
  c.G().PushClipRect(0, 0, 50, 100);
  c.G().PushTransform();
  c.G().Translate(30, 0);
  c.G().PushClipRect(0, 0, 50, 10);  // (30..80, 0..10) on the page, cut to 30..50
  c.G().PopTransform();
  fillAll(kBlue);
  c.G().PopClip();  // back to the left half, whatever the transform
  c.G().Translate(5, 5);
  c.G().BeginPath();
  c.G().AddRectangle(-5, 20, 100, 10);
  c.G().FillPath(Solid(kRed));
  c.G().PopClip();  // no clip
  c.G().PopClip();  // empty stack: nothing
  c.G().BeginPath();
  c.G().AddRectangle(0, 90, 100, 5);
  c.G().FillPath(Solid(kRed));
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 40, 5, kQBlue));
  EXPECT_TRUE(Is(img, 20, 5, kQWhite));
  EXPECT_TRUE(Is(img, 60, 5, kQWhite));
  EXPECT_TRUE(Is(img, 20, 30, kQRed));
  EXPECT_TRUE(Is(img, 70, 30, kQWhite));
  EXPECT_TRUE(Is(img, 70, 97, kQRed));  // still translated by (5, 5)
}

TEST(CTKGdiPlusDrawClipTest, ImageWithClipRemovesClippingUntilPop) {
  TKBMContext pic;
  pic.Create(20, 20);
  pic.Image().fill(kQBlue);
  Canvas c;
  c.G().PushClipRect(0, 0, 10, 100);
  c.G().PushClipRect(0, 0, 100, 100);  // saves the left strip
  const SXRectD clip(0, 0, 100, 15);
  c.G().DrawImage(0, 0, pic, &clip);
  // No clipping at all now.
  c.G().BeginPath();
  c.G().AddRectangle(50, 50, 10, 10);
  c.G().FillPath(Solid());
  c.G().PopClip();  // the saved left strip returns
  c.G().BeginPath();
  c.G().AddRectangle(0, 80, 100, 10);
  c.G().FillPath(Solid());
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 15, 5, kQBlue));    // outside the pushed clip, inside the image clip
  EXPECT_TRUE(Is(img, 15, 17, kQWhite));  // cut by the image clip
  EXPECT_TRUE(Is(img, 55, 55, kQRed));
  EXPECT_TRUE(Is(img, 5, 85, kQRed));
  EXPECT_TRUE(Is(img, 50, 85, kQWhite));
}

TEST(CTKGdiPlusDrawImageTest, NaturalSizeAndStretched) {
  TKBMContext pic;
  pic.Create(10, 5);
  pic.Image().fill(kQBlue);
  Canvas c;
  c.G().DrawImage(20, 30, pic, nullptr);
  c.G().DrawImage(50, 50, 30, 20, &pic, nullptr);
  c.G().DrawImage(0, 0, 30, 20, nullptr, nullptr);
  const QImage& img = c.Done();
  EXPECT_EQ(CountNotWhite(img, QRect(0, 0, 50, 50)), 50);
  EXPECT_TRUE(Is(img, 20, 30, kQBlue));
  EXPECT_TRUE(Is(img, 29, 34, kQBlue));
  EXPECT_TRUE(Is(img, 30, 34, kQWhite));
  EXPECT_EQ(CountNotWhite(img, QRect(50, 50, 50, 50)), 600);
}

TEST(CTKGdiPlusDrawFillTest, PatternsMatchTheirBits) {
  for (int style = 2; style <= 38; ++style) {
    Canvas c(8, 8);
    DrawFillSample(c.G(), SXRectD(0, 0, 8, 8), style, 0xFF0000FFu, 0xFFFF0000u);
    const QImage& img = c.Done();
    const uint32_t* rows = TKPatternRows(style - 2);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool one = (rows[y] >> (7 - x)) & 1u;
        EXPECT_EQ(img.pixelColor(x, y), one ? kQBlue : kQRed)
            << "style " << style << " at " << x << "," << y;
      }
  }
}

TEST(CTKGdiPlusDrawFillTest, PatternsTileFromTheOrigin) {
  Canvas c(24, 24);
  c.G().BeginPath();
  c.G().AddRectangle(3, 3, 18, 18);
  CTKBrush b;
  MakeHatchOrGradientBrush(b, 2, kRed, kBlue, nullptr);  // row 3 is the only foreground row
  c.G().FillPath(b);
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 5, 3, kQRed));
  EXPECT_TRUE(Is(img, 5, 11, kQRed));
  EXPECT_TRUE(Is(img, 5, 19, kQRed));
  EXPECT_TRUE(Is(img, 5, 4, kQBlue));
}

TEST(CTKGdiPlusDrawFillTest, HatchDensities) {
  const int percent[12] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
  for (int index = -1; index <= 12; ++index) {
    Canvas c(16, 16);
    CTKBrush b(TKBrushHatch, kRed, kBlue);
    b.hatchIndex = index;
    c.G().BeginPath();
    c.G().AddRectangle(0, 0, 16, 16);
    c.G().FillPath(b);
    const QImage& img = c.Done();
    int red = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const QColor px = img.pixelColor(x, y);
        ASSERT_TRUE(px == kQRed || px == kQBlue);
        red += px == kQRed;
      }
    const int pct = (index >= 0 && index < 12) ? percent[index] : 50;
    EXPECT_EQ(red, 4 * ((64 * pct + 50) / 100)) << index;
  }
}

TEST(CTKGdiPlusDrawFillTest, GradientsRunWhereTheStyleSays) {
  struct Case {
    int style;
    QPoint nearStart;
    QPoint nearEnd;
  };
  for (const Case& k : {Case{39, {1, 25}, {98, 25}}, Case{40, {98, 25}, {1, 25}},
                        Case{41, {50, 1}, {50, 48}}, Case{42, {50, 48}, {50, 1}}}) {
    Canvas c(100, 50);
    DrawFillSample(c.G(), SXRectD(0, 0, 100, 50), k.style, 0xFF0000FFu, 0xFFFF0000u);
    const QImage& img = c.Done();
    const QColor s = img.pixelColor(k.nearStart);
    const QColor e = img.pixelColor(k.nearEnd);
    EXPECT_GT(s.red(), 240) << k.style;
    EXPECT_LT(s.blue(), 15) << k.style;
    EXPECT_GT(e.blue(), 240) << k.style;
    EXPECT_LT(e.red(), 15) << k.style;
    const QColor mid = img.pixelColor(50, 25);
    if (k.style <= 40) {
      EXPECT_NEAR(mid.red(), 128, 8) << k.style;
      EXPECT_NEAR(mid.blue(), 128, 8) << k.style;
    }
  }
}

TEST(CTKGdiPlusDrawFillTest, ColourKindsAndAlpha) {
  Canvas c(30, 10);
  c.G().BeginPath();
  c.G().AddRectangle(0, 0, 10, 10);
  c.G().FillPath(Solid(MakeColorFromRGB(0x800000FFu)));  // half-transparent red
  c.G().BeginPath();
  c.G().AddRectangle(10, 0, 10, 10);
  TK_COLOR rgbHalf(0x800000FFu);  // kind 1 ignores alpha
  c.G().FillPath(Solid(rgbHalf));
  c.G().BeginPath();
  c.G().AddRectangle(20, 0, 10, 10);
  c.G().FillPath(CTKBrush(TKBrushNone, kRed, kRed));
  const QImage& img = c.Done();
  EXPECT_NEAR(img.pixelColor(5, 5).green(), 127, 2);
  EXPECT_EQ(img.pixelColor(5, 5).red(), 255);
  EXPECT_TRUE(Is(img, 15, 5, kQRed));
  EXPECT_TRUE(Is(img, 25, 5, kQWhite));
}

TEST(CTKGdiPlusDrawFillTest, LineEndPaintsAtItsTip) {
  // Triangle at (50, 50) pointing left (angle 0): filled between x 50 and 59.06, no outline.
  Canvas c;
  TK_PEN pen = Pen(3, kBlue);
  DrawLineEndShape(c.G(), 50, 50, TKLineEndTriangle, 0, kRed, pen);
  DrawLineEndShape(c.G(), 50, 80, TKLineEndOpenArrow, 180, kRed, pen);
  const QImage& img = c.Done();
  EXPECT_TRUE(Is(img, 56, 50, kQRed));
  EXPECT_TRUE(Is(img, 58, 54, kQRed));
  EXPECT_TRUE(Is(img, 47, 50, kQWhite));
  EXPECT_TRUE(Is(img, 61, 50, kQWhite));
  EXPECT_TRUE(Is(img, 53, 44, kQWhite));
  // Spokes of an arrow turned half round open to the left, in the fill colour.
  EXPECT_TRUE(Is(img, 44, 76, kQRed));
  EXPECT_TRUE(Is(img, 44, 84, kQRed));
  EXPECT_TRUE(Is(img, 56, 80, kQWhite));
  int blue = 0;  // the pen gives width only, never its colour
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) blue += img.pixelColor(x, y).red() < 128;
  EXPECT_EQ(blue, 0);
}

TEST(CTKGdiPlusDrawOutlineTest, PlaysAnchoredFiguresAndPaints) {
  TKOutline o;
  o.AddBegin();
  o.MoveTo(0, 0, TKAnchorScale);
  o.LineTo(1, 0, TKAnchorScale);
  o.LineTo(1, 1, TKAnchorScale);
  o.LineTo(0, 1, TKAnchorScale);
  o.AddFigure(true);
  const TK_PEN pen = Pen(2, kBlue);
  const CTKBrush brush = Solid(kRed);

  Canvas both;
  both.G().DrawOutline(&o, 20, 20, 60, 40, &pen, &brush);
  const QImage& a = both.Done();
  EXPECT_TRUE(Is(a, 50, 40, kQRed));
  EXPECT_TRUE(Is(a, 20, 40, kQBlue));  // the closing edge is stroked too

  Canvas fillOnly;
  fillOnly.G().DrawOutline(&o, 20, 20, 60, 40, nullptr, &brush);
  const QImage& f = fillOnly.Done();
  EXPECT_TRUE(Is(f, 50, 40, kQRed));
  EXPECT_TRUE(Is(f, 50, 20, kQRed));

  Canvas strokeOnly;
  strokeOnly.G().DrawOutline(&o, 20, 20, 60, 40, &pen, nullptr);
  const QImage& s = strokeOnly.Done();
  EXPECT_TRUE(Is(s, 50, 40, kQWhite));
  EXPECT_TRUE(Is(s, 50, 20, kQBlue));

  TKOutline open;
  open.AddBegin();
  open.MoveTo(0, 0, TKAnchorScale);
  open.LineTo(1, 1, TKAnchorScale);
  open.LineTo(0, 1, TKAnchorScale);
  Canvas nothing;
  nothing.G().DrawOutline(&open, 0, 0, 100, 100, nullptr, &brush);
  nothing.G().DrawOutline(nullptr, 0, 0, 100, 100, &pen, &brush);
  EXPECT_EQ(CountNotWhite(nothing.Done(), QRect(0, 0, 100, 100)), 0);
}

}  // namespace

namespace {

TEST(CTKGdiPlusDrawDeviceTest, PrinterAndBorrowedPainter) {
  ideora::test::TempDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.file("out.pdf").string()));
  {
    CTKGdiPlusDraw g(&printer, true);
    EXPECT_TRUE(g.IsPrinting());
    EXPECT_EQ(g.GetDpi(), printer.resolution());
    g.BeginPath();
    g.AddRectangle(10, 10, 100, 100);
    g.FillPath(Solid());
  }
  EXPECT_GT(std::filesystem::file_size(dir.file("out.pdf")), 0u);

  // A caller's painter comes back as it was given.
  QImage img(50, 50, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.translate(10, 10);
  {
    CTKGdiPlusDraw g(&p);
    EXPECT_FALSE(g.IsPrinting());
    EXPECT_EQ(g.GetPainter(), &p);
    g.Scale(2, 2);
    g.PushClipRect(0, 0, 5, 5);
    g.BeginPath();
    g.AddRectangle(0, 0, 100, 100);
    g.FillPath(Solid());
    EXPECT_EQ(g.GetTransform().map(QPointF(1, 1)), QPointF(12, 12));
  }
  EXPECT_EQ(p.worldTransform(), QTransform::fromTranslate(10, 10));
  EXPECT_FALSE(p.hasClipping());
  p.end();
  EXPECT_TRUE(Is(img, 15, 15, kQRed));
  EXPECT_TRUE(Is(img, 25, 25, kQWhite));
}

}  // namespace
