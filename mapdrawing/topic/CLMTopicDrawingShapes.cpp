// The box of a topic in its shape: outlines of the draw manager's shape table, the picture
// shapes, and the callout shapes drawn here toward the parent topic.

#include <cmath>
#include <numbers>

#include "drawing/styles/CSXDStyle.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKBMContext.h"
#include "view/graphics/TKPen.h"

namespace {

// Paints a topic's box into a given rectangle, choosing the way by shape number. DrawTopicShape
// sends shapes 10 to 16 to DrawCallout and the rest to DrawShape, after painting a picture first
// for 8 and 17. DrawShape looks up a ready outline in the draw manager, while DrawCallout builds
// its own paths and aims them at the parent topic. Both take pen and brush from the topic's style
// and draw nothing without one. The path helpers only append segments, so the caller begins the
// path before them and fills or strokes it afterwards.
constexpr double kPi = std::numbers::pi;
constexpr double kCalloutRadius = 10.0;
constexpr double kWedgeHalfBase = 4.0;
// Radians to each side of the direction to the parent, so the ellipse of shape 13 is left open
// over 0.4 in total.
constexpr double kEllipseGap = 0.2;
// Indexed by topic shape, giving the outline number; shapes 0 and 9 give 0, which DrawShape treats
// as borderless.
constexpr int32_t kShapeTable[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 7, 6, 1, 6, 8};

SXRectD Centred(const SXPointD& c, double w, double h) {
  return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

SXRectD Union(const SXRectD& r, const SXPointD& p) {
  return {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x),
          std::max(r.bottom, p.y)};
}

double Normalised(double a) {
  // fmod keeps the sign of its argument, so a negative angle needs one more turn: -0.2 becomes
  // about 6.083.
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

}  // namespace

void CLMTopicDrawing::AddRoundRectPath(ITKGraphics& g, const SXRectD& r, double rx, double ry) {
  const double l = r.left;
  const double t = r.top;
  const double rt = r.right;
  const double b = r.bottom;
  // Each arc is given the box of its whole ellipse, hence twice the radii, and a quarter turn.
  // Every piece starts where the last one ended, so the order matters.
  g.AddArc(l, t, 2 * rx, 2 * ry, kPi, kPi / 2);
  g.AddLine(l + rx, t, rt - rx, t);
  g.AddArc(rt - 2 * rx, t, 2 * rx, 2 * ry, -kPi / 2, kPi / 2);
  g.AddLine(rt, t + ry, rt, b - ry);
  g.AddArc(rt - 2 * rx, b - 2 * ry, 2 * rx, 2 * ry, 0, kPi / 2);
  g.AddLine(rt - rx, b, l + rx, b);
  g.AddArc(l, b - 2 * ry, 2 * rx, 2 * ry, kPi / 2, kPi / 2);
  g.AddLine(l, b - ry, l, t + ry);
}

void CLMTopicDrawing::AddCloudPath(ITKGraphics& g, const SXRectD& r) {
  static constexpr double kSegments[5][8] = {
      {20, 10, 20, -5, 55, -4, 55, 11}, {55, 11, 90, 6, 85, 36, 67, 45},
      {67, 45, 61, 56, 52, 60, 40, 50}, {40, 50, 26, 52, 2, 56, 10, 34},
      {10, 34, -10, 28, 0, 7, 20, 10},
  };
  // The segments are laid out on an 81 by 56 grid and stretched to the rectangle: at width 162 the
  // scale is 2 and the outline starts at left + 40. The last segment ends at the first one's
  // start.
  const double sx = r.Width() / 81;
  const double sy = r.Height() / 56;
  for (const auto& s : kSegments) {
    g.AddBezier(r.left + s[0] * sx, r.top + s[1] * sy, r.left + s[2] * sx, r.top + s[3] * sy,
                r.left + s[4] * sx, r.top + s[5] * sy, r.left + s[6] * sx, r.top + s[7] * sy);
  }
}

void CLMTopicDrawing::DrawTopicShape(ITKGraphics& g, const SXRectD& rect) {
  const int32_t shape = GetTopicShape();
  if (shape == 8 || shape == 17) {
    CLMIdeoraDrawManager* dm = MapManager();
    const auto* picture =
        dm ? dynamic_cast<const TKBMContext*>(dm->GetCustomPicture(GetShapePictureId())) : nullptr;
    if (picture) g.DrawImage(rect.left, rect.top, rect.Width(), rect.Height(), picture, nullptr);
    // Drawn after the picture, so the outline lies over it; with no picture found, the outline
    // alone remains.
    DrawShape(g, rect);
    return;
  }
  if (shape >= 10 && shape <= 16) {
    DrawCallout(g, rect, shape);
    return;
  }
  DrawShape(g, rect);
}

void CLMTopicDrawing::DrawShape(ITKGraphics& g, const SXRectD& rect) {
  UpdateChildSpread();
  CSXDStyle* style = GetStyle(false);
  CLMIdeoraDrawManager* dm = MapManager();
  if (!style || !dm) return;
  const int32_t shape = GetTopicShape();
  int32_t number = shape >= 0 && shape <= 17 ? kShapeTable[shape] : 0;
  const bool ghost = IsDragging();
  TK_PEN pen;
  CTKBrush brush;
  style->MakePen(pen, SXDLineColor, SXDLineStyle, SXDLineWidth, ghost);
  style->MakeBrush(brush, SXDFillColor, SXDFillBackColor, SXDFillStyle, ghost, rect);
  if (number == 0) {
    // A box without a visible border.
    number = 2;
    // Set after MakePen, which would otherwise overwrite it; an alpha of 1 leaves the border
    // practically invisible while the fill still shows.
    pen.color = TK_COLOR::FromARGB(1, 254, 254, 254);
  }
  const TKOutline* outline = dm->GetShapeOutline(number);
  g.DrawOutline(const_cast<TKOutline*>(outline), rect.left, rect.top, rect.Width(), rect.Height(),
                &pen, &brush);
}

void CLMTopicDrawing::DrawCallout(ITKGraphics& g, const SXRectD& rect, int32_t shape) {
  CSXDStyle* style = GetStyle(false);
  if (!style) return;
  const bool ghost = IsDragging();
  TK_PEN pen;
  CTKBrush brush;
  style->MakePen(pen, SXDLineColor, SXDLineStyle, SXDLineWidth, ghost);
  style->MakeBrush(brush, SXDFillColor, SXDFillBackColor, SXDFillStyle, ghost, rect);
  auto brushFor = [&](const SXRectD& r) {
    CTKBrush b;
    style->MakeBrush(b, SXDFillColor, SXDFillBackColor, SXDFillStyle, false, r);
    return b;
  };
  auto box = [&](const TK_PEN& boxPen, const CTKBrush& boxBrush) {
    g.BeginPath();
    switch (shape) {
      case 12:
      case 15:
        AddRoundRectPath(g, rect, kCalloutRadius, kCalloutRadius);
        // The arcs and lines were only appended, so the figure is ended here before filling,
        // unlike the ellipse and rectangle.
        g.NewFigure(true);
        break;
      case 13:
      case 14:
        g.AddEllipse(rect.left, rect.top, rect.Width(), rect.Height());
        break;
      case 16:
        AddCloudPath(g, rect);
        g.NewFigure(true);
        break;
      default:
        g.AddRectangle(rect.left, rect.top, rect.Width(), rect.Height());
        break;
    }
    g.FillStrokePath(boxPen, boxBrush);
  };
  CSXDDrawing* parent = GetParentTopicDrawing();
  // A drag copy, and a topic without a parent topic to point at, show the plain box.
  if (ghost || !parent) {
    box(pen, brush);
    return;
  }
  const SXPointD at = GetPosition();
  const SXRectD pb = parent->GetBounds();
  // The parent's bounds are shifted by this topic's position to share the coordinates of rect.
  const SXRectD parentBox(pb.left - at.x, pb.top - at.y, pb.right - at.x, pb.bottom - at.y);
  const SXPointD c = rect.CenterPoint();
  const SXPointD pc = parentBox.CenterPoint();
  const SXPointD e = RectEdgePointToward(rect, pc);
  const SXPointD tip = RectEdgePointToward(parentBox, c);
  switch (shape) {
    case 10: {
      box(pen, brush);
      TK_PEN line = pen;
      if (GetTopicOptionA() == 1) line.style = TKPenDot;
      g.BeginPath();
      g.AddLine(e, tip);
      g.StrokePath(line);
      break;
    }
    case 11:
    case 12: {
      const double len = std::hypot(c.x - e.x, c.y - e.y);
      // A zero length would divide by zero; the zero vector instead shrinks the wedge's base to
      // one point.
      const SXPointD d = len > 0 ? SXPointD{(c.x - e.x) / len, (c.y - e.y) / len} : SXPointD{};
      const SXPointD n{-d.y * kWedgeHalfBase, d.x * kWedgeHalfBase};
      // The base is 8 wide, across the direction to the parent: with e at (100, 20) on the right
      // edge, the targets are (100, 16) and (100, 24), brought back onto the edge.
      const SXPointD b1 = RectEdgePointToward(rect, {e.x + n.x, e.y + n.y});
      const SXPointD b2 = RectEdgePointToward(rect, {e.x - n.x, e.y - n.y});
      // One brush spans box and wedge, so a fill that varies over its rectangle runs on between
      // them.
      const CTKBrush wide = brushFor(Union(rect, tip));
      box(pen, wide);
      TK_PEN cover;
      cover.InitWith(wide.foreground, pen.width, TKPenSolid);
      // Paints over the border between the base points in the fill's foreground colour. It must
      // follow the box, and precede the wedge, whose open polyline strokes just the two sides.
      g.BeginPath();
      g.AddLine(b1, b2);
      g.StrokePath(cover);
      const SXPointD wedge[3] = {b1, tip, b2};
      g.BeginPath();
      g.AddPolyline(wedge, 3);
      g.FillStrokePath(pen, wide);
      break;
    }
    case 13: {
      const double a = std::atan2(pc.y - c.y, pc.x - c.x);
      const double first = Normalised(a - kEllipseGap);
      const double second = Normalised(a + kEllipseGap);
      const double w = rect.Width();
      const double h = rect.Height();
      const SXPointD start{c.x + w / 2 * std::cos(second), c.y + h / 2 * std::sin(second)};
      const SXPointD end{c.x + w / 2 * std::cos(first), c.y + h / 2 * std::sin(first)};
      g.BeginPath();
      // Runs the long way round, from past the gap back to its near side. With the parent straight
      // to the right, it starts at 0.2 and sweeps about 5.883 to end at 6.083, where the line to
      // the tip begins.
      g.AddArc(rect, second, 2 * kPi - 2 * kEllipseGap);
      g.AddLine(end, tip);
      g.AddLine(tip, start);
      g.NewFigure(true);
      g.FillStrokePath(pen, brushFor(Union(rect, tip)));
      break;
    }
    case 14:
    case 16: {
      const SXPointD dd{c.x - tip.x, c.y - tip.y};
      const double w = rect.Width();
      const double h = rect.Height();
      const struct {
        double factor;
        double scale;
      } bubbles[] = {{1.0 / 6, 0.2}, {1.0 / 3, 1.0 / 3}, {7.0 / 12, 0.5}};
      for (const auto& b : bubbles) {
        // The factor is the share of the way from tip to box centre, the scale a share of the
        // box's size. Over a distance of 120 the bubbles sit at 20, 40 and 70, growing toward the
        // box.
        const SXRectD r =
            Centred({tip.x + dd.x * b.factor, tip.y + dd.y * b.factor}, w * b.scale, h * b.scale);
        g.BeginPath();
        if (shape == 14) {
          g.AddEllipse(r.left, r.top, r.Width(), r.Height());
        } else {
          AddCloudPath(g, r);
          g.NewFigure(true);
        }
        g.FillStrokePath(pen, brushFor(r));
      }
      // Comes last so that the box covers any bubble reaching into it.
      box(pen, brush);
      break;
    }
    case 15: {
      TK_PEN heavy = pen;
      heavy.width = pen.width * 3;
      box(heavy, brush);
      break;
    }
    default:
      box(pen, brush);
      break;
  }
}
