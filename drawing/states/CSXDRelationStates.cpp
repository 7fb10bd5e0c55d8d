/*
 * Handles a press on a text zone and the two-step gesture that links one drawing to another. While
 * preparing, moves highlight topics under the pointer, and a press on a topic passes control to
 * the drag state. The drag takes its source from the hot zone on the first move, repaints the
 * rubber line as the pointer moves, and posts the add-relation event on release. The states share
 * the manager's hot zone and the marks in the process-wide gesture record.
 */
#include "drawing/states/CSXDRelationStates.h"

#include <algorithm>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDStateManager.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKPen.h"

SX_IMPLEMENT_RTTI(CSXDStateTextAZMouseDown, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStatePrepareRelation, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateProcessRelation, CSXDState)

namespace {

using Message = CSXDrawKernelNotificationMessage;

CSXDDrawing* DrawingOf(CSXDActiveZone* zone) {
  return zone ? zone->GetDrawing() : nullptr;
}

void SetHover(CSXDDrawing* d, bool on) {
  if (!d) return;
  d->SetHover(on);
  d->InvalidateAll();
}

}  // namespace

void SXDClearHover(CSXDActiveZone* zone) {
  SetHover(DrawingOf(zone), false);
}

// ---- press on a text zone

void CSXDStateTextAZMouseDown::OnMouseMove(int32_t flags, const SXPointD& point) {
  if (!Hot()) {
    GoTo(kSXDStateNothing);
    return;
  }
  const SXPointD& press = Gesture().press;
  // There is no drag threshold: after a press at (10, 10) a move to (10, 10) is ignored, but one
  // to (10.5, 10) starts the drag. Without a WYSIWYG manager the state stays, and the release
  // still counts as a click.
  if ((point.x == press.x && point.y == press.y) || !GetDrawManager().HasWysiwygManager()) return;
  // Moving with the button down drags the zone's parent instead.
  SetHot(SXDCast<CSXDActiveZone>(Hot()->GetParent()));
  GoToAndMove(kSXDStateWYSIWYG, flags, point);
}

void CSXDStateTextAZMouseDown::OnLButtonUp(int32_t, const SXPointD& point) {
  if (CSXDActiveZone* hot = Hot()) hot->OnClick(point);
  GoTo(kSXDStateNothing);
}

// ---- waiting for the start drawing

void CSXDStatePrepareRelation::OnLeave() {
  SXDClearHover(Hot());
}

void CSXDStatePrepareRelation::OnMouseMove(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  SXDGestureRecord& g = Gesture();
  CSXDActiveZone* z = dm.HitTest(point);
  CSXDActiveZone* prev = Hot();
  const bool sameDrawing = z && prev && DrawingOf(z) == DrawingOf(prev);
  if (!sameDrawing && prev && g.markRelationStart) {
    // Only the flag is cleared here; the repaint comes from clearing the hot zone, which
    // invalidates the drawing the manager was listening to.
    if (CSXDDrawing* d = DrawingOf(prev)) d->SetHover(false);
    SetHot(nullptr);
    g.markRelationStart = false;
  }
  if (!z) return;
  SetHot(z);
  if (prev == z || sameDrawing) return;
  if (dm.Ask(Message::kIsTopic, DrawingOf(z)) != 0) {
    SetHover(DrawingOf(z), true);
    g.markRelationStart = true;
  }
}

void CSXDStatePrepareRelation::OnLButtonDown(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  CSXDActiveZone* z = dm.HitTest(point);
  SXDClearHover(Hot());
  if (!z) {
    SetHot(nullptr);
    GoTo(kSXDStateNothing);
    return;
  }
  if (dm.Ask(Message::kIsTopic, DrawingOf(z)) == 0) return;
  // The drag state learns its source from the hot zone, so this must be set before the switch.
  SetHot(z);
  SetHover(DrawingOf(z), true);
  GoTo(kSXDStateProcessRelation);
}

// ---- dragging to the end drawing

void CSXDStateProcessRelation::OnEnter() {
  source_.Reset();
  current_ = previous_ = SXPointD();
}

