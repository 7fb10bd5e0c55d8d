/*
 * Turns pointer input on a drawing view into selecting, moving, resizing, scrolling and zooming,
 * with one state per phase of a gesture. Moving over a zone leads from idle to mouse-over, a press
 * there to holding, and enough travel to a live drag or a user drag; a press on empty space starts
 * the rubber band. The states share the hot zone and the gesture record, whose press point is
 * stored at button down because later states measure from it. Results reach the application as
 * questions and posted events.
 */
#include "drawing/states/CSXDPointerStates.h"

#include <cmath>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/kernel/CSXDrawKernelNotificationMessage.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/manager/CSXDWYSIWYGManager.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/states/CSXDStateStrategies.h"
#include "drawing/zones/CSXDClickZones.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "view/graphics/ITKGraphics.h"
#include "view/graphics/TKPen.h"
#include "view/views/SXViewNotifications.h"

SX_IMPLEMENT_RTTI(CSXDStateNothing, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateMouseOn, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateHolding, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateWYSIWYG, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateSelecting, CSXDState)
SX_IMPLEMENT_RTTI(CSXDUserDrag, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateHandScroll, CSXDState)
SX_IMPLEMENT_RTTI(CSXDStateZoomBox, CSXDState)

// Whatever a state hands to the application at once (an event delivered now, a question, a
// zone's click, a new hot zone, a change of state) may close the page, which destroys the state
// with its draw manager: a state watches itself first and touches nothing once it is gone.

namespace {

using Message = CSXDrawKernelNotificationMessage;

constexpr int32_t kToggleKeys = kSXModShift | kSXModCtrl;

bool IsHandle(const CSXDActiveZone* zone) {
  return zone && SXDHandleBit(zone->GetClassID()) != 0;
}

CSXDDrawing* AsDrawing(CSXDActiveZone* zone) {
  return dynamic_cast<CSXDDrawing*>(zone);
}

// Exact, without tolerance: a shift from 10.0 to 10.01 already counts as movement.
bool Same(const SXPointD& a, const SXPointD& b) {
  return a.x == b.x && a.y == b.y;
}

std::vector<CSXDDrawing*> Selected(CSXDDrawManager& dm) {
  ISXDDrawingSelection* selection = dm.GetSelection();
  return selection ? selection->GetSelected() : std::vector<CSXDDrawing*>();
}

}  // namespace

void SXDPostMouseRightUp(CSXDDrawManager& dm, CSXDDrawing* hot, const SXPointD& point) {
  CSXStateUndoManager* undo = dm.GetDContext() ? dm.GetDContext()->GetUndoManager() : nullptr;
  // The handler may run a context menu whose command closes the page, and the history with it.
  const CSXAliveWatch undoAlive = undo ? undo->WatchAlive() : CSXAliveWatch();
  if (undo) undo->BeginCommand(0);
  dm.PostEventSoon(new CSXDDrawKernelEventMouseRightUp(point.x, point.y, hot));
  // The command is closed only if the history outlived the handler. Without an undo manager the
  // event is still posted, just not bracketed.
  if (undo && undoAlive.IsAlive()) undo->EndCommand();
}

// Listeners can run inside this call, so a state must check its watch before touching itself
// again.
void SXDPostChangeSelection(CSXDDrawManager& dm) {
  dm.PostEvent(new CSXDDrawKernelEventChangeSelection(), true);
}

// ---- idle

void CSXDStateNothing::OnMouseMove(int32_t, const SXPointD& point) {
  const CSXAliveWatch self = WatchAlive();
  SetHot(GetDrawManager().HitTest(point));
  if (self.IsAlive() && Hot()) GoTo(kSXDStateMouseOn);
}

