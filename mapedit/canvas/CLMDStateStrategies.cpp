/*
 * Picks the cursor for each pointer state of the map and handles clicks that mean something
 * special there. The factory turns a state id into a strategy bound to that state. Each strategy
 * asks its state for the draw manager, hot zone or dragged zone at the time of the call, so a
 * cursor follows the current tool and mode without being told of changes. The one value kept
 * between calls is the idle strategy's clickArmed_, which links a release to the double click
 * after it.
 */
#include "mapedit/canvas/CLMDStateStrategies.h"

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDPointerStates.h"
#include "drawing/states/CSXDRelationStates.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "mapdrawing/topic/CLMTopicDrawing.h"

namespace {

CLMIdeoraDrawManager* MapOf(CSXDDrawManager& dm) {
  // Null when the draw manager is not a map's; callers then go on without the floating and
  // freehand modes.
  return dynamic_cast<CLMIdeoraDrawManager*>(&dm);
}

int32_t ToolCursor(int32_t tool, int32_t selectCursor) {
  switch (tool) {
    case 0:
      // The caller's cursor counts for tool 0 alone, so a drawing tool hides the topic modes. An
      // unknown tool gets the arrow.
      return selectCursor;
    case 1:
      return lmcursor::kLine;
    case 2:
      return lmcursor::kRect;
    case 3:
      return lmcursor::kEllipse;
    case 4:
      return lmcursor::kSpline;
    default:
      return kSXDCursorArrow;
  }
}

// The topic drawing a zone belongs to (its own drawing or one of that drawing's owners).
CLMTopicDrawing* TopicOfZone(CSXDActiveZone* zone) {
  if (!zone) return nullptr;
  for (CSXDObject* o = zone->GetDrawing(); o; o = o->GetParent()) {
    // The search starts at the zone's own drawing and climbs, so the nearest topic wins.
    if (auto* topic = dynamic_cast<CLMTopicDrawing*>(o)) return topic;
  }
  return nullptr;
}

}  // namespace

int32_t LMIdleCursor(CSXDDrawManager& dm) {
  int32_t select = lmcursor::kMain;
  if (CLMIdeoraDrawManager* map = MapOf(dm)) {
    // Floating is tested first and wins if both modes are on.
    if (map->IsFloatingTopicMode()) {
      select = lmcursor::kFloating;
    } else if (map->IsFreehandTopicMode()) {
      select = lmcursor::kFreehand;
    }
  }
  return ToolCursor(dm.GetToolMode(), select);
}

// ---- idle

int32_t CLMDStateStrategyNothing::GetCursor() {
  return state_ ? LMIdleCursor(state_->GetDrawManager()) : kSXDCursorArrow;
}

void CLMDStateStrategyNothing::OnRelease(int32_t flags, const SXPointD& point) {
  if (!state_) return;
  CLMIdeoraDrawManager* map = MapOf(state_->GetDrawManager());
  // The mode is read before the base handles the release, so nothing the base does to it can alter
  // this test.
  if (map && map->IsFloatingTopicMode()) clickArmed_ = false;
  CSXDStateStrategyNothing::OnRelease(flags, point);
}

void CLMDStateStrategyNothing::OnDoubleClick(int32_t flags, const SXPointD& point) {
  // A release in floating mode clears the flag, the next double click is swallowed here and sets
  // it again, and the one after that reaches the base.
  if (!clickArmed_) {
    clickArmed_ = true;
    return;
  }
  CSXDStateStrategyNothing::OnDoubleClick(flags, point);
}

// ---- mouse over

int32_t CLMDStateStrategyMouseOn::GetCursor() {
  if (!state_) return kSXDCursorArrow;
  CSXDDrawManager& dm = state_->GetDrawManager();
  CSXDActiveZone* hot = state_->GetHotZone();
  // An active drawing tool outranks the zone under the pointer.
  if (dm.GetToolMode() != 0 || !hot) return LMIdleCursor(dm);
  if (CLMTopicDrawing* topic = TopicOfZone(hot)) {
    CLMIdeoraDrawManager* map = MapOf(dm);
    if (map && map->IsFreehandTopicMode()) return lmcursor::kFreehand;
    // A zone's own cursor shows only once its topic is selected; until then the whole topic looks
    // the same to the pointer.
    if (!topic->IsSelected()) return lmcursor::kMain;
  }
  // Reached for a selected topic or a zone outside topics. The zone's tag doubles as a cursor
  // code.
  return hot->GetTag();
}