void CSXDStateProcessRelation::OnLeave() {
  SXDClearHover(Hot());
}

void CSXDStateProcessRelation::OnMouseMove(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  SXDGestureRecord& g = Gesture();
  current_ = point;
  CSXDActiveZone* z = dm.HitTest(point);
  CSXDActiveZone* prev = Hot();
  // An id other than -1 shows that a source was taken; if it no longer resolves or is marked
  // deleted, the drag ends without a relation.
  if (source_.GetID() != -1 && (!source_.Get() || source_->IsDeleted())) {
    GoTo(kSXDStateNothing);
    if (CSXDDrawing* d = DrawingOf(z)) d->SetHover(false);
    return;
  }
  if (!source_.Get()) {
    source_.Set(DrawingOf(Hot()));
    // On the first move the previous point is still the reset one from OnEnter; taking the current
    // point keeps the repaint area from stretching there.
    previous_ = current_;
  }
  CSXDDrawing* source = source_.Get();
  if (source) {
    const SXPointD c = source->GetBounds().CenterPoint();
    const SXRectD a = SXDRectOf(c, previous_);
    const SXRectD b = SXDRectOf(c, current_);
    // The old and the new line are repainted together, plus a margin of 5 on each side. With the
    // centre at (100, 100), the previous point (150, 120) and the current one (90, 160), the area
    // runs from 85 to 155 across and from 95 to 165 down.
    const SXRectD both(std::min(a.left, b.left) - 5.0, std::min(a.top, b.top) - 5.0,
                       std::max(a.right, b.right) + 5.0, std::max(a.bottom, b.bottom) + 5.0);
    dm.InvalidateDocRect(both);
  }
  if (z) {
    SetHot(z);
    const bool same = prev == z || (prev && DrawingOf(prev) == DrawingOf(z));
    if (!same) {
      if (prev && g.markRelationEnd && DrawingOf(prev) != source) {
        SetHover(DrawingOf(prev), false);
        g.markRelationEnd = false;
      }
      if (dm.Ask(Message::kIsTopic, DrawingOf(z)) != 0) {
        SetHover(DrawingOf(z), true);
        g.markRelationEnd = true;
      }
    }
  } else if (prev) {
    SetHot(nullptr);
    if (g.markRelationEnd && DrawingOf(prev) != source) {
      SetHover(DrawingOf(prev), false);
      g.markRelationEnd = false;
    }
  }
  previous_ = current_;
}

void CSXDStateProcessRelation::OnLButtonUp(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  current_ = point;
  CSXDActiveZone* t = dm.HitTest(point);
  SXDRef<CSXDDrawing> target(DrawingOf(t));
  SXDClearHover(Hot());
  if (CSXDDrawing* source = source_.Get()) {
    SetHover(source, false);
  } else {
    // Without a move since the press there is no source yet; the hot zone still names the start
    // drawing, so it has to be read before it is cleared below.
    source_.Set(DrawingOf(Hot()));
  }
  SetHot(nullptr);
  GoTo(kSXDStateNothing);
  CSXDDrawing* end = target.Get();
  if (end) {
    // Never onto its own source.
    if (end != source_.Get() && source_.Get()) {
      dm.PostEventSoon(new CSXDDrawKernelEventAddRelation(source_.Get(), end));
    }
    end->SetHover(false);
  }
  source_.Reset();
  dm.InvalidateView();
  previous_ = current_;
}

void CSXDStateProcessRelation::DrawFeedback(ITKGraphics* g) {
  CSXDDrawing* source = source_.Get();
  if (!g || !source || source->IsDeleted()) return;
  const SXPointD c = source->GetBounds().CenterPoint();
  TK_PEN pen;
  MakeDashedPen(pen, static_cast<int>(kLineStyle), TK_COLOR(), kLineWidth);
  g->BeginPath();
  g->AddLine(c.x, c.y, current_.x, current_.y);
  g->NewFigure(true);
  g->StrokePath(pen);
}