void CSXDStateNothing::OnLButtonDown(int32_t flags, const SXPointD& point) {
  // Stored before any change of state, because the rubber band reads it as its starting corner on
  // entry.
  Gesture().press = point;
  CSXDDrawManager& dm = GetDrawManager();
  if (dm.GetToolMode() != 0) {
    GoTo(kSXDStateBeginDraw);
    return;
  }
  const CSXAliveWatch self = WatchAlive();
  // A nonzero answer from the listeners ends the press here, so no rubber band starts.
  if (dm.Ask(Message::kFloatingTopic, nullptr) != 0 || !self.IsAlive()) return;
  // Must precede the change of state, since the rubber band reads the flag on its moves. Ctrl
  // keeps the present selection; Shift alone does not.
  GetManager().SetAddToSelection((flags & kSXModCtrl) != 0);
  GoTo(kSXDStateSelecting);
}

void CSXDStateNothing::OnLButtonUp(int32_t flags, const SXPointD& point) {
  if (auto* s = dynamic_cast<CSXDStateStrategyNothing*>(GetStrategy())) s->OnRelease(flags, point);
}

void CSXDStateNothing::OnRButtonUp(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  CSXDDrawing* hot = HotDrawing();
  dm.DeselectAll();
  SXDPostMouseRightUp(dm, hot, point);
}

void CSXDStateNothing::OnLButtonDblClk(int32_t flags, const SXPointD& point) {
  if (auto* s = dynamic_cast<CSXDStateStrategyNothing*>(GetStrategy())) {
    s->OnDoubleClick(flags, point);
  }
}

// ---- mouse over

void CSXDStateMouseOn::OnEnter() {
  // With no hot zone, the next move treats whatever lies under the pointer as newly entered. A
  // press that comes before such a move finds no zone and falls back to idle.
  SetHot(nullptr);
}

void CSXDStateMouseOn::OnLeave() {
  if (CSXDDrawing* d = HotDrawing()) {
    d->SetHover(false);
    d->InvalidateAll();
  }
}

void CSXDStateMouseOn::OnMouseMove(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  SXDGestureRecord& g = Gesture();
  CSXDActiveZone* z = dm.HitTest(point);
  CSXDActiveZone* prev = Hot();
  CSXDDrawing* zd = z ? z->GetDrawing() : nullptr;
  CSXDDrawing* pd = prev ? prev->GetDrawing() : nullptr;
  const CSXAliveWatch self = WatchAlive();
  const bool accepted = z && dm.Ask(Message::kCanDragTopic, zd) != 0;
  if (!self.IsAlive()) return;
  // Hover belongs to drawings, not zones: the mark is removed when the pointer reaches nothing or
  // another drawing, but not when it passes between two zones of one drawing.
  if ((!z || (prev && pd != zd)) && prev && g.markMouseOver) {
    if (pd) pd->SetHover(false);
    g.markMouseOver = false;
  }
  if (accepted) {
    // For an accepted drawing, moving among its zones stops here and keeps the first hot zone. A
    // refused drawing goes on to SetHot, so each of its zones can become hot in turn.
    if (prev == z || (prev && pd == zd)) return;
    if (zd) {
      zd->SetHover(true);
      zd->InvalidateAll();
    }
    g.markMouseOver = true;
  }
  SetHot(z);
  if (!self.IsAlive()) return;
  last_ = point;
  if (!Hot()) GoTo(kSXDStateNothing);
}

void CSXDStateMouseOn::OnLButtonDown(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  SXDGestureRecord& g = Gesture();
  g.press = point;
  // Cleared so that the release sees only a drawing selected by this very press, not one from an
  // earlier gesture.
  g.pressSelected.Reset();
  CSXDActiveZone* hot = Hot();
  if (!hot) {
    GoTo(kSXDStateNothing);
    return;
  }
  CSXDDrawing* d = hot->GetDrawing();
  if (d && d->IsSelected()) dm.MakePrimary(d);
  const CSXAliveWatch self = WatchAlive();
  const int32_t tool = dm.GetToolMode();
  bool decided = false;
  if (tool != 0) {
    // A result of zero or more is the next state. Otherwise tools 1 and 4 upwards start drawing on
    // any zone, and the others only on a zone that is itself a drawing; tool 2 on some other zone
    // falls through to the selection code below.
    const int32_t next = CSXDStateManager::ApplyToolPressRule(GetManager(), hot, point);
    if (next >= 0) {
      GoTo(next);
      decided = true;
    } else if (tool == 1 || tool >= 4 || AsDrawing(hot)) {
      GoTo(kSXDStateBeginDraw);
      decided = true;
    }
  }
  if (!self.IsAlive()) return;
  if (!decided) {
    // An unselected drawing replaces the selection at the press, so a drag can start at once. With
    // Shift or Ctrl the choice is left to the holding state, which selects on a drag and toggles
    // on a release.
    if (d && !d->IsSelected() && (flags & kToggleKeys) == 0) {
      dm.DeselectAll();
      g.pressSelected.Set(d);
      d->Select();
      SXDPostChangeSelection(dm);
      if (!self.IsAlive()) return;
    }
    const bool relation = dm.Ask(Message::kIsRelation, d) != 0;
    if (!self.IsAlive()) return;
    // A relation pressed on the drawing itself stays in this state, so no hold or drag begins. A
    // press on one of its other zones still leads to holding.
    if (!relation || !AsDrawing(Hot())) GoTo(kSXDStateHolding);
    if (!self.IsAlive()) return;
  }
  dm.InvalidateView();
}