void CLMDStateStrategyMouseOn::OnDoubleClick(int32_t flags, const SXPointD& point) {
  CSXDActiveZone* hot = state_ ? state_->GetHotZone() : nullptr;
  // Unlike TopicOfZone, this does not climb to owners: a double click on a drawing nested in a
  // topic goes to the base.
  CLMTopicDrawing* topic = hot ? dynamic_cast<CLMTopicDrawing*>(hot->GetDrawing()) : nullptr;
  CSXDActiveZone* text = topic ? topic->GetTextZone() : nullptr;
  if (!text) {
    CSXDStateStrategyMouseOn::OnDoubleClick(flags, point);
    return;
  }
  // A text zone can only have been found through a state, so state_ is not null here.
  state_->GetDrawManager().BeginTextEditAt(text, point);
}

// ---- pressed, dragging, selecting

int32_t CLMDStateStrategyHolding::GetCursor() {
  CSXDActiveZone* hot = state_ ? state_->GetHotZone() : nullptr;
  return hot ? hot->GetTag() : lmcursor::kMove;
}

int32_t CLMDStateStrategyWYSIWYG::GetCursor() {
  // The dragged zone decides rather than the hot one, so the cursor holds while the pointer passes
  // over other zones.
  CSXDActiveZone* dragged = state_ ? state_->GetFirstDragged() : nullptr;
  return dragged ? dragged->GetTag() : lmcursor::kMove;
}

int32_t CLMDStrategyUserDrag::GetCursor() {
  CLMIdeoraDrawManager* map = state_ ? MapOf(state_->GetDrawManager()) : nullptr;
  // The tool is not asked here, and floating mode gives the main cursor.
  return map && map->IsFreehandTopicMode() ? lmcursor::kFreehand : lmcursor::kMain;
}

int32_t CLMDStateStrategyBeginDraw::GetCursor() {
  // Tool 0 gives the main cursor even in floating or freehand mode, unlike LMIdleCursor.
  return state_ ? ToolCursor(state_->GetDrawManager().GetToolMode(), lmcursor::kMain)
                : kSXDCursorArrow;
}

// ---- factory

CLMDStateStrategyFactory& CLMDStateStrategyFactory::Instance() {
  // Built on the first call and shared by all later ones; it holds no data of its own.
  static CLMDStateStrategyFactory factory;
  return factory;
}

// Each call makes a new strategy and keeps no pointer to it, so its lifetime is in the caller's
// hands.
ISXDStateStrategy* CLMDStateStrategyFactory::Create(int32_t id, CSXDState* state) {
  switch (id) {
    case kSXDStateNothing:
      return new CLMDStateStrategyNothing(state);
    case kSXDStateMouseOn:
      return new CLMDStateStrategyMouseOn(state);
    case kSXDStateHolding:
      return new CLMDStateStrategyHolding(state);
    case kSXDStateWYSIWYG:
      return new CLMDStateStrategyWYSIWYG(state);
    case kSXDStateSelecting:
      return new CLMDStateStrategySelecting(state);
    case kSXDStateTextAZMouseDown:
      // The base strategy serves as it is, so a cursor rule for this state has to come from a new
      // map subclass.
      return new CSXDStateStrategyTextAZMouseDown(state);
    case kSXDStateUserDrag:
      return new CLMDStrategyUserDrag(state);
    case kSXDStateHandScroll:
      return new CSXDStateStrategyHandScroll(state);
    case kSXDStateZoomBox:
      return new CLMDStateStrategyZoomBox(state);
    case kSXDStateBeginDraw:
      return new CLMDStateStrategyBeginDraw(state);
    case kSXDStateLineTo:
      return new CLMDStateStrategyLineTo(state);
    case kSXDStateEllipseTo:
      return new CLMDStateStrategyEllipseTo(state);
    case kSXDStateRectTo:
      return new CLMDStateStrategyRectTo(state);
    case kSXDStateSplineTo:
      return new CLMDStateStrategySplineTo(state);
    case kSXDStateActivePointDrag:
      // The shape tools' common base is used directly, without the fixed cursor that
      // CLMDStateStrategyShapeTo adds.
      return new CSXDStateStrategyDrawingTool(state);
    case kSXDStatePrepareRelation:
      return new CSXDStateStrategyPrepareRelation(state);
    case kSXDStateProcessRelation:
      return new CSXDStateStrategyProcessRelation(state);
    default:
      return nullptr;
  }
}
