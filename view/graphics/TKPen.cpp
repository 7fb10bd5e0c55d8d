/*
 * Turns line style numbers into pens and draws the shapes at line ends. MakeDashedPen picks a row
 * of the scaled dash table and the pen copies it, so changing a pen's dashes leaves the table
 * alone. DrawLineEndShape takes points laid out around a tip at the origin, turns and scales them
 * into place, then fills or strokes them through the drawing interface.
 */
#include "view/graphics/TKPen.h"

#include <array>
#include <cmath>

#include "view/graphics/CTKBrush.h"
#include "view/graphics/ITKGraphics.h"

namespace {

// Tenths of a millimetre, dash first, for line styles 2-16.
constexpr double kDashTable[kTKLastLineStyle - 1][kTKDashValues] = {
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
using DashRows = std::array<std::array<double, kTKDashValues>, kTKLastLineStyle - 1>;

// Pixels per tenth of a millimetre at 96 dots per inch.
constexpr double kTenthMmToPixel = 0.3779527559055118;
// 53 shape units of a line end are 16 drawing units.
constexpr double kLineEndScale = 0.30188679245283023;
constexpr double kDegToRad = 0.017453292519943295;

// A point in shape units: x runs from the tip along the direction of the angle, y across it. The
// circle's single entry differs, with x as the radius and y as the distance to the centre.
struct ShapePoint {
  double x;
  double y;
};

// The table in pixels at 96 dots per inch, scaled once on first use.
const DashRows& ScaledDashTable() {
  static const DashRows rows = [] {
    DashRows r{};
    for (size_t i = 0; i < r.size(); ++i)
      for (size_t j = 0; j < kTKDashValues; ++j) r[i][j] = kDashTable[i][j] * kTenthMmToPixel;
    return r;
  }();
  return rows;
}

}  // namespace

// Dashes from an earlier use are dropped, so a reused pen does not carry them into its new style.
void TK_PEN::InitWith(const TK_COLOR& c, double w, int32_t s) {
  style = s;
  width = w;
  color = c;
  dashes.clear();
}

void TK_PEN::InitDashed(const double* values, int count, const TK_COLOR& c, double w) {
  style = TKPenCustom;
  width = w;
  color = c;
  SetDashes(values, count);
}

// A null array or a count of 0 or less leaves the pen without dashes.
void TK_PEN::SetDashes(const double* values, int count) {
  dashes.clear();
  if (values && count > 0) dashes.assign(values, values + count);
}

void MakeDashedPen(TK_PEN& out, int lineStyle, const TK_COLOR& color, double width) {
  if (lineStyle <= 0) {
    out.InitWith(color, 0.0, TKPenSolid);
  } else if (lineStyle == 1 || lineStyle > kTKLastLineStyle) {
    // Styles past the table come from damaged or newer files; a solid line keeps them visible.
    out.InitWith(color, width, TKPenSolid);
  } else {
    // Styles start at 2 and rows at 0: style 2 takes row 0, whose 80 is about 30.2 pixels, and
    // style 16 takes row 14, the last.
    out.InitDashed(ScaledDashTable()[static_cast<size_t>(lineStyle - 2)].data(), kTKDashValues,
                   color, width);
  }
}

void DrawLineEndShape(ITKGraphics& g, double x, double y, int endType, int angle,
                      const TK_COLOR& fill, TK_PEN pen) {
  static const ShapePoint kTriangle[] = {{0, 0}, {30, 30}, {30, -30}};
  static const ShapePoint kCircle[] = {{25, 25}};
  static const ShapePoint kDiamond[] = {{0, 0}, {22, 22}, {34, 10}, {22, -22}};
  static const ShapePoint kOpenArrow[] = {{0, 0}, {50, 30}, {50, -30}};
  static const ShapePoint kBarbed[] = {{0, 0}, {50, 30}, {45, 0}, {50, -30}};

  const ShapePoint* pts = nullptr;
  int count = 0;
  switch (endType) {
    case TKLineEndTriangle:
      pts = kTriangle;
      count = 3;
      break;
    case TKLineEndCircle:
      pts = kCircle;
      count = 1;
      break;
    case TKLineEndDiamond:
      pts = kDiamond;
      count = 4;
      break;
    case TKLineEndOpenArrow:
      pts = kOpenArrow;
      count = 3;
      break;
    case TKLineEndBarbedArrow:
      pts = kBarbed;
      count = 4;
      break;
    default:
      return;
  }

  // The pen is a by-value copy, so recolouring it does not reach the caller. Only the open arrow
  // strokes with it.
  pen.color = fill;
  const CTKBrush brush(TKBrushSolid, fill, TK_COLOR());
  const double a = angle * kDegToRad;
  const double ca = std::cos(a);
  const double sa = std::sin(a);
  // Turns first, then scales and moves: at 90 degrees (30, 30) becomes (-30, 30) and lands at
  // about x - 9.06, y + 9.06.
  auto place = [&](const ShapePoint& p) {
    return SXPointD(x + (p.x * ca - p.y * sa) * kLineEndScale,
                    y + (p.x * sa + p.y * ca) * kLineEndScale);
  };

  if (endType == TKLineEndCircle) {
    // Radius and distance are both 25 units, about 7.5 drawing units, so the circle's edge passes
    // through (x, y).
    const double r = pts[0].x * kLineEndScale;
    const double d = pts[0].y * kLineEndScale;
    const double cx = x + d * ca;
    const double cy = y + d * sa;
    g.BeginPath();
    // The box starts at cy + r with a negative height, so it spans cy - r to cy + r.
    g.AddEllipse(cx - r, cy + r, 2 * r, -2 * r);
    g.FillPath(brush);
    return;
  }
  if (endType == TKLineEndOpenArrow) {
    const SXPointD tip = place(pts[0]);
    // Each barb is a path of its own from the tip, so the two far ends stay unconnected.
    for (int i = 1; i < count; ++i) {
      const SXPointD p = place(pts[i]);
      g.BeginPath();
      g.AddLine(tip.x, tip.y, p.x, p.y);
      g.StrokePath(pen);
    }
    return;
  }
  g.BeginPath();
  SXPointD prev = place(pts[0]);
  // The edge back to the tip is not added, as this outline is filled and not stroked.
  for (int i = 1; i < count; ++i) {
    const SXPointD p = place(pts[i]);
    g.AddLine(prev.x, prev.y, p.x, p.y);
    prev = p;
  }
  g.FillPath(brush);
}