void CSXDStateMouseOn::OnRButtonUp(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  CSXDDrawing* d = HotDrawing();
  if (!Hot()) {
    GoTo(kSXDStateNothing);
    return;
  }
  // A right click on an unselected drawing replaces the selection; on a selected one it keeps the
  // whole selection and only changes the primary drawing.
  if (d && !d->IsSelected()) {
    if (!Selected(dm).empty()) dm.DeselectAll();
    dm.Select(d);
  } else if (d) {
    dm.MakePrimary(d);
  }
  const CSXAliveWatch self = WatchAlive();
  // Selection listeners may delete the drawing while the state survives. The reference then yields
  // null, and the right-button event goes out without a drawing.
  const SXDRef<CSXDDrawing> named(d);
  SXDPostChangeSelection(dm);
  if (!self.IsAlive()) return;
  dm.InvalidateView();
  SXDPostMouseRightUp(dm, named.Get(), point);
}

void CSXDStateMouseOn::OnLButtonDblClk(int32_t flags, const SXPointD& point) {
  if (auto* s = dynamic_cast<CSXDStateStrategyMouseOn*>(GetStrategy())) {
    s->OnDoubleClick(flags, point);
  }
}

// ---- button held

void CSXDStateHolding::OnMouseMove(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  if (!Hot()) {
    GoTo(kSXDStateNothing);
    return;
  }
  const CSXAliveWatch self = WatchAlive();
  // Text is dragged by its parent. This happens even below the drag threshold, so a release after
  // a slight move clicks the parent and not the text.
  if (SXIsKindOf<CSXDEditTextActiveZone>(Hot())) {
    SetHot(SXDCast<CSXDActiveZone>(Hot()->GetParent()));
    if (!self.IsAlive()) return;
    if (!Hot()) {
      GoTo(kSXDStateNothing);
      return;
    }
  }
  const bool picture = dm.Ask(Message::kIsTopicPicture, Hot()) != 0;
  if (!self.IsAlive()) return;
  if (picture) {
    GoToAndMove(kSXDStateNothing, flags, point);
    return;
  }
  const SXPointD& press = Gesture().press;
  const double dx = point.x - press.x;
  const double dy = point.y - press.y;
  // The distance must exceed 5: an offset of (3, 4) gives exactly 5 and keeps holding, while (3,
  // 5) gives about 5.83 and goes on to a drag.
  if (!(std::sqrt(dx * dx + dy * dy) > kDragThreshold)) return;
  CSXDDrawing* d = HotDrawing();
  // The press left the selection alone because of the key, so the drawing joins it now, before the
  // drag picks up what is selected.
  if ((flags & kToggleKeys) != 0 && d && !d->IsSelected()) {
    dm.Select(d);
    SXDPostChangeSelection(dm);
    if (!self.IsAlive()) return;
    // Read again, since the listeners may have changed the hot zone.
    d = HotDrawing();
  }
  const bool userDrag = dm.Ask(Message::kCanDragTopic, d) != 0;
  if (!self.IsAlive()) return;
  if (userDrag) {
    GoTo(kSXDStateUserDrag);
  } else if (dm.HasWysiwygManager()) {
    GoToAndMove(kSXDStateWYSIWYG, flags, point);
  }
}

