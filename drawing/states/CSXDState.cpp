/*
 * Supplies the parts that the mouse states share: input handlers that do nothing, the strategy's
 * cursor, the process-wide gesture record and strategy factory, and shortcuts to the manager. The
 * hot zone and the current state live in the manager, not in the state, so the shortcuts just
 * forward to it.
 */
#include "drawing/states/CSXDState.h"

#include <algorithm>

#include "drawing/drawings/CSXDDrawing.h"
#include "drawing/manager/CSXDDrawManager.h"
#include "drawing/states/CSXDStateManager.h"
#include "drawing/states/CSXDStateStrategies.h"

SX_IMPLEMENT_RTTI(CSXDState, RTTIObject)
SX_IMPLEMENT_RTTI(CSXDStateDrawingTool, CSXDState)

namespace {
ISXDStateStrategyFactory* g_factory = nullptr;
}

ISXDStateStrategyFactory& ISXDStateStrategyFactory::Instance() {
  static CSXDDefaultStateStrategyFactory builtIn;
  // The choice is made on each call, so a factory set later affects only strategies created from
  // then on.
  return g_factory ? *g_factory : builtIn;
}

void ISXDStateStrategyFactory::SetInstance(ISXDStateStrategyFactory* factory) {
  g_factory = factory;
}

SXDGestureRecord& SXDGestureRecord::Get() {
  static SXDGestureRecord record;
  return record;
}

void SXDGestureRecord::Reset() {
  press = {};
  pressSelected.Reset();
  extra.reset();
  markMouseOver = markRelationStart = markRelationEnd = false;
}

SXRectD SXDRectOf(const SXPointD& a, const SXPointD& b) {
  // The points may come in any order: (30, 5) and (10, 20) give left 10, top 5, right 30, bottom
  // 20.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

CSXDState::~CSXDState() = default;

void CSXDState::OnMouseMove(int32_t, const SXPointD&) {}
void CSXDState::OnLButtonDown(int32_t, const SXPointD&) {}
void CSXDState::OnLButtonUp(int32_t, const SXPointD&) {}
void CSXDState::OnRButtonDown(int32_t, const SXPointD&) {}
void CSXDState::OnRButtonUp(int32_t, const SXPointD&) {}
void CSXDState::OnLButtonDblClk(int32_t, const SXPointD&) {}
void CSXDState::OnMouseLeave(int32_t, const SXPointD&) {}
void CSXDState::DrawFeedback(ITKGraphics*) {}

int32_t CSXDState::GetCursor() {
  return strategy_ ? strategy_->GetCursor() : kSXDCursorArrow;
}

void CSXDState::SetStrategy(ISXDStateStrategy* strategy) {
  strategy_.reset(strategy);
}

CSXDDrawManager& CSXDState::GetDrawManager() const {
  return manager_.GetDrawManager();
}

CSXDActiveZone* CSXDState::Hot() const {
  return manager_.GetHotZone();
}

CSXDDrawing* CSXDState::HotDrawing() const {
  CSXDActiveZone* hot = Hot();
  return hot ? hot->GetDrawing() : nullptr;
}

void CSXDState::SetHot(CSXDActiveZone* zone) {
  manager_.SetHotZone(zone);
}

void CSXDState::GoTo(int32_t id) {
  manager_.SetState(id);
}

void CSXDState::GoToAndMove(int32_t id, int32_t flags, const SXPointD& point) {
  // The switch may destroy the manager and this state with it, so the watch is checked before
  // manager_ is touched again.
  const CSXAliveWatch self = WatchAlive();
  manager_.SetState(id);
  if (!self.IsAlive()) return;
  // When the switch did nothing because the id was already current, passing the move on would call
  // this same state again.
  if (CSXDState* next = manager_.GetState(); next && next != this) next->OnMouseMove(flags, point);
}
