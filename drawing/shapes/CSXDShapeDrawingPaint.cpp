// Painting, hit testing and the rubber-band query of shape drawings, and the link a selected
// drawing shows to the drawing the application names as related to it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/shapes/CSXDShapeDrawing.h"
#include "drawing/styles/CSXDStyle.h"
#include "view/graphics/ITKGraphics.h"
#include "view/views/ISXViewService.h"

namespace {

// In radians this is 45 degrees, so an unturned shadow falls equally far in x and y.
constexpr double kQuarterTurn = 0.785398163375;

// Maps fractions of the box to absolute points, here for comparing vertices with the pointer.
SXPointD Framed(const SXPointD& p, const SXRectD& f) {
  return {f.left + p.x * (f.right - f.left), f.top + p.y * (f.bottom - f.top)};
}

SXPointD Centre(const SXRectD& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Modes in which a selected shape drawing shows its handles and zones as hits.
bool IsBoxTool(int32_t mode) {
  return mode == 0 || mode == 2 || mode == 3;
}

}  // namespace

// ---- related drawing

CSXDDrawing* SXDFindRelatedDrawing(CSXDDrawing& drawing) {
  CSXDDrawManager* dm = drawing.GetDrawManager();
  if (!dm) return nullptr;
  CSXDrawKernelNotificationMessage message(CSXDrawKernelNotificationMessage::kRelatedDrawing,
                                           &drawing);
  dm->BroadcastNotification(&message);
  // The answer is reinterpreted without a type check, so a listener must supply the address of a
  // CSXDDrawing; an answer left at zero gives null.
  return reinterpret_cast<CSXDDrawing*>(message.GetAnswer());
}

bool SXDUniteWithRelatedBounds(CSXDDrawing& drawing, SXRectD& rect) {
  if (!drawing.IsSelected()) return false;
  if (drawing.IsDragging()) return true;
  CSXDDrawing* related = SXDFindRelatedDrawing(drawing);
  if (!related) return false;
  const SXRectD b = related->GetBounds();
  const SXRectD before = rect;
  rect.left = std::min(rect.left, b.left);
  rect.top = std::min(rect.top, b.top);
  rect.right = std::max(rect.right, b.right);
  rect.bottom = std::max(rect.bottom, b.bottom);
  // Reports whether an edge really moved. A rectangle from 0 to 100 united with bounds from 80 to
  // 150 now ends at 150, while bounds from 20 to 60 change nothing.
  return !(rect == before);
}

void SXDDrawRelatedLink(CSXDDrawing& drawing, ITKGraphics& g) {
  CSXDDrawing* related = SXDFindRelatedDrawing(drawing);
  if (!related) return;
  const SXRectD o = drawing.GetBounds();
  const SXRectD b = related->GetBounds();
  SXPointD from;
  SXPointD to;
  const SXRectD cut(std::max(o.left, b.left), std::max(o.top, b.top), std::min(o.right, b.right),
                    std::min(o.bottom, b.bottom));
  // Boxes that merely touch count as overlapping. The link then runs from the centre of the shared
  // area to the centre of the related box; for spans 0 to 100 and 80 to 200 the shared part is 80
  // to 100.
  if (cut.left <= cut.right && cut.top <= cut.bottom) {
    from = Centre(cut);
    to = Centre(b);
  } else {
    // For separate boxes each end lies on an edge facing the other box's centre, so the link spans
    // just the gap.
    from = CSXDDrawing::RectEdgePointToward(b, Centre(o));
    to = CSXDDrawing::RectEdgePointToward(o, Centre(b));
  }
  const SXPointD origin = drawing.GetPosition();
  TK_PEN pen;
  MakeDashedPen(pen, 5, TK_COLOR::FromARGB(0, 0, 128, 0, TKColorRGB), 1.0);
  g.BeginPath();
  // Both ends are absolute, and the graphics works from the drawing's own origin, hence the
  // subtraction.
  g.AddLine(from.x - origin.x, from.y - origin.y, to.x - origin.x, to.y - origin.y);
  g.NewFigure(false);
  g.StrokePath(pen);
}

void CSXDShapeDrawing::AdjustBounds(SXRectD& bounds) {
  // The bounds are grown in place, so the result is not needed here.
  SXDUniteWithRelatedBounds(*this, bounds);
}

// ---- hit testing

CSXDActiveZone* CSXDShapeDrawing::HitTest(const SXPointD& point) {
  if (!IsVisible()) return nullptr;
  // A selected drawing is examined further even when the point misses its zone, because control
  // points may lie outside the box.
  if (!CSXDActiveZone::HitTest(point) && !IsSelected()) return nullptr;
  const SXPointD position = GetPosition();
  // The figures are tested in the unturned frame, so the point is moved to the drawing's origin
  // and turned back by its angle.
  const SXPointD local = Turn({point.x - position.x, point.y - position.y}, -GetAngle());
  // Only the width of this pen is used, to widen the reach of the figure test below.
  TK_PEN pen;
  if (CSXDStyle* style = GetStyle(false)) {
    style->MakePen(pen, IsSelected() ? SXDColor2 : SXDLineColor, SXDLineStyle, SXDLineWidth, false);
  }
  // Vertices, as the vertex search sees them: the turn of the drawing is not undone.
  const SXRectD bounds = GetBounds();
  bool onVertex = false;
  ForEachShape([&](int32_t, int32_t, CSXDShapeFigure&, CSXDShape& s) {
    // ForEachShape cannot be stopped early, so the remaining shapes are skipped here and the first
    // match stands.
    if (onVertex) return;
    auto near = [&](const SXPointD& p) {
      const SXPointD a = Framed(p, bounds);
      const double dx = a.x - point.x;
      const double dy = a.y - point.y;
      return dx * dx + dy * dy <= kVertexRadius * kVertexRadius;
    };
    if (auto* b = dynamic_cast<CSXDShapeBezier*>(&s)) {
      onVertex = near(b->GetStartPoint()) || near(b->GetEndPoint()) ||
                 near(b->GetControlPoint1()) || near(b->GetControlPoint2());
    } else if (dynamic_cast<CSXDShapeLine*>(&s)) {
      onVertex = near(s.GetStartPoint()) || near(s.GetEndPoint());
    }
  });
  // Vertices win over handles and zones, whatever the tool mode.
  if (onVertex) return this;
  CSXDDrawManager* dm = GetDrawManager();
  if (CSXDActiveZone* hit = CSXDDrawing::HitTest(point)) {
    // A hit of the base class counts only for a selected drawing in a box mode; without a manager
    // the mode is taken as 0, which is one. Otherwise the figures decide below.
    if (IsSelected() && IsBoxTool(dm ? dm->GetToolMode() : 0)) return hit;
  }
  const SXPointD size = GetSize();
  const CSXDShapeDrawingProp* f = std::as_const(*this).Fields();
  if (!f) return nullptr;
  for (const auto& ref : SXDRefList<CSXDShapeFigure>(f->figures)) {
    if (ref.Get() && ref->HitTest(local, size.x, size.y, pen.width + 20)) return this;
  }
  return nullptr;
}

void CSXDShapeDrawing::CollectInRect(SXDZoneList& out, const SXRectD& rect) {
  if (!IsVisible() || !IsActive()) return;
  const SXRectD box = UnturnedRect();
  // A cheap rejection before the figures are tested. Boxes that only share an edge pass on to that
  // test.
  if (box.right < rect.left || rect.right < box.left || box.bottom < rect.top ||
      rect.bottom < box.top) {
    return;
  }
  const SXRectD frame = GetBounds();
  const CSXDShapeDrawingProp* f = std::as_const(*this).Fields();
  if (!f) return;
  for (const auto& ref : SXDRefList<CSXDShapeFigure>(f->figures)) {
    if (ref.Get() && ref->IntersectsRect(rect, frame)) {
      out.push_back(this);
      // One matching figure is enough, and returning here keeps the drawing from being listed
      // twice.
      return;
    }
  }
}

// ---- painting

void CSXDShapeDrawing::DrawContent(ITKGraphics& g) {
  const CSXDShapeDrawingProp* f = std::as_const(*this).Fields();
  CSXDStyle* style = GetStyle(false);
  if (!f || !style) return;
  const SXDRefList<CSXDShapeFigure> figures = f->figures;
  const SXPointD size = GetSize();
  const double w = size.x;
  const double h = size.y;

  // The offset is cut to a whole number, so 0.9 paints no shadow.
  const auto d = static_cast<int32_t>(style->ReadDouble(SXDShadowOffset));
  if (d > 0) {
    double angle = GetAngle();
    // The angles of all enclosing zones are added to the drawing's own. Subtracting the sum below
    // cancels the turn, so the shadow keeps its direction on the page.
    for (CSXDObject* p = GetParent(); p; p = p->GetParent()) {
      if (auto* zone = SXDCast<CSXDActiveZone>(p)) angle += zone->GetAngle();
    }
    angle += style->ReadDouble(SXDShadowAngle);
    CTKBrush shadow;
    style->MakeBrush(shadow, SXDShadowColor, SXDShadowBackColor, SXDShadowFillStyle, false,
                     SXRectD());
    TK_PEN none;
    none.InitWith(TK_COLOR(), 0.0, TKPenSolid);
    g.PushTransform();
    // With offset 10 and a total angle of 0, the shift is about 7.07 in both directions.
    g.Translate(d * std::cos(kQuarterTurn - angle), d * std::sin(kQuarterTurn - angle));
    for (const auto& ref : figures) {
      // Painted before the figures so that it lies behind them, and without outline or line ends.
      if (ref.Get()) ref->Draw(&g, w, h, none, shadow, 0, 0);
    }
    g.PopTransform();
  }

  auto paintColor = [&](int32_t id) {
    const TK_COLOR c = style->ReadColor(id);
    // A dragged drawing is painted half transparent, whatever alpha its style has.
    return SXDColorWithAlpha(c, IsDragging() ? 128 : c.Alpha());
  };
  TK_PEN pen;
  MakeDashedPen(pen, style->ReadLong(SXDLineStyle), paintColor(SXDLineColor),
                style->ReadDouble(SXDLineWidth));
  CTKBrush brush;
  const SXRectD local(0, 0, w, h);
  MakeHatchOrGradientBrush(brush, style->ReadLong(SXDFillStyle), paintColor(SXDFillColor),
                           paintColor(SXDFillBackColor), &local);
  const int startEnd = style->ReadLong(SXDLineStartCap);
  const int endEnd = style->ReadLong(SXDLineEndCap);
  for (const auto& ref : figures) {
    if (ref.Get()) ref->Draw(&g, w, h, pen, brush, startEnd, endEnd);
  }

  CSXDDrawManager* dm = GetDrawManager();
  // Everything below is an editing aid, which must not appear in print or in a rendered bitmap.
  if (!IsSelected() || g.IsPrinting() || !dm || dm->IsRenderingToBitmap()) return;
  const int32_t mode = dm->GetToolMode();
  const CTKBrush frameFill(TKBrushSolid,
                           IsBoxTool(mode) ? TK_COLOR::FromARGB(48, 0, 128, 0, TKColorARGB)
                                           : TK_COLOR::FromARGB(0, 255, 255, 255, TKColorARGB),
                           TK_COLOR());
  TK_PEN framePen;
  framePen.InitWith(TK_COLOR::FromARGB(255, 0, 255, 0, TKColorRGB), 1.0, TKPenSolid);
  if (ISXViewService* service = dm->GetService()) {
    // The frame stands 2 units clear on each side: a width of 100 gives -2 to 102.
    service->DrawFrame(&g, SXRectD(-2.0, -2.0, w + 2.0, h + 2.0), &framePen, &frameFill);
  }
  SXDDrawRelatedLink(*this, g);
  // Vertex marks appear only in modes 1 and 4, and not during a drag.
  if ((mode != 1 && mode != 4) || IsDragging()) return;
  const SXZoomRecord* zoomRecord = dm->GetZoomRecord();
  const double z = zoomRecord ? zoomRecord->scaleX : 1.0;
  // Painting happens in the drawing's own frame, so fractions are scaled by the size with no
  // offset added.
  auto at = [&](const SXPointD& p) { return SXPointD(p.x * w, p.y * h); };
  for (const auto& ref : figures) {
    CSXDShapeFigure* figure = ref.Get();
    const size_t n = figure ? figure->GetShapeCount() : 0;
    for (size_t i = 0; i < n; ++i) {
      CSXDShape* s = figure->GetShape(i).Get();
      // The cast of a null shape gives null, so unresolved shapes drop through both branches.
      if (auto* b = dynamic_cast<CSXDShapeBezier*>(s)) {
        // Each control point is tied to the end it shapes: the first to the start, the second to
        // the end.
        DrawGuideLine(g, at(b->GetControlPoint1()), at(b->GetStartPoint()), z);
        DrawGuideLine(g, at(b->GetControlPoint2()), at(b->GetEndPoint()), z);
        DrawMark(g, at(b->GetStartPoint()), z, 5);
        DrawMark(g, at(b->GetEndPoint()), z, 5);
        DrawMarkAt(g, at(b->GetControlPoint1()), z, 5);
        DrawMarkAt(g, at(b->GetControlPoint2()), z, 5);
      } else if (dynamic_cast<CSXDShapeLine*>(s)) {
        DrawMark(g, at(s->GetStartPoint()), z, 5);
        DrawMark(g, at(s->GetEndPoint()), z, 5);
      }
    }
  }
}