void CSXDStateHolding::OnLButtonDown(int32_t, const SXPointD&) {
  CSXDDrawManager& dm = GetDrawManager();
  CSXDDrawing* d = HotDrawing();
  if (!d) return;
  if (d->IsSelected()) {
    dm.MakePrimary(d);
  } else {
    dm.DeselectAll();
    dm.Select(d);
    SXDPostChangeSelection(dm);
  }
}

void CSXDStateHolding::OnLButtonUp(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  CSXDActiveZone* hot = Hot();
  if (!hot) {
    GoTo(kSXDStateNothing);
    return;
  }
  CSXDDrawing* d = hot->GetDrawing();
  const bool toggle = (flags & kToggleKeys) != 0;
  // A plain click narrows the selection to this drawing even if it was one of several; this waits
  // for the release so that a press can still drag them all. With Shift or Ctrl the click flips
  // only this drawing.
  if (d && !toggle) {
    dm.DeselectAll();
    dm.Select(d);
  } else if (d && d->IsSelected()) {
    dm.Deselect(d);
  } else if (d) {
    dm.Select(d);
  }
  const CSXAliveWatch self = WatchAlive();
  // Determined before the post, because listeners may destroy the zone. Afterwards the pointer is
  // used only if Hot() still returns the same one.
  const bool textZone = SXIsKindOf<CSXDEditTextActiveZone>(hot);
  SXDPostChangeSelection(dm);
  if (!self.IsAlive()) return;
  // The first click on an unselected drawing's text selects it; the next one edits the text.
  if (Hot() == hot && !(textZone && (d == Gesture().pressSelected.Get() || toggle))) {
    hot->OnClick(point);
    if (!self.IsAlive()) return;
  }
  GoTo(kSXDStateMouseOn);
  if (self.IsAlive()) dm.InvalidateView();
}

// ---- live drag

CSXDActiveZone* CSXDStateWYSIWYG::GetFirstDragged() const {
  return dragged_.empty() ? nullptr : dragged_.front().Get();
}

void CSXDStateWYSIWYG::OnEnter() {
  CSXDDrawManager& dm = GetDrawManager();
  // Stays open for the whole drag; OnLeave makes the matching EndUpdate call.
  dm.BeginUpdate();
  CSXDActiveZone* z = dm.BeginDragPreview(Hot());
  dragged_.clear();
  CSXDWYSIWYGManager* preview = dm.GetWysiwygManager();
  // A dragged drawing is represented by the preview's children. For another kind of zone, or an
  // empty preview, the single zone returned by BeginDragPreview moves instead.
  if (preview && !preview->IsEmpty() && AsDrawing(Hot())) {
    for (const auto& ref : SXDRefList<CSXDDrawing>(preview->Children())) {
      if (ref.Get()) dragged_.emplace_back(ref.Get());
    }
  } else if (z) {
    dragged_.emplace_back(z);
  }
  // Starting at the press makes the first step include the distance covered while holding: with a
  // press at x = 10 and a first move at 17, the copies shift by 7.
  last_ = Gesture().press;
}

void CSXDStateWYSIWYG::OnLeave() {
  CSXDDrawManager& dm = GetDrawManager();
  dm.EndDragPreview();
  dragged_.clear();
  last_ = Gesture().press;
  dm.EndUpdate();
}

