/*
 * Plays a stored outline as path calls and then paints the resulting path once. Each step's points
 * are resolved against the given origin and size before use, so one outline can serve rectangles
 * of different sizes.
 */
#include "view/graphics/ITKGraphics.h"

#include "view/graphics/TKOutline.h"

void CTKGraphics::DrawOutline(TKOutline* outline, double x, double y, double width, double height,
                              const TK_PEN* pen, const CTKBrush* brush) {
  if (!outline) return;
  // Playing moves the cursor kept in the outline itself, so one outline must not be played twice
  // at the same time.
  outline->cursor = 0;
  SXPointD current(0.0, 0.0);
  bool drewSegments = false;
  bool closed = false;
  const SXPointD origin(x, y);
  const SXPointD size(width, height);
  while (outline->CurrentPointCount() >= 0) {
    int32_t kind = 0;
    SXPointD pts[3];
    int32_t anchors[3] = {};
    if (!outline->GetCurrent(kind, pts, anchors)) break;
    ResolveOutlinePoints(pts, anchors, outline->CurrentPointCount(), origin, size);
    switch (kind) {
      case TKOutlineBegin:
        BeginPath();
        break;
      case TKOutlineFigure:
        NewFigure(false);
        break;
      case TKOutlineClose:
        NewFigure(true);
        closed = true;
        break;
      case TKOutlineMove:
        // A move adds nothing to the path. It only sets where the next segment starts.
        current = pts[0];
        break;
      case TKOutlineLine:
        AddLine(current.x, current.y, pts[0].x, pts[0].y);
        current = pts[0];
        drewSegments = true;
        break;
      case TKOutlineBezier1:
        AddBezier(current.x, current.y, pts[0].x, pts[0].y, pts[1].x, pts[1].y, pts[2].x, pts[2].y);
        current = pts[2];
        drewSegments = true;
        break;
      case TKOutlineEllipse:
        AddEllipse(current.x, current.y, pts[0].x, pts[0].y);
        current = pts[0];
        drewSegments = true;
        break;
      default:
        break;
    }
    if (!outline->Next()) break;
  }
  // The fill needs at least one close step, so an open outline is only stroked, even when a brush
  // is given.
  if (pen && drewSegments) {
    if (brush && closed)
      FillStrokePath(*pen, *brush);
    else
      StrokePath(*pen);
  } else if (brush && closed) {
    FillPath(*brush);
  }
}
