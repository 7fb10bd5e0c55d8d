/*
 * Gives each mouse state its default cursor and decides what double clicks and releases mean in
 * the idle and mouse-over states. The factory at the end picks a strategy by state id and hands it
 * the state, which the strategy casts to the class it expects. When the cast fails the state
 * pointer is null, so the methods that use it test it first and fall back to a fixed cursor or do
 * nothing.
 */
#include "drawing/states/CSXDStateStrategies.h"

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDPointerStates.h"
#include "drawing/states/CSXDRelationStates.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/zones/CSXDClickZones.h"
#include "framework/undo/CSXStateUndoManager.h"

namespace {

// The zone's tag serves as the cursor code. The fallback is used only when there is no zone, so a
// tag of 0 is returned as it is.
int32_t TagOr(CSXDActiveZone* zone, int32_t fallback) {
  return zone ? zone->GetTag() : fallback;
}

}  // namespace

CSXDStateStrategyNothing::CSXDStateStrategyNothing(RTTIObject* state) : CSXDStateStrategyT(state) {}

void CSXDStateStrategyNothing::OnDoubleClick(int32_t flags, const SXPointD& point) {
  if (!state_) return;
  CSXDDrawManager& dm = state_->GetDrawManager();
  // Without a context there is no undo manager; the click is still posted, only without an undo
  // step around it.
  CSXStateUndoManager* undo = dm.GetDContext() ? dm.GetDContext()->GetUndoManager() : nullptr;
  // The handler may close the page, and with it the history the step was opened in.
  const CSXAliveWatch undoAlive = undo ? undo->WatchAlive() : CSXAliveWatch();
  if (undo) undo->BeginCommand(0);
  dm.PostEventSoon(new CSXDDrawKernelEventClickOnFreeSpace(point.x, point.y, flags));
  if (undo && undoAlive.IsAlive()) undo->EndCommand();
}

void CSXDStateStrategyNothing::OnRelease(int32_t, const SXPointD& point) {
  if (state_) SXDNotifyReleaseOnFreeSpace(state_->GetDrawManager(), point);
}

CSXDStateStrategyMouseOn::CSXDStateStrategyMouseOn(RTTIObject* state) : CSXDStateStrategyT(state) {}

int32_t CSXDStateStrategyMouseOn::GetCursor() {
  return TagOr(state_ ? state_->GetHotZone() : nullptr, kSXDCursorArrow);
}

void CSXDStateStrategyMouseOn::OnDoubleClick(int32_t, const SXPointD& point) {
  CSXDActiveZone* hot = state_ ? state_->GetHotZone() : nullptr;
  if (!hot) return;
  // A clickable zone handles the double click itself, and the deselect and select below are
  // skipped.
  if (SXIsKindOf<CSXDClicableActiveZone>(hot)) {
    hot->OnClick(point);
    return;
  }
  CSXDDrawManager& dm = state_->GetDrawManager();
  const CSXAliveWatch alive = state_->WatchAlive();
  // The drawing is taken from the zone before deselecting, and hot is not read again afterwards;
  // both the watch and the reference are checked before the draw manager selects it.
  const SXDRef<CSXDDrawing> drawing(hot->GetDrawing());
  dm.DeselectAll();
  if (alive.IsAlive() && drawing.Get()) dm.Select(drawing.Get());
}

CSXDStateStrategyHolding::CSXDStateStrategyHolding(RTTIObject* state) : CSXDStateStrategyT(state) {}

int32_t CSXDStateStrategyHolding::GetCursor() {
  return TagOr(state_ ? state_->GetHotZone() : nullptr, kSXDCursorHand);
}

CSXDStateStrategyWYSIWYG::CSXDStateStrategyWYSIWYG(RTTIObject* state) : CSXDStateStrategyT(state) {}

int32_t CSXDStateStrategyWYSIWYG::GetCursor() {
  return TagOr(state_ ? state_->GetFirstDragged() : nullptr, kSXDCursorHand);
}

CSXDStrategyUserDrag::CSXDStrategyUserDrag(RTTIObject* state) : CSXDStateStrategyT(state) {}

int32_t CSXDStrategyUserDrag::GetCursor() {
  // front() needs at least one zone, so an empty drag shows the hand.
  if (!state_ || state_->GetZones().empty()) return kSXDCursorHand;
  return TagOr(state_->GetZones().front(), kSXDCursorHand);
}

ISXDStateStrategy* CSXDDefaultStateStrategyFactory::Create(int32_t id, CSXDState* state) {
  switch (id) {
    case kSXDStateMouseOn:
      return new CSXDStateStrategyMouseOn(state);
    case kSXDStateHolding:
      return new CSXDStateStrategyHolding(state);
    case kSXDStateWYSIWYG:
      return new CSXDStateStrategyWYSIWYG(state);
    case kSXDStateSelecting:
      return new CSXDStateStrategySelecting(state);
    case kSXDStateTextAZMouseDown:
      return new CSXDStateStrategyTextAZMouseDown(state);
    case kSXDStateUserDrag:
      return new CSXDStrategyUserDrag(state);
    case kSXDStateHandScroll:
      return new CSXDStateStrategyHandScroll(state);
    case kSXDStateZoomBox:
      return new CSXDStateStrategyZoomBox(state);
    case kSXDStateBeginDraw:
    case kSXDStateLineTo:
    case kSXDStateEllipseTo:
    case kSXDStateRectTo:
    case kSXDStateSplineTo:
    case kSXDStateActivePointDrag:
      // This strategy casts to CSXDState itself, so it accepts any shape tool's state without
      // knowing its class.
      return new CSXDStateStrategyDrawingTool(state);
    case kSXDStatePrepareRelation:
      return new CSXDStateStrategyPrepareRelation(state);
    case kSXDStateProcessRelation:
      return new CSXDStateStrategyProcessRelation(state);
    default:
      return new CSXDStateStrategyNothing(state);
  }
}