void CSXDStateWYSIWYG::OnMouseMove(int32_t, const SXPointD& point) {
  if (Same(point, last_)) return;
  CSXDDrawManager& dm = GetDrawManager();
  const SXPointD delta(point.x - last_.x, point.y - last_.y);
  last_ = point;
  const CSXAliveWatch self = WatchAlive();
  const bool userDrag = dm.CanStartUserDrag(point);
  if (!self.IsAlive()) return;
  if (userDrag) {
    GoTo(kSXDStateUserDrag);
    return;
  }
  // Iterates over a copy, so a change to the list during Move cannot upset the loop; zones that
  // died meanwhile are skipped.
  for (const auto& ref : std::vector<SXDRef<CSXDActiveZone>>(dragged_)) {
    if (CSXDActiveZone* zone = ref.Get()) zone->Move(delta);
  }
  if (AsDrawing(Hot())) {
    auto* event = new CSXDDrawKernelEventMovingDrawing(point.x, point.y);
    const std::vector<CSXDDrawing*> selected = Selected(dm);
    CSXDActiveZone* first = GetFirstDragged();
    CSXDDrawing* firstDrawing = first ? first->GetDrawing() : nullptr;
    if (!selected.empty() && firstDrawing) {
      // The entry names the real drawing but carries the position of the first dragged zone, so
      // listeners learn where the drag stands before the drawing itself moves. Without a selection
      // or a live zone the event has no entries.
      const SXPointD at = firstDrawing->GetPosition();
      event->AddEntry(selected.front(), at.x, at.y);
    }
    dm.PostEventSoon(event);
  }
}

void CSXDStateWYSIWYG::OnLButtonUp(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  CSXDActiveZone* hot = Hot();
  if (!hot) {
    GoTo(kSXDStateNothing);
    return;
  }
  const CSXAliveWatch self = WatchAlive();
  const SXPointD press = Gesture().press;
  if (!Same(point, press)) {
    // The whole way from press to release, applied once to the real drawings. With a press at 10
    // and moves to 17 and 30, the copies took steps of 7 and 13, and the drawings now take 20.
    const SXPointD delta(point.x - press.x, point.y - press.y);
    if (AsDrawing(hot)) {
      const std::vector<CSXDDrawing*> selected = Selected(dm);
      // A member of the state, not of this frame: a listener may keep the event past the post.
      veto_ = 0;
      auto* before = new CSXDDrawKernelEventBeforeEndMoving(delta.x, delta.y, flags, &veto_);
      for (CSXDDrawing* s : selected) {
        const SXPointD o = s->GetOrigin();
        before->AddEntry(s, o.x, o.y);
      }
      dm.PostEvent(before, true);
      if (!self.IsAlive()) return;
      // After a veto no drawing moves and no move event is posted, but the gesture still ends
      // below.
      if (veto_ == 0) {
        auto* moved = new CSXDDrawKernelEventMoveDrawing();
        std::vector<SXDRef<CSXDDrawing>> alive(selected.begin(), selected.end());
        for (const auto& ref : alive) {
          CSXDDrawing* s = ref.Get();
          // Moving one drawing can remove another, so each reference is checked just before its
          // use.
          if (!s || s->IsDeleted()) continue;
          SetHot(s);
          if (!self.IsAlive()) {
            // Not yet posted, so it still belongs to this function; once posted, the event manager
            // owns it.
            delete moved;
            return;
          }
          s->Move(delta);
          // Read after the move: these entries hold the new origins, while those of the earlier
          // event hold the old ones.
          const SXPointD o = s->GetOrigin();
          moved->AddEntry(s, o.x, o.y);
        }
        dm.PostEventSoon(moved);
        if (!self.IsAlive()) return;
      }
    } else {
      hot->Move(delta);
      CSXDDrawing* d = hot->GetDrawing();
      // Only a handle reports a resize, with the size read after the handle has moved. Other zones
      // just move.
      if (IsHandle(hot) && d) {
        const SXPointD size = d->GetSize();
        dm.PostEventSoon(new CSXDDrawKernelEventResizeDrawing(d, size.x, size.y));
        if (!self.IsAlive()) return;
      }
    }
  }
  GoToAndMove(kSXDStateNothing, flags, point);
}

void CSXDStateWYSIWYG::OnMouseLeave(int32_t flags, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  if (Selected(dm).empty()) {
    GoToAndMove(kSXDStateNothing, flags, point);
    return;
  }
  // The state is not changed here, so unless a listener ends the drag, it goes on when the pointer
  // returns.
  dm.AskFirst(Message::kDragOut, nullptr);
}

// ---- rubber band

void CSXDStateSelecting::OnEnter() {
  last_ = Gesture().press;
}

void CSXDStateSelecting::OnLeave() {
  // The flag lives in the state manager and would otherwise outlast this gesture.
  GetManager().SetAddToSelection(false);
}

void CSXDStateSelecting::OnMouseMove(int32_t, const SXPointD& point) {
  if (Same(point, last_)) return;
  CSXDDrawManager& dm = GetDrawManager();
  std::vector<SXDRef<CSXDDrawing>> rest;
  // Collects the drawings that may have to be deselected. With A and B selected and a band over B
  // and C, B is struck from the list, C is selected and A is deselected. In adding mode the list
  // stays empty, so drawings the band has left again remain selected.
  if (!GetManager().GetAddToSelection()) {
    for (CSXDDrawing* d : Selected(dm)) rest.emplace_back(d);
  }
  const SXRectD band = SXDRectOf(Gesture().press, point);
  SXDZoneList zones;
  dm.CollectInRect(zones, band);
  for (CSXDActiveZone* zone : zones) {
    CSXDDrawing* d = zone->GetDrawing();
    // A handle inside the band must not select its drawing.
    if (IsHandle(zone) || !d) continue;
    dm.Select(d);
    std::erase_if(rest, [&](const SXDRef<CSXDDrawing>& r) { return r.Get() == d; });
  }
  for (const auto& ref : rest) {
    if (ref.Get()) dm.Deselect(ref.Get());
  }
  const CSXAliveWatch self = WatchAlive();
  SetHot(zones.empty() ? nullptr : zones.back());
  if (!self.IsAlive()) return;
  dm.SetRubberBand(band);
  last_ = point;
}

void CSXDStateSelecting::OnLButtonUp(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  dm.SetRubberBand(SXRectD());
  // The selection is rebuilt from the final band, so a plain click on empty space, with no band at
  // all, simply clears it. In adding mode the earlier selection stays.
  if (!GetManager().GetAddToSelection()) dm.DeselectAll();
  const CSXAliveWatch self = WatchAlive();
  const SXPointD& press = Gesture().press;
  if (!Same(point, press)) {
    SXDZoneList zones;
    dm.CollectInRect(zones, SXDRectOf(press, point));
    for (CSXDActiveZone* zone : zones) {
      CSXDDrawing* d = zone->GetDrawing();
      if (d && !IsHandle(zone)) dm.Select(d);
    }
    SetHot(zones.empty() ? nullptr : zones.back());
    if (!self.IsAlive()) return;
  }
  // The band's moves change the selection without this post, so listeners are told here of the
  // final result.
  SXDPostChangeSelection(dm);
  if (!self.IsAlive()) return;
  GoTo(kSXDStateNothing);
  if (self.IsAlive()) dm.InvalidateView();
}

void CSXDStateSelecting::OnMouseLeave(int32_t flags, const SXPointD& point) {
  // Leaving the view completes the band as a release at that point would.
  OnLButtonUp(flags, point);
}

// ---- user drag

void CSXDUserDrag::OnEnter() {
  CSXDDrawManager& dm = GetDrawManager();
  last_ = press_ = Gesture().press;
  const CSXAliveWatch self = WatchAlive();
  dm.OnUserDragBegin();
  if (!self.IsAlive()) return;
  dragged_.Set(HotDrawing());
  CSXDDrawing* d = dragged_.Get();
  const bool topic = d && dm.Ask(Message::kCanDragTopic, d) != 0;
  if (!self.IsAlive()) return;
  // Fetched again through the reference, because the question may have deleted the drawing.
  if (topic && (d = dragged_.Get()) != nullptr) d->SetHover(true);
}

void CSXDUserDrag::OnLeave() {
  const CSXAliveWatch self = WatchAlive();
  // A drop, leaving the view and a switch to the live drag all change state, so each is followed
  // by this end call.
  GetDrawManager().OnUserDragEnd();
  if (!self.IsAlive()) return;
  if (CSXDDrawing* d = dragged_.Get()) d->SetHover(false);
}

void CSXDUserDrag::OnMouseMove(int32_t flags, const SXPointD& point) {
  // Compared with the press and not the previous point: reports at the press position are dropped,
  // while repeated positions elsewhere still reach the drag handler.
  if (Same(point, press_)) return;
  last_ = point;
  CSXDDrawManager& dm = GetDrawManager();
  const CSXAliveWatch self = WatchAlive();
  const bool live = dm.CanStartUserDrag(point);
  if (!self.IsAlive()) return;
  if (live) {
    GoTo(kSXDStateWYSIWYG);
  } else {
    dm.OnUserDragMove(flags, point);
  }
}

void CSXDUserDrag::OnLButtonUp(int32_t flags, const SXPointD& point) {
  const CSXAliveWatch self = WatchAlive();
  // The drop must come before the change of state, because leaving this state ends the user drag.
  GetDrawManager().OnUserDragDrop(flags, point);
  if (self.IsAlive()) GoToAndMove(kSXDStateNothing, flags, point);
}

void CSXDUserDrag::OnMouseLeave(int32_t flags, const SXPointD& point) {
  // Unlike a release, leaving the view ends the drag without a drop.
  GoToAndMove(kSXDStateNothing, flags, point);
}

void CSXDUserDrag::DrawFeedback(ITKGraphics* g) {
  CSXDDrawing* d = HotDrawing();
  if (!g || !d) return;
  const CSXAliveWatch self = WatchAlive();
  const SXDRef<CSXDDrawing> drawing(d);
  // Listeners are asked during painting, so the drawing is held by reference across the question.
  // The line runs from its centre to the last pointer position, and only while they accept it.
  if (GetDrawManager().Ask(Message::kCanDragTopic, d) == 0 || !self.IsAlive()) return;
  if ((d = drawing.Get()) == nullptr) return;
  const SXPointD c = d->GetBounds().CenterPoint();
  TK_PEN pen;
  g->BeginPath();
  g->AddLine(c.x, c.y, last_.x, last_.y);
  g->StrokePath(pen);
}

// ---- hand scroll

void CSXDStateHandScroll::OnLButtonDown(int32_t, const SXPointD& point) {
  CSXDDrawManager& dm = GetDrawManager();
  dragging_ = true;
  start_ = point;
  // Kept in view coordinates, because scrolling changes how document points map to the view and
  // would shift a start kept in document coordinates.
  dm.DocToViewPoint(start_);
  startScroll_ = dm.GetScrollPos();
}

void CSXDStateHandScroll::OnMouseMove(int32_t, const SXPointD& point) {
  if (!dragging_) return;
  CSXDDrawManager& dm = GetDrawManager();
  SXPointD p = point;
  dm.DocToViewPoint(p);
  // Computed from the start of the drag, so rounding in single steps cannot add up. With a start
  // scroll of 100 and a pointer going from 50 to 80, the target is 70, and the content follows the
  // hand.
  dm.ScrollTo(startScroll_.x - (p.x - start_.x), startScroll_.y - (p.y - start_.y));
}

void CSXDStateHandScroll::OnLButtonUp(int32_t, const SXPointD&) {
  dragging_ = false;
}

void CSXDStateHandScroll::OnMouseLeave(int32_t flags, const SXPointD& point) {
  OnLButtonUp(flags, point);
}

// ---- zoom box

void CSXDStateZoomBox::OnLButtonDown(int32_t, const SXPointD& point) {
  active_ = true;
  start_ = point;
}

void CSXDStateZoomBox::OnMouseMove(int32_t, const SXPointD& point) {
  if (active_) GetDrawManager().SetRubberBand(SXDRectOf(start_, point));
}

void CSXDStateZoomBox::OnLButtonUp(int32_t flags, const SXPointD& point) {
  // Ignores a release without a press, and also one that follows a leave, which has already zoomed
  // and cleared the flag.
  if (!active_) return;
  CSXDDrawManager& dm = GetDrawManager();
  dm.SetRubberBand(SXRectD());
  active_ = false;
  // The size is not tested here, so a click without movement also asks for a zoom. The flag is
  // cleared beforehand, and no member is touched after the call.
  dm.ZoomToRect(SXDRectOf(start_, point), flags);
}

void CSXDStateZoomBox::OnMouseLeave(int32_t flags, const SXPointD& point) {
  OnLButtonUp(flags, point);
}
